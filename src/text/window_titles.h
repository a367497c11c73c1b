// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QString>

// Window titles that more than one part of the window shows.

// The product's name: the title whenever nothing is loading or has failed.
inline QString ProductTitle()
{
    return QString::fromUtf16(u"Quelvar网购助手");
}

// A read from the vendor's servers that failed, categories or listings; the user may ask again.
inline QString ReadFailedTitle()
{
    return QString::fromUtf16(u"数据读取失败，请重试");
}
