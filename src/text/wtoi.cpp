// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "text/wtoi.h"

#include <climits>

namespace {
char16_t unit(QChar c)
{
    return c.unicode();
}
} // namespace

int Wtoi(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    // The C library's white space: blank, tab, line feed, vertical tab, form feed, return.
    while (i < n && (unit(text[i]) == u' ' || (unit(text[i]) >= u'\t' && unit(text[i]) <= u'\r')))
        ++i;
    bool negative = false;
    if (i < n && (unit(text[i]) == u'+' || unit(text[i]) == u'-')) {
        negative = unit(text[i]) == u'-';
        ++i;
    }
    long long value = 0;
    for (; i < n && unit(text[i]) >= u'0' && unit(text[i]) <= u'9'; ++i) {
        value = value * 10 + (unit(text[i]) - u'0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1; // clamped below; further digits change nothing
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}
