// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "net/transfer_limits.h"

#include <atomic>

namespace {
// Two words set before the workers start and read by each transfer as it begins.
std::atomic<long> g_bytesPerSecond {kLowSpeedLimit.bytesPerSecond};
std::atomic<long> g_seconds {kLowSpeedLimit.seconds};
std::atomic<long long> g_deadlineMs {0};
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

std::chrono::milliseconds ActiveDeadline(const AnswerKind &kind)
{
    const long long shortened = g_deadlineMs.load(std::memory_order_relaxed);
    return shortened > 0 ? std::chrono::milliseconds(shortened) : kind.deadline;
}

void SetDeadlineForTests(std::chrono::milliseconds deadline)
{
    g_deadlineMs.store(deadline.count(), std::memory_order_relaxed);
}
