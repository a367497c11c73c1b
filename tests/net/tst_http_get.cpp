// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "loopback_server.h"
#include "net/http_get.h"

#include <QTest>

#include <thread>

using Response = LoopbackServer::Response;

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
    QCOMPARE(HttpGet(server.host(), QStringLiteral("/x"), buffer), 1);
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
    QCOMPARE(HttpGet(host, QStringLiteral("/x"), buffer), 0);
    QVERIFY(buffer.isEmpty());
}

void TestHttpGet::requestCarriesOnlyHostAndAgent()
{
    LoopbackServer server([](const LoopbackServer::Request &) { return Response{}; });
    QByteArray buffer;
    QCOMPARE(HttpGet(server.host(), QStringLiteral("/taobao/version.php"), buffer), 1);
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
    QTest::newRow("quote and hash kept") << QStringLiteral("/x?k=\"'<>") << QByteArray("/x?k=\"'<>");
}

void TestHttpGet::pathEncodingOnTheWire()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, target);
    LoopbackServer server([](const LoopbackServer::Request &) { return Response{}; });
    QByteArray buffer;
    QCOMPARE(HttpGet(server.host(), path, buffer), 1);
    QCOMPARE(server.requests().value(0).target, target);
}

void TestHttpGet::silentServerWaitsUntilAborted()
{
    LoopbackServer server([](const LoopbackServer::Request &) {
        Response r;
        r.mode = Response::Mode::SilentAfterAccept;
        return r;
    });
    std::atomic<bool> abort{false};
    std::atomic<int> result{99};
    std::thread worker([&] {
        SetTransferAbortFlag(&abort);
        QByteArray buffer;
        result = HttpGet(server.host(), QStringLiteral("/slow"), buffer);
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
    std::atomic<int> markerResult{99};
    std::thread marker([&] {
        QByteArray buffer;
        markerResult = HttpGet(slow.host(), QStringLiteral("/marker"), buffer);
    });
    QTRY_COMPARE_WITH_TIMEOUT(markerResult.load(), 1, 10000);
    marker.join();
    QCOMPARE(result.load(), 99);
    abort = true;
    QTRY_COMPARE_WITH_TIMEOUT(result.load(), 0, 5000);
    worker.join();
}

QTEST_GUILESS_MAIN(TestHttpGet)
#include "tst_http_get.moc"
