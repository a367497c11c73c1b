// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "net/request_text.h"

#include <QTime>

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
    return QString::number(time.hour()) + QString::number(time.minute()) + QString::number(time.second());
}

QString MakeTimestamp()
{
    return TimestampFor(QTime::currentTime());
}

int DecodeUtf8Char(const char *bytes, char16_t *unit)
{
    const auto lead = static_cast<unsigned char>(bytes[0]);
    int length;
    quint16 value;
    if (lead <= 0x7F) {
        length = 1;
        value = lead;
    } else if (lead >= 0xC0 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
        length = 4;
        value = lead & 0x07;
    } else if (lead >= 0xF8 && lead <= 0xFB) {
        length = 5;
        value = lead & 0x03;
    } else if (lead >= 0xFC && lead <= 0xFD) {
        length = 6;
        value = lead & 0x01;
    } else {
        return -1;
    }
    for (int i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == 0) { // cut short by the terminator: stop before it
            *unit = value;
            return i;
        }
        // Kept in 16 bits: a code point above U+FFFF survives as its low 16 bits only.
        value = static_cast<quint16>(value * 64 + (b & 0x3F));
    }
    *unit = value;
    return length;
}

QString Utf8ToText(const char *bytes)
{
    QString text;
    const char *p = bytes;
    while (*p != 0) {
        char16_t unit = 0;
        const int n = DecodeUtf8Char(p, &unit);
        if (n < 0) {
            text += QChar(QChar::ReplacementCharacter);
            ++p;
            continue;
        }
        text += QChar(unit);
        p += n;
    }
    return text;
}
