// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "catalogue_store.h"

#include "catalogue_builder.h"
#include "postgres_catalogue.h"
#include "sqlite_catalogue.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace quelvar::server {

namespace {

// Opens the catalogue the server runs on, making the demo first where none is found.
// `openCatalogue` takes the database path when one is named, else the file path; each looks for
// data, builds if needed, opens the store and compares its recorded demo size. Failure is a null
// pointer with a reason and exit code, 2 for a size mismatch and 1 otherwise.
// `makeParentDirectories` makes "/a" and then "/a/b" for "/a/b/c.sqlite", starting its search at 1
// to skip the root slash and accepting names that exist.
bool makeParentDirectories(const std::string &file)
{
    for (std::size_t pos = file.find('/', 1); pos != std::string::npos; pos = file.find('/', pos + 1)) {
        const std::string dir = file.substr(0, pos);
        if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// The demo size a catalogue was made with must be the one asked for, if one was asked for.
template<typename Store>
bool sameDemoSize(Store &store, const ServerOptions &o, const std::string &where, std::string *error)
{
    // An empty value passes, as does a start without a requested size, so a mismatch needs both
    // sides to be known.
    const std::string made = store.meta("demo_size");
    if (o.demoSize && !made.empty() && made != demoSizeName(*o.demoSize)) {
        *error = where + " holds the " + made + " demo catalogue, not the " + demoSizeName(*o.demoSize)
            + " one; remove it or pick another " + (o.database.empty() ? "--data" : "--database");
        return false;
    }
    return true;
}

// The exit code is set to 1 before any work and stays so on success; it has meaning only when null
// is returned.
std::unique_ptr<Catalogue> openFile(const ServerOptions &o, std::string *error, int *exitCode)
{
    const std::string &path = o.dataFile;
    *exitCode = 1;
    removeStaleBuildFiles(path);
    if (::access(path.c_str(), F_OK) != 0) {
        const DemoSize size = o.demoSize.value_or(DemoSize::Full);
        std::fprintf(stderr, "quelvar-server: making the %s demo catalogue in %s\n", demoSizeName(size), path.c_str());
        if (!makeParentDirectories(path)) {
            *error = "cannot create the folder of " + path + ": " + std::strerror(errno);
            return nullptr;
        }
        // A concurrent start may have made the file meanwhile; then that one is used.
        if (!buildDemoCatalogue(path, size, error) && ::access(path.c_str(), F_OK) != 0)
            return nullptr;
    }
    auto catalogue = std::make_unique<SqliteCatalogue>(path);
    if (!catalogue->readOnlyReason().empty())
        std::fprintf(stderr, "quelvar-server: %s: serving %s read-only; the page-view counter does not count\n",
                     catalogue->readOnlyReason().c_str(), path.c_str());
    if (!sameDemoSize(*catalogue, o, path, error)) {
        *exitCode = 2;
        return nullptr;
    }
    return catalogue;
}

// Follows the same steps as `openFile`, with messages naming the database through
// `describeDatabase` instead of the raw URI.
std::unique_ptr<Catalogue> openDatabase(const ServerOptions &o, std::string *error, int *exitCode)
{
    const std::string where = describeDatabase(o.database);
    *exitCode = 1;
    if (!postgresHoldsCatalogue(o.database)) {
        const DemoSize size = o.demoSize.value_or(DemoSize::Full);
        std::fprintf(stderr, "quelvar-server: making the %s demo catalogue in %s\n", demoSizeName(size), where.c_str());
        // Several instances starting on one empty database: one loads it, the others use that.
        if (!buildDemoInPostgres(o.database, size, error) && !postgresHoldsCatalogue(o.database))
            return nullptr;
    }
    auto catalogue = std::make_unique<PostgresCatalogue>(o.database, o.databasePool);
    if (!sameDemoSize(*catalogue, o, where, error)) {
        *exitCode = 2;
        return nullptr;
    }
    return catalogue;
}

} // namespace

bool buildDemoInPostgres(const std::string &uri, DemoSize size, std::string *error)
{
    const char *tmp = std::getenv("TMPDIR");
    // A relative or empty TMPDIR is ignored in favour of /tmp.
    std::string dir = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/quelvar-demo-XXXXXX";
    // mkdtemp overwrites the X's in place, so from here on `dir` holds the real folder name.
    if (!::mkdtemp(dir.data())) {
        if (error)
            *error = "cannot make a scratch folder in " + dir + ": " + std::strerror(errno);
        return false;
    }
    const std::string file = dir + "/catalogue.sqlite";
    // The load is skipped when the build fails. The result is kept rather than returned, so the
    // cleanup runs either way.
    const bool ok = buildDemoCatalogue(file, size, error) && loadCatalogueIntoPostgres(uri, file, error);
    // SQLite may leave these companion files beside the database, and rmdir removes only an empty
    // folder, so they go first.
    for (const char *suffix : {"", "-wal", "-shm"})
        std::remove((file + suffix).c_str());
    ::rmdir(dir.c_str());
    return ok;
}

std::unique_ptr<Catalogue> openCatalogue(const ServerOptions &options, std::string *error, int *exitCode)
{
    try {
        return options.database.empty() ? openFile(options, error, exitCode) : openDatabase(options, error, exitCode);
    } catch (const CatalogueError &e) {
        *error = e.what();
        *exitCode = 1;
        return nullptr;
    }
}

} // namespace quelvar::server
