// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "net/request_text.h"

#include <QTime>

// Fills request templates in one pass over their characters, taking values strictly in order, and
// makes the clock text used as a timestamp.
QString FormatPath(QStringView format, std::initializer_list<PathArg> args)
{
    QString out;
    out.reserve(format.size() + 64);
    auto next = args.begin();
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c != u'%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        const QChar d = format[i + 1];
        if (d == u's' || d == u'd') {
            if (next != args.end())
                out += (next++)->text;
            // Skipped even when no value is left, so the directive's letter never reaches the
            // output.
            ++i;
        } else if (d == u'%') {
            out += u'%';
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

QString TimestampFor(const QTime &time)
{
    // Nothing is padded, so different times can coincide: 1:11:05 and 11:01:05 both give "1115".
    return QString::number(time.hour()) + QString::number(time.minute()) + QString::number(time.second());
}

QString MakeTimestamp()
{
    return TimestampFor(QTime::currentTime());
}
