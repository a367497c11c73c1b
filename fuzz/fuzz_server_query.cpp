// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "fuzz_support.h"
#include "requests.h"
#include "text.h"

#include <string>
#include <string_view>

using namespace quelvar::server;

namespace {
bool blankAtEnds(const std::string &s)
{
    const std::string_view blanks = " \t\r\n\f\v";
    return !s.empty()
        && (blanks.find(s.front()) != std::string_view::npos || blanks.find(s.back()) != std::string_view::npos);
}

void checkQuery(const GoodsQuery &q, int fixedPageSize)
{
    FUZZ_CHECK(isValidUtf8(q.keyword));
    FUZZ_CHECK(isValidUtf8(q.cid));
    FUZZ_CHECK(!blankAtEnds(q.keyword) && !blankAtEnds(q.cid));
    FUZZ_CHECK(utf8Length(q.keyword) <= MaxKeywordCharacters);
    FUZZ_CHECK(q.areas.size() <= MaxAreaNames);
    for (const std::string &a : q.areas)
        FUZZ_CHECK(isValidUtf8(a));
    FUZZ_CHECK(q.page >= 1 && q.page <= MaxPageNumber);
    if (fixedPageSize)
        FUZZ_CHECK(q.pageSize == fixedPageSize);
    FUZZ_CHECK(q.pageSize >= 1 && q.pageSize <= MaxPaipaiPageSize);
    FUZZ_CHECK((q.requiredFlags & ~AllGoodsFlags) == 0);
    for (const auto &p : {q.minPriceCents, q.maxPriceCents})
        FUZZ_CHECK(!p || *p >= 0);
    for (const auto &c : {q.minCredit, q.maxCredit})
        FUZZ_CHECK(!c || (*c >= 1 && *c <= 20));
}
} // namespace

// A request's query string as the server receives it, read as the Taobao listing and as the
// Paipai search.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view query(reinterpret_cast<const char *>(data), size);
    const RawQuery raw = RawQuery::parse(query);

    // The pieces are the query's non-empty "&" pieces, split at their first "=", nothing lost.
    size_t start = 0;
    size_t k = 0;
    const auto &pieces = raw.pieces();
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string_view::npos)
            end = query.size();
        const std::string_view piece = query.substr(start, end - start);
        if (!piece.empty()) {
            FUZZ_CHECK(k < pieces.size());
            const auto &[name, value] = pieces[k++];
            const size_t eq = piece.find('=');
            FUZZ_CHECK(name == piece.substr(0, eq));
            FUZZ_CHECK(value == (eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1)));
            FUZZ_CHECK(name.find('=') == std::string::npos);
        }
        start = end + 1;
    }
    FUZZ_CHECK(k == pieces.size());

    // Every value read is valid UTF-8, and comes from the first piece of that name.
    for (const auto &piece : pieces) {
        const std::string name = percentDecode(piece.first);
        const std::optional<std::string> v = raw.value(name);
        FUZZ_CHECK(v.has_value());
        FUZZ_CHECK(isValidUtf8(*v));
        size_t first = 0;
        while (percentDecode(pieces[first].first) != name)
            ++first;
        FUZZ_CHECK(*v == repairUtf8(percentDecode(pieces[first].second)));
        FUZZ_CHECK(v->size() <= 3 * pieces[first].second.size());
    }
    // Escapes: decoding never grows a text, and a text made safe for an href (its escapes kept
    // as they were) still decodes to what the request meant.
    const std::string decoded = percentDecode(query);
    FUZZ_CHECK(decoded.size() <= query.size());
    FUZZ_CHECK(percentDecode(encodeForUrl(query)) == decoded);
    FUZZ_CHECK(isValidUtf8(repairUtf8(query)));
    if (isValidUtf8(query))
        FUZZ_CHECK(repairUtf8(query) == query);

    std::string reason;
    if (const auto q = parseTaobaoListing(raw, &reason))
        checkQuery(*q, ItemsPerListingPage);
    else
        FUZZ_CHECK(!reason.empty());
    reason.clear();
    if (const auto q = parsePaipaiSearch(raw, &reason))
        checkQuery(*q, 0);
    else
        FUZZ_CHECK(!reason.empty());
    return 0;
}
