// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "browser/tab_slots.h"

#include <cstddef>

// Keeps one serial per slot, where 0 marks a free one; serials count up from 1 and are not reused
// when a slot is.
TabSlots::Taken TabSlots::take()
{
    for (int s = 0; s < kListingSlots; ++s) {
        std::uint64_t &serial = m_serials[static_cast<std::size_t>(s)];
        if (serial == 0) {
            serial = m_nextSerial++;
            return {s, serial};
        }
    }
    return {};
}

void TabSlots::release(int slot)
{
    // A number that is no slot, such as the -1 of a failed take, is ignored.
    if (isSlot(slot))
        m_serials[static_cast<std::size_t>(slot)] = 0;
}

std::uint64_t TabSlots::serial(int slot) const
{
    return isSlot(slot) ? m_serials[static_cast<std::size_t>(slot)] : 0;
}

int TabSlots::inUseCount() const
{
    int n = 0;
    for (std::uint64_t serial : m_serials)
        n += serial != 0;
    return n;
}
