// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A scripted HTTP server on 127.0.0.1 for tests that need exact bytes or a misbehaving peer.
//
// Each connection is read up to the end of its request head, handed to the handler, answered
// as the handler's Response says and closed (no keep-alive). Requests are recorded with their
// raw head so tests can check what went on the wire. One thread accepts; each connection gets a
// thread of its own, so a silent connection never blocks the others. The destructor stops
// everything, silent connections included.
class LoopbackServer
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray target; // as sent: path and query, escapes untouched
        QByteArray head; // the whole request head, request line included
        QByteArray header(const QByteArray &name) const; // first value, case-insensitive name; empty if none
        bool hasHeader(const QByteArray &name) const;
    };

    struct Response
    {
        enum class Mode {
            Normal, // status line, headers, body
            CloseMidBody, // announces the full length, sends half the body, closes
            ResetMidBody, // as CloseMidBody but ends with a TCP reset
            SilentAfterAccept, // reads the request and never answers
            StallMidBody, // announces the full length, sends half the body, then holds the connection open
            Endless, // announces no length and sends the body over and over until the client goes
        };
        int status = 200;
        QByteArray contentType = "text/html";
        QByteArray body;
        Mode mode = Mode::Normal;
        int delayMs = 0; // wait before answering
        int chunkDelayMs = 0; // when > 0, the body goes out in pieces of chunkSize with this pause
        int chunkSize = 4096;
        QList<QPair<QByteArray, QByteArray>> extraHeaders;
        // When >= 0, the Content-Length sent in place of the body's own. Announcing more than is
        // sent keeps the connection open after the body, as a server that lies about the length.
        qint64 announcedLength = -1;
    };

    using Handler = std::function<Response(const Request &)>;

    explicit LoopbackServer(Handler handler);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    quint16 port() const { return m_port; }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QList<Request> requests() const;
    int requestCount() const;

    // A port on 127.0.0.1 that refuses connections (bound, never listening), for failure tests.
    static quint16 refusedPort();

private:
    void acceptLoop();
    void serve(int fd);

    Handler m_handler;
    int m_listenFd = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop {false};
    std::thread m_acceptThread;
    mutable std::mutex m_mutex;
    QList<Request> m_requests;
    std::vector<std::thread> m_connections;
    QList<int> m_openFds;
};
