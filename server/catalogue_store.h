// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "catalogue.h"
#include "demo_catalogue.h"
#include "options.h"

#include <memory>
#include <string>

namespace quelvar::server {

// Builds the demo catalogue into an empty PostgreSQL database (through a scratch SQLite file,
// so that both stores hold exactly the same rows). False with a reason, also when the database
// already holds a catalogue.
bool buildDemoInPostgres(const std::string &uri, DemoSize size, std::string *error);

// The catalogue the options name, the SQLite file or the database, made from the demo when
// there is none yet. Null with a one-line reason and the exit code the server should end with.
std::unique_ptr<Catalogue> openCatalogue(const ServerOptions &options, std::string *error, int *exitCode);

} // namespace quelvar::server
