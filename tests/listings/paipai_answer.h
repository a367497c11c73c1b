// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "text/gbk.h"

#include <QByteArray>
#include <QString>

// Paipai answers for tests and benchmarks, shaped like the search endpoint's: a "list" of
// "record" elements, each with its ten fields and a large picture "imgL", in GBK.
namespace PaipaiAnswer {

// The fields of record i, in the answer's order.
inline QString record(int i)
{
    const QString n = QString::number(i);
    return QStringLiteral("<record><text>") + QString::fromUtf16(u"女装 连衣裙 第") + n
        + QString::fromUtf16(u"款</text><img>http://img.example/item/p") + n
        + QStringLiteral(".jpg.2.jpg</img><imgL>http://img.example/item/p") + n
        + QStringLiteral(".jpg</imgL><link>http://goods.example/item/") + n + QStringLiteral("</link><commid>C") + n
        + QString::fromUtf16(u"</commid><nick>卖家") + n + QStringLiteral("</nick><shoplink>")
        + QString::number(10000 + i) + QStringLiteral("</shoplink><credit>http://img.example/credit/seller")
        + QString::number(i % 20 + 1) + QStringLiteral(".gif</credit><expressprice>10.00</expressprice><money>")
        + QString::number(i) + QString::fromUtf16(u".50</money><addr>浙江 杭州</addr></record>");
}

inline QString text(int records)
{
    QString x = QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>\n<list><total>4000</total>");
    for (int i = 1; i <= records; ++i)
        x += QLatin1Char('\n') + record(i);
    x += QStringLiteral("\n</list>\n");
    return x;
}

inline QByteArray gbk(int records)
{
    return TextToGbk(text(records));
}

} // namespace PaipaiAnswer
