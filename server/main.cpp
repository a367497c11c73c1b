// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
// quelvar-server: the vendor server, the Paipai search endpoint and the media host of the
// program, on loopback, over one catalogue file.
#include "catalogue_builder.h"
#include "demo_catalogue.h"
#include "options.h"
#include "serve_ports.h"
#include "service.h"
#include "sqlite_catalogue.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace quelvar::server;

namespace {

bool makeParentDirectories(const std::string &file)
{
  for (std::size_t pos = file.find('/', 1); pos != std::string::npos; pos = file.find('/', pos + 1)) {
    const std::string dir = file.substr(0, pos);
    if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

} // namespace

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

  const std::string &path = options->dataFile;
  removeStaleBuildFiles(path);
  if (::access(path.c_str(), F_OK) != 0) {
    const DemoSize size = options->demoSize.value_or(DemoSize::Full);
    std::fprintf(stderr, "quelvar-server: making the %s demo catalogue in %s\n", demoSizeName(size), path.c_str());
    if (!makeParentDirectories(path)) {
      std::fprintf(stderr, "quelvar-server: cannot create the folder of %s: %s\n", path.c_str(), std::strerror(errno));
      return 1;
    }
    // A concurrent start may have made the file meanwhile; then that one is used.
    if (!buildDemoCatalogue(path, size, &error) && ::access(path.c_str(), F_OK) != 0) {
      std::fprintf(stderr, "quelvar-server: %s\n", error.c_str());
      return 1;
    }
  }

  std::unique_ptr<SqliteCatalogue> catalogue;
  try {
    catalogue = std::make_unique<SqliteCatalogue>(path);
    if (!catalogue->readOnlyReason().empty())
      std::fprintf(stderr, "quelvar-server: %s: serving %s read-only; the page-view counter does not count\n",
                   catalogue->readOnlyReason().c_str(), path.c_str());
    const std::string made = catalogue->meta("demo_size");
    if (options->demoSize && !made.empty() && made != demoSizeName(*options->demoSize)) {
      std::fprintf(stderr, "quelvar-server: %s holds the %s demo catalogue, not the %s one; remove it or pick another --data\n",
                   path.c_str(), made.c_str(), demoSizeName(*options->demoSize));
      return 2;
    }
  } catch (const CatalogueError &e) {
    std::fprintf(stderr, "quelvar-server: %s\n", e.what());
    return 1;
  }

  ServiceSettings settings;
  settings.versionAnswer = options->versionAnswer;
  settings.updateFile = options->updateFile;
  settings.updateSignature = options->updateSignature;
  settings.publicHost = options->publicHost;
  VendorService service(*catalogue, settings);

  return serveFourPorts(service, *options, stopSignals);
}
