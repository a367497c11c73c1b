// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quelvar::server {

// Percent-decoding as our client sends it: "%XX" becomes a byte, a "%" that starts no valid
// escape stays as it is, and "+" stays "+" (blanks arrive as %20, never as "+").
std::string percentDecode(std::string_view text);

// Invalid UTF-8 (stray continuation bytes, overlong forms, surrogates, cut sequences) becomes
// U+FFFD, so everything further down sees valid text.
std::string repairUtf8(std::string_view text);
bool isValidUtf8(std::string_view text);
std::size_t utf8Length(std::string_view validText);

std::string trimBlanks(std::string_view text);

// A whole decimal integer, blanks around it allowed; nullopt for anything else or overflow.
std::optional<std::int64_t> parseInteger(std::string_view text);
// A price in yuan ("12", "12.5", "12.50") as cents; nullopt for anything else.
std::optional<std::int64_t> parsePriceCents(std::string_view text);
std::string formatCents(std::int64_t cents); // "12.50"

// For text placed in HTML or XML, element content and quoted attributes alike.
std::string markupEscape(std::string_view text);

// A query string as received, split at "&" and the first "=", in order, undecoded.
class RawQuery
{
public:
    static RawQuery parse(std::string_view query);
    // Decoded, UTF-8-repaired value of the first parameter of that name.
    std::optional<std::string> value(std::string_view name) const;
    const std::vector<std::pair<std::string, std::string>> &pieces() const { return m_pieces; }

private:
    std::vector<std::pair<std::string, std::string>> m_pieces;
};

// Makes received query text safe to put back into an href: keeps printable ASCII that URLs
// allow, percent-encodes everything else (blanks, quotes, angle brackets, non-ASCII bytes).
std::string encodeForUrl(std::string_view raw);

// For the request log: control bytes become "\xNN", so one request stays one line.
std::string logSafe(std::string_view text, std::size_t maxLength = 300);

} // namespace quelvar::server
