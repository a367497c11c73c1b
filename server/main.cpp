// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
// quelvar-server: the vendor server, the Paipai search endpoint and the media host of the
// program, on loopback, over one catalogue file or a PostgreSQL database.
#include "catalogue_store.h"
#include "options.h"
#include "service.h"

#include <httplib.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace quelvar::server;

namespace {

bool bindServer(httplib::Server &server, const std::string &address, int wanted, int *bound)
{
  if (wanted == 0) {
    *bound = server.bind_to_any_port(address);
    return *bound > 0;
  }
  *bound = wanted;
  return server.bind_to_port(address, wanted);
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
  settings.listenAddress = options->address;
  VendorService service(*catalogue, settings);

  struct Port {
    const char *name;
    int wanted;
    httplib::Server server;
    int bound = 0;
  };
  Port ports[4] = {{"primary", options->primaryPort, {}}, {"backup", options->backupPort, {}},
                   {"paipai", options->paipaiPort, {}}, {"media", options->mediaPort, {}}};
  for (Port &p : ports) {
    const int threads = options->threads;
    p.server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    VendorService::installCommon(p.server, p.name);
  }
  service.installVendorRoutes(ports[0].server);
  service.installVendorRoutes(ports[1].server);
  service.installPaipaiRoutes(ports[2].server);
  service.installMediaRoutes(ports[3].server);

  for (Port &p : ports) {
    if (!bindServer(p.server, options->address, p.wanted, &p.bound)) {
      std::fprintf(stderr, "quelvar-server: cannot listen on %s port %d (%s)\n", options->address.c_str(), p.wanted,
                   p.name);
      return 1;
    }
  }
  service.setMediaPort(options->publicMediaPort ? options->publicMediaPort : ports[3].bound);

  // A port whose accept loop ends by itself takes the whole server down: a server that answers
  // on three of its four ports would look healthy to anyone who only checks one.
  std::atomic<bool> stopping{false};
  std::atomic<bool> failed{false};
  std::vector<std::thread> threads;
  for (Port &p : ports)
    threads.emplace_back([&p, &stopping, &failed] {
      p.server.listen_after_bind();
      if (!stopping) {
        failed = true;
        std::fprintf(stderr, "quelvar-server: the %s port stopped accepting connections\n", p.name);
        ::kill(::getpid(), SIGTERM);
      }
    });

  std::printf("quelvar-server listening primary=%d backup=%d paipai=%d media=%d\n", ports[0].bound, ports[1].bound,
              ports[2].bound, ports[3].bound);
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stopSignals, &signal);
  stopping = true;
  std::fprintf(stderr, "quelvar-server: stopping (%s)\n", strsignal(signal));
  for (Port &p : ports) p.server.stop();
  for (auto &t : threads) t.join();
  return failed ? 1 : 0;
}
