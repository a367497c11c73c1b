// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "test_backend.h"

#include "postgres_catalogue.h"
#include "sqlite_catalogue.h"

#include <libpq-fe.h>

#include <QProcess>

#include <cctype>
#include <cstdlib>

using namespace quelvar::server;

// Turns a test's store name into a SQLite path in the scratch folder or a database in the
// PostgreSQL cluster, as the constructor decides once from QUELVAR_TEST_POSTGRES. On PostgreSQL
// make() chains the other steps: makeFile() writes a SQLite source, fresh() creates an empty
// database, and the source is loaded into it. open() goes by the arguments kept in the Store and
// not by the backend, so a file from makeFile() opens as SQLite on either one.
TestBackend::TestBackend()
{
    // A variable that is set but empty counts as unset and selects SQLite.
    if (const char *cluster = std::getenv("QUELVAR_TEST_POSTGRES"); cluster && *cluster)
        m_cluster = cluster;
    if (!m_dir.isValid())
        m_failure = "no scratch folder: " + m_dir.errorString().toStdString();
}

bool TestBackend::makeFile(const std::string &name, const Writer &write, Store *store, std::string *error)
{
    const std::string path = m_dir.filePath(QString::fromStdString(name + ".sqlite")).toStdString();
    if (!write(path, error))
        return false;
    *store = {{QStringLiteral("--data"), QString::fromStdString(path)}, path};
    return true;
}

bool TestBackend::fresh(const std::string &name, Store *store, std::string *error)
{
    if (!isPostgres()) {
        const std::string path = m_dir.filePath(QString::fromStdString(name + ".sqlite")).toStdString();
        *store = {{QStringLiteral("--data"), QString::fromStdString(path)}, path};
        return true;
    }
    // Names are the tests' own words; a database name is made of them with "_".
    std::string db = "t_";
    // "restart-source" becomes "t_restart_source", which can stand unquoted in the SQL below.
    // Names must still differ after this mapping, because a second store of the same database name
    // drops the first.
    for (char c : name)
        db.push_back(std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '_');
    PGconn *pg = PQconnectdb((m_cluster + "/postgres").c_str());
    bool ok = PQstatus(pg) == CONNECTION_OK;
    if (ok) {
        // One statement each: several in one call would run as one transaction, which neither allows.
        for (const std::string &sql : {"DROP DATABASE IF EXISTS " + db, "CREATE DATABASE " + db}) {
            PGresult *r = PQexec(pg, sql.c_str());
            // `ok &&` keeps an earlier failure: CREATE is still sent after a failed DROP, but its
            // success cannot turn `ok` true again.
            ok = ok && PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
        }
    }
    // The message belongs to the connection, so it is copied before PQfinish() frees it.
    if (!ok && error)
        *error = "cannot make database " + db + " in " + m_cluster + ": " + PQerrorMessage(pg);
    PQfinish(pg);
    if (!ok)
        return false;
    const std::string uri = m_cluster + "/" + db;
    *store = {{QStringLiteral("--database"), QString::fromStdString(uri)}, uri};
    return true;
}

bool TestBackend::make(const std::string &name, const Writer &write, Store *store, std::string *error)
{
    if (!isPostgres())
        return makeFile(name, write, store, error);
    Store file;
    // The chain stops at the first step that fails, with that step's reason in `error`.
    return makeFile(name + "-source", write, &file, error) && fresh(name, store, error)
        && loadCatalogueIntoPostgres(store->location, file.location, error);
}

std::unique_ptr<Catalogue> TestBackend::open(const Store &store)
{
    if (store.args.value(0) == QLatin1String("--database"))
        return std::make_unique<PostgresCatalogue>(store.location, 4);
    return std::make_unique<SqliteCatalogue>(store.location);
}

bool TestBackend::controlDatabase(const char *action, std::string *error)
{
    const QString script
        = qEnvironmentVariable("QUELVAR_TEST_SOURCE_DIR") + QStringLiteral("/tests/server/postgres-control.sh");
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"), {script, QString::fromUtf8(action)});
    if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return true;
    if (error)
        *error = std::string("postgres-control.sh ") + action + " failed: " + p.readAll().toStdString();
    return false;
}
