// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "sqlite_util.h"

#include "catalogue.h"

namespace quelvar::server {

// Wraps SQLite prepared statements and turns failures into CatalogueError. A Statement is prepared
// once, filled through bind or bindAll, advanced by step or run, and read by column while step
// reports a row; reset makes it ready for new values. Error texts are read back from the
// connection, so throwSqlError must run before another call on it replaces them.
void throwSqlError(sqlite3 *db, const std::string &what)
{
    const int code = sqlite3_errcode(db);
    const bool busy = code == SQLITE_BUSY || code == SQLITE_LOCKED;
    throw CatalogueError(what + ": " + sqlite3_errmsg(db), busy);
}

Statement::Statement(sqlite3 *db, std::string_view sql)
    : m_db(db)
{
    // If this throws, the destructor does not run; nothing leaks, because SQLite sets m_stmt to
    // null when preparation fails.
    if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr)
        != SQLITE_OK)
        throwSqlError(db, "prepare");
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

Statement &Statement::bind(int index, std::int64_t value)
{
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
        throwSqlError(m_db, "bind");
    return *this;
}

Statement &Statement::bind(int index, std::string_view value)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the viewed text may be gone before step
    // runs.
    if (sqlite3_bind_text64(m_stmt, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
        throwSqlError(m_db, "bind");
    return *this;
}

Statement &Statement::bindAll(const std::vector<SqlValue> &values)
{
    int i = 1;
    for (const auto &v : values) {
        if (const auto *n = std::get_if<std::int64_t>(&v))
            bind(i, *n);
        else
            bind(i, std::get<std::string>(v));
        ++i;
    }
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throwSqlError(m_db, "step");
}

void Statement::run()
{
    while (step()) { }
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    // sqlite3_reset alone keeps the old bindings; without this a parameter left unbound would
    // reuse its last value.
    sqlite3_clear_bindings(m_stmt);
}

std::int64_t Statement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

std::string Statement::text(int column) const
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    // The length is asked for after the text call, which may convert the value. A NULL column
    // reads as an empty string.
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column))) : std::string();
}

void execSql(sqlite3 *db, const char *sql)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw CatalogueError(std::string("exec: ") + msg, false);
    }
}

} // namespace quelvar::server
