// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "text.h"

#include <cstdio>
#include <limits>

namespace quelvar::server {

namespace {

// Turns received bytes into checked text and numbers, and text back into forms fit for URLs,
// markup and logs. RawQuery splits a query first and decodes later: value runs percentDecode and
// then repairUtf8, since escapes can produce any byte. The repair and the validity check share one
// sequence checker. The number parsers trim blanks first and give nullopt on bad input.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Length of the valid UTF-8 sequence at s[i], or 0 when there is none.
std::size_t validSequenceAt(std::string_view s, std::size_t i)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80)
        return 1;
    std::size_t len;
    std::uint32_t cp;
    // C0 and C1 could only start overlong forms, and F5 and above would exceed U+10FFFF, so these
    // are refused as first bytes.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
    } else
        return 0;
    if (i + len > s.size())
        return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E4 B8 AD goes from 0x4 to 0x138 to 0x4E2D.
        cp = (cp << 6) | (b & 0x3F);
    }
    // The first byte alone does not rule out overlong forms or surrogates: E0 80 80 decodes to 0,
    // and ED A0 80 to U+D800.
    if (len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)))
        return 0;
    if (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))
        return 0;
    return len;
}

} // namespace

std::string percentDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape needs two more characters, so a cut "%4" at the end is copied as it stands.
        // Decoding is a single pass: "%2541" gives "%41", not "A".
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::string repairUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = validSequenceAt(text, i);
        if (len == 0) {
            out += "\xEF\xBF\xBD";
            // Skips one byte, not the whole broken sequence, so a valid character right after it
            // is not lost; E4 B8 at the end gives two U+FFFD.
            ++i;
        } else {
            out.append(text.substr(i, len));
            i += len;
        }
    }
    return out;
}

bool isValidUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = validSequenceAt(text, i);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

std::size_t utf8Length(std::string_view validText)
{
    std::size_t n = 0;
    // Continuation bytes have the form 10xxxxxx; counting the others counts code points, so "a中"
    // is 2.
    for (char c : validText)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

std::string trimBlanks(std::string_view text)
{
    const char *blanks = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

std::optional<std::int64_t> parseInteger(std::string_view text)
{
    const std::string t = trimBlanks(text);
    if (t.empty())
        return std::nullopt;
    std::size_t i = 0;
    bool negative = false;
    if (t[0] == '+' || t[0] == '-') {
        negative = t[0] == '-';
        i = 1;
    }
    if (i == t.size())
        return std::nullopt;
    std::int64_t value = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9')
            return std::nullopt;
        const int d = t[i] - '0';
        // Tested before multiplying, as signed overflow is undefined. The same limit holds for
        // both signs, so -9223372036854775808 gives nullopt although the type could hold it.
        if (value > (std::numeric_limits<std::int64_t>::max() - d) / 10)
            return std::nullopt;
        value = value * 10 + d;
    }
    return negative ? -value : value;
}

// Works on digits rather than floating point, so no rounding enters: "12.5" becomes 12 and "50",
// that is 1250. ".5" gives 50, "12." gives 1200 and "12.509" gives 1250. A sign or a second dot
// fails the digit check.
std::optional<std::int64_t> parsePriceCents(std::string_view text)
{
    const std::string t = trimBlanks(text);
    const auto dot = t.find('.');
    const std::string whole = t.substr(0, dot);
    std::string frac = dot == std::string::npos ? std::string() : t.substr(dot + 1);
    if (whole.empty() && frac.empty())
        return std::nullopt;
    for (char c : whole + frac)
        if (c < '0' || c > '9')
            return std::nullopt;
    if (whole.size() > 12)
        return std::nullopt; // far beyond any price; keeps the sum in range
    if (frac.size() > 2)
        frac.resize(2); // fractions of a cent do not exist
    while (frac.size() < 2)
        frac.push_back('0');
    const std::int64_t yuan = whole.empty() ? 0 : std::stoll(whole);
    return yuan * 100 + std::stoll(frac);
}

std::string formatCents(std::int64_t cents)
{
    char buf[48];
    // The sign is kept apart because integer division loses it below one yuan: -5 / 100 is 0, yet
    // the result must read "-0.05".
    const char *sign = cents < 0 ? "-" : "";
    const std::int64_t a = cents < 0 ? -cents : cents;
    std::snprintf(buf, sizeof buf, "%s%lld.%02lld", sign, static_cast<long long>(a / 100),
                  static_cast<long long>(a % 100));
    return buf;
}

std::string markupEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            // Control characters are not allowed in XML 1.0 at all.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
                out += "\xEF\xBF\xBD";
            else
                out.push_back(c);
        }
    }
    return out;
}

// Pieces stay undecoded so that an escaped "%26" or "%3D" inside a value is not taken for a
// separator.
RawQuery RawQuery::parse(std::string_view query)
{
    RawQuery q;
    std::size_t start = 0;
    while (start <= query.size()) {
        auto end = query.find('&', start);
        if (end == std::string_view::npos)
            end = query.size();
        const auto piece = query.substr(start, end - start);
        if (!piece.empty()) {
            const auto eq = piece.find('=');
            if (eq == std::string_view::npos)
                q.m_pieces.emplace_back(std::string(piece), std::string());
            else
                q.m_pieces.emplace_back(std::string(piece.substr(0, eq)), std::string(piece.substr(eq + 1)));
        }
        // Once end is query.size(), this puts start past it and ends the loop. An empty query
        // yields no pieces.
        start = end + 1;
    }
    return q;
}

std::optional<std::string> RawQuery::value(std::string_view name) const
{
    // Names are decoded before the comparison, so "%71=x" answers to "q". The first match wins,
    // even with an empty value.
    for (const auto &[k, v] : m_pieces)
        if (percentDecode(k) == name)
            return repairUtf8(percentDecode(v));
    return std::nullopt;
}

std::string encodeForUrl(std::string_view raw)
{
    static const char *hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(raw.size());
    for (char ch : raw) {
        const auto c = static_cast<unsigned char>(ch);
        // "%" is kept, so existing escapes are not encoded twice; "&" and "=" are kept too,
        // leaving the query's structure intact. As c is unsigned, bytes from 0x80 up fail the <
        // 0x7F test and are encoded.
        const bool keep = c > 0x20 && c < 0x7F && c != '"' && c != '\'' && c != '<' && c != '>' && c != '\\' && c != '`'
            && c != '{' && c != '}' && c != '|' && c != '^' && c != '#';
        if (keep) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

std::string logSafe(std::string_view text, std::size_t maxLength)
{
    std::string out;
    for (char ch : text) {
        // Counts output bytes, escapes included; the result can pass maxLength by the rest of one
        // escape plus the three dots.
        if (out.size() >= maxLength) {
            out += "...";
            break;
        }
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

} // namespace quelvar::server
