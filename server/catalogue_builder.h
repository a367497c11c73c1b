// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "catalogue.h"

#include <map>
#include <memory>
#include <string>

struct sqlite3;

namespace quelvar::server {

class Statement;

// Writes a new catalogue file: categories, sellers and goods, then the derived tables (the
// category closure, the parent marks, the title index). The file appears under its final name
// only when `finish` succeeds, and never replaces an existing one, so a reader never sees a
// half-built catalogue. Used by the demo generator and by tests that want a fixture.
class CatalogueBuilder
{
public:
    explicit CatalogueBuilder(std::string path);
    ~CatalogueBuilder();
    CatalogueBuilder(const CatalogueBuilder &) = delete;
    CatalogueBuilder &operator=(const CatalogueBuilder &) = delete;

    // parentCid "0" puts a category at the top level; children keep the order of their adding.
    void addCategory(Marketplace market, const std::string &cid, const std::string &parentCid, const std::string &name);
    void addSeller(const Seller &seller);
    void addGoods(const Goods &goods); // `id` 0 gives the next free id
    void setMeta(const std::string &key, const std::string &value);

    // false with a reason when the file could not be written or already exists.
    bool finish(std::string *error);

private:
    std::string m_path;
    std::string m_tempPath;
    sqlite3 *m_db = nullptr;
    std::unique_ptr<Statement> m_insertGoods;
    std::unique_ptr<Statement> m_insertSeller;
    std::map<std::pair<int, std::string>, std::string> m_parents;
    std::map<std::pair<int, std::string>, int> m_childCount;
};

// Removes what builds of `path` left behind when they were killed: "<path>.building-<pid>" files
// (and their journals) of processes that no longer run. A build that is running is left alone.
void removeStaleBuildFiles(const std::string &path);

// The schema version this server reads; a file of another version is refused.
constexpr const char *CatalogueSchemaVersion = "3";

} // namespace quelvar::server
