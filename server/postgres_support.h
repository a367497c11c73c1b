// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

// The libpq pieces the PostgreSQL catalogue and its loader share: results, bound values, errors
// and connecting. Values always travel apart from the SQL text.

#include "catalogue.h"
#include "catalogue_sql.h"

#include <libpq-fe.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quelvar::server::postgres {

// The connection itself failed (the database restarted or went away): the request may be
// tried again on a new connection, and the caller sees "busy, try again" when it is not.
class ConnectionLost : public CatalogueError
{
public:
    explicit ConnectionLost(const std::string &what)
        : CatalogueError(what, true)
    { }
};

class Result
{
public:
    explicit Result(PGresult *r)
        : m_r(r)
    { }
    ~Result() { PQclear(m_r); }
    Result(const Result &) = delete;
    Result &operator=(const Result &) = delete;

    int rows() const { return PQntuples(m_r); }
    bool isNull(int row, int column) const { return PQgetisnull(m_r, row, column) != 0; }
    std::string text(int row, int column) const
    {
        return std::string(PQgetvalue(m_r, row, column), static_cast<std::size_t>(PQgetlength(m_r, row, column)));
    }
    std::int64_t integer(int row, int column) const { return std::strtoll(PQgetvalue(m_r, row, column), nullptr, 10); }

private:
    PGresult *m_r;
};

constexpr Oid Int8Type = 20;
constexpr Oid TextType = 25;

// Values in libpq's form: text, with each one's type, so that none is ever read as SQL.
struct Params
{
    explicit Params(const std::vector<SqlValue> &args)
    {
        texts.reserve(args.size());
        for (const auto &a : args) {
            if (const auto *n = std::get_if<std::int64_t>(&a)) {
                texts.push_back(std::to_string(*n));
                types.push_back(Int8Type);
            } else {
                texts.push_back(std::get<std::string>(a));
                types.push_back(TextType);
            }
        }
        for (const auto &t : texts) {
            values.push_back(t.c_str());
            lengths.push_back(static_cast<int>(t.size()));
        }
    }
    int count() const { return static_cast<int>(texts.size()); }

    std::vector<std::string> texts;
    std::vector<Oid> types;
    std::vector<const char *> values;
    std::vector<int> lengths;
};

// libpq's messages end in a line break; ours are one line.
std::string oneLine(std::string text);
// Throws ConnectionLost when the connection broke, else CatalogueError (busy for the database's
// state rather than the query's); frees `r`.
[[noreturn]] void throwPgError(PGconn *pg, PGresult *r, const std::string &what);
// "?" in our own SQL text becomes "$1", "$2", ...
std::string numbered(const std::string &sql);
std::unique_ptr<Result> checked(PGconn *pg, PGresult *r);
std::unique_ptr<Result> query(PGconn *pg, const std::string &sql, const std::vector<SqlValue> &args = {});
void execScript(PGconn *pg, const char *sql);
// Throws ConnectionLost when the database cannot be reached.
PGconn *connectTo(const std::string &uri);

} // namespace quelvar::server::postgres
