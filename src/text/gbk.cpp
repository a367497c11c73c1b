// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "text/gbk.h"

#include <iconv.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Code page 936 is fixed, so the mapping is read once from the C library's converter into two
// tables; converting is then a lookup per character, much faster than a converter call per text.
struct GbkTables
{
    // Wide character of lead byte 0x81..0xFE with trail byte 0x40..0xFE; 0: no character.
    std::vector<char16_t> decode = std::vector<char16_t>(126 * 191, 0);
    // GBK bytes of every 16-bit unit 0x80..0xFFFF, lead byte in the high half; 0: not in GBK.
    // A single-byte value (only the euro sign at 0x80) has a zero lead byte.
    std::vector<quint16> encode = std::vector<quint16>(65536, 0);
    char16_t single80 = 0; // what byte 0x80 stands for
    // Whether the pair of each lead byte 0x81..0xFE and any second byte decodes and encodes back
    // to itself (never for a second byte that is no trail byte).
    std::vector<bool> plainPair = std::vector<bool>(126 * 256, false);

    GbkTables()
    {
        iconv_t toWide = iconv_open("UTF-16LE", "CP936");
        iconv_t toGbk = iconv_open("CP936", "UTF-16LE");
        if (toWide == iconv_t(-1) || toGbk == iconv_t(-1)) {
            // Without the converter nothing decodes and nothing encodes; every character outside
            // ASCII then reads as a replacement and writes as "?", which is still a valid page.
            if (toWide != iconv_t(-1))
                iconv_close(toWide);
            if (toGbk != iconv_t(-1))
                iconv_close(toGbk);
            return;
        }
        auto decodeBytes = [&](const char *in, size_t len) -> char16_t {
            char out[8];
            char *ip = const_cast<char *>(in);
            char *op = out;
            size_t il = len, ol = sizeof out;
            iconv(toWide, nullptr, nullptr, nullptr, nullptr);
            if (iconv(toWide, &ip, &il, &op, &ol) == size_t(-1) || il != 0 || op - out != 2)
                return 0;
            return char16_t(quint8(out[0]) | quint8(out[1]) << 8);
        };
        const char b80 = char(0x80);
        single80 = decodeBytes(&b80, 1);
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F)
                    continue;
                const char pair[2] = {char(lead), char(trail)};
                decode[size_t((lead - 0x81) * 191 + (trail - 0x40))] = decodeBytes(pair, 2);
            }
        }
        for (int u = 0x80; u <= 0xFFFF; ++u) {
            if (u >= 0xD800 && u <= 0xDFFF)
                continue;
            char in[2] = {char(u & 0xFF), char(u >> 8)};
            char out[8];
            char *ip = in;
            char *op = out;
            size_t il = 2, ol = sizeof out;
            iconv(toGbk, nullptr, nullptr, nullptr, nullptr);
            if (iconv(toGbk, &ip, &il, &op, &ol) == size_t(-1) || il != 0)
                continue;
            if (op - out == 1)
                encode[size_t(u)] = quint8(out[0]);
            else if (op - out == 2)
                encode[size_t(u)] = quint16(quint8(out[0]) << 8 | quint8(out[1]));
        }
        iconv_close(toWide);
        iconv_close(toGbk);
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                const size_t i = size_t((lead - 0x81) * 191 + (trail - 0x40));
                plainPair[size_t((lead - 0x81) * 256 + trail)] =
                    trail != 0x7F && decode[i] != 0 && encode[decode[i]] == quint16(lead << 8 | trail);
            }
        }
    }
};

const GbkTables &tables()
{
    static const GbkTables t; // thread-safe initialisation
    return t;
}

constexpr char16_t kReplacement = 0xFFFD;

} // namespace

namespace {
// One character that starts with a byte of 0x80 or above, or U+FFFD for what does not decode.
template<typename Emit>
inline void decodeOne(const GbkTables &t, const quint8 *&p, const quint8 *end, Emit &put)
{
    const quint8 b = *p;
    if (b == 0x80) {
        put(t.single80 ? t.single80 : kReplacement);
        ++p;
    } else if (b == 0xFF || p + 1 == end) {
        put(kReplacement);
        ++p;
    } else {
        const quint8 trail = p[1];
        if (trail < 0x40 || trail == 0x7F || trail == 0xFF) {
            // Not a trail byte: it may start a character of its own.
            put(kReplacement);
            ++p;
        } else {
            const char16_t c = t.decode[size_t((b - 0x81) * 191 + (trail - 0x40))];
            put(c ? c : kReplacement);
            p += 2;
        }
    }
}

// Walks GBK bytes and hands each character, or U+FFFD for what does not decode, to put;
// ASCII runs go to putAscii(first, count) in one piece: markup is most of an answer.
template<typename Emit, typename EmitAscii>
void decodeGbk(QByteArrayView bytes, Emit put, EmitAscii putAscii)
{
    const GbkTables &t = tables();
    const auto *p = reinterpret_cast<const quint8 *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        if (*p >= 0x80) {
            decodeOne(t, p, end, put);
            continue;
        }
        const auto *run = p;
        while (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ull)
                break;
            p += 8;
        }
        while (p < end && *p < 0x80)
            ++p;
        if (p != run)
            putAscii(run, size_t(p - run));
        if (p != end)
            decodeOne(t, p, end, put);
    }
}
} // namespace

QString GbkToText(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    decodeGbk(
        bytes, [&o](char16_t c) { *o++ = c; },
        [&o](const quint8 *run, size_t n) {
            size_t i = 0;
#if defined(__SSE2__)
            const __m128i zero = _mm_setzero_si128();
            for (; i + 16 <= n; i += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(run + i));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(o + i), _mm_unpacklo_epi8(v, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(o + i + 8), _mm_unpackhi_epi8(v, zero));
            }
#endif
            for (; i < n; ++i)
                o[i] = char16_t(run[i]);
            o += n;
        });
    out.resize(o - reinterpret_cast<char16_t *>(out.data()));
    return out;
}

QByteArray GbkToUtf8(QByteArrayView bytes)
{
    // One byte can become three: a lone 0x80 or a replacement.
    QByteArray out(bytes.size() * 3, Qt::Uninitialized);
    auto *o = reinterpret_cast<quint8 *>(out.data());
    decodeGbk(
        bytes,
        [&o](char16_t c) {
            if (c < 0x80) {
                *o++ = quint8(c);
            } else if (c < 0x800) {
                *o++ = quint8(0xC0 | c >> 6);
                *o++ = quint8(0x80 | (c & 0x3F));
            } else {
                // Code page 936 has no surrogates: every character is one unit of the basic plane.
                *o++ = quint8(0xE0 | c >> 12);
                *o++ = quint8(0x80 | (c >> 6 & 0x3F));
                *o++ = quint8(0x80 | (c & 0x3F));
            }
        },
        [&o](const quint8 *run, size_t n) {
            std::memcpy(o, run, n);
            o += n;
        });
    out.resize(reinterpret_cast<char *>(o) - out.data());
    return out;
}

QByteArray TextToGbk(QStringView text)
{
    const GbkTables &t = tables();
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    char *o = out.data();
    const char16_t *p = text.utf16();
    const char16_t *end = p + text.size();
#if defined(__SSE2__)
    const __m128i high = _mm_set1_epi16(short(0xFF80));
#endif
    while (p < end) {
        if (*p < 0x80) {
#if defined(__SSE2__)
            // Runs of ASCII, eight units at a time.
            while (end - p >= 8) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
                if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, high), _mm_setzero_si128())) != 0xFFFF)
                    break;
                _mm_storel_epi64(reinterpret_cast<__m128i *>(o), _mm_packus_epi16(v, v));
                p += 8;
                o += 8;
            }
#endif
            while (p < end && *p < 0x80)
                *o++ = char(*p++);
            continue;
        }
        const char16_t c = *p++;
        if (c >= 0xD800 && c <= 0xDFFF) {
            // A whole pair is one character GBK does not have.
            if (c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF)
                ++p;
            *o++ = '?';
            continue;
        }
        const quint16 g = t.encode[c];
        if (g == 0) {
            *o++ = '?';
        } else if (g < 0x100) {
            *o++ = char(g);
        } else {
            *o++ = char(g >> 8);
            *o++ = char(g & 0xFF);
        }
    }
    out.resize(o - out.data());
    return out;
}

char *WriteGbkOfPlainUtf8(QByteArrayView utf8, char *o)
{
    const GbkTables &t = tables();
    const auto *p = reinterpret_cast<const quint8 *>(utf8.data());
    const auto *end = p + utf8.size();
    while (p < end) {
        const quint8 b = *p;
        char16_t c;
        if (b < 0x80) {
            *o++ = char(b);
            ++p;
            continue;
        }
        if (b >= 0xC2 && b <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
            c = char16_t((b & 0x1F) << 6 | (p[1] & 0x3F));
            p += 2;
        } else if (b >= 0xE0 && b <= 0xEF && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80 &&
                   !(b == 0xE0 && p[1] < 0xA0) && !(b == 0xED && p[1] >= 0xA0) &&
                   !(b == 0xEF && p[1] == 0xBB && p[2] == 0xBF)) {
            c = char16_t((b & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
            p += 3;
        } else {
            return nullptr;
        }
        const quint16 g = t.encode[c];
        if (g == 0) {
            *o++ = '?';
        } else if (g < 0x100) {
            *o++ = char(g);
        } else {
            *o++ = char(g >> 8);
            *o++ = char(g & 0xFF);
        }
    }
    return o;
}

bool IsPlainGbk(QByteArrayView bytes)
{
    const GbkTables &t = tables();
    const auto *p = reinterpret_cast<const quint8 *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        const quint8 b = *p;
        if (b < 0x80) {
            if (b == 0)
                return false;
            ++p;
            continue;
        }
        if (b == 0x80) {
            if (t.single80 == 0 || t.encode[t.single80] != 0x80)
                return false;
            ++p;
            continue;
        }
        if (b == 0xFF || end - p < 2 || !t.plainPair[size_t((b - 0x81) * 256 + p[1])])
            return false;
        p += 2;
    }
    return true;
}
