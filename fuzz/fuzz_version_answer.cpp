// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "update/version_check.h"

#include <cstddef>
#include <cstdint>

// Turns arbitrary bytes into text and that into a status, trapping when either result breaks its
// bound.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString text = VersionAnswerText(body);
    const VersionStatus status = DecideVersionStatus(text);
    if (status != UpToDate && status != UpdateAvailable && status != CheckFailed)
        __builtin_trap();
    // An odd last byte may count as one unit: 5 bytes allow 3.
    if (text.size() > (body.size() + 1) / 2)
        __builtin_trap();
    return 0;
}
