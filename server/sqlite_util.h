// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "catalogue_sql.h"

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quelvar::server {

// One prepared statement; values are only ever bound, never pasted into SQL text.
class Statement
{
public:
    Statement(sqlite3 *db, std::string_view sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(int index, std::int64_t value);
    Statement &bind(int index, std::string_view value);
    Statement &bindAll(const std::vector<SqlValue> &values);
    bool step(); // true while a row is there; throws CatalogueError on failure
    void run(); // step to the end
    void reset();
    std::int64_t integer(int column) const;
    std::string text(int column) const;

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

void execSql(sqlite3 *db, const char *sql);
[[noreturn]] void throwSqlError(sqlite3 *db, const std::string &what);

} // namespace quelvar::server
