// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "net/transfer_limits.h"

#include <atomic>

namespace {
// Two words set before the workers start and read by each transfer as it begins.
std::atomic<long> g_bytesPerSecond{kLowSpeedLimit.bytesPerSecond};
std::atomic<long> g_seconds{kLowSpeedLimit.seconds};
} // namespace

LowSpeedLimit ActiveLowSpeedLimit()
{
    return {g_bytesPerSecond.load(std::memory_order_relaxed), g_seconds.load(std::memory_order_relaxed)};
}

void SetLowSpeedLimitForTests(LowSpeedLimit limit)
{
    g_bytesPerSecond.store(limit.bytesPerSecond, std::memory_order_relaxed);
    g_seconds.store(limit.seconds, std::memory_order_relaxed);
}
