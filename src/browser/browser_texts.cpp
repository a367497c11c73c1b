// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "browser/browser_texts.h"

#include <cstdint>

QString ListingHeaders()
{
    return QStringLiteral("\r\nReferer:quelvar\r\n\r\n");
}

QByteArray ListingReferer()
{
    return QByteArrayLiteral("http://quelvar/");
}

QByteArray LoadingPage()
{
    // "正在加载页面，请稍候..." in GB2312.
    return QByteArrayLiteral("<div style=\"margin-top:100px;text-align:center;\"><p>"
                             "\xd5\xfd\xd4\xda\xbc\xd3\xd4\xd8\xd2\xb3\xc3\xe6\xa3\xac\xc7\xeb\xc9\xd4\xba\xf2"
                             "...</p></div>");
}

int ProgressPosition(int progress, int progressMax)
{
    if (progress == -1 || progressMax == 0)
        return 0;
    // 64-bit, so a large progress cannot overflow before the division.
    return static_cast<int>(static_cast<std::int64_t>(progress) * 100 / progressMax);
}

QString AllSlotsInUseText()
{
    return QString::fromUtf16(u"浏览器标签已满，请先关闭一些标签");
}
