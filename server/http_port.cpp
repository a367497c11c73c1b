// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "http_port.h"

#include "http_streams.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <list>
#include <memory>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quelvar::server {

namespace {

Clock::duration durationOf(time_t sec, time_t usec)
{
    return std::chrono::seconds(sec) + std::chrono::microseconds(usec);
}

void closeSocket(int fd)
{
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

// For a client that did not take its answer in time: a reset, so that the kernel drops the unsent
// bytes at once instead of keeping them for a client that does not read.
void resetSocket(int fd)
{
    const linger now {1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    ::close(fd);
}

// Set by the post-routing handler, in the worker that runs the request, for the worker to take.
thread_local std::shared_ptr<StreamedBody> handedBody;

} // namespace

HttpPort::HttpPort()
    : m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    set_post_routing_handler([](const httplib::Request &req, httplib::Response &res) {
        res.headers.erase("Accept-Ranges");
        res.set_header("Accept-Ranges", "none");
        // The library would call the provider to the end in this worker, waiting on the client
        // between slices; the loop does it instead. (Its Content-Length is set by now.)
        if (req.method != "HEAD" && res.body.empty() && res.content_provider_ && res.content_length_ > 0
            && !res.is_chunked_content_provider_) {
            handedBody = std::make_shared<StreamedBody>(std::move(res.content_provider_),
                                                        std::move(res.content_provider_resource_releaser_),
                                                        res.content_length_);
            res.content_provider_ = nullptr;
            res.content_provider_resource_releaser_ = nullptr;
        }
    });
}

void HttpPort::setSendLimit(std::chrono::milliseconds grace, std::size_t minBytesPerSecond)
{
    m_sendGrace = grace;
    m_sendRate = std::max<std::size_t>(minBytesPerSecond, 1);
}

HttpPort::~HttpPort()
{
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

bool HttpPort::bindTo(const std::string &address, int port, std::string *error)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    if (const int rc = ::getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found); rc != 0) {
        if (error)
            *error = ::gai_strerror(rc);
        return false;
    }
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, ::freeaddrinfo);
    int lastError = EADDRNOTAVAIL;
    for (const addrinfo *ai = found; ai; ai = ai->ai_next) {
        const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        // Only SO_REUSEADDR: with SO_REUSEPORT (the library's default) a second server on a busy
        // port starts "successfully" and takes over part of the first one's connections.
        const int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, ai->ai_addr, ai->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0)
            return noteBound(fd, error);
        lastError = errno;
        ::close(fd);
    }
    if (error)
        *error = std::strerror(lastError);
    return false;
}

bool HttpPort::adopt(int fd, std::string *error)
{
    int type = 0, listening = 0;
    socklen_t len = sizeof type;
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0 || type != SOCK_STREAM) {
        if (error)
            *error = "not a stream socket";
        return false;
    }
    len = sizeof listening;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) != 0 || !listening) {
        if (error)
            *error = "not a listening socket";
        return false;
    }
    // The accept loop waits in epoll and must never block in accept() itself.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return noteBound(fd, error);
}

bool HttpPort::noteBound(int fd, std::string *error)
{
    sockaddr_storage ss {};
    socklen_t len = sizeof ss;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&ss), &len) != 0) {
        if (error)
            *error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    m_listenFd = fd;
    // The library's content providers write only while this names a socket.
    svr_sock_ = fd;
    m_address = addressText(ss, &m_port);
    return true;
}

bool HttpPort::serve()
{
    if (m_listenFd < 0 || m_wakeFd < 0)
        return false;
    const Clock::duration idleLimit = std::chrono::seconds(keep_alive_timeout_sec_);
    const Clock::duration requestLimit = durationOf(read_timeout_sec_, read_timeout_usec_);
    std::unique_ptr<httplib::TaskQueue> workers(new_task_queue());
    const int ep = ::epoll_create1(EPOLL_CLOEXEC);
    if (ep < 0)
        return false;
    auto watch = [ep](int fd, std::uint32_t events, int op) {
        epoll_event ev {};
        ev.events = events;
        ev.data.fd = fd;
        return ::epoll_ctl(ep, op, fd, &ev) == 0;
    };
    watch(m_listenFd, EPOLLIN, EPOLL_CTL_ADD);
    watch(m_wakeFd, EPOLLIN, EPOLL_CTL_ADD);

    // A connection the loop holds: one that waits for its next request (readers, oldest first
    // in `oldestFirst`), or one whose answer is leaving (writers).
    struct Held
    {
        Connection conn;
        Clock::time_point since; // a reader's wait for its request began
        bool reading = true;
        std::list<int>::iterator age;
    };
    std::unordered_map<int, Held> held;
    std::list<int> oldestFirst;

    auto forget = [&](int fd) -> Connection {
        const auto it = held.find(fd);
        Connection c = std::move(it->second.conn);
        ::epoll_ctl(ep, EPOLL_CTL_DEL, fd, nullptr);
        if (it->second.reading)
            oldestFirst.erase(it->second.age);
        held.erase(it);
        return c;
    };
    auto drop = [&](int fd) { closeSocket(forget(fd).fd); };
    auto dispatch = [&](int fd) {
        Connection c = forget(fd);
        workers->enqueue([this, c] { serveConnection(c); });
    };
    // Readers wait for their next request: past MaxWaiting the one waiting longest gives way.
    auto makeRoom = [&] {
        if (oldestFirst.size() >= MaxWaiting)
            drop(oldestFirst.front());
    };
    auto hold = [&](Connection c) {
        const int fd = c.fd;
        const bool reading = !c.answering();
        if (reading)
            makeRoom();
        if (!watch(fd, reading ? EPOLLIN : EPOLLOUT, EPOLL_CTL_ADD))
            return closeSocket(fd);
        Held h {std::move(c), Clock::now(), reading, oldestFirst.end()};
        if (reading)
            h.age = oldestFirst.insert(oldestFirst.end(), fd);
        held.emplace(fd, std::move(h));
    };
    // A writer whose answer has left waits for its next request, or has it already.
    auto readNext = [&](int fd) {
        Held &h = held.at(fd);
        if (headersComplete(h.conn.pending, 0))
            return dispatch(fd);
        makeRoom();
        if (!watch(fd, EPOLLIN, EPOLL_CTL_MOD))
            return drop(fd);
        h.reading = true;
        h.since = Clock::now();
        h.age = oldestFirst.insert(oldestFirst.end(), fd);
    };
    auto writeMore = [&](int fd) {
        Held &h = held.at(fd);
        switch (sendSome(h.conn, SendTurnBytes)) {
        case Sent::Partly:
            return;
        case Sent::Failed:
            return drop(fd);
        case Sent::All:
            return h.conn.closeAfter ? drop(fd) : readNext(fd);
        }
    };
    auto readHeaders = [&](int fd) {
        std::string &bytes = held.at(fd).conn.pending;
        const std::size_t before = bytes.size();
        char chunk[4096];
        bool ended = false; // the client closed its side, or the connection failed
        for (;;) {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n > 0) {
                bytes.append(chunk, static_cast<std::size_t>(n));
                if (bytes.size() > MaxHeaderBytes)
                    break;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            break;
        }
        // A client may send its request and then close its sending side; it still gets the answer.
        if (headersComplete(bytes, before))
            return dispatch(fd);
        if (ended)
            return drop(fd);
        if (bytes.size() > MaxHeaderBytes) {
            static const char tooLarge[] = "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\n"
                                           "Connection: close\r\n\r\n";
            ::send(fd, tooLarge, sizeof tooLarge - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            drop(fd);
        }
    };
    auto takeReturned = [&] {
        std::deque<Connection> back;
        {
            std::lock_guard<std::mutex> lock(m_returnedMutex);
            back.swap(m_returned);
        }
        for (Connection &c : back) {
            if (m_stopping && !c.answering()) {
                closeSocket(c.fd);
                continue;
            }
            c.closeAfter = c.closeAfter || m_stopping;
            hold(std::move(c));
        }
    };
    // On stop: no more connections, the ones waiting for a request are closed, the workers
    // finish the requests in hand, and the loop goes on until their answers have left, for at
    // most StopWaitMs. A download ends where it is.
    bool draining = false;
    auto beginDraining = [&] {
        draining = true;
        ::epoll_ctl(ep, EPOLL_CTL_DEL, m_listenFd, nullptr);
        ::close(m_listenFd);
        m_listenFd = -1;
        svr_sock_ = INVALID_SOCKET;
        while (!oldestFirst.empty())
            drop(oldestFirst.front());
        workers->shutdown();
        takeReturned();
        const auto last = Clock::now() + std::chrono::milliseconds(StopWaitMs);
        std::vector<int> downloads;
        for (auto &[fd, h] : held) {
            h.conn.closeAfter = true;
            h.conn.deadline = std::min(h.conn.deadline, last);
            if (h.conn.body)
                downloads.push_back(fd);
        }
        for (int fd : downloads)
            drop(fd);
    };

    bool failed = false;
    epoll_event events[64];
    while (!failed) {
        if (m_stopping && !draining)
            beginDraining();
        if (draining && held.empty())
            break;
        // A connection that stays silent past the keep-alive time, or whose request is not complete
        // within the read limit, is closed; the limit counts from the start of the wait and does not
        // restart with each byte. An answer that has not left by its deadline is cut.
        Clock::time_point next = Clock::time_point::max();
        std::vector<int> expired;
        const auto now = Clock::now();
        for (const auto &[fd, h] : held) {
            const auto deadline
                = h.reading ? h.since + (h.conn.pending.empty() ? idleLimit : requestLimit) : h.conn.deadline;
            if (deadline <= now)
                expired.push_back(fd);
            else
                next = std::min(next, deadline);
        }
        for (int fd : expired) {
            if (held.at(fd).reading)
                drop(fd);
            else
                resetSocket(forget(fd).fd);
        }
        const int n = ::epoll_wait(ep, events, 64, next == Clock::time_point::max() ? -1 : msUntil(next));
        if (n < 0 && errno != EINTR)
            failed = true;
        for (int i = 0; i < n && !failed; ++i) {
            const int fd = events[i].data.fd;
            if (fd == m_wakeFd) {
                std::uint64_t count;
                while (::read(m_wakeFd, &count, sizeof count) > 0) { }
                takeReturned();
            } else if (fd == m_listenFd) {
                for (;;) {
                    const int c = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                    if (c >= 0) {
                        // An answer may leave in several writes (what the socket took at once, then the
                        // rest, a download's slices); with Nagle's algorithm the last part would wait for
                        // the client's delayed ACK (40 ms on Linux).
                        const int yes = 1;
                        ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
                        Connection conn;
                        conn.fd = c;
                        hold(std::move(conn));
                        continue;
                    }
                    if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO)
                        continue;
                    if (errno == EAGAIN || errno == EWOULDBLOCK)
                        break;
                    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                        // Out of descriptors: the connection waiting longest makes room, or, with none
                        // waiting, the workers' connections are given a moment to end.
                        if (!oldestFirst.empty()) {
                            drop(oldestFirst.front());
                            continue;
                        }
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                        break;
                    }
                    failed = !m_stopping;
                    break;
                }
            } else if (const auto it = held.find(fd); it != held.end()) {
                if (it->second.reading)
                    readHeaders(fd);
                else
                    writeMore(fd);
            }
        }
    }

    // What is left when the loop failed: every connection ends now.
    while (!held.empty())
        drop(held.begin()->first);
    if (!draining) {
        m_stopping = true;
        ::close(m_listenFd);
        m_listenFd = -1;
        svr_sock_ = INVALID_SOCKET;
        workers->shutdown();
    }
    ::close(ep);
    for (Connection &c : m_returned)
        closeSocket(c.fd);
    m_returned.clear();
    return !failed;
}

void HttpPort::stop()
{
    m_stopping = true;
    wake();
}

void HttpPort::wake()
{
    const std::uint64_t one = 1;
    while (::write(m_wakeFd, &one, sizeof one) < 0 && errno == EINTR) { }
}

void HttpPort::giveBack(Connection c)
{
    {
        std::lock_guard<std::mutex> lock(m_returnedMutex);
        m_returned.push_back(std::move(c));
    }
    wake();
}

void HttpPort::startAnswer(Connection &c, std::string answer)
{
    c.out = std::move(answer);
    c.sent = 0;
    c.body = std::exchange(handedBody, nullptr);
    const auto bytes = static_cast<long long>(c.out.size() + (c.body ? c.body->left() : 0));
    c.deadline = Clock::now() + m_sendGrace
        + std::chrono::microseconds(bytes * 1000000LL / static_cast<long long>(m_sendRate));
}

HttpPort::Sent HttpPort::sendSome(Connection &c, std::size_t bodyBudget)
{
    std::size_t made = 0;
    for (;;) {
        while (c.sent < c.out.size()) {
            const ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                c.sent += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? Sent::Partly : Sent::Failed;
        }
        c.out.clear();
        c.sent = 0;
        if (!c.body)
            return Sent::All;
        if (c.body->left() == 0) {
            c.body.reset();
            return Sent::All;
        }
        // Stopping: the download ends here, and its connection with it.
        if (svr_sock_ == INVALID_SOCKET)
            return Sent::Failed;
        if (made >= bodyBudget)
            return Sent::Partly;
        if (!c.body->next(c.out))
            return Sent::Failed;
        made += c.out.size();
    }
}

void HttpPort::serveConnection(Connection c)
{
    RequestStream stream(c.fd, std::move(c.pending), durationOf(read_timeout_sec_, read_timeout_usec_), MaxHeaderBytes);
    for (;;) {
        stream.beginRequest();
        stream.dropRangeFields();
        ++c.served;
        const bool last = c.served >= keep_alive_max_count_ || m_stopping;
        bool closedByClient = false;
        const bool ok = process_request(stream, last, closedByClient, nullptr);
        startAnswer(c, stream.takeAnswer());
        c.closeAfter = !ok || closedByClient || last || m_stopping;
        // The answer goes as far as the socket takes it now; the rest is the loop's, and the
        // worker is free.
        const Sent sent = sendSome(c, SendTurnBytes);
        if (sent == Sent::Failed)
            break;
        if (sent == Sent::Partly) {
            c.pending = stream.takePending();
            return giveBack(std::move(c));
        }
        if (c.closeAfter)
            break;
        // A client that sends its next request as soon as it has the answer (a page's resources,
        // a benchmark) keeps its worker: a round trip through the waiting thread costs more than
        // the request. Anything slower, or incomplete, waits there.
        const bool open = stream.readAhead(NextRequestWaitMs);
        if (stream.holdsNextHeaders())
            continue;
        if (!open)
            break;
        c.pending = stream.takePending();
        return giveBack(std::move(c));
    }
    closeSocket(c.fd);
}

} // namespace quelvar::server
