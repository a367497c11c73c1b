// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

// Answers HTTP requests on a loopback socket with scripted bytes, delays and breakages. The
// constructor binds a port and starts the accept thread, which gives each connection a thread
// running serve(): read the head, record the request, ask the handler, send what the Response
// describes, close. m_mutex guards the recorded requests and the open sockets; m_stop is polled
// during waits so that the destructor can end them. Handlers run on connection threads without the
// lock and must return, because the destructor joins those threads.
bool sendAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        // send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a vanished
        // client into an error return; without it SIGPIPE could kill the test process.
        const ssize_t n = ::send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    case 400:
        return "Bad Request";
    case 500:
        return "Internal Server Error";
    // Any other status still gets a well-formed line: 503 goes out as "HTTP/1.1 503 Status".
    default:
        return "Status";
    }
}

} // namespace

QByteArray LoopbackServer::Request::header(const QByteArray &name) const
{
    const QList<QByteArray> lines = head.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

bool LoopbackServer::Request::hasHeader(const QByteArray &name) const
{
    const QList<QByteArray> lines = head.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0 && lines[i].left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

LoopbackServer::LoopbackServer(Handler handler)
    : m_handler(std::move(handler))
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one; getsockname() below reads back which.
    addr.sin_port = 0;
    ::bind(m_listenFd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::listen(m_listenFd, 128);
    socklen_t len = sizeof addr;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    // Started last, in the body: the loop uses the listening socket and members declared after
    // m_acceptThread, which must exist by then.
    m_acceptThread = std::thread([this] { acceptLoop(); });
}

// The order matters. m_stop is set before the shutdown that wakes accept4(), so the loop sees it
// and returns; once that thread is joined, m_connections can no longer grow. Shutting down the
// open sockets then wakes connections blocked in recv() or send(). The lock is dropped before the
// joins because serve() takes it on its way out.
LoopbackServer::~LoopbackServer()
{
    m_stop.store(true);
    ::shutdown(m_listenFd, SHUT_RDWR);
    m_acceptThread.join();
    ::close(m_listenFd);
    {
        std::lock_guard lock(m_mutex);
        for (int fd : m_openFds)
            ::shutdown(fd, SHUT_RDWR);
    }
    for (std::thread &t : m_connections)
        t.join();
}

QList<LoopbackServer::Request> LoopbackServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int LoopbackServer::requestCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_requests.size());
}

quint16 LoopbackServer::refusedPort()
{
    // Bound but not listening: connections to it are refused, and the port stays ours.
    static int fd = -1;
    static quint16 port = 0;
    // Only the first call makes the socket; it is never closed, so later calls return the same
    // port.
    if (fd < 0) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
        port = ntohs(addr.sin_port);
    }
    return port;
}

void LoopbackServer::acceptLoop()
{
    while (!m_stop.load()) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (m_stop.load())
                return;
            continue;
        }
        std::lock_guard lock(m_mutex);
        // Listed before its thread starts, so serve() finds the descriptor to remove and the
        // destructor can reach it.
        m_openFds.append(fd);
        m_connections.emplace_back([this, fd] { serve(fd); });
    }
}

void LoopbackServer::serve(int fd)
{
    QByteArray head;
    char buf[4096];
    // The head may arrive in several pieces. Reading ends at the blank line, when the client
    // closes, or once about 1 MiB has come without one.
    while (!head.contains("\r\n\r\n") && head.size() < 1 << 20) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        head.append(buf, n);
    }
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end >= 0)
        head.truncate(end + 4);
    Request req;
    req.head = head;
    const QList<QByteArray> first = head.left(head.indexOf("\r\n")).split(' ');
    req.method = first.value(0);
    req.target = first.value(1);
    {
        // Recorded before the handler runs, so a test can see a request whose answer is still held
        // back.
        std::lock_guard lock(m_mutex);
        m_requests.append(req);
    }
    const Response r = m_handler(req);
    auto pause = [this](int ms) {
        // Sleeps in 5 ms steps to notice m_stop soon; a pause of 12 ms takes three steps, at least
        // 15 ms.
        for (int waited = 0; waited < ms && !m_stop.load(); waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    pause(r.delayMs);

    auto holdOpen = [&] { // say nothing more until the client or the server goes
        while (!m_stop.load()) {
            pollfd p {fd, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0 && ::recv(fd, buf, sizeof buf, 0) <= 0)
                break;
        }
    };
    auto sendBody = [&](qsizetype size) {
        if (r.chunkDelayMs <= 0)
            return sendAll(fd, r.body.constData(), size);
        // A body of 10000 bytes with chunkSize 4096 goes out as 4096, 4096 and 1808, with a pause
        // after each piece.
        for (qsizetype off = 0; off < size && !m_stop.load(); off += r.chunkSize) {
            if (!sendAll(fd, r.body.constData() + off, qMin<qsizetype>(r.chunkSize, size - off)))
                return false;
            pause(r.chunkDelayMs);
        }
        return true;
    };

    if (r.mode == Response::Mode::SilentAfterAccept) {
        holdOpen();
    } else if (!m_stop.load()) {
        const bool endless = r.mode == Response::Mode::Endless;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reasonPhrase(r.status) + "\r\n";
        out += "Content-Type: " + r.contentType + "\r\n";
        // Uses the full body size even in the modes that send half, so the client can tell that
        // the body was cut short.
        if (!endless)
            out += "Content-Length: " + QByteArray::number(r.announcedLength >= 0 ? r.announcedLength : r.body.size())
                + "\r\n";
        for (const auto &h : r.extraHeaders)
            out += h.first + ": " + h.second + "\r\n";
        out += "Connection: close\r\n\r\n";
        sendAll(fd, out.constData(), out.size());
        const bool cut = r.mode == Response::Mode::CloseMidBody || r.mode == Response::Mode::ResetMidBody
            || r.mode == Response::Mode::StallMidBody;
        // Integer division: of a 5-byte body, 2 bytes are sent while 5 are announced.
        const qsizetype bodySize = cut ? r.body.size() / 2 : r.body.size();
        if (endless) {
            // Ends when a send fails because the client has gone, or on m_stop. An empty body
            // would never reach a send, so it is ruled out here.
            while (!m_stop.load() && !r.body.isEmpty() && sendBody(bodySize)) { }
        } else if (sendBody(bodySize)
                   && (r.mode == Response::Mode::StallMidBody || r.announcedLength > r.body.size())) {
            holdOpen();
        }
        if (r.mode == Response::Mode::ResetMidBody) {
            linger l {1, 0}; // close with RST instead of FIN
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        }
    }
    {
        // Off the list before close(): the system may reuse the number at once, and the destructor
        // would then shut down a stranger's descriptor.
        std::lock_guard lock(m_mutex);
        m_openFds.removeOne(fd);
    }
    ::close(fd);
}
