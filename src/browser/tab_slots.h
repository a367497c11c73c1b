// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <array>
#include <cstdint>

// At most this many listing tabs are open at once.
constexpr int kListingSlots = 99;

// The slots of the listing tabs. Each open tab holds one, the lowest that was free, and the serial
// of the opening that took it: a late result for a tab compares serials, because a closed tab's
// slot may hold a newer tab by then.
class TabSlots
{
public:
    struct Taken
    {
        int slot = -1; // -1: every slot is in use, nothing was taken
        std::uint64_t serial = 0; // never 0 for a slot taken
    };

    Taken take();
    // Frees the slot; its serial is never handed out again.
    void release(int slot);

    // 0 for a free slot and for a number that is no slot.
    std::uint64_t serial(int slot) const;
    bool inUse(int slot) const { return serial(slot) != 0; }
    int inUseCount() const;

    static bool isSlot(int slot) { return slot >= 0 && slot < kListingSlots; }

private:
    std::array<std::uint64_t, kListingSlots> m_serials {};
    std::uint64_t m_nextSerial = 1;
};
