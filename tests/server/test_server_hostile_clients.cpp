// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
// The real quelvar-server against clients that mean harm: many ranges in one small request,
// connections that trickle their headers or read their answers a few bytes at a time, and a Host
// header naming somebody else's host. Also the ordinary connection patterns the server's own
// accept loop must keep: kept-alive and pipelined requests, HEAD.
#include "bundled_server.h"
#include "fixture_catalogue.h"
#include "server_test_support.h"
#include "test_backend.h"

#include <httplib.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The data tables store one of these instead of a number, so one row can be aimed at either of the
// two servers, whose port numbers differ.
enum class Port { Primary, Paipai, Media };

// Looks the number up when a row runs, from the server that row is meant for.
quint16 portOf(const BundledServer &s, Port p)
{
    return p == Port::Primary ? s.primaryPort() : p == Port::Paipai ? s.paipaiPort() : s.mediaPort();
}

using Reply = ServerReply;

Reply get(quint16 port, const std::string &target, const httplib::Headers &headers = {})
{
    return serverGet(port, target, headers);
}

// A raw TCP connection to 127.0.0.1, for what a well-behaved client library never sends.
class RawConnection
{
public:
    // A `receiveBuffer` (bytes) keeps what the kernel takes for a client that does not read small.
    explicit RawConnection(quint16 port, int receiveBuffer = 0)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0)
            ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~RawConnection()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    bool send(const std::string &bytes)
    {
        // MSG_NOSIGNAL makes a write to a connection the server has dropped return false; without
        // it SIGPIPE would end the test process. A partial write also counts as failure.
        return m_fd >= 0 && ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }

    // Closes the sending direction and leaves the descriptor open, so readAll() can still collect
    // the answer.
    void finishSending() { ::shutdown(m_fd, SHUT_WR); }

    // Whether the server has closed its side: end of stream or a reset, seen without waiting.
    bool closedByServer()
    {
        // The zero time-out makes this a snapshot. Up to 256 waiting bytes are read and thrown
        // away, and such a call returns false, so a close that follows an answer shows up on a
        // later call. Don't use it on a connection whose answer is still to be read.
        pollfd p {m_fd, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0)
            return false;
        char b[256];
        const ssize_t n = ::recv(m_fd, b, sizeof b, MSG_DONTWAIT);
        // Zero bytes is an orderly end of stream. An error such as a reset counts as closed too,
        // while the two would-block codes mean the connection is still there.
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }

    // Whether the server has reset the connection, seen without reading what has arrived.
    bool resetByServer() const
    {
        pollfd p {m_fd, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLHUP));
    }

    // At most `size` bytes of what has arrived, waiting up to `ms` for the first; "" when nothing
    // came, and `*ended` set once the connection has ended.
    std::string readSome(std::size_t size, int ms, bool *ended)
    {
        pollfd p {m_fd, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0)
            return {};
        std::string out(size, '\0');
        const ssize_t n = ::recv(m_fd, out.data(), size, MSG_DONTWAIT);
        if (n <= 0) {
            *ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            return {};
        }
        out.resize(static_cast<std::size_t>(n));
        return out;
    }

    // Everything until the server closes the connection or `ms` pass.
    std::string readAll(int ms)
    {
        std::string out;
        // One deadline covers the whole read, and each poll gets what is left of it, so a peer
        // that sends slowly can't stretch the wait. Time running out, a close and an error all
        // return what has arrived so far, so callers must check the text itself.
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            pollfd p {m_fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(deadline.remainingTime())) <= 0)
                break;
            char b[4096];
            const ssize_t n = ::recv(m_fd, b, sizeof b, 0);
            if (n <= 0)
                break;
            out.append(b, static_cast<std::size_t>(n));
        }
        return out;
    }

private:
    int m_fd = -1;
};

// The search resumes one character after each match, so overlapping matches count: "aa" is found
// twice in "aaa".
int countOf(const std::string &text, const std::string &what)
{
    int n = 0;
    for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

// For n = 3 this gives "bytes=0-,0-,0-". Each further range costs three characters, so 1,300 of
// them take 8 + 1,299 * 3 = 3,905 bytes while asking for the whole body 1,300 times.
std::string manyRanges(int n)
{
    std::string r = "bytes=0-";
    for (int i = 1; i < n; ++i)
        r += ",0-";
    return r;
}

// VmHWM is the highest resident size the process has reached. It keeps a short peak visible after
// the memory has been given back, which the current size would not. Returns -1 if the file can't
// be opened or has no such line.
long peakMemoryKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The line reads like "VmHWM:     5120 kB": dropping the six characters of the label and the
    // padding leaves "5120 kB", whose first word is the number.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// A program file of `size` bytes that no misplaced or repeated slice leaves unchanged.
QByteArray writeProgramFile(const QString &path, int size)
{
    QByteArray bytes(size, '\0');
    quint32 x = 12345;
    for (int i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(x >> 23);
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != size)
        return {};
    return bytes;
}

// The value of `name` in the header block at the start of `answer`.
std::string headerValue(const std::string &answer, const std::string &name)
{
    const auto end = answer.find("\r\n\r\n");
    const auto at = answer.find("\r\n" + name + ": ");
    if (at == std::string::npos || at > end)
        return {};
    const auto from = at + name.size() + 4;
    return answer.substr(from, answer.find("\r\n", from) - from);
}

const std::string listingPath = "/taobao/tbk_items.php?sort=commissionVolume_desc&keyword=&cid=0&page_no=1&timestamp=1";

} // namespace

// QTest::addColumn and QFETCH pass values through the meta-type system, which has to be told about
// both types.
Q_DECLARE_METATYPE(Port)
Q_DECLARE_METATYPE(std::string)

class TestServerHostileClients : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    TestBackend m_backend;
    TestBackend::Store m_fixture;
    std::unique_ptr<BundledServer> m_server; // serves a 64 KB update file
    std::unique_ptr<BundledServer> m_published; // --public-host media.example
    // An 8 MB update file, more than the kernel buffers of both sides hold, and a short deadline:
    // an answer must leave within 1 s plus its size at 1 MB/s.
    QByteArray m_bigProgram;
    std::unique_ptr<BundledServer> m_limited;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_backend.failure().empty(), m_backend.failure().c_str());
        qInfo("catalogue store: %s", m_backend.name());
        std::string error;
        QVERIFY2(m_backend.make("fixture", writeFixtureCatalogue, &m_fixture, &error), error.c_str());
        QByteArray program(64 * 1024, '\0');
        for (int i = 0; i < program.size(); ++i)
            program[i] = static_cast<char>((i * 131) & 0xFF);
        QFile f(m_dir.filePath(QStringLiteral("qvr-new")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(program);
        f.close();
        m_server = std::make_unique<BundledServer>(m_fixture.args
                                                   + QStringList {QStringLiteral("--update-file"), f.fileName()});
        QVERIFY2(m_server->start(), qPrintable(m_server->failure()));
        m_published = std::make_unique<BundledServer>(
            m_fixture.args + QStringList {QStringLiteral("--public-host"), QStringLiteral("media.example")});
        QVERIFY2(m_published->start(), qPrintable(m_published->failure()));
        const QString big = m_dir.filePath(QStringLiteral("qvr-big"));
        m_bigProgram = writeProgramFile(big, 8 * 1024 * 1024);
        QVERIFY(!m_bigProgram.isEmpty());
        m_limited = std::make_unique<BundledServer>(
            m_fixture.args
            + QStringList {QStringLiteral("--update-file"), big, QStringLiteral("--send-grace"), QStringLiteral("1"),
                           QStringLiteral("--send-min-rate"), QStringLiteral("1000000")});
        QVERIFY2(m_limited->start(), qPrintable(m_limited->failure()));
    }

    void rangesAreNotServed_data()
    {
        QTest::addColumn<Port>("port");
        QTest::addColumn<std::string>("path");
        QTest::addColumn<std::string>("range");
        const std::string attack = manyRanges(1300); // about 4 KB of "bytes=0-,0-,..."
        QTest::newRow("update file, 1,300 ranges") << Port::Primary << std::string("/taobao/qvr.exe") << attack;
        QTest::newRow("listing page, 1,300 ranges") << Port::Primary << listingPath << attack;
        QTest::newRow("category answer, 1,300 ranges")
            << Port::Primary << std::string("/taobao/tb_itemcats.php?parent_cid=0") << attack;
        QTest::newRow("paipai answer, 1,300 ranges")
            << Port::Paipai << std::string("/xml?sClassid=0&PageNum=1") << attack;
        QTest::newRow("picture, 1,300 ranges") << Port::Media << std::string("/pic/1.160x160.jpg") << attack;
        QTest::newRow("update file, one range")
            << Port::Primary << std::string("/taobao/qvr.exe") << std::string("bytes=100-199");
        QTest::newRow("listing page, a suffix range") << Port::Primary << listingPath << std::string("bytes=-10");
        // A Range that cannot be parsed is ignored like any other: the whole body, not 416.
        QTest::newRow("listing page, another unit") << Port::Primary << listingPath << std::string("items=0-10");
        QTest::newRow("update file, not numbers")
            << Port::Primary << std::string("/taobao/qvr.exe") << std::string("bytes=abc-def");
        QTest::newRow("update file, first past last")
            << Port::Primary << std::string("/taobao/qvr.exe") << std::string("bytes=500-100");
        QTest::newRow("picture, no range at all")
            << Port::Media << std::string("/pic/1.160x160.jpg") << std::string("bytes=");
    }

    void rangesAreNotServed()
    {
        QFETCH(Port, port);
        QFETCH(std::string, path);
        QFETCH(std::string, range);
        // The plain answer is the yardstick. Both requests carry the same Referer, so the Range
        // header is the one difference between them.
        const Reply whole = get(portOf(*m_server, port), path, {{"Referer", "quelvar"}});
        QCOMPARE(whole.status, 200);
        const Reply ranged = get(portOf(*m_server, port), path, {{"Referer", "quelvar"}, {"Range", range}});
        QCOMPARE(ranged.status, 200);
        // A server that honoured the single range would send 100 bytes here, and 10 for the suffix
        // range, so the full length shows that the header was ignored.
        QCOMPARE(ranged.body.size(), whole.body.size());
        QVERIFY(ranged.headers.find("Content-Range") == ranged.headers.end());
        QCOMPARE(QByteArray::fromStdString(httplib::detail::get_header_value(ranged.headers, "Accept-Ranges", 0, "")),
                 QByteArray("none"));
        QVERIFY(m_server->isRunning());
    }

    void rangeFieldsAmongOthers_data()
    {
        QTest::addColumn<std::string>("fields");
        QTest::newRow("lower case, first field") << std::string("range: items=0-1\r\nHost: x");
        QTest::newRow("folded over two lines") << std::string("Range: bytes=0-\r\n ,5-\r\nHost: x");
        QTest::newRow("upper case, last field") << std::string("Host: x\r\nRANGE: bytes=x");
        QTest::newRow("two fields") << std::string("Range: bytes=z\r\nHost: x\r\nRange: bytes=-");
    }

    void rangeFieldsAmongOthers()
    {
        // Two requests in one write, the Range fields in both; the fields around them must survive:
        // the second one's Connection: close ends the connection after its answer.
        QFETCH(std::string, fields);
        RawConnection c(m_server->primaryPort());
        QVERIFY(c.send("GET /taobao/tb_itemcats.php?parent_cid=16 HTTP/1.1\r\n" + fields + "\r\n\r\n"
                       + "GET /taobao/version.php HTTP/1.1\r\n" + fields + "\r\nConnection: close\r\n\r\n"));
        const std::string answers = c.readAll(10000);
        QCOMPARE(countOf(answers, "HTTP/1.1 200 OK"), 2);
        QVERIFY(answers.find("<cid>1601</cid>") != std::string::npos);
        QVERIFY(answers.find("Content-Range") == std::string::npos);
        QVERIFY(c.closedByServer());
    }

    // Held together, 64 such answers would take about 1.8 GB. The limit of 200 MB growth is
    // already passed by eight of them, so the test notices even if few are built at the same time.
    void manyRangeRequestsAtOnceKeepMemory()
    {
        // 64 of them at once; a multi-range answer of a listing page is 28 MB in memory.
        const long before = peakMemoryKb(m_server->processId());
        QVERIFY(before > 0);
        const std::string attack = manyRanges(1300);
        std::atomic<int> ok {0};
        std::vector<std::thread> clients;
        // The threads just count successes. QCOMPARE reports a failure by returning from the
        // function it stands in, so it belongs on the test thread, after the joins. Those joins
        // also keep the captured locals alive for as long as the threads use them.
        for (int i = 0; i < 64; ++i)
            clients.emplace_back([&] {
                const Reply r = get(m_server->primaryPort(), listingPath, {{"Referer", "quelvar"}, {"Range", attack}});
                // A multi-range body would be far over 1 MB, so the size tells it from a plain
                // page even with status 200.
                if (r.status == 200 && r.body.size() < 1024 * 1024)
                    ++ok;
            });
        for (auto &t : clients)
            t.join();
        QCOMPARE(ok.load(), 64);
        const long after = peakMemoryKb(m_server->processId());
        QVERIFY2(after - before < 200 * 1024, qPrintable(QStringLiteral("peak %1 kB -> %2 kB").arg(before).arg(after)));
    }

    void trickledHeadersHoldNoWorker()
    {
        // 40 connections that send their headers a byte at a time, more than the 32 workers of a
        // port, with a byte every second so that a time-out per read never fires.
        BundledServer s({"--demo-size", "small"});
        QVERIFY2(s.start(), qPrintable(s.failure()));
        // Stops inside a header field and contains no blank line, so the request stays unfinished
        // however much of it is sent.
        const std::string header = "GET /taobao/version.php HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
        std::vector<std::unique_ptr<RawConnection>> slow;
        for (int i = 0; i < 40; ++i) {
            slow.push_back(std::make_unique<RawConnection>(s.primaryPort()));
            QVERIFY(slow.back()->isOpen());
            QVERIFY(slow.back()->send(header.substr(0, 1)));
        }

        // Ordinary requests are answered at once meanwhile, one after another and several at a time.
        for (int i = 0; i < 10; ++i)
            QCOMPARE(get(s.primaryPort(), "/taobao/version.php").status, 200);
        std::atomic<int> answered {0};
        std::vector<std::thread> clients;
        for (int i = 0; i < 16; ++i)
            clients.emplace_back([&] {
                if (get(s.primaryPort(), "/taobao/tb_itemcats.php?parent_cid=0").status == 200)
                    ++answered;
            });
        for (auto &t : clients)
            t.join();
        QCOMPARE(answered.load(), 16);
        int stillOpen = 0;
        for (auto &c : slow)
            stillOpen += c->closedByServer() ? 0 : 1;
        // Without this, the answers above could have come from workers freed by dropping the slow
        // connections.
        QCOMPARE(stillOpen, 40); // they were there all along

        // Their headers never complete: each is closed once its request has taken the read limit
        // (10 s) in total, however steadily it keeps sending.
        std::vector<bool> closed(slow.size(), false);
        const auto closedCount = [&] {
            int n = 0;
            for (std::size_t i = 0; i < slow.size(); ++i) {
                if (!closed[i] && slow[i]->closedByServer())
                    closed[i] = true;
                n += closed[i] ? 1 : 0;
            }
            return n;
        };
        // The first byte went out when the connections were opened, so the drip continues with the
        // second.
        std::size_t sent = 1;
        QTimer drip;
        // The timer fires while the QTRY macro below runs the event loop, on this same thread, so
        // the flags and the counter need no lock. It is declared after everything its lambda
        // captures and is therefore destroyed first, also when a check returns early.
        connect(&drip, &QTimer::timeout, &drip, [&] {
            closedCount();
            for (std::size_t i = 0; i < slow.size(); ++i)
                if (!closed[i])
                    slow[i]->send(header.substr(sent % header.size(), 1));
            ++sent;
        });
        drip.start(1000);
        // 20 seconds leaves room for the 10 second limit to run out on every connection.
        QTRY_COMPARE_WITH_TIMEOUT(closedCount(), 40, 20000);
        QCOMPARE(get(s.primaryPort(), "/taobao/version.php").status, 200);
    }

    void slowReadersHoldNoWorker()
    {
        // Twice as many clients as the port has workers, each asking for a 64 MB program file and
        // taking 128 KB of it every 50 ms from the start: steady enough that no time-out per write
        // ever fires, slow enough that the file takes each of them half a minute.
        const QString path = m_dir.filePath(QStringLiteral("qvr-slow"));
        QVERIFY(!writeProgramFile(path, 64 * 1024 * 1024).isEmpty());
        BundledServer s({"--demo-size", "small", "--threads", "2", "--update-file", qPrintable(path)});
        QVERIFY2(s.start(), qPrintable(s.failure()));
        const long before = peakMemoryKb(s.processId());
        QVERIFY(before > 0);
        std::vector<std::unique_ptr<RawConnection>> slow;
        for (int i = 0; i < 4; ++i) {
            slow.push_back(std::make_unique<RawConnection>(s.primaryPort(), 256 * 1024));
            QVERIFY(slow.back()->send("GET /taobao/qvr.exe HTTP/1.1\r\nHost: x\r\n\r\n"));
        }
        std::atomic<bool> done {false};
        std::atomic<int> answered {0}; // began with the answer's status line
        std::atomic<int> ended {0};
        std::thread reader([&] {
            std::vector<std::string> start(slow.size());
            std::vector<bool> over(slow.size(), false);
            while (!done) {
                for (std::size_t i = 0; i < slow.size(); ++i) {
                    if (over[i])
                        continue;
                    bool closed = false;
                    const std::string got = slow[i]->readSome(128 * 1024, 0, &closed);
                    if (closed) {
                        over[i] = true;
                        ++ended;
                    }
                    if (start[i].size() < 17 && !got.empty()) {
                        start[i] += got.substr(0, 17);
                        if (start[i].rfind("HTTP/1.1 200 OK\r\n", 0) == 0)
                            ++answered;
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        const auto stopReading = qScopeGuard([&] {
            done = true;
            reader.join();
        });
        // Every one of them is being answered, and fresh clients are answered meanwhile: the
        // listing page, and pictures from the media port.
        QTRY_COMPARE_WITH_TIMEOUT(answered.load(), 4, 10000);
        const Reply listing = get(s.primaryPort(), listingPath, {{"Referer", "quelvar"}});
        const Reply version = get(s.primaryPort(), "/taobao/version.php");
        const Reply picture = get(s.mediaPort(), "/pic/1.160x160.jpg");
        QCOMPARE(listing.status, 200);
        QVERIFY(listing.body.size() > 1000);
        QCOMPARE(version.status, 200);
        QCOMPARE(picture.status, 200);
        QCOMPARE(ended.load(), 0); // the slow ones were still there, mid-answer
        // Four 64 MB answers in hand, one slice of each in memory.
        const long after = peakMemoryKb(s.processId());
        QVERIFY2(after - before < 16 * 1024, qPrintable(QStringLiteral("peak %1 kB -> %2 kB").arg(before).arg(after)));
        // A stop does not wait for them (they would take minutes): their downloads end where
        // they are, and the server ends well before the test's own stop would kill it (5 s).
        ::kill(static_cast<pid_t>(s.processId()), SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(!s.isRunning(), 3000);
    }

    void answersTheClientDoesNotTakeAreCut_data()
    {
        QTest::addColumn<int>("chunk"); // bytes taken at a time; 0: none
        QTest::addColumn<int>("paceMs"); // between takes
        QTest::addColumn<int>("stopAfter"); // bytes after which it takes no more; -1: never
        QTest::addColumn<bool>("whole");
        // 64 KB every 5 ms: about 12 MB/s.
        QTest::newRow("steady, above the minimum rate") << 64 * 1024 << 5 << -1 << true;
        QTest::newRow("reads nothing") << 0 << 0 << -1 << false;
        QTest::newRow("the first megabyte, then nothing") << 64 * 1024 << 5 << 1024 * 1024 << false;
        QTest::newRow("4 KB every 100 ms, below the minimum rate") << 4096 << 100 << -1 << false;
    }

    void answersTheClientDoesNotTakeAreCut()
    {
        // The program file, and the version answer pipelined after it on the same connection.
        QFETCH(int, chunk);
        QFETCH(int, paceMs);
        QFETCH(int, stopAfter);
        QFETCH(bool, whole);
        RawConnection c(m_limited->primaryPort(), 64 * 1024);
        QVERIFY(c.send("GET /taobao/qvr.exe HTTP/1.1\r\nHost: x\r\n\r\n"
                       "GET /taobao/version.php HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
        std::string got;
        bool ended = false;
        QDeadlineTimer limit(60000);
        while (!ended && !limit.hasExpired()) {
            if (chunk == 0 || (stopAfter >= 0 && got.size() >= std::size_t(stopAfter))) {
                QTRY_VERIFY_WITH_TIMEOUT(c.resetByServer(), 30000);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(paceMs));
            got += c.readSome(std::size_t(chunk), 1000, &ended);
        }
        QVERIFY(c.resetByServer() || ended);
        const std::size_t head = got.find("\r\n\r\n") + 4;
        if (!whole) {
            QVERIFY(got.size() < std::size_t(m_bigProgram.size()));
            QVERIFY(m_limited->isRunning());
            QCOMPARE(get(m_limited->primaryPort(), "/taobao/version.php").status, 200);
            return;
        }
        QVERIFY(got.rfind("HTTP/1.1 200 OK\r\n", 0) == 0);
        QCOMPARE(headerValue(got, "Content-Length"), std::to_string(m_bigProgram.size()));
        QVERIFY2(got.size() >= head + std::size_t(m_bigProgram.size()), qPrintable(QString::number(got.size())));
        QVERIFY(QByteArray::fromStdString(got.substr(head, std::size_t(m_bigProgram.size()))) == m_bigProgram);
        const std::string next = got.substr(head + std::size_t(m_bigProgram.size()));
        QVERIFY2(next.rfind("HTTP/1.1 200 OK\r\n", 0) == 0, next.substr(0, 80).c_str());
        QCOMPARE(headerValue(next, "Connection"), std::string("close"));
    }

    void headAnswersHaveNoBody_data()
    {
        QTest::addColumn<std::string>("path");
        QTest::newRow("update file") << std::string("/taobao/qvr.exe");
        QTest::newRow("listing page") << listingPath;
        QTest::newRow("category answer") << std::string("/taobao/tb_itemcats.php?parent_cid=16");
    }

    void headAnswersHaveNoBody()
    {
        // The body's length and no body, and the next answer on the connection right after it.
        QFETCH(std::string, path);
        const Reply whole = get(m_server->primaryPort(), path, {{"Referer", "quelvar"}});
        QCOMPARE(whole.status, 200);
        RawConnection c(m_server->primaryPort());
        QVERIFY(c.send("HEAD " + path + " HTTP/1.1\r\nHost: x\r\nReferer: quelvar\r\n\r\n"
                       + "GET /taobao/version.php HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
        const std::string answers = c.readAll(10000);
        QVERIFY2(answers.rfind("HTTP/1.1 200 OK\r\n", 0) == 0, answers.substr(0, 80).c_str());
        QCOMPARE(headerValue(answers, "Content-Length"), std::to_string(whole.body.size()));
        QCOMPARE(headerValue(answers, "Accept-Ranges"), std::string("none"));
        const std::string next = answers.substr(answers.find("\r\n\r\n") + 4);
        QVERIFY2(next.rfind("HTTP/1.1 200 OK\r\n", 0) == 0, next.substr(0, 80).c_str());
        QVERIFY(next.find("Content-Type: text/plain") != std::string::npos);
    }

    // With 300 waiting and room for 256, at least 44 have to go. The first connection is well
    // inside that group and the last well outside it, so checking these two shows the order of
    // closing.
    void theLongestWaitingGivesWay()
    {
        // More unfinished requests than a port holds waiting (256): the oldest are closed to make
        // room, and a new ordinary request is still answered at once.
        BundledServer s({"--demo-size", "small"});
        QVERIFY2(s.start(), qPrintable(s.failure()));
        std::vector<std::unique_ptr<RawConnection>> idle;
        for (int i = 0; i < 300; ++i) {
            idle.push_back(std::make_unique<RawConnection>(s.primaryPort()));
            QVERIFY(idle.back()->isOpen());
            QVERIFY(idle.back()->send("G"));
        }
        QCOMPARE(get(s.primaryPort(), "/taobao/version.php").status, 200);
        // QTRY_VERIFY waits five seconds by default, less than the 10 second read limit, so a
        // close seen here points to the lack of room.
        QTRY_VERIFY(idle.front()->closedByServer());
        QVERIFY(!idle.back()->closedByServer());
    }

    // About 101 KB of header lines without the final blank line: the refusal has to come from the
    // size, before the headers are complete.
    void oversizedHeadersAreRefused()
    {
        RawConnection c(m_server->primaryPort());
        std::string request = "GET /taobao/version.php HTTP/1.1\r\nHost: x\r\n";
        for (int i = 0; i < 100; ++i)
            request += "X-Filler-" + std::to_string(i) + ": " + std::string(1000, 'f') + "\r\n";
        QVERIFY(c.send(request));
        const std::string answer = c.readAll(10000);
        QVERIFY2(answer.rfind("HTTP/1.1 431 ", 0) == 0, answer.substr(0, 80).c_str());
    }

    void keptAliveAndPipelinedRequests()
    {
        // One client connection for many requests, as the program's listing pages come.
        httplib::Client kept("127.0.0.1", m_server->primaryPort());
        kept.set_keep_alive(true);
        for (int i = 0; i < 5; ++i) {
            const auto r = kept.Get("/taobao/version.php");
            QVERIFY(r);
            QCOMPARE(r->status, 200);
        }
        // Three requests in one write: three answers, in order, on the one connection.
        RawConnection c(m_server->primaryPort());
        std::string three;
        for (const char *cid : {"16", "30", "1601"})
            three += std::string("GET /taobao/tb_itemcats.php?parent_cid=") + cid + " HTTP/1.1\r\nHost: x\r\n"
                + (std::string(cid) == "1601" ? "Connection: close\r\n" : "") + "\r\n";
        QVERIFY(c.send(three));
        const std::string answers = c.readAll(10000);
        QCOMPARE(countOf(answers, "HTTP/1.1 200 OK"), 3);
        const auto a = answers.find("<cid>1601</cid>"), b = answers.find("<cid>3001</cid>"),
                   d = answers.find("<cid>160101</cid>");
        QVERIFY(a != std::string::npos && b != std::string::npos && d != std::string::npos);
        QVERIFY(a < b && b < d);

        // A request followed at once by the end of the client's sending side is still answered.
        RawConnection halfClosed(m_server->primaryPort());
        QVERIFY(halfClosed.send("GET /taobao/version.php HTTP/1.0\r\n\r\n"));
        halfClosed.finishSending();
        QVERIFY(halfClosed.readAll(10000).rfind("HTTP/1.1 200 OK", 0) == 0);

        // A client that waits for "100 Continue" before it sends its body has it at once (the
        // answer itself comes after the body), then the answer, and the connection stays usable.
        RawConnection asking(m_server->primaryPort());
        QVERIFY(asking.send("POST /taobao/version.php HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n"
                            "Expect: 100-continue\r\n\r\n"));
        bool ended = false;
        QCOMPARE(asking.readSome(4096, 5000, &ended), std::string("HTTP/1.1 100 Continue\r\n\r\n"));
        QVERIFY(asking.send("hello" "GET /taobao/version.php HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
        const std::string afterBody = asking.readAll(10000);
        QVERIFY2(afterBody.rfind("HTTP/1.1 404 ", 0) == 0, afterBody.substr(0, 80).c_str());
        QCOMPARE(countOf(afterBody, "HTTP/1.1 200 OK"), 1);
    }

    // Two servers, two Host values and four pages make 16 rows. One Host value carries a port, so
    // a server that strips or replaces just the port is noticed as well.
    void linksIgnoreTheHostHeader_data()
    {
        QTest::addColumn<bool>("published");
        QTest::addColumn<Port>("port");
        QTest::addColumn<std::string>("path");
        QTest::addColumn<std::string>("host"); // the request's Host header
        const std::string paipai = "/xml?sClassid=0&OrderStyle=80&PageNum=1";
        for (bool published : {false, true}) {
            const char *how = published ? "--public-host" : "default";
            for (const char *host : {"evil.example", "evil.example:8663"}) {
                QTest::addRow("%s, listing, Host %s", how, host)
                    << published << Port::Primary << listingPath << std::string(host);
                QTest::addRow("%s, paipai answer, Host %s", how, host)
                    << published << Port::Paipai << paipai << std::string(host);
                QTest::addRow("%s, goods page, Host %s", how, host)
                    << published << Port::Media << std::string("/item/1") << std::string(host);
                QTest::addRow("%s, shop page, Host %s", how, host)
                    << published << Port::Media << std::string("/100") << std::string(host);
            }
        }
    }

    void linksIgnoreTheHostHeader()
    {
        QFETCH(bool, published);
        QFETCH(Port, port);
        QFETCH(std::string, path);
        QFETCH(std::string, host);
        BundledServer &s = published ? *m_published : *m_server;
        const Reply r = get(portOf(s, port), path, {{"Host", host}, {"Referer", "quelvar"}});
        QCOMPARE(r.status, 200);
        // This text is part of both Host values, so one search covers the form with a port too.
        QVERIFY2(r.body.find("evil.example") == std::string::npos, "the Host header went into the page");
        const std::string media = std::string("http://") + (published ? "media.example" : "127.0.0.1") + ":"
            + std::to_string(s.mediaPort()) + "/";
        QVERIFY2(countOf(r.body, media) >= 1, media.c_str());
    }
};

// Gives the tests a QCoreApplication, whose event loop the timer needs, without requiring a
// display.
QTEST_GUILESS_MAIN(TestServerHostileClients)
#include "test_server_hostile_clients.moc"
