// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "postgres_support.h"

#include "postgres_catalogue.h"

#include <cstring>

namespace quelvar::server::postgres {

// Errors of the database's state rather than of the query: worth trying again later.
static bool busyState(const char *sqlState)
{
    // There is no SQLSTATE when libpq itself reported the failure without a result from the
    // server.
    if (!sqlState)
        return false;
    // The first two comparisons match a whole family by its prefix, so 08001 and 08006 both count;
    // the others match one exact code.
    return std::strncmp(sqlState, "08", 2) == 0 || std::strncmp(sqlState, "57P", 3) == 0
        || std::strcmp(sqlState, "53300") == 0 || std::strcmp(sqlState, "40001") == 0
        || std::strcmp(sqlState, "40P01") == 0 || std::strcmp(sqlState, "55P03") == 0;
}

std::string oneLine(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

[[noreturn]] void throwPgError(PGconn *pg, PGresult *r, const std::string &what)
{
    // The result's message is preferred. Without a result, as after a failed PQputCopyData, or
    // with an empty message, the connection's is used. It is copied because the original is freed
    // with `r`.
    const std::string msg = r && *PQresultErrorMessage(r) ? PQresultErrorMessage(r) : PQerrorMessage(pg);
    const char *state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    const bool lost = PQstatus(pg) == CONNECTION_BAD;
    // The state points into `r`, so it has to be judged before PQclear.
    const bool busy = busyState(state);
    PQclear(r);
    const std::string text = oneLine(what + ": " + msg);
    // A broken connection takes precedence over the SQLSTATE, since callers tell ConnectionLost
    // apart by its type.
    if (lost)
        throw ConnectionLost(text);
    throw CatalogueError(text, busy);
}

std::string numbered(const std::string &sql)
{
    std::string out;
    out.reserve(sql.size() + 16);
    // "a = ? AND b = ?" becomes "a = $1 AND b = $2". Quoted literals are not recognised, so a
    // question mark in the SQL may only stand for a value.
    int n = 0;
    for (char c : sql) {
        if (c == '?')
            out += "$" + std::to_string(++n);
        else
            out.push_back(c);
    }
    return out;
}

// Takes over `r` in both cases: the Result frees it later, or throwPgError frees it before
// throwing.
std::unique_ptr<Result> checked(PGconn *pg, PGresult *r)
{
    const auto status = PQresultStatus(r);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        throwPgError(pg, r, "query");
    return std::make_unique<Result>(r);
}

std::unique_ptr<Result> query(PGconn *pg, const std::string &sql, const std::vector<SqlValue> &args)
{
    // The pointers in `p` refer to its own strings, so it must live until PQexecParams returns.
    // The final 0 asks for text results, which Result::integer relies on when it parses digits.
    const Params p(args);
    return checked(pg,
                   PQexecParams(pg, numbered(sql).c_str(), p.count(), p.types.data(), p.values.data(), p.lengths.data(),
                                nullptr, 0));
}

void execScript(PGconn *pg, const char *sql)
{
    // PQexec accepts several statements in one string, stops at the first that fails and returns
    // only the last result. It binds no values.
    PGresult *r = PQexec(pg, sql);
    const auto status = PQresultStatus(r);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        throwPgError(pg, r, "exec");
    PQclear(r);
}

PGconn *connectTo(const std::string &uri)
{
    // Our own settings come first, so that the URI's own values win over them.
    const char *keys[] = {"connect_timeout", "client_encoding", "fallback_application_name", "dbname", nullptr};
    const char *values[] = {"5", "UTF8", "quelvar-server", uri.c_str(), nullptr};
    // The 1 lets libpq expand the dbname entry, so a complete connection string or URI can be
    // passed there.
    PGconn *pg = PQconnectdbParams(keys, values, 1);
    if (!pg)
        throw ConnectionLost("cannot connect to " + describeDatabase(uri) + ": out of memory");
    // A failed attempt still returns an object that must be finished, and its message has to be
    // copied first because it belongs to that object.
    if (PQstatus(pg) != CONNECTION_OK) {
        const std::string msg = oneLine(PQerrorMessage(pg));
        PQfinish(pg);
        throw ConnectionLost("cannot connect to " + describeDatabase(uri) + ": " + msg);
    }
    return pg;
}

} // namespace quelvar::server::postgres
