// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "catalogue_builder.h"

#include "sqlite_util.h"

#include <sqlite3.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace quelvar::server {

namespace {

// Builds a SQLite catalogue in a temporary file beside the target, which gets the target's name
// only once it is complete. The constructor creates the tables and opens one transaction, into
// which the add methods insert; the parent of each category is also kept in memory. finish() turns
// those parents into the closure table, adds the indexes, commits and links the file into place. A
// builder destroyed before that deletes its temporary file, and removeStaleBuildFiles clears those
// of processes that no longer exist.
const char *schemaSql = R"SQL(
PRAGMA journal_mode = OFF;
PRAGMA synchronous = OFF;
CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE categories(
  market INTEGER NOT NULL, cid TEXT NOT NULL, parent TEXT NOT NULL, name TEXT NOT NULL,
  position INTEGER NOT NULL, is_parent INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(market, cid));
CREATE INDEX categories_by_parent ON categories(market, parent, position);
CREATE TABLE category_closure(
  market INTEGER NOT NULL, ancestor TEXT NOT NULL, descendant TEXT NOT NULL,
  PRIMARY KEY(market, ancestor, descendant)) WITHOUT ROWID;
CREATE TABLE sellers(
  number INTEGER PRIMARY KEY, nick TEXT NOT NULL, province TEXT NOT NULL, city TEXT NOT NULL,
  credit INTEGER NOT NULL, online INTEGER NOT NULL);
CREATE TABLE goods(
  id INTEGER PRIMARY KEY, market INTEGER NOT NULL, cid TEXT NOT NULL, title TEXT NOT NULL,
  price INTEGER NOT NULL, freight INTEGER NOT NULL, seller INTEGER NOT NULL REFERENCES sellers(number),
  flags INTEGER NOT NULL, sales INTEGER NOT NULL, commission_rate INTEGER NOT NULL,
  commission_num INTEGER NOT NULL, commission_volume INTEGER NOT NULL,
  seller_credit INTEGER NOT NULL DEFAULT 0);
CREATE TABLE page_views(
  day TEXT NOT NULL, source TEXT NOT NULL, count INTEGER NOT NULL,
  PRIMARY KEY(day, source)) WITHOUT ROWID;
BEGIN;
)SQL";

// Runs once all rows are in, so the inserts have no listing indexes to update. goods_fts keeps no
// titles of its own (content='goods'), and 'rebuild' is what fills it. is_parent waits until now
// because children may be added after their parent. Goods whose seller was never added get NULL
// from the credit lookup, which violates NOT NULL on seller_credit.
const char *finishSql = R"SQL(
-- The seller's credit copied into the goods, so that the credit order and filter need no join.
UPDATE goods SET seller_credit = (SELECT credit FROM sellers WHERE number = goods.seller);
CREATE INDEX goods_by_category ON goods(market, cid);
-- One index per listing order: the first pages of a large listing are read off an index.
CREATE INDEX goods_by_commission_volume ON goods(market, commission_volume DESC, id);
CREATE INDEX goods_by_commission_rate ON goods(market, commission_rate DESC, id);
CREATE INDEX goods_by_commission_num ON goods(market, commission_num DESC, id);
CREATE INDEX goods_by_price ON goods(market, price, id);
CREATE INDEX goods_by_sales ON goods(market, sales DESC, id);
CREATE INDEX goods_by_credit ON goods(market, seller_credit DESC, id);
-- Titles per marketplace, for the scan that short keywords need.
CREATE INDEX goods_titles ON goods(market, title);
CREATE INDEX goods_by_seller ON goods(seller);
CREATE INDEX sellers_by_province ON sellers(province);
CREATE INDEX sellers_by_city ON sellers(city);
-- Trigram index over the titles: substring search for keywords of three characters or more.
CREATE VIRTUAL TABLE goods_fts USING fts5(title, content='goods', content_rowid='id',
                                          tokenize='trigram case_sensitive 1');
INSERT INTO goods_fts(goods_fts) VALUES('rebuild');
UPDATE categories SET is_parent = EXISTS(
  SELECT 1 FROM categories c WHERE c.market = categories.market AND c.parent = categories.cid);
COMMIT;
ANALYZE;
)SQL";

} // namespace

void removeStaleBuildFiles(const std::string &path)
{
    const auto slash = path.rfind('/');
    // For "data/goods.db" this gives the folder "data/" and the prefix "goods.db.building-"; a
    // bare name is looked for in "./".
    const std::string folder = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".building-";
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent *e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        // <pid>, or <pid>-journal, -wal, -shm
        const std::string rest = name.substr(prefix.size());
        // "4711-wal" gives digits 4 and suffix "-wal"; "4711" gives npos and an empty suffix. A
        // digits of 0 means that no pid follows the prefix.
        const std::size_t digits = rest.find_first_not_of("0123456789");
        const std::string suffix = digits == std::string::npos ? "" : rest.substr(digits);
        if (digits == 0 || rest.size() > 24
            || (suffix != "" && suffix != "-journal" && suffix != "-wal" && suffix != "-shm"))
            continue;
        // An empty rest passes the filter and becomes 0, which pid > 0 must stop: kill(0, 0) asks
        // about the caller's own process group. Signal 0 sends nothing and just tests for
        // existence.
        const long pid = std::strtol(rest.substr(0, digits).c_str(), nullptr, 10);
        // EPERM: the process runs under another user; only "no such process" makes a file stale.
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            std::remove((folder + name).c_str());
    }
    ::closedir(dir);
}

CatalogueBuilder::CatalogueBuilder(std::string path)
    : m_path(std::move(path))
{
    // The pid keeps two processes building the same catalogue apart. The file has to be in the
    // target's folder because link() cannot cross file systems.
    m_tempPath = m_path + ".building-" + std::to_string(::getpid());
    std::remove(m_tempPath.c_str());
    if (sqlite3_open_v2(m_tempPath.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        const std::string msg = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        // SQLite usually hands out a handle even when opening fails, and a destructor does not run
        // after its constructor throws.
        sqlite3_close(m_db);
        m_db = nullptr;
        throw CatalogueError("cannot create " + m_tempPath + ": " + msg, false);
    }
    execSql(m_db, schemaSql);
    setMeta("schema", CatalogueSchemaVersion);
}

CatalogueBuilder::~CatalogueBuilder()
{
    // Statements go first, since sqlite3_close refuses to close a connection that still has some.
    // After finish() has closed the database m_db is null, and no file is touched here.
    m_insertGoods.reset();
    m_insertSeller.reset();
    if (m_db) {
        sqlite3_close(m_db);
        std::remove(m_tempPath.c_str());
    }
}

void CatalogueBuilder::addCategory(Marketplace market, const std::string &cid, const std::string &parentCid,
                                   const std::string &name)
{
    const int m = static_cast<int>(market);
    // Positions count from 0 within one market and parent, so siblings keep the order of the
    // calls: the third child gets 2.
    const int position = m_childCount[{m, parentCid}]++;
    Statement st(m_db, "INSERT INTO categories(market, cid, parent, name, position) VALUES(?1, ?2, ?3, ?4, ?5)");
    st.bind(1, std::int64_t {m}).bind(2, cid).bind(3, parentCid).bind(4, name).bind(5, std::int64_t {position}).run();
    m_parents[{m, cid}] = parentCid;
}

void CatalogueBuilder::addSeller(const Seller &s)
{
    if (!m_insertSeller)
        m_insertSeller = std::make_unique<Statement>(
            m_db, "INSERT INTO sellers(number, nick, province, city, credit, online) VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    Statement &st = *m_insertSeller;
    // SQLite rejects new values on a statement that has run and was not reset.
    st.reset();
    st.bind(1, s.number).bind(2, s.nick).bind(3, s.province).bind(4, s.city).bind(5, std::int64_t {s.creditLevel});
    st.bind(6, std::int64_t {s.online ? 1 : 0}).run();
}

void CatalogueBuilder::addGoods(const Goods &g)
{
    const char *sql = "INSERT INTO goods(id, market, cid, title, price, freight, seller, flags, sales, commission_rate,"
                      " commission_num, commission_volume) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)";
    if (!m_insertGoods)
        m_insertGoods = std::make_unique<Statement>(m_db, sql);
    Statement &st = *m_insertGoods;
    st.reset();
    if (g.id > 0)
        st.bind(1, g.id); // unbound: NULL, the next rowid
    st.bind(2, std::int64_t {static_cast<int>(g.market)}).bind(3, g.cid).bind(4, g.title);
    st.bind(5, g.priceCents).bind(6, g.freightCents).bind(7, g.seller.number);
    st.bind(8, std::int64_t {g.flags}).bind(9, g.sales).bind(10, std::int64_t {g.commissionRatePermille});
    st.bind(11, g.commissionNum).bind(12, g.commissionVolumeCents).run();
}

void CatalogueBuilder::setMeta(const std::string &key, const std::string &value)
{
    Statement st(m_db, "INSERT OR REPLACE INTO meta(key, value) VALUES(?1, ?2)");
    st.bind(1, key).bind(2, value).run();
}

bool CatalogueBuilder::finish(std::string *error)
{
    try {
        m_insertGoods.reset();
        m_insertSeller.reset();
        // Every category with each of its ancestors (itself included), so that a listing of a
        // category covers its whole subtree with one indexed lookup.
        Statement st(m_db, "INSERT INTO category_closure(market, ancestor, descendant) VALUES(?1, ?2, ?3)");
        // With c under b, b under a and a under "0", the key c writes (c, c), (b, c) and (a, c),
        // then stops. A parent that was never added still gets its row before the walk ends. The
        // limit keeps a category to 64 rows, itself included.
        for (const auto &[key, parent] : m_parents) {
            std::string ancestor = key.second;
            for (int depth = 0; depth < 64; ++depth) {
                st.reset();
                st.bind(1, std::int64_t {key.first}).bind(2, ancestor).bind(3, key.second).run();
                const auto up = m_parents.find({key.first, ancestor});
                if (up == m_parents.end() || up->second == "0")
                    break;
                ancestor = up->second;
            }
        }
        execSql(m_db, finishSql);
        // SQLite cannot switch to WAL inside a transaction, so this follows the COMMIT in
        // finishSql. The mode is stored in the file and holds for later connections.
        execSql(m_db, "PRAGMA journal_mode = WAL;");
    } catch (const CatalogueError &e) {
        if (error)
            *error = e.what();
        return false;
    }
    m_insertGoods.reset();
    m_insertSeller.reset();
    // Closing the last connection moves the WAL's content into the main file, the only one linked
    // below.
    sqlite3_close(m_db);
    m_db = nullptr;
    // link() never replaces: when another process made the file meanwhile, its file wins.
    if (::link(m_tempPath.c_str(), m_path.c_str()) != 0) {
        // Saved first, because remove() may overwrite errno.
        const int err = errno;
        std::remove(m_tempPath.c_str());
        if (error)
            *error = "cannot create " + m_path + ": " + std::strerror(err);
        return false;
    }
    // Drops just the temporary name; the data lives on under m_path.
    std::remove(m_tempPath.c_str());
    return true;
}

} // namespace quelvar::server
