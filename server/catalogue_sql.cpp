// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "catalogue_sql.h"

#include "text.h"

#include <ctime>

namespace quelvar::server {

// Builds the shared pieces of a goods search: the column list, the sort tail and the WHERE clause
// with its values. `goodsFilter` appends each condition together with its values, so the nth "?"
// of `where` takes the nth entry of `args`; a new condition must keep that pairing. Its flags tell
// the caller whether the sellers table is needed and whether the query can be skipped.
const char *const goodsColumns
    = "g.id, g.market, g.cid, g.title, g.price, g.freight, g.flags, g.sales, g.commission_rate, g.commission_num,"
      " g.commission_volume, s.number, s.nick, s.province, s.city, s.credit, s.online";

const char *orderClause(SortOrder order)
{
    switch (order) {
    case SortOrder::CatalogueOrder:
        return " ORDER BY g.id";
    case SortOrder::CommissionVolumeDesc:
        return " ORDER BY g.commission_volume DESC, g.id";
    case SortOrder::CommissionRateDesc:
        return " ORDER BY g.commission_rate DESC, g.id";
    case SortOrder::CommissionNumDesc:
        return " ORDER BY g.commission_num DESC, g.id";
    case SortOrder::PriceAsc:
        return " ORDER BY g.price, g.id";
    case SortOrder::PriceDesc:
        return " ORDER BY g.price DESC, g.id";
    case SortOrder::CreditDesc:
        return " ORDER BY g.seller_credit DESC, g.id";
    case SortOrder::SalesDesc:
        return " ORDER BY g.sales DESC, g.id";
    }
    // Catches a value that no case names and falls back to id order, so the caller still gets a
    // total order.
    return " ORDER BY g.id";
}

bool storableText(const std::string &text)
{
    // NUL needs its own test because U+0000 is valid UTF-8 and would pass the second check.
    return text.find('\0') == std::string::npos && isValidUtf8(text);
}

GoodsFilter goodsFilter(const GoodsQuery &q, const std::optional<SqlCondition> &keyword)
{
    GoodsFilter f;
    f.where = " WHERE g.market = ?";
    f.args.emplace_back(std::int64_t {static_cast<int>(q.market)});
    if (!q.cid.empty() && q.cid != "0") {
        // The condition is still appended after this, so the text and `args` stay in step even for
        // a query that will match nothing.
        if (!storableText(q.cid))
            f.matchesNothing = true;
        f.where += " AND g.cid IN (SELECT descendant FROM category_closure WHERE market = ? AND ancestor = ?)";
        f.args.emplace_back(std::int64_t {static_cast<int>(q.market)});
        f.args.emplace_back(q.cid);
    }
    if (!q.areas.empty()) {
        std::vector<std::string> areas;
        for (const auto &a : q.areas)
            if (storableText(a))
                areas.push_back(a);
        // Unusable areas are dropped one by one; the search is empty when areas were given and
        // none is left.
        if (areas.empty())
            f.matchesNothing = true;
        std::string list;
        for (std::size_t i = 0; i < areas.size(); ++i)
            list += i ? ", ?" : "?";
        if (!areas.empty()) {
            // Two areas give "s.province IN (?, ?) OR s.city IN (?, ?)", which needs the values in
            // the order a, b, a, b: hence the two passes below.
            f.where += " AND (s.province IN (" + list + ") OR s.city IN (" + list + "))";
            for (int pass = 0; pass < 2; ++pass)
                for (const auto &a : areas)
                    f.args.emplace_back(a);
            f.joinsSellers = true;
        }
    }
    if (!q.keyword.empty()) {
        if (!storableText(q.keyword) || !keyword) {
            f.matchesNothing = true;
        } else {
            f.where += keyword->sql;
            f.args.push_back(keyword->value);
        }
    }
    if (q.requiredFlags) {
        // All required bits must be set: with 5 asked for, flags 7 pass and flags 4 do not. The
        // mask is bound twice.
        f.where += " AND (g.flags & ?) = ?";
        f.args.emplace_back(std::int64_t {q.requiredFlags});
        f.args.emplace_back(std::int64_t {q.requiredFlags});
    }
    if (q.minPriceCents) {
        f.where += " AND g.price >= ?";
        f.args.emplace_back(*q.minPriceCents);
    }
    if (q.maxPriceCents) {
        f.where += " AND g.price <= ?";
        f.args.emplace_back(*q.maxPriceCents);
    }
    // Every seller has a level of 1 to 20: the program's default range 1heart..5goldencrown
    // filters nothing, and leaving it out keeps the order indexes usable.
    if (q.minCredit && *q.minCredit > 1) {
        f.where += " AND g.seller_credit >= ?";
        f.args.emplace_back(std::int64_t {*q.minCredit});
    }
    if (q.maxCredit && *q.maxCredit < 20) {
        f.where += " AND g.seller_credit <= ?";
        f.args.emplace_back(std::int64_t {*q.maxCredit});
    }
    // Mirrors the tests above, so a new condition has to be added here too. A credit range of 1 to
    // 20 adds no SQL and therefore leaves this true.
    f.categoryOnly = q.areas.empty() && q.keyword.empty() && !q.requiredFlags && !q.minPriceCents && !q.maxPriceCents
        && !(q.minCredit && *q.minCredit > 1) && !(q.maxCredit && *q.maxCredit < 20);
    return f;
}

std::string utcToday()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm {};
    gmtime_r(&now, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

} // namespace quelvar::server
