// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QString>

// Wide text from a zero-terminated UTF-8 byte text, through Qt's decoder: a byte that starts no
// valid sequence, or a sequence cut short by the terminator, becomes U+FFFD, and a character
// beyond U+FFFF becomes its surrogate pair. Never reads past the terminating zero.
QString Utf8ToText(const char *bytes);
