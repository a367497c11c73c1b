// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
// quelvar-server: the vendor server, the Paipai search endpoint and the media host of the
// program, on loopback, over one catalogue file or a PostgreSQL database.
#include "catalogue_store.h"
#include "options.h"
#include "serve_ports.h"
#include "service.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace quelvar::server;

int main(int argc, char **argv)
{
    std::string error;
    const auto options = parseOptions(std::vector<std::string>(argv + 1, argv + argc), &error);
    if (!options) {
        std::fprintf(stderr, "quelvar-server: %s\n%s", error.c_str(), usageText().c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }

    // Stop on SIGINT/SIGTERM through sigwait below; every thread started later inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // Past a file size limit a write fails with EFBIG, which the catalogue reports, instead of
    // ending the process.
    std::signal(SIGXFSZ, SIG_IGN);

    int exitCode = 1;
    const std::unique_ptr<Catalogue> catalogue = openCatalogue(*options, &error, &exitCode);
    if (!catalogue) {
        std::fprintf(stderr, "quelvar-server: %s\n", error.c_str());
        return exitCode;
    }

    ServiceSettings settings;
    settings.versionAnswer = options->versionAnswer;
    settings.updateFile = options->updateFile;
    settings.updateSignature = options->updateSignature;
    settings.publicHost = options->publicHost;
    VendorService service(*catalogue, settings);

    return serveFourPorts(service, *options, stopSignals);
}
