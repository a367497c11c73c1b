// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "requests.h"

#include "terms.h"

#include <algorithm>

namespace quelvar::server {

namespace {

// An absent parameter reads as an empty string, so the parsers below treat "not given" and "given
// empty" alike.
std::string valueOr(const RawQuery &q, const char *name)
{
    return q.value(name).value_or(std::string());
}

bool readKeyword(const RawQuery &q, const char *name, GoodsQuery &out, std::string *reason)
{
    // Blanks are trimmed before the length is measured, so padding does not count towards the
    // limit. Exactly 256 characters pass, 257 do not.
    out.keyword = trimBlanks(valueOr(q, name));
    if (utf8Length(out.keyword) > MaxKeywordCharacters) {
        if (reason)
            *reason = std::string(name) + " longer than " + std::to_string(MaxKeywordCharacters) + " characters";
        return false;
    }
    return true;
}

bool readArea(const RawQuery &q, const char *name, GoodsQuery &out, std::string *reason)
{
    // The limit applies to the names expandArea returns, not to the text that was typed.
    out.areas = expandArea(valueOr(q, name));
    if (out.areas.size() > MaxAreaNames) {
        if (reason)
            *reason = std::string(name) + " names more than " + std::to_string(MaxAreaNames) + " places";
        return false;
    }
    return true;
}

std::int64_t readPage(const RawQuery &q, const char *name)
{
    // The result stays within 1 and MaxPageNumber: an unreadable value, 0 and -3 give 1, 7 stays
    // 7, and 2000000000 becomes 1000000000. A strange page number is therefore never a bad
    // request.
    const auto n = parseInteger(valueOr(q, name));
    if (!n || *n < 1)
        return 1;
    return std::min(*n, MaxPageNumber);
}

} // namespace

std::optional<GoodsQuery> parseTaobaoListing(const RawQuery &q, std::string *reason)
{
    GoodsQuery out;
    out.market = Marketplace::Taobao;
    out.cid = trimBlanks(valueOr(q, "cid"));
    // The checks stop at the first failure, so when both parameters are too long the reason names
    // only the area.
    if (!readArea(q, "area", out, reason) || !readKeyword(q, "keyword", out, reason))
        return std::nullopt;
    out.sort = sortFromKey(valueOr(q, "sort")).value_or(SortOrder::CommissionVolumeDesc);
    // Only the exact text "true" sets a flag. Each one adds its bit, so several can be required
    // together.
    for (const auto &f : flagParameters())
        if (valueOr(q, f.name) == "true")
            out.requiredFlags |= f.flag;
    out.minPriceCents = parsePriceCents(valueOr(q, "start_price"));
    out.maxPriceCents = parsePriceCents(valueOr(q, "end_price"));
    out.minCredit = creditLevelFromName(valueOr(q, "start_credit"));
    out.maxCredit = creditLevelFromName(valueOr(q, "end_credit"));
    out.page = readPage(q, "page_no");
    out.pageSize = ItemsPerListingPage;
    return out;
}

std::optional<GoodsQuery> parsePaipaiSearch(const RawQuery &q, std::string *reason)
{
    GoodsQuery out;
    out.market = Marketplace::Paipai;
    out.cid = trimBlanks(valueOr(q, "sClassid"));
    if (!readArea(q, "Address", out, reason) || !readKeyword(q, "KeyWord", out, reason))
        return std::nullopt;
    // This search has no parameters for flags or credit levels, so those fields keep the defaults
    // of GoodsQuery.
    out.sort = sortFromOrderStyle(valueOr(q, "OrderStyle"));
    out.minPriceCents = parsePriceCents(valueOr(q, "BeginPrice"));
    out.maxPriceCents = parsePriceCents(valueOr(q, "EndPrice"));
    out.page = readPage(q, "PageNum");
    const auto size = parseInteger(valueOr(q, "PageSize"));
    // A missing, unreadable or non-positive size gives 39, 20 stays 20 and 500 is cut to 100. The
    // cut is made in 64 bits before the cast, so a huge number cannot wrap into a small or
    // negative one.
    out.pageSize
        = !size || *size < 1 ? ItemsPerListingPage : static_cast<int>(std::min<std::int64_t>(*size, MaxPaipaiPageSize));
    return out;
}

} // namespace quelvar::server
