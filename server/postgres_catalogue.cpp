// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "postgres_catalogue.h"

#include "catalogue_sql.h"
#include "catalogue_builder.h"
#include "postgres_support.h"

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace quelvar::server {

using namespace postgres;

namespace {

using postgres::query;

// Kept: parsed and planned once per connection, the plan made without the values and kept (the
// planner would otherwise plan most listings anew on every call, because a LIMIT it cannot see
// makes the kept plan look dearer: a third of the database's time per listing page). PerCall:
// planned with the values, for what they decide: a keyword's LIKE is fast through the trigram
// index or along an order index depending on how rare the keyword is.
enum class Plan { Unset, Kept, PerCall };

// One pooled connection and the statements prepared on it.
struct Session
{
    PGconn *pg = nullptr;
    std::unordered_map<std::string, std::string> prepared; // SQL text to statement name
    int named = 0;
    Plan mode = Plan::Unset; // its plan_cache_mode
    bool closing = false; // the server said it ends the connection
};

// Messages of the server outside a query. A FATAL one while the connection sits idle is the
// server saying why it closes it (it is shutting down, or lost its postmaster): the connection
// is as good as closed, even before the close itself has arrived. Nothing else is of use here,
// and none of it goes to stderr as libpq's default would.
void noteServerMessage(void *session, const PGresult *message)
{
    const char *severity = PQresultErrorField(message, PG_DIAG_SEVERITY_NONLOCALIZED);
    if (severity && (!std::strcmp(severity, "FATAL") || !std::strcmp(severity, "PANIC")))
        static_cast<Session *>(session)->closing = true;
}

std::unique_ptr<Result> query(Session &s, const std::string &sql, const std::vector<SqlValue> &args = {},
                              Plan plan = Plan::Kept)
{
    if (s.mode != plan) {
        checked(s.pg,
                PQexec(s.pg,
                       plan == Plan::Kept ? "SET plan_cache_mode = force_generic_plan"
                                          : "SET plan_cache_mode = force_custom_plan"));
        s.mode = plan;
    }
    if (plan == Plan::PerCall)
        return query(s.pg, sql, args);
    const Params p(args);
    auto it = s.prepared.find(sql);
    if (it == s.prepared.end()) {
        // The texts differ only by which filters are present: a bounded set, but bounded here too.
        if (s.prepared.size() >= 256) {
            checked(s.pg, PQexec(s.pg, "DEALLOCATE ALL"));
            s.prepared.clear();
        }
        const std::string name = "q" + std::to_string(++s.named);
        checked(s.pg, PQprepare(s.pg, name.c_str(), numbered(sql).c_str(), p.count(), p.types.data()));
        it = s.prepared.emplace(sql, name).first;
    }
    return checked(s.pg,
                   PQexecPrepared(s.pg, it->second.c_str(), p.count(), p.values.data(), p.lengths.data(), nullptr, 0));
}

Goods readGoods(const Result &r, int row)
{
    Goods g;
    g.id = r.integer(row, 0);
    g.market = r.integer(row, 1) == 2 ? Marketplace::Paipai : Marketplace::Taobao;
    g.cid = r.text(row, 2);
    g.title = r.text(row, 3);
    g.priceCents = r.integer(row, 4);
    g.freightCents = r.integer(row, 5);
    g.flags = static_cast<unsigned>(r.integer(row, 6));
    g.sales = r.integer(row, 7);
    g.commissionRatePermille = static_cast<int>(r.integer(row, 8));
    g.commissionNum = r.integer(row, 9);
    g.commissionVolumeCents = r.integer(row, 10);
    g.seller.number = r.integer(row, 11);
    g.seller.nick = r.text(row, 12);
    g.seller.province = r.text(row, 13);
    g.seller.city = r.text(row, 14);
    g.seller.creditLevel = static_cast<int>(r.integer(row, 15));
    g.seller.online = r.integer(row, 16) != 0;
    return g;
}

// A LIKE pattern that finds the keyword as it stands: its own "%", "_" and "\" are literal.
std::string likeContaining(const std::string &keyword)
{
    std::string out = "%";
    for (char c : keyword) {
        if (c == '%' || c == '_' || c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('%');
    return out;
}

// Whether an idle connection still works, without waiting: what has arrived is read and parsed
// (a FATAL message of the server marks it closing), then read once more, since the server's
// close comes after its last message.
bool stillOpen(Session &s)
{
    for (int pass = 0; pass < 2; ++pass) {
        if (PQconsumeInput(s.pg) != 1)
            return false;
        PQisBusy(s.pg); // parses the messages read, passing a notice to noteServerMessage
        if (PQstatus(s.pg) != CONNECTION_OK || s.closing)
            return false;
    }
    return true;
}

} // namespace

struct PostgresCatalogue::Connection
{
    Session session;
    ~Connection() { PQfinish(session.pg); }
};

class PostgresCatalogue::Lease
{
public:
    explicit Lease(PostgresCatalogue &owner)
        : m_owner(owner)
    {
        std::unique_lock<std::mutex> lock(owner.m_mutex);
        const bool free = owner.m_returned.wait_for(lock, std::chrono::seconds(10), [&owner] {
            return !owner.m_idle.empty() || owner.m_open < owner.m_poolSize;
        });
        if (!free)
            throw CatalogueError("every database connection is busy", true);
        while (!owner.m_idle.empty()) {
            std::unique_ptr<Connection> idle = std::move(owner.m_idle.back());
            owner.m_idle.pop_back();
            // A database that went away while the connection sat in the pool has closed it, or said
            // it would; reading what has arrived (without waiting) shows that before a query is sent,
            // so that even the counter's write, which is never sent twice, gets a working connection.
            if (stillOpen(idle->session)) {
                m_conn = std::move(idle);
                return;
            }
            --owner.m_open;
        }
        ++owner.m_open;
        lock.unlock();
        try {
            m_conn = std::make_unique<Connection>();
            m_conn->session.pg = connectTo(owner.m_uri);
            PQsetNoticeReceiver(m_conn->session.pg, noteServerMessage, &m_conn->session);
        } catch (...) {
            m_conn.reset();
            giveBack();
            throw;
        }
    }
    ~Lease() { giveBack(); }

    // The connection broke: it is closed rather than pooled, and so are the idle ones, which
    // (the database having gone away under all of them) are most likely broken as well.
    void discard()
    {
        m_conn.reset();
        std::vector<std::unique_ptr<Connection>> stale;
        {
            std::lock_guard<std::mutex> lock(m_owner.m_mutex);
            stale.swap(m_owner.m_idle);
            m_owner.m_open -= static_cast<int>(stale.size());
        }
        m_owner.m_returned.notify_all();
    }

    Session &session() { return m_conn->session; }

private:
    void giveBack()
    {
        {
            std::lock_guard<std::mutex> lock(m_owner.m_mutex);
            if (m_conn)
                m_owner.m_idle.push_back(std::move(m_conn));
            else if (!m_gone)
                --m_owner.m_open;
            m_gone = true;
        }
        m_owner.m_returned.notify_one();
    }

    PostgresCatalogue &m_owner;
    std::unique_ptr<Connection> m_conn;
    bool m_gone = false;
};

// Runs `work` on a pooled connection. A read whose connection turns out broken runs once more
// on a new one, so that a database restart costs no answer once it is back; the counter's
// write is never repeated, since the lost call may have counted already.
template<typename F>
auto PostgresCatalogue::withConnection(bool retry, F &&work)
{
    for (int attempt = 0;; ++attempt) {
        Lease lease(*this);
        try {
            return work(lease.session());
        } catch (const ConnectionLost &) {
            lease.discard();
            if (!retry || attempt > 0)
                throw;
        }
    }
}

PostgresCatalogue::PostgresCatalogue(std::string uri, int poolSize)
    : m_uri(std::move(uri))
    , m_poolSize(poolSize < 1 ? 1 : poolSize)
{
    if (!postgresHoldsCatalogue(m_uri))
        throw CatalogueError(describeDatabase(m_uri) + " holds no catalogue", false);
    const std::string version = meta("schema");
    if (version != CatalogueSchemaVersion)
        throw CatalogueError(describeDatabase(m_uri) + " holds a catalogue of schema version \"" + version
                                 + "\", this server reads " + CatalogueSchemaVersion,
                             false);
}

PostgresCatalogue::~PostgresCatalogue() = default;

std::string PostgresCatalogue::meta(const std::string &key)
{
    return withConnection(true, [&](Session &pg) {
        const auto r = query(pg, "SELECT value FROM meta WHERE key = ?", {key});
        return r->rows() ? r->text(0, 0) : std::string();
    });
}

std::optional<std::vector<CategoryEntry>> PostgresCatalogue::children(Marketplace market, const std::string &cid)
{
    if (!storableText(cid))
        return std::nullopt;
    const std::int64_t m = static_cast<int>(market);
    // One round trip: no row when the category is unknown, one row of NULLs for a known leaf.
    return withConnection(true, [&](Session &pg) -> std::optional<std::vector<CategoryEntry>> {
        const auto r
            = query(pg,
                    "SELECT c.cid, c.name, c.is_parent FROM"
                    " (SELECT 1 WHERE ? = '0' OR EXISTS (SELECT 1 FROM categories WHERE market = ? AND cid = ?)) known"
                    " LEFT JOIN categories c ON c.market = ? AND c.parent = ? ORDER BY c.position",
                    {cid, m, cid, m, cid});
        if (r->rows() == 0)
            return std::nullopt;
        std::vector<CategoryEntry> out;
        for (int i = 0; i < r->rows(); ++i)
            if (!r->isNull(i, 0))
                out.push_back({r->text(i, 0), r->text(i, 1), r->integer(i, 2) != 0});
        return out;
    });
}

GoodsPage PostgresCatalogue::search(const GoodsQuery &q)
{
    std::optional<SqlCondition> keyword;
    if (!q.keyword.empty())
        keyword = SqlCondition {" AND g.title LIKE ?", likeContaining(q.keyword)};
    const GoodsFilter filter = goodsFilter(q, keyword);
    if (filter.matchesNothing)
        return {};
    const std::string from
        = std::string(" FROM goods g") + (filter.joinsSellers ? " JOIN sellers s ON s.number = g.seller" : "");
    const int size = q.pageSize < 1 ? 1 : q.pageSize;
    const std::int64_t pageNo = q.page < 1 ? 1 : q.page;
    const std::string order = orderClause(q.sort);
    std::vector<SqlValue> rowArgs = filter.args;
    rowArgs.emplace_back(std::int64_t {size});
    rowArgs.emplace_back((pageNo - 1) * size);

    const std::string rowsSql = " FROM (SELECT g.*" + from + filter.where + order
        + " LIMIT ? OFFSET ?) g JOIN sellers s ON s.number = g.seller" + order;
    const SqlValue market = std::int64_t {static_cast<int>(q.market)};
    const SqlValue cid = q.cid.empty() ? std::string("0") : q.cid;
    const char *storedTotal = "SELECT total FROM listing_totals WHERE market = ? AND cid = ?";
    const Plan plan = q.keyword.empty() ? Plan::Kept : Plan::PerCall;

    return withConnection(true, [&](Session &pg) {
        GoodsPage page;
        if (filter.categoryOnly) {
            // The page and its stored total in one round trip; an empty page (past the end, or an
            // unknown category) carries no row for the total, which is then read on its own.
            std::vector<SqlValue> args {market, cid};
            args.insert(args.end(), rowArgs.begin(), rowArgs.end());
            const auto rows
                = query(pg, std::string("SELECT ") + goodsColumns + ", (" + storedTotal + ")" + rowsSql, args);
            for (int i = 0; i < rows->rows(); ++i) {
                page.items.push_back(readGoods(*rows, i));
                page.total = rows->integer(i, 17);
            }
            if (page.items.empty()) {
                const auto total = query(pg, storedTotal, {market, cid});
                page.total = total->rows() ? total->integer(0, 0) : 0;
            }
            return page;
        }
        page.total = query(pg, "SELECT count(*)" + from + filter.where, filter.args, plan)->integer(0, 0);
        if (pageNo - 1 >= (page.total + size - 1) / size)
            return page; // past the end: the total alone
        const auto rows = query(pg, std::string("SELECT ") + goodsColumns + rowsSql, rowArgs, plan);
        for (int i = 0; i < rows->rows(); ++i)
            page.items.push_back(readGoods(*rows, i));
        return page;
    });
}

std::optional<Goods> PostgresCatalogue::goods(std::int64_t id)
{
    return withConnection(true, [&](Session &pg) -> std::optional<Goods> {
        const auto r = query(pg,
                             std::string("SELECT ") + goodsColumns
                                 + " FROM goods g JOIN sellers s ON s.number = g.seller WHERE g.id = ?",
                             {id});
        if (!r->rows())
            return std::nullopt;
        return readGoods(*r, 0);
    });
}

std::optional<Seller> PostgresCatalogue::seller(std::int64_t number)
{
    return withConnection(true, [&](Session &pg) -> std::optional<Seller> {
        const auto r
            = query(pg, "SELECT number, nick, province, city, credit, online FROM sellers WHERE number = ?", {number});
        if (!r->rows())
            return std::nullopt;
        Seller s;
        s.number = r->integer(0, 0);
        s.nick = r->text(0, 1);
        s.province = r->text(0, 2);
        s.city = r->text(0, 3);
        s.creditLevel = static_cast<int>(r->integer(0, 4));
        s.online = r->integer(0, 5) != 0;
        return s;
    });
}

std::vector<Goods> PostgresCatalogue::sellerGoods(std::int64_t number, int limit)
{
    return withConnection(true, [&](Session &pg) {
        const auto r = query(pg,
                             std::string("SELECT ") + goodsColumns
                                 + " FROM goods g JOIN sellers s ON s.number = g.seller WHERE g.seller = ?"
                                   " ORDER BY g.sales DESC, g.id LIMIT ?",
                             {number, std::int64_t {limit}});
        std::vector<Goods> out;
        for (int i = 0; i < r->rows(); ++i)
            out.push_back(readGoods(*r, i));
        return out;
    });
}

std::int64_t PostgresCatalogue::countView(const std::string &source)
{
    return withConnection(false, [&](Session &pg) {
        return query(pg,
                     "INSERT INTO page_views(day, source, count) VALUES(?, ?, 1)"
                     " ON CONFLICT(day, source) DO UPDATE SET count = page_views.count + 1 RETURNING count",
                     {utcToday(), source})
            ->integer(0, 0);
    });
}

std::vector<ViewCount> PostgresCatalogue::viewCounts()
{
    return withConnection(true, [&](Session &pg) {
        // Byte order, as in the SQLite file, whatever the database's collation.
        const auto r = query(
            pg, "SELECT day, source, count FROM page_views ORDER BY day COLLATE \"C\" DESC, source COLLATE \"C\"");
        std::vector<ViewCount> out;
        for (int i = 0; i < r->rows(); ++i)
            out.push_back({r->text(i, 0), r->text(i, 1), r->integer(i, 2)});
        return out;
    });
}

} // namespace quelvar::server
