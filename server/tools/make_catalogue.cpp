// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
// Writes the demo catalogue to a file, or loads it into an empty PostgreSQL database: the same
// catalogue the server makes on its first start.
#include "catalogue_store.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    using namespace quelvar::server;
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string database;
    if (!args.empty() && args[0].rfind("--database=", 0) == 0) {
        database = args[0].substr(11);
        args.erase(args.begin());
    } else if (args.size() >= 2 && args[0] == "--database") {
        database = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    const bool target = !database.empty() || !args.empty();
    const std::size_t files = database.empty() ? 1 : 0;
    if (!target || args.size() < files || args.size() > files + 1
        || (args.size() == files + 1 && args.back() != "small" && args.back() != "full")) {
        std::fprintf(stderr,
                     "usage: quelvar-make-catalogue FILE [small|full]\n"
                     "       quelvar-make-catalogue --database URI [small|full]\n");
        return 2;
    }
    const auto size = args.size() == files + 1 && args.back() == "small" ? DemoSize::Small : DemoSize::Full;
    std::string error;
    const bool ok
        = database.empty() ? buildDemoCatalogue(args[0], size, &error) : buildDemoInPostgres(database, size, &error);
    if (!ok) {
        std::fprintf(stderr, "quelvar-make-catalogue: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
