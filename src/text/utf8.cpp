// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "text/utf8.h"

#include <cstring>

QString Utf8ToText(const char *bytes)
{
    return QString::fromUtf8(bytes, qsizetype(std::strlen(bytes)));
}
