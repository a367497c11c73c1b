// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "serve_ports.h"

#include "activation.h"
#include "http_port.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quelvar::server {

// Brings up four HTTP ports over one VendorService and then holds the calling thread until a stop
// signal. Passed sockets are taken first, then every port gets its thread pool, send limit,
// handlers and routes, and only then is it adopted or bound. The accept threads start once all
// four listen and the media endpoint is set, so no request meets a half-configured server. The
// result is 2 when the passed sockets cannot be taken, 1 when a port cannot listen or later stops
// by itself, and 0 after a requested stop.
int serveFourPorts(VendorService &service, const ServerOptions &options, const sigset_t &stopSignals)
{
    struct Port
    {
        const char *name;
        int wanted;
        HttpPort server;
    };
    Port ports[4] = {{"primary", options.primaryPort, {}},
                     {"backup", options.backupPort, {}},
                     {"paipai", options.paipaiPort, {}},
                     {"media", options.mediaPort, {}}};
    std::string error;
    const auto passed = takePassedSockets({"primary", "backup", "paipai", "media"}, &error);
    if (!passed) {
        std::fprintf(stderr, "quelvar-server: %s\n", error.c_str());
        return 2;
    }
    for (Port &p : ports) {
        const int threads = options.threads;
        // Each port has its own pool, so a busy port cannot use up another's workers: 8 threads in
        // the options mean up to 32 in all. The count is captured by value because the factory
        // runs later, and httplib owns the pool it returns.
        p.server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
        p.server.setSendLimit(std::chrono::seconds(options.sendGraceSeconds),
                              static_cast<std::size_t>(options.sendMinRate));
        VendorService::installCommon(p.server, p.name);
    }
    service.installVendorRoutes(ports[0].server);
    service.installVendorRoutes(ports[1].server);
    service.installPaipaiRoutes(ports[2].server);
    service.installMediaRoutes(ports[3].server);

    for (Port &p : ports) {
        const auto socket = passed->find(p.name);
        const bool ok = socket != passed->end() ? p.server.adopt(socket->second, &error)
                                                : p.server.bindTo(options.address, p.wanted, &error);
        if (!ok) {
            if (socket != passed->end())
                std::fprintf(stderr, "quelvar-server: cannot listen on the passed %s socket (%s)\n", p.name,
                             error.c_str());
            else
                std::fprintf(stderr, "quelvar-server: cannot listen on %s port %d (%s): %s\n", options.address.c_str(),
                             p.wanted, p.name, error.c_str());
            return 1;
        }
    }
    // Behind a load balancer the links name the balancer's media port.
    service.setMediaEndpoint(ports[3].server.address(),
                             options.publicMediaPort ? options.publicMediaPort : ports[3].server.port());

    // A port whose accept loop ends by itself takes the whole server down: a server that answers
    // on three of its four ports would look healthy to anyone who only checks one.
    std::atomic<bool> stopping {false};
    std::atomic<bool> failed {false};
    std::vector<std::thread> threads;
    for (Port &p : ports)
        threads.emplace_back([&p, &stopping, &failed] {
            p.server.serve();
            // A loop ended by the stop() calls below also comes through here; the flag tells that
            // apart from one that ended by itself.
            if (!stopping) {
                failed = true;
                std::fprintf(stderr, "quelvar-server: the %s port stopped accepting connections\n", p.name);
                ::kill(::getpid(), SIGTERM);
            }
        });

    if (!passed->empty()) {
        std::string names;
        for (const auto &[name, fd] : *passed)
            names += " " + name;
        std::fprintf(stderr, "quelvar-server: serving the sockets passed by the service manager:%s\n", names.c_str());
    }
    std::printf("quelvar-server listening primary=%d backup=%d paipai=%d media=%d\n", ports[0].server.port(),
                ports[1].server.port(), ports[2].server.port(), ports[3].server.port());
    // A piped stdout is block-buffered, so without this the line would stay unseen while the
    // server runs.
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    // Set before the first stop(), or the accept threads would take the shutdown for a failure.
    stopping = true;
    std::fprintf(stderr, "quelvar-server: stopping (%s)\n", strsignal(signal));
    for (Port &p : ports)
        p.server.stop();
    // The threads use the ports and flags of this stack frame, so all of them must end before it
    // returns.
    for (auto &t : threads)
        t.join();
    return failed ? 1 : 0;
}

} // namespace quelvar::server
