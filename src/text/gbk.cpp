// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "text/gbk.h"

#include <QSysInfo>

#include <cstring>
#include <iconv.h>

namespace {
// The converter's own name for wide text in this machine's byte order, so that its output is
// QString's units as they lie in memory.
constexpr const char *kWide = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";

// One converter for one call: a converter keeps state and may not be shared between threads.
class Converter
{
public:
    Converter(const char *to, const char *from)
        : m_cd(iconv_open(to, from))
    { }
    ~Converter()
    {
        if (ok())
            iconv_close(m_cd);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool ok() const { return m_cd != iconv_t(-1); }

    // Converts what it can of [*in, *in + *inLeft) into [*out, *out + *outLeft); false when it
    // stopped before the end at something it cannot convert (errno says what).
    bool run(char **in, size_t *inLeft, char **out, size_t *outLeft)
    {
        return iconv(m_cd, in, inLeft, out, outLeft) != size_t(-1);
    }

private:
    iconv_t m_cd;
};

bool isLead(quint8 b)
{
    return b >= 0x81 && b <= 0xFE;
}
bool isTrail(quint8 b)
{
    return b >= 0x40 && b <= 0xFE && b != 0x7F;
}
} // namespace

QString GbkToText(QByteArrayView bytes)
{
    // No character of code page 936 needs more units than it has bytes, nor does a replacement.
    QString text(bytes.size(), Qt::Uninitialized);
    char *in = const_cast<char *>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    char *out = reinterpret_cast<char *>(text.data());
    size_t outLeft = size_t(text.size()) * sizeof(char16_t);
    Converter gbk(kWide, "CP936");
    while (inLeft > 0) {
        if (gbk.ok() && gbk.run(&in, &inLeft, &out, &outLeft))
            break;
        // Stopped at bytes it cannot decode (or has no converter): one replacement, for the
        // pair when the bytes have a pair's shape, else for the byte alone.
        const auto *p = reinterpret_cast<const quint8 *>(in);
        const size_t skip = inLeft >= 2 && isLead(p[0]) && isTrail(p[1]) ? 2 : 1;
        const char16_t unit = !gbk.ok() && p[0] < 0x80 ? char16_t(p[0]) : char16_t(QChar::ReplacementCharacter);
        std::memcpy(out, &unit, sizeof unit);
        out += sizeof unit;
        outLeft -= sizeof unit;
        in += skip;
        inLeft -= skip;
    }
    text.resize(qsizetype(reinterpret_cast<char16_t *>(out) - reinterpret_cast<const char16_t *>(text.constData())));
    return text;
}

QByteArray TextToGbk(QStringView text)
{
    // Two bytes for a unit at the most; a pair that does not encode becomes one byte.
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    char *in = reinterpret_cast<char *>(const_cast<char16_t *>(text.utf16()));
    size_t inLeft = size_t(text.size()) * sizeof(char16_t);
    char *out = bytes.data();
    size_t outLeft = size_t(bytes.size());
    Converter gbk("CP936", kWide);
    while (inLeft > 0) {
        if (gbk.ok() && gbk.run(&in, &inLeft, &out, &outLeft))
            break;
        const char16_t *unit = reinterpret_cast<const char16_t *>(in);
        const size_t units = inLeft / sizeof(char16_t);
        char16_t c = unit[0];
        // Without a converter ASCII still goes through as it is.
        const bool ascii = !gbk.ok() && c < 0x80;
        const size_t skip = QChar::isHighSurrogate(c) && units >= 2 && QChar::isLowSurrogate(unit[1]) ? 2 : 1;
        *out++ = ascii ? char(c) : '?';
        --outLeft;
        in += skip * sizeof(char16_t);
        inLeft -= skip * sizeof(char16_t);
    }
    bytes.resize(out - bytes.constData());
    return bytes;
}
