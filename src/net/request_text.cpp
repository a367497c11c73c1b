// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "net/request_text.h"

#include <QTime>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    // Every sequence gives exactly one unit, so the text never has more units than there are
    // bytes: one buffer of that size, filled in place, instead of growing it unit by unit.
    const size_t size = std::strlen(bytes);
    QString text(qsizetype(size), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    const auto *end = p + size;
    while (p < end) {
#if defined(__SSE2__)
        // Runs of ASCII, sixteen bytes at a time; the loads stay before the terminating zero.
        const __m128i zero = _mm_setzero_si128();
        while (end - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            if (_mm_movemask_epi8(v) != 0)
                break;
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 8), _mm_unpackhi_epi8(v, zero));
            p += 16;
            out += 16;
        }
#endif
        while (p < end && *p < 0x80)
            *out++ = char16_t(*p++);
        if (p == end)
            break;
        // Two- and three-byte sequences with all their bytes before the zero, the usual case
        // in Chinese text: the same sums as DecodeUtf8Char's, which never overflow 16 bits here.
        const unsigned char lead = *p;
        if (lead >= 0xE0 && lead <= 0xEF && end - p >= 3) {
            *out++ = char16_t((lead & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
            p += 3;
            continue;
        }
        if (lead >= 0xC0 && lead <= 0xDF && end - p >= 2) {
            *out++ = char16_t((lead & 0x1F) << 6 | (p[1] & 0x3F));
            p += 2;
            continue;
        }
        char16_t unit = 0;
        const int n = DecodeUtf8Char(reinterpret_cast<const char *>(p), &unit);
        if (n < 0) {
            *out++ = QChar::ReplacementCharacter;
            ++p;
            continue;
        }
        *out++ = unit;
        p += n;
    }
    const qsizetype units = out - reinterpret_cast<const char16_t *>(text.constData());
    text.resize(units);
    // Mostly Chinese text needs a third of the units it was given room for: give the rest back.
    if (units * 2 < qsizetype(size))
        text.squeeze();
    return text;
}
