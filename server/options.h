// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "demo_catalogue.h"

#include <optional>
#include <string>
#include <vector>

namespace quelvar::server {

struct ServerOptions
{
    std::string address = "127.0.0.1";
    int primaryPort = 8660;
    int backupPort = 8661;
    int paipaiPort = 8662;
    int mediaPort = 8663; // 0 for any of them: a free port chosen at start
    std::string dataFile; // empty: defaultDataFile()
    std::string database; // a PostgreSQL address: the catalogue there instead of the file
    int databasePool = 8; // connections to it, shared by every port
    std::optional<DemoSize> demoSize; // of the catalogue made when the data file does not exist
    std::string versionAnswer = "1.0.2";
    std::string updateFile;
    std::string updateSignature;
    std::string publicHost;
    int publicMediaPort = 0; // port in links to the media service; 0: the media port
    int threads = 32; // workers per listening port
    // An answer not sent within sendGraceSeconds plus its size at sendMinRate bytes/s is cut.
    int sendGraceSeconds = 10;
    long sendMinRate = 4096;
    bool help = false;
};

// nullopt with a one-line reason for anything it does not understand.
std::optional<ServerOptions> parseOptions(const std::vector<std::string> &args, std::string *error);
std::string usageText();
// $XDG_DATA_HOME/quelvar-server/catalogue.sqlite, or ~/.local/share/quelvar-server/catalogue.sqlite.
std::string defaultDataFile();

} // namespace quelvar::server
