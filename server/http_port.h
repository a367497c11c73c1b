// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace quelvar::server {

class StreamedBody;

// One listening port. cpp-httplib parses and routes the requests; this class owns the socket,
// accepts, and holds every connection in one event loop whenever it has nothing for a worker:
// while its request headers arrive, and while its answer leaves. A worker (new_task_queue) only
// ever sees a request that can be answered at once; it makes the answer into memory, sends what
// the socket takes without waiting, and hands the rest to the loop. The library's own loop gives
// each connection a worker from its first byte to its answer's last, with time-outs that restart
// with every byte: a few dozen clients that trickle their headers, or read their answers a few
// bytes at a time, then hold every worker of the port.
//
// The library's settings keep their meaning: the read time-out (set_read_timeout) is the total
// time a request's headers and body may take, counted from the moment the connection waits for
// that request; set_keep_alive_timeout is how long it may stay silent before that;
// set_keep_alive_max_count as in the library. The write time-out is unused: an answer has one
// deadline for the whole of it (setSendLimit), after which its connection is reset.
//
// A body from a content provider with a length (the program file, read from disk) is taken from
// the library's response and made slice by slice as the client reads it, one slice at a time in
// memory. The port sets the post-routing handler for that; nothing else may set it. (A provider
// without a length would still be made by the library, to the end, into memory.)
//
// Range fields are taken out of a request before the library reads it: nothing here needs ranges,
// the library builds a multi-range answer in memory, one copy of the body per range, and it would
// answer 416 to a Range it cannot parse instead of ignoring it. Every answer says
// "Accept-Ranges: none".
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
    // Body bytes made and sent for one connection in one turn (a worker's, or the loop's for one
    // event) while its socket takes them, before the others have their turn.
    static constexpr std::size_t SendTurnBytes = 256 * 1024;
    // On stop, how long the answers in hand (downloads aside) have to leave.
    static constexpr int StopWaitMs = 2000;

    // An answer must have left within `grace` plus its size at `minBytesPerSecond`; a client
    // that reads slower than that (or not at all) is cut. By default 10 s and 4 KB/s: a 23 KB
    // listing page may take 16 s, a 5 MB program file 21 minutes.
    void setSendLimit(std::chrono::milliseconds grace, std::size_t minBytesPerSecond);

private:
    struct Connection
    {
        int fd = -1;
        std::string pending; // bytes read ahead: the next request's start
        std::size_t served = 0;
        // The answer in hand: its bytes not sent yet, then the rest of a streamed body.
        std::string out;
        std::size_t sent = 0;
        std::shared_ptr<StreamedBody> body;
        std::chrono::steady_clock::time_point deadline;
        bool closeAfter = false; // the answer is the connection's last
        bool answering() const { return sent < out.size() || body; }
    };
    enum class Sent { All, Partly, Failed };

    bool noteBound(int fd, std::string *error);
    void serveConnection(Connection c);
    void startAnswer(Connection &c, std::string answer);
    Sent sendSome(Connection &c, std::size_t bodyBudget);
    void giveBack(Connection c);
    void wake();

    int m_listenFd = -1;
    int m_wakeFd = -1;
    int m_port = 0;
    std::chrono::milliseconds m_sendGrace {10000};
    std::size_t m_sendRate = 4096;
    std::string m_address;
    std::atomic<bool> m_stopping {false};
    std::mutex m_returnedMutex;
    std::deque<Connection> m_returned;
};

} // namespace quelvar::server
