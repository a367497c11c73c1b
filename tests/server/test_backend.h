// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "catalogue.h"

#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>

// The catalogue store the server tests run on. Each server test runs twice: on the SQLite file,
// and on PostgreSQL, where tests/server/with-postgres.sh starts a throw-away cluster and names it
// in QUELVAR_TEST_POSTGRES. Tests ask the backend for stores and never name the file or the
// database themselves, so that one test body covers both.
class TestBackend
{
public:
    // Writes a catalogue into a new SQLite file at `path` (the fixture, the demo).
    using Writer = std::function<bool(const std::string &path, std::string *error)>;

    struct Store
    {
        QStringList args; // the server's arguments for it: --data FILE or --database URI
        std::string location; // the file or the URI
    };

    TestBackend();

    bool isPostgres() const { return !m_cluster.empty(); }
    const char *name() const { return isPostgres() ? "PostgreSQL" : "SQLite"; }
    // Why the backend cannot be used (PostgreSQL asked for but not reachable), empty when it can.
    const std::string &failure() const { return m_failure; }

    // A new store named `name` (unique within the test) holding what `write` writes.
    bool make(const std::string &name, const Writer &write, Store *store, std::string *error);
    // A store of that name that does not exist yet (no file, an empty database).
    bool fresh(const std::string &name, Store *store, std::string *error);
    // The same store over SQLite, for comparisons with PostgreSQL; works on both backends.
    bool makeFile(const std::string &name, const Writer &write, Store *store, std::string *error);

    static std::unique_ptr<quelvar::server::Catalogue> open(const Store &store);

    // PostgreSQL only: "kill" crashes the whole cluster (kill -9), "start" starts it again.
    bool controlDatabase(const char *action, std::string *error);

private:
    QTemporaryDir m_dir;
    std::string m_cluster; // postgresql://user@host:port, without a database
    std::string m_failure;
};
