// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <map>
#include <optional>
#include <string>

namespace quelvar::server {

// The listening sockets the service manager passed (LISTEN_FDS, socket activation), by the names
// their socket units give them (FileDescriptorName=). Empty when the server was started by hand;
// nullopt with a reason when a passed socket has no name or one that is not in `known`. The
// variables are removed from the environment, so that nothing started later takes them too.
std::optional<std::map<std::string, int>> takePassedSockets(const std::initializer_list<const char *> &known,
                                                            std::string *error);

} // namespace quelvar::server
