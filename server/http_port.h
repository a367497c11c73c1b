// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <httplib.h>

#include <atomic>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

namespace quelvar::server {

// One listening port. cpp-httplib parses and routes the requests; this class owns the socket,
// accepts, and holds every connection in one waiting thread until its request headers are
// complete, so that the workers (new_task_queue) only ever see requests that can be answered
// at once. The library's own loop gives each connection a worker from its first byte on, with
// a read time-out that restarts with every byte: a few dozen clients that trickle their headers
// then hold every worker of the port.
//
// The library's settings keep their meaning: the read time-out (set_read_timeout) is the total
// time a request's headers and body may take, counted from the moment the connection waits for
// that request; set_keep_alive_timeout is how long it may stay silent before that;
// set_keep_alive_max_count and the write time-out as in the library.
//
// Range fields are taken out of a request before the library reads it: nothing here needs ranges,
// the library builds a multi-range answer in memory, one copy of the body per range, and it would
// answer 416 to a Range it cannot parse instead of ignoring it.
class HttpPort : public httplib::Server
{
public:
    HttpPort();
    ~HttpPort() override;

    // Binds and listens on address:port (0: any free port); false with a reason.
    bool bindTo(const std::string &address, int port, std::string *error);
    // Takes a socket that already listens (one passed by the service manager).
    bool adopt(int fd, std::string *error);
    int port() const { return m_port; }
    const std::string &address() const { return m_address; }

    // Accepts and serves until stop(); false when the socket stopped accepting by itself.
    bool serve();
    void stop();

    // Connections that wait for their headers at most; past it the one waiting longest is closed.
    static constexpr std::size_t MaxWaiting = 256;
    // Header bytes a request may have; past it the answer is 431.
    static constexpr std::size_t MaxHeaderBytes = 64 * 1024;
    // How long a worker keeps a kept-alive connection after an answer, for a next request that
    // comes at once; then the connection waits without a worker.
    static constexpr int NextRequestWaitMs = 2;

private:
    struct Connection
    {
        int fd = -1;
        std::string pending; // bytes read ahead: the next request's start
        std::size_t served = 0;
    };
    class RequestStream;

    bool noteBound(int fd, std::string *error);
    void serveConnection(Connection c);
    void giveBack(Connection c);
    void wake();

    int m_listenFd = -1;
    int m_wakeFd = -1;
    int m_port = 0;
    std::string m_address;
    std::atomic<bool> m_stopping {false};
    std::mutex m_returnedMutex;
    std::deque<Connection> m_returned;
};

} // namespace quelvar::server
