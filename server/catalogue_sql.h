// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "catalogue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quelvar::server {

using SqlValue = std::variant<std::int64_t, std::string>;

// The SQL that the SQLite file and the PostgreSQL store share, so that both answer every
// search with the same rows in the same order. Values are "?" in the text and bound, never
// pasted in.

// Columns of a goods row joined with its seller (goods as "g", sellers as "s"), in the order
// both stores read them.
extern const char *const goodsColumns;

// Every listing order ends on the goods id: the order is total, so a page holds the same
// goods whichever store or plan answers it.
const char *orderClause(SortOrder order);

// One condition of a search and its value; the stores differ only in how they find a keyword.
struct SqlCondition
{
    std::string sql; // " AND ..." with one "?"
    SqlValue value;
};

struct GoodsFilter
{
    std::string where; // " WHERE g.market = ? AND ..."
    std::vector<SqlValue> args;
    bool joinsSellers = false; // the location filter reads the sellers table "s"
    bool categoryOnly = true; // no condition but the marketplace and the category
    bool matchesNothing = false; // a value that no stored text can equal: answer without asking
};

// Every stored text is valid UTF-8 without NUL: a value that is not can match nothing (and a
// store that checks its text, as PostgreSQL does, would refuse the query instead).
bool storableText(const std::string &text);

// `keyword` is the store's own condition for a non-empty q.keyword.
GoodsFilter goodsFilter(const GoodsQuery &q, const std::optional<SqlCondition> &keyword);

std::string utcToday(); // YYYY-MM-DD, the day of the view counter

} // namespace quelvar::server
