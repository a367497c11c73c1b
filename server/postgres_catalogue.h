// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "catalogue.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quelvar::server {

// The catalogue in a PostgreSQL database, for several server instances over one store. The
// tables and the answers are those of the SQLite file; keywords are found through a trigram
// index. Each request borrows a connection from a small pool; a connection that broke (the
// database restarted) is dropped and the next request connects again.
class PostgresCatalogue final : public Catalogue
{
public:
    // `uri`: a libpq connection string or URI. Throws CatalogueError when the database cannot be
    // reached or holds no catalogue of this server's schema.
    PostgresCatalogue(std::string uri, int poolSize);
    ~PostgresCatalogue() override;

    std::string meta(const std::string &key);

    std::optional<std::vector<CategoryEntry>> children(Marketplace market, const std::string &cid) override;
    GoodsPage search(const GoodsQuery &query) override;
    std::optional<Goods> goods(std::int64_t id) override;
    std::optional<Seller> seller(std::int64_t number) override;
    std::vector<Goods> sellerGoods(std::int64_t number, int limit) override;
    std::int64_t countView(const std::string &source) override;
    std::vector<ViewCount> viewCounts() override;

private:
    struct Connection;
    class Lease;
    template<typename F>
    auto withConnection(bool retry, F &&work);

    std::string m_uri;
    int m_poolSize;
    std::mutex m_mutex;
    std::condition_variable m_returned;
    int m_open = 0; // connections in use or idle
    std::vector<std::unique_ptr<Connection>> m_idle;
};

// Whether the database already holds a catalogue (its meta table exists); throws
// CatalogueError when it cannot be reached.
bool postgresHoldsCatalogue(const std::string &uri);

// Copies the catalogue file at `sqlitePath` (as CatalogueBuilder writes it) into the database,
// with the schema and its indexes, in one transaction. Like the builder it never replaces: false
// with a reason when the database already holds a catalogue (another server loaded it first).
bool loadCatalogueIntoPostgres(const std::string &uri, const std::string &sqlitePath, std::string *error);

// "database D on H:P as U", for messages: never the password a URI may carry.
std::string describeDatabase(const std::string &uri);

} // namespace quelvar::server
