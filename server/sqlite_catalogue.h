// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "catalogue.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

namespace quelvar::server {

// The catalogue in one SQLite file (WAL mode, so that readers never wait for the view
// counter's writes). Each request borrows a connection of its own from a small pool.
class SqliteCatalogue final : public Catalogue
{
public:
    // Opens an existing catalogue file; throws CatalogueError when it is missing or not ours.
    explicit SqliteCatalogue(std::string path);
    ~SqliteCatalogue() override;

    std::string meta(const std::string &key);
    // Why the catalogue is served read-only (its file or folder cannot be written); empty when
    // it is not. Then every read works and counting a view fails.
    const std::string &readOnlyReason() const { return m_readOnlyReason; }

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
    std::unique_ptr<Connection> openConnection();

    std::string m_path;
    std::string m_openName; // the path, or a URI for a catalogue that nothing can change
    int m_openFlags = 0;
    std::string m_readOnlyReason;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Connection>> m_idle;
};

} // namespace quelvar::server
