// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "loopback_server.h"
#include "net/http_get.h"
#include "net/transfer_limits.h"

#include <QScopeGuard>
#include <QTest>

#include <thread>

using Response = LoopbackServer::Response;
using Mode = LoopbackServer::Response::Mode;

namespace {
// The answers of these tests: a limit far above what the sound ones send, and a deadline far
// beyond the time any of them takes, whichever way the product's deadlines change.
constexpr AnswerKind kTestAnswer {8 * 1024 * 1024, std::chrono::seconds {600}};

// HttpGet on a thread of its own, so that a test can wait for its end with a time-out and see
// a transfer that never ends as a failure instead of a test that never ends.
struct GetOnWorker
{
    std::atomic<bool> abort {false};
    std::atomic<int> result {99};
    QByteArray buffer {"left over from before"};
    std::thread worker;

    GetOnWorker(const QString &host, AnswerKind kind)
        : worker([this, host, kind] {
            SetTransferAbortFlag(&abort);
            result = HttpGet(host, QStringLiteral("/x"), buffer, kind);
            SetTransferAbortFlag(nullptr);
        })
    { }
    ~GetOnWorker()
    {
        abort = true;
        join();
    }
    void join()
    {
        if (worker.joinable())
            worker.join();
    }
};
// Serves answer to one fetch on a worker and checks how the fetch ends within waitMs: the
// result, the whole body or an empty buffer, and a single request.
void fetchOnceEndsWith(const Response &answer, int result, int waitMs)
{
    LoopbackServer server([answer](const LoopbackServer::Request &) { return answer; });
    GetOnWorker get(server.host(), kTestAnswer);
    QTRY_COMPARE_WITH_TIMEOUT(get.result.load(), result, waitMs);
    get.join();
    QCOMPARE(get.buffer.size(), result == 1 ? answer.body.size() + 2 : 0);
    QCOMPARE(server.requestCount(), 1);
}
} // namespace

class TestHttpGet : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void bodyIsWholeAnswerPlusTwoZeros_data();
    void bodyIsWholeAnswerPlusTwoZeros();
    void failureLeavesBufferEmpty_data();
    void failureLeavesBufferEmpty();
    void requestCarriesOnlyHostAndAgent();
    void pathEncodingOnTheWire_data();
    void pathEncodingOnTheWire();
    void silentServerWaitsUntilAborted();
    void sizeLimit_data();
    void sizeLimit();
    void lowSpeedLimit_data();
    void lowSpeedLimit();
    void deadline_data();
    void deadline();
};

void TestHttpGet::bodyIsWholeAnswerPlusTwoZeros_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("chunkDelayMs");
    QTest::newRow("404 page is an answer") << 404 << QByteArray("<html>not here</html>") << 0;
    QTest::newRow("500 page is an answer") << 500 << QByteArray("oops") << 0;
    QTest::newRow("empty body") << 200 << QByteArray() << 0;
    QByteArray big(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 7919) & 0xFF);
    QTest::newRow("3 MB of every byte value") << 200 << big << 0;
    QTest::newRow("body in slow pieces") << 200 << QByteArray(20000, 'x') << 5;
}

void TestHttpGet::bodyIsWholeAnswerPlusTwoZeros()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, chunkDelayMs);
    LoopbackServer server([&](const LoopbackServer::Request &) {
        Response r;
        r.status = status;
        r.body = body;
        r.chunkDelayMs = chunkDelayMs;
        r.chunkSize = 1000;
        return r;
    });
    QByteArray buffer;
    QCOMPARE(HttpGet(server.host(), QStringLiteral("/x"), buffer, kTestAnswer), 1);
    QCOMPARE(buffer.size(), body.size() + 2);
    QVERIFY(buffer.startsWith(body));
    QCOMPARE(buffer.at(buffer.size() - 2), '\0');
    QCOMPARE(buffer.at(buffer.size() - 1), '\0');
}

void TestHttpGet::failureLeavesBufferEmpty_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("closed mid-body") << int(Response::Mode::CloseMidBody);
    QTest::newRow("reset mid-body") << int(Response::Mode::ResetMidBody);
    QTest::newRow("refused port") << -1;
}

void TestHttpGet::failureLeavesBufferEmpty()
{
    QFETCH(int, mode);
    LoopbackServer server([&](const LoopbackServer::Request &) {
        Response r;
        r.body = QByteArray(200000, 'b');
        r.mode = static_cast<Response::Mode>(mode);
        return r;
    });
    const QString host = mode < 0 ? QStringLiteral("127.0.0.1:%1").arg(LoopbackServer::refusedPort()) : server.host();
    QByteArray buffer("left over from before");
    QCOMPARE(HttpGet(host, QStringLiteral("/x"), buffer, kTestAnswer), 0);
    QVERIFY(buffer.isEmpty());
}

void TestHttpGet::requestCarriesOnlyHostAndAgent()
{
    LoopbackServer server([](const LoopbackServer::Request &) { return Response {}; });
    QByteArray buffer;
    QCOMPARE(HttpGet(server.host(), QStringLiteral("/taobao/version.php"), buffer, kVersionAnswer), 1);
    QCOMPARE(server.requestCount(), 1);
    const LoopbackServer::Request req = server.requests().first();
    QCOMPARE(req.method, QByteArray("GET"));
    QCOMPARE(req.target, QByteArray("/taobao/version.php"));
    QCOMPARE(req.header("Host"), server.host().toUtf8());
    QCOMPARE(req.header("User-Agent"), QByteArray("tst_http_get")); // the program's own name
    QVERIFY(!req.hasHeader("Accept"));
    QVERIFY(!req.hasHeader("Referer"));
    QCOMPARE(req.head.count("\r\n"), 4); // request line, Host, User-Agent, blank line
}

void TestHttpGet::pathEncodingOnTheWire_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("plain") << QStringLiteral("/a?b=c&d=") << QByteArray("/a?b=c&d=");
    QTest::newRow("chinese as utf-8 escapes")
        << QString::fromUtf16(u"/xml?KeyWord=淘") << QByteArray("/xml?KeyWord=%E6%B7%98");
    QTest::newRow("blank escaped, ampersand kept") << QStringLiteral("/x?k=a b&c") << QByteArray("/x?k=a%20b&c");
    QTest::newRow("existing escape untouched") << QStringLiteral("/x?k=%41%") << QByteArray("/x?k=%41%");
    QTest::newRow("quotes and brackets kept") << QStringLiteral("/x?k=\"'<>") << QByteArray("/x?k=\"'<>");
    QTest::newRow("hash escaped, the query after it sent")
        << QStringLiteral("/x?k=a#b&PageNum=2") << QByteArray("/x?k=a%23b&PageNum=2");
}

void TestHttpGet::pathEncodingOnTheWire()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, target);
    LoopbackServer server([](const LoopbackServer::Request &) { return Response {}; });
    QByteArray buffer;
    QCOMPARE(HttpGet(server.host(), path, buffer, kTestAnswer), 1);
    QCOMPARE(server.requests().value(0).target, target);
}

void TestHttpGet::silentServerWaitsUntilAborted()
{
    LoopbackServer server([](const LoopbackServer::Request &) {
        Response r;
        r.mode = Response::Mode::SilentAfterAccept;
        return r;
    });
    std::atomic<bool> abort {false};
    std::atomic<int> result {99};
    std::thread worker([&] {
        SetTransferAbortFlag(&abort);
        QByteArray buffer;
        result = HttpGet(server.host(), QStringLiteral("/slow"), buffer, kTestAnswer);
        SetTransferAbortFlag(nullptr);
    });
    QTRY_COMPARE_WITH_TIMEOUT(server.requestCount(), 1, 5000);
    // No read time-out: a marker request whose answer comes well after the connect time-out's
    // scale has finished, and the silent one still waits.
    LoopbackServer slow([](const LoopbackServer::Request &) {
        Response r;
        r.delayMs = 1500;
        return r;
    });
    std::atomic<int> markerResult {99};
    std::thread marker([&] {
        QByteArray buffer;
        markerResult = HttpGet(slow.host(), QStringLiteral("/marker"), buffer, kTestAnswer);
    });
    QTRY_COMPARE_WITH_TIMEOUT(markerResult.load(), 1, 10000);
    marker.join();
    QCOMPARE(result.load(), 99);
    abort = true;
    QTRY_COMPARE_WITH_TIMEOUT(result.load(), 0, 5000);
    worker.join();
}

void TestHttpGet::sizeLimit_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<qsizetype>("bodySize");
    QTest::addColumn<qint64>("announced"); // -1: the body's own length
    QTest::addColumn<int>("result");
    constexpr qsizetype limit = 64 * 1024;
    QTest::newRow("exactly the limit") << int(Mode::Normal) << limit << qint64(-1) << 1;
    // Refused on the head alone: the server never needs to send a byte of what it announced.
    QTest::newRow("one byte over") << int(Mode::Normal) << limit + 1 << qint64(-1) << 0;
    QTest::newRow("announces a gigabyte, sends nothing") << int(Mode::Normal) << qsizetype(0) << (qint64(1) << 30) << 0;
    // Announces what fits and sends more: only the announced bytes are the body.
    QTest::newRow("announces the limit, sends more") << int(Mode::Normal) << limit + 4096 << qint64(limit) << 1;
    // No length at all: cut at the limit instead of growing for as long as the server sends.
    QTest::newRow("endless answer") << int(Mode::Endless) << qsizetype(16 * 1024) << qint64(-1) << 0;
}

void TestHttpGet::sizeLimit()
{
    QFETCH(int, mode);
    QFETCH(qsizetype, bodySize);
    QFETCH(qint64, announced);
    QFETCH(int, result);
    constexpr qsizetype limit = 64 * 1024;
    LoopbackServer server([&](const LoopbackServer::Request &) {
        Response r;
        r.mode = Mode(mode);
        r.body = QByteArray(bodySize, 'b');
        r.announcedLength = announced;
        return r;
    });
    // Far shorter than the low-speed limit: a refusal that comes only from that limit fails here.
    GetOnWorker get(server.host(), {limit, kTestAnswer.deadline});
    QTRY_COMPARE_WITH_TIMEOUT(get.result.load(), result, 10000);
    get.join();
    QCOMPARE(get.buffer.size(), result == 1 ? qMin<qsizetype>(bodySize, limit) + 2 : 0);
    QCOMPARE(server.requestCount(), 1); // refused, never asked again
}

void TestHttpGet::lowSpeedLimit_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("bodySize");
    QTest::addColumn<qint64>("announced");
    QTest::addColumn<int>("chunkSize");
    QTest::addColumn<int>("chunkDelayMs");
    QTest::addColumn<int>("result");
    QTest::newRow("accepts and stays silent") << int(Mode::SilentAfterAccept) << 100 << qint64(-1) << 0 << 0 << 0;
    QTest::newRow("stalls mid-body") << int(Mode::StallMidBody) << 100000 << qint64(-1) << 0 << 0 << 0;
    QTest::newRow("a byte every two seconds") << int(Mode::Normal) << 1000 << qint64(-1) << 1 << 2000 << 0;
    QTest::newRow("announces more than it sends") << int(Mode::Normal) << 100000 << qint64(200000) << 0 << 0 << 0;
    // Slow but steady, above the limit for longer than its time: an answer like any other.
    QTest::newRow("steady 400 bytes/s for 3 s") << int(Mode::Normal) << 1200 << qint64(-1) << 40 << 100 << 1;
}

void TestHttpGet::lowSpeedLimit()
{
    QFETCH(int, mode);
    QFETCH(int, bodySize);
    QFETCH(qint64, announced);
    QFETCH(int, chunkSize);
    QFETCH(int, chunkDelayMs);
    QFETCH(int, result);
    // The product's 1 byte/s over 30 s, scaled down in time; the rule is the same.
    SetLowSpeedLimitForTests({100, 2});
    const auto restore = qScopeGuard([] { SetLowSpeedLimitForTests(kLowSpeedLimit); });
    Response r;
    r.mode = Mode(mode);
    r.body = QByteArray(bodySize, 's');
    r.announcedLength = announced;
    r.chunkSize = chunkSize > 0 ? chunkSize : r.chunkSize;
    r.chunkDelayMs = chunkDelayMs;
    // A stall is no connect failure: not tried again.
    fetchOnceEndsWith(r, result, 20000);
}

void TestHttpGet::deadline_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("bodySize");
    QTest::addColumn<int>("chunkDelayMs");
    QTest::addColumn<int>("result");
    // 40 bytes every 100 ms is 400 bytes/s, far above the low-speed limit: 100,000 bytes would
    // take over four minutes, so only the deadline ends it within the wait below.
    QTest::newRow("trickles above the low-speed limit") << int(Mode::Normal) << 100000 << 100 << 0;
    QTest::newRow("silent after the accept") << int(Mode::SilentAfterAccept) << 100 << 0 << 0;
    QTest::newRow("endless trickle") << int(Mode::Endless) << 40 << 100 << 0;
    // The same trickle, done well within the deadline: an answer like any other.
    QTest::newRow("slow answer within the deadline") << int(Mode::Normal) << 200 << 100 << 1;
}

void TestHttpGet::deadline()
{
    QFETCH(int, mode);
    QFETCH(int, bodySize);
    QFETCH(int, chunkDelayMs);
    QFETCH(int, result);
    // Every deadline shortened to 3 s, the low-speed limit left at the product's 30 s, so that
    // only the deadline can end a transfer within the 15 s waited for.
    SetDeadlineForTests(std::chrono::seconds {3});
    const auto restore = qScopeGuard([] { SetDeadlineForTests(std::chrono::milliseconds {0}); });
    Response r;
    r.mode = Mode(mode);
    r.body = QByteArray(bodySize, 't');
    r.chunkSize = 40;
    r.chunkDelayMs = chunkDelayMs;
    // Past the deadline after the connect: not tried again.
    fetchOnceEndsWith(r, result, 15000);
}

QTEST_GUILESS_MAIN(TestHttpGet)
#include "tst_http_get.moc"
