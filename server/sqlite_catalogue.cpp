// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "sqlite_catalogue.h"

#include "catalogue_builder.h"
#include "catalogue_sql.h"
#include "sqlite_util.h"
#include "text.h"

#include <sqlite3.h>

#include <cctype>
#include <fcntl.h>
#include <unistd.h>
#include <limits>
#include <unordered_map>

namespace quelvar::server {

struct SqliteCatalogue::Connection
{
    sqlite3 *db = nullptr;
    // Statements by their SQL text: the listing queries differ only in which filters are present.
    std::unordered_map<std::string, std::unique_ptr<Statement>> statements;

    Statement &prepare(const std::string &sql)
    {
        if (statements.size() > 512 && !statements.count(sql))
            statements.clear(); // bounded by the filter mix
        auto &slot = statements[sql];
        if (!slot)
            slot = std::make_unique<Statement>(db, sql);
        slot->reset();
        return *slot;
    }

    ~Connection()
    {
        statements.clear();
        sqlite3_close(db);
    }
};

class SqliteCatalogue::Lease
{
public:
    explicit Lease(SqliteCatalogue &owner)
        : m_owner(owner)
    {
        {
            std::lock_guard<std::mutex> lock(owner.m_mutex);
            if (!owner.m_idle.empty()) {
                m_conn = std::move(owner.m_idle.back());
                owner.m_idle.pop_back();
            }
        }
        if (!m_conn)
            m_conn = owner.openConnection();
    }
    ~Lease()
    {
        // A statement left on a row keeps its read transaction, and with it an old snapshot, open:
        // the next request on this connection would read stale data, and its write would fail at
        // once (SQLITE_BUSY_SNAPSHOT) instead of waiting. End every statement before the
        // connection goes back to the pool.
        for (sqlite3_stmt *st = sqlite3_next_stmt(m_conn->db, nullptr); st; st = sqlite3_next_stmt(m_conn->db, st))
            if (sqlite3_stmt_busy(st))
                sqlite3_reset(st);
        std::lock_guard<std::mutex> lock(m_owner.m_mutex);
        m_owner.m_idle.push_back(std::move(m_conn));
    }
    Connection *operator->() { return m_conn.get(); }

private:
    SqliteCatalogue &m_owner;
    std::unique_ptr<Connection> m_conn;
};

namespace {

Goods readGoods(const Statement &st)
{
    Goods g;
    g.id = st.integer(0);
    g.market = st.integer(1) == 2 ? Marketplace::Paipai : Marketplace::Taobao;
    g.cid = st.text(2);
    g.title = st.text(3);
    g.priceCents = st.integer(4);
    g.freightCents = st.integer(5);
    g.flags = static_cast<unsigned>(st.integer(6));
    g.sales = st.integer(7);
    g.commissionRatePermille = static_cast<int>(st.integer(8));
    g.commissionNum = st.integer(9);
    g.commissionVolumeCents = st.integer(10);
    g.seller.number = st.integer(11);
    g.seller.nick = st.text(12);
    g.seller.province = st.text(13);
    g.seller.city = st.text(14);
    g.seller.creditLevel = static_cast<int>(st.integer(15));
    g.seller.online = st.integer(16) != 0;
    return g;
}

// An FTS5 string literal: the keyword is matched as one phrase, never read as query syntax.
std::string ftsPhrase(const std::string &keyword)
{
    std::string out = "\"";
    for (char c : keyword) {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

// A path as the path of a file: URI, with every byte that could read as URI syntax escaped.
std::string uriPath(const std::string &path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

} // namespace

SqliteCatalogue::SqliteCatalogue(std::string path)
    : m_path(std::move(path))
    , m_openName(m_path)
{
    // NOMUTEX: a connection is only ever used by the one request that leased it.
    m_openFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    const auto slash = m_path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : m_path.substr(0, slash);
    const bool fileWritable = ::faccessat(AT_FDCWD, m_path.c_str(), W_OK, AT_EACCESS) == 0;
    const bool folderWritable = ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
    if (::access(m_path.c_str(), F_OK) == 0 && (!fileWritable || !folderWritable)) {
        m_readOnlyReason = !folderWritable ? "the folder " + folder + " is read-only" : m_path + " is read-only";
        m_openFlags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
        // A WAL catalogue is read through its -shm file, which a read-only folder cannot take. With
        // no -wal file beside it nothing can be writing to it either (a writer would need that
        // file), so it is read as immutable: without the -shm file and without locks.
        if (!folderWritable && ::access((m_path + "-wal").c_str(), F_OK) != 0)
            m_openName = "file:" + uriPath(m_path) + "?immutable=1";
    }
    std::string version;
    try {
        version = meta("schema");
    } catch (const CatalogueError &e) {
        if (!m_readOnlyReason.empty())
            throw CatalogueError("cannot read " + m_path + ": " + m_readOnlyReason + " (" + e.what() + ")", false);
        throw CatalogueError(m_path + " is not a catalogue file (" + e.what() + ")", false);
    }
    if (version != CatalogueSchemaVersion)
        throw CatalogueError(m_path + " is a catalogue of schema version \"" + version + "\", this server reads "
                                 + CatalogueSchemaVersion,
                             false);
}

SqliteCatalogue::~SqliteCatalogue() = default;

std::unique_ptr<SqliteCatalogue::Connection> SqliteCatalogue::openConnection()
{
    auto conn = std::make_unique<Connection>();
    if (sqlite3_open_v2(m_openName.c_str(), &conn->db, m_openFlags, nullptr) != SQLITE_OK) {
        const std::string msg = conn->db ? sqlite3_errmsg(conn->db) : "out of memory";
        throw CatalogueError("cannot open " + m_path + ": " + msg, false);
    }
    sqlite3_busy_timeout(conn->db, 2000);
    sqlite3_extended_result_codes(conn->db, 0);
    // In WAL mode NORMAL still never corrupts the file; a crash may only lose the last counts.
    // Pages are read through a shared memory map, so that a hundred pooled connections do not
    // each keep their own copy of the catalogue in a private page cache.
    execSql(conn->db,
            "PRAGMA foreign_keys = OFF; PRAGMA temp_store = MEMORY; PRAGMA synchronous = NORMAL;"
            " PRAGMA mmap_size = 268435456;");
    return conn;
}

std::string SqliteCatalogue::meta(const std::string &key)
{
    Lease c(*this);
    Statement &st = c->prepare("SELECT value FROM meta WHERE key = ?1");
    st.bind(1, key);
    return st.step() ? st.text(0) : std::string();
}

std::optional<std::vector<CategoryEntry>> SqliteCatalogue::children(Marketplace market, const std::string &cid)
{
    Lease c(*this);
    const std::int64_t m = static_cast<int>(market);
    if (cid != "0") {
        Statement &known = c->prepare("SELECT 1 FROM categories WHERE market = ?1 AND cid = ?2");
        known.bind(1, m).bind(2, cid);
        if (!known.step())
            return std::nullopt;
    }
    Statement &st
        = c->prepare("SELECT cid, name, is_parent FROM categories WHERE market = ?1 AND parent = ?2 ORDER BY position");
    st.bind(1, m).bind(2, cid);
    std::vector<CategoryEntry> out;
    while (st.step())
        out.push_back({st.text(0), st.text(1), st.integer(2) != 0});
    return out;
}

GoodsPage SqliteCatalogue::search(const GoodsQuery &q)
{
    // A keyword of one or two characters is looked for in every title of the marketplace: then the
    // titles are read from their own index, in order and without touching the rows. Left to
    // itself SQLite walks an order index (or skip-scans the price index) and pays a random row
    // lookup per goods, three to four times slower.
    const bool scanTitles = !q.keyword.empty() && utf8Length(q.keyword) < 3;
    // The trigram index finds substrings of three characters or more; shorter keywords would
    // silently find nothing there, so they scan the titles instead. Both match case and every
    // character exactly, as PostgreSQL's LIKE does.
    std::optional<SqlCondition> keyword;
    if (!q.keyword.empty())
        keyword = scanTitles
            ? SqlCondition {" AND instr(g.title, ?) > 0", q.keyword}
            : SqlCondition {" AND g.id IN (SELECT rowid FROM goods_fts WHERE goods_fts MATCH ?)", ftsPhrase(q.keyword)};
    const GoodsFilter filter = goodsFilter(q, keyword);
    if (filter.matchesNothing)
        return {};
    const std::string &where = filter.where;
    const std::vector<SqlValue> &args = filter.args;

    // The sellers table is joined for the count only when the location filters need it; the
    // rows are picked from the goods alone and joined with their sellers afterwards.
    const std::string from = std::string(scanTitles ? " FROM goods g INDEXED BY goods_titles" : " FROM goods g")
        + (filter.joinsSellers ? " JOIN sellers s ON s.number = g.seller" : "");
    Lease c(*this);
    GoodsPage page;
    const int size = q.pageSize < 1 ? 1 : q.pageSize;
    const std::int64_t pageNo = q.page < 1 ? 1 : q.page;
    const std::string order = orderClause(q.sort);
    std::vector<SqlValue> rowArgs = args;
    rowArgs.emplace_back(std::int64_t {size});
    rowArgs.emplace_back((pageNo - 1) * size);

    if (scanTitles) {
        // One pass over the titles gives both the page and, as a window count, the total; only a
        // page past the end (no row to carry the total) needs the count on its own.
        Statement &rows
            = c->prepare(std::string("SELECT ") + goodsColumns
                         + ", p.total FROM (SELECT g.id AS id, count(*) OVER () AS total" + from + where + order
                         + " LIMIT ? OFFSET ?) p JOIN goods g ON g.id = p.id"
                           " JOIN sellers s ON s.number = g.seller"
                         + order);
        rows.bindAll(rowArgs);
        while (rows.step()) {
            page.items.push_back(readGoods(rows));
            page.total = rows.integer(17);
        }
        if (!page.items.empty())
            return page;
    }

    {
        Statement &count = c->prepare("SELECT count(*)" + from + where);
        count.bindAll(args);
        page.total = count.step() ? count.integer(0) : 0;
    }
    if (scanTitles || pageNo - 1 >= (page.total + size - 1) / size)
        return page; // past the end: the total alone

    Statement &rows = c->prepare(std::string("SELECT ") + goodsColumns + " FROM (SELECT g.*" + from + where + order
                                 + " LIMIT ? OFFSET ?) g JOIN sellers s ON s.number = g.seller" + order);
    rows.bindAll(rowArgs);
    while (rows.step())
        page.items.push_back(readGoods(rows));
    return page;
}

std::optional<Goods> SqliteCatalogue::goods(std::int64_t id)
{
    Lease c(*this);
    Statement &st = c->prepare(std::string("SELECT ") + goodsColumns
                               + " FROM goods g JOIN sellers s ON s.number = g.seller WHERE g.id = ?1");
    st.bind(1, id);
    if (!st.step())
        return std::nullopt;
    return readGoods(st);
}

std::optional<Seller> SqliteCatalogue::seller(std::int64_t number)
{
    Lease c(*this);
    Statement &st = c->prepare("SELECT number, nick, province, city, credit, online FROM sellers WHERE number = ?1");
    st.bind(1, number);
    if (!st.step())
        return std::nullopt;
    Seller s;
    s.number = st.integer(0);
    s.nick = st.text(1);
    s.province = st.text(2);
    s.city = st.text(3);
    s.creditLevel = static_cast<int>(st.integer(4));
    s.online = st.integer(5) != 0;
    return s;
}

std::vector<Goods> SqliteCatalogue::sellerGoods(std::int64_t number, int limit)
{
    Lease c(*this);
    Statement &st = c->prepare(std::string("SELECT ") + goodsColumns
                               + " FROM goods g JOIN sellers s ON s.number = g.seller WHERE g.seller = ?1"
                                 " ORDER BY g.sales DESC, g.id LIMIT ?2");
    st.bind(1, number).bind(2, std::int64_t {limit});
    std::vector<Goods> out;
    while (st.step())
        out.push_back(readGoods(st));
    return out;
}

std::int64_t SqliteCatalogue::countView(const std::string &source)
{
    if (!m_readOnlyReason.empty())
        throw CatalogueError("read-only catalogue: " + m_readOnlyReason, false);
    Lease c(*this);
    Statement &st = c->prepare("INSERT INTO page_views(day, source, count) VALUES(?1, ?2, 1)"
                               " ON CONFLICT(day, source) DO UPDATE SET count = count + 1 RETURNING count");
    st.bind(1, utcToday()).bind(2, source);
    const std::int64_t n = st.step() ? st.integer(0) : 0;
    st.run();
    return n;
}

std::vector<ViewCount> SqliteCatalogue::viewCounts()
{
    Lease c(*this);
    Statement &st = c->prepare("SELECT day, source, count FROM page_views ORDER BY day DESC, source");
    std::vector<ViewCount> out;
    while (st.step())
        out.push_back({st.text(0), st.text(1), st.integer(2)});
    return out;
}

} // namespace quelvar::server
