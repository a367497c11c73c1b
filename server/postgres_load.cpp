// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
// Loading the catalogue file into an empty database, and naming a database in messages.
#include "postgres_catalogue.h"

#include "catalogue_builder.h"
#include "postgres_support.h"
#include "sqlite_util.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace quelvar::server {

using namespace postgres;

namespace {

// The SQLite file's tables, column for column; every integer is a bigint.
const char *schemaSql = R"SQL(
CREATE EXTENSION IF NOT EXISTS pg_trgm;
CREATE TABLE meta(key text PRIMARY KEY, value text NOT NULL);
CREATE TABLE categories(
  market bigint NOT NULL, cid text NOT NULL, parent text NOT NULL, name text NOT NULL,
  position bigint NOT NULL, is_parent bigint NOT NULL DEFAULT 0,
  PRIMARY KEY(market, cid));
CREATE TABLE category_closure(
  market bigint NOT NULL, ancestor text NOT NULL, descendant text NOT NULL,
  PRIMARY KEY(market, ancestor, descendant));
CREATE TABLE sellers(
  number bigint PRIMARY KEY, nick text NOT NULL, province text NOT NULL, city text NOT NULL,
  credit bigint NOT NULL, online bigint NOT NULL);
CREATE TABLE goods(
  id bigint PRIMARY KEY, market bigint NOT NULL, cid text NOT NULL, title text NOT NULL,
  price bigint NOT NULL, freight bigint NOT NULL, seller bigint NOT NULL REFERENCES sellers(number),
  flags bigint NOT NULL, sales bigint NOT NULL, commission_rate bigint NOT NULL,
  commission_num bigint NOT NULL, commission_volume bigint NOT NULL, seller_credit bigint NOT NULL);
CREATE TABLE page_views(
  day text NOT NULL, source text NOT NULL, count bigint NOT NULL,
  PRIMARY KEY(day, source));
)SQL";

// Built after the rows are in, as the SQLite builder does.
const char *indexSql = R"SQL(
CREATE INDEX categories_by_parent ON categories(market, parent, position);
CREATE INDEX goods_by_category ON goods(market, cid);
CREATE INDEX goods_by_commission_volume ON goods(market, commission_volume DESC, id);
CREATE INDEX goods_by_commission_rate ON goods(market, commission_rate DESC, id);
CREATE INDEX goods_by_commission_num ON goods(market, commission_num DESC, id);
CREATE INDEX goods_by_price ON goods(market, price, id);
CREATE INDEX goods_by_sales ON goods(market, sales DESC, id);
CREATE INDEX goods_by_credit ON goods(market, seller_credit DESC, id);
CREATE INDEX goods_by_seller ON goods(seller, sales DESC, id);
CREATE INDEX sellers_by_province ON sellers(province);
CREATE INDEX sellers_by_city ON sellers(city);
-- Substrings of any length: LIKE '%keyword%' is answered from the trigrams of the titles.
CREATE INDEX goods_title_trigrams ON goods USING gin (title gin_trgm_ops);
-- The number of goods of every category's subtree and of each whole marketplace ("0"), derived
-- like the closure: the listing of a category without filters reads its total here instead of
-- counting the subtree on every page (the goods never change once loaded).
CREATE TABLE listing_totals(market bigint NOT NULL, cid text NOT NULL, total bigint NOT NULL, PRIMARY KEY(market, cid));
INSERT INTO listing_totals
  SELECT c.market, c.ancestor, count(*) FROM category_closure c JOIN goods g ON g.market = c.market AND g.cid = c.descendant
  GROUP BY c.market, c.ancestor
  UNION ALL SELECT market, '0', count(*) FROM goods GROUP BY market;
)SQL";

// One table to copy. The same column list serves as the SELECT list on the SQLite side and as the
// COPY column list on the PostgreSQL side, so both ends agree on the field order without any
// mapping.
struct Table
{
    const char *name;
    const char *columns;
};
const Table tables[] = {
    {"meta", "key, value"},
    {"categories", "market, cid, parent, name, position, is_parent"},
    {"category_closure", "market, ancestor, descendant"},
    {"sellers", "number, nick, province, city, credit, online"},
    {"goods",
     "id, market, cid, title, price, freight, seller, flags, sales, commission_rate, commission_num,"
     " commission_volume, seller_credit"},
    {"page_views", "day, source, count"},
};

// One field of COPY's text format.
void appendCopyField(std::string &out, const std::string &value)
{
    // In COPY's text format a tab ends a field, a line feed ends a row and a backslash opens an
    // escape, so these bytes must not appear bare inside a value. A title of a, tab, b, backslash,
    // c goes out as a\tb\\c. Escaping the backslash also keeps a value that reads \N from being
    // taken as NULL.
    for (char c : value) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out.push_back(c);
        }
    }
}

// Streams one table from the file into PostgreSQL inside the caller's transaction. It closes
// neither connection: when a step fails it throws, and the caller's cleanup ends the transaction
// and both handles.
void copyTable(sqlite3 *from, PGconn *to, const Table &t)
{
    Statement rows(from, std::string("SELECT ") + t.columns + " FROM " + t.name);
    // The names are joined into the SQL text because identifiers cannot be bound as values. They
    // come from the constant array above and not from input.
    PGresult *r = PQexec(to, (std::string("COPY ") + t.name + "(" + t.columns + ") FROM STDIN").c_str());
    if (PQresultStatus(r) != PGRES_COPY_IN)
        throwPgError(to, r, std::string("copy into ") + t.name);
    PQclear(r);
    // Counts the fields by the commas: "market, ancestor, descendant" has two, so three columns. A
    // column entry must therefore contain no comma of its own.
    const int columns = static_cast<int>(std::count(t.columns, t.columns + std::strlen(t.columns), ',')) + 1;
    std::string chunk;
    // Sends what has gathered and empties the buffer for the next rows. libpq doesn't need a chunk
    // to end on a row boundary.
    auto flush = [&] {
        if (PQputCopyData(to, chunk.data(), static_cast<int>(chunk.size())) != 1)
            throwPgError(to, nullptr, "copy");
        chunk.clear();
    };
    while (rows.step()) {
        for (int c = 0; c < columns; ++c) {
            if (c)
                chunk.push_back('\t');
            appendCopyField(chunk, rows.text(c));
        }
        chunk.push_back('\n');
        // The size is tested after a whole row, so the buffer holds at most 65536 bytes plus one
        // row, however large the table is.
        if (chunk.size() > (1 << 16))
            flush();
    }
    // The last partial chunk. An empty table sends no data at all and goes straight to the end of
    // the copy.
    if (!chunk.empty())
        flush();
    // A null message ends the copy normally; a text here would tell the server to make it fail.
    if (PQputCopyEnd(to, nullptr) != 1)
        throwPgError(to, nullptr, "copy end");
    // The server's verdict on the rows arrives only now. A duplicate key or a goods row without
    // its seller may show up here rather than while the data is being sent.
    r = PQgetResult(to);
    if (PQresultStatus(r) != PGRES_COMMAND_OK)
        throwPgError(to, r, std::string("copy into ") + t.name);
    PQclear(r);
    // libpq counts a command as finished only once PQgetResult returns null, so the rest is
    // drained to leave the connection idle for the next statement.
    while ((r = PQgetResult(to)))
        PQclear(r);
}

// Every server that finds an empty database would load it: they take turns on this lock.
const char *loadLockSql = "SELECT pg_advisory_xact_lock(7415236)";

} // namespace

// Asks over a connection of its own, closed before returning. to_regclass gives NULL for a name
// that does not exist instead of raising an error, so a missing table is an ordinary answer and an
// exception means a real failure.
bool postgresHoldsCatalogue(const std::string &uri)
{
    PGconn *pg = connectTo(uri);
    try {
        const bool held = !query(pg, "SELECT to_regclass('meta')")->isNull(0, 0);
        PQfinish(pg);
        return held;
    } catch (...) {
        // The connection is a raw pointer that nothing else releases, so it has to be closed on
        // this path too before the error goes on.
        PQfinish(pg);
        throw;
    }
}

// The file is opened and its version checked before the database is touched. Every CatalogueError,
// a lost connection included, becomes false plus a reason, and `error` may be null.
bool loadCatalogueIntoPostgres(const std::string &uri, const std::string &sqlitePath, std::string *error)
{
    // Both handles start as null so that the cleanup at the end works from whatever step failed:
    // PQfinish and sqlite3_close do nothing with null.
    sqlite3 *from = nullptr;
    PGconn *to = nullptr;
    auto fail = [&](const std::string &why) {
        if (error)
            *error = why;
        return false;
    };
    bool ok = false;
    try {
        // SQLite usually hands back a handle even when opening fails, which is what the error is
        // read from, and it must still be closed. Read-only mode also keeps a mistyped path from
        // creating an empty file.
        if (sqlite3_open_v2(sqlitePath.c_str(), &from, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throwSqlError(from, "cannot open " + sqlitePath);
        // This statement lives inside the try block, so it is gone before sqlite3_close, which
        // refuses to close a handle that still has open statements.
        Statement version(from, "SELECT value FROM meta WHERE key = 'schema'");
        if (!version.step() || version.text(0) != CatalogueSchemaVersion)
            throw CatalogueError(sqlitePath + " is not a catalogue of schema version " + CatalogueSchemaVersion, false);
        to = connectTo(uri);
        execScript(to, "BEGIN");
        // The lock lasts until the transaction ends and must be taken before the check below. A
        // second server waits here while the first one loads, then finds the meta table and stops;
        // with the check first, both could see an empty database.
        execScript(to, loadLockSql);
        if (!query(to, "SELECT to_regclass('meta')")->isNull(0, 0)) {
            ok = fail(describeDatabase(uri) + " already holds a catalogue");
        } else {
            // Table creation is transactional in PostgreSQL, so a copy that fails later leaves no
            // half-made tables that would pass for a catalogue.
            execScript(to, schemaSql);
            for (const Table &t : tables)
                copyTable(from, to, t);
            // This script also computes listing_totals from goods and category_closure, so it has
            // to follow the copies: run earlier, it would store no totals.
            execScript(to, indexSql);
            // The commit makes the catalogue visible and releases the lock. It must precede
            // VACUUM, which PostgreSQL refuses to run inside a transaction block.
            execScript(to, "COMMIT");
            // The visibility map lets the counts of a listing read the indexes alone.
            execScript(to, "VACUUM ANALYZE");
            ok = true;
        }
    } catch (const CatalogueError &e) {
        ok = fail(e.what());
    }
    PQfinish(to); // an open transaction ends with the connection, rolled back
    sqlite3_close(from);
    return ok;
}

std::string describeDatabase(const std::string &uri)
{
    char *err = nullptr;
    PQconninfoOption *opts = PQconninfoParse(uri.c_str(), &err);
    // The parser's own message is freed and not passed on, because it can quote parts of the
    // string.
    if (!opts) {
        PQfreemem(err);
        return "the database (unreadable address)";
    }
    std::string db, host, port, user;
    // The option array ends with an entry whose keyword is null. Only options named in the string
    // have a value, so defaults and environment settings do not show up in the description.
    for (PQconninfoOption *o = opts; o->keyword; ++o) {
        if (!o->val)
            continue;
        if (!std::strcmp(o->keyword, "dbname"))
            db = o->val;
        // A host name wins over hostaddr in either order: host overwrites, while hostaddr fills in
        // only when nothing is there yet.
        if (!std::strcmp(o->keyword, "host") || (!std::strcmp(o->keyword, "hostaddr") && host.empty()))
            host = o->val;
        if (!std::strcmp(o->keyword, "port"))
            port = o->val;
        if (!std::strcmp(o->keyword, "user"))
            user = o->val;
    }
    PQconninfoFree(opts);
    // "host=db1 port=5433 dbname=shop user=web" gives "database shop on db1:5433 as web". With a
    // port but no host it says localhost, and with neither the "on" part is left out.
    std::string out = "database " + (db.empty() ? std::string("(default)") : db);
    if (!host.empty() || !port.empty())
        out += " on " + (host.empty() ? std::string("localhost") : host) + (port.empty() ? "" : ":" + port);
    if (!user.empty())
        out += " as " + user;
    return out;
}

} // namespace quelvar::server
