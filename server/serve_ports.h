// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "options.h"
#include "service.h"

#include <csignal>

namespace quelvar::server {

// Listens on the four ports, on the sockets the service manager passed where it passed them
// (named primary, backup, paipai, media) and on the options' address and ports otherwise;
// prints the listening line and serves until one of `stopSignals` arrives (blocked in every
// thread by the caller). Returns the process's exit status.
int serveFourPorts(VendorService &service, const ServerOptions &options, const sigset_t &stopSignals);

} // namespace quelvar::server
