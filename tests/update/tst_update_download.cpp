// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "loopback_server.h"
#include "update/update_download.h"
#include "update/update_signing.h"
#include "update_fixture.h"

#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <curl/curl.h>

#include <optional>

using Mode = LoopbackServer::Response::Mode;
Q_DECLARE_METATYPE(LoopbackServer::Response::Mode)

namespace {

QByteArray randomBytes(int size)
{
    QByteArray b(size, '\0');
    for (char &c : b)
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return b;
}

// The vendor server as far as the update goes: the file and its signature, each as a test
// scripts it; everything else is 404.
struct UpdateServer
{
    LoopbackServer::Response file;
    std::optional<QByteArray> signature; // none: 404
    LoopbackServer server{[this](const LoopbackServer::Request &req) {
        LoopbackServer::Response r;
        r.contentType = "application/octet-stream";
        if (req.target == "/taobao/qvr.exe")
            return file;
        if (req.target == "/taobao/qvr.exe.sig" && signature) {
            r.body = *signature;
            return r;
        }
        r.status = 404;
        r.body = "<html>not here</html>";
        return r;
    }};
    QString url() const { return QStringLiteral("http://") + server.host(); }
    QList<QByteArray> targets() const
    {
        QList<QByteArray> t;
        for (const auto &r : server.requests())
            t << r.target;
        return t;
    }
};

// Hooks that record what the worker asked the window and the system to do.
struct Recorder
{
    QStringList labels;
    QStringList startedFiles;
    int closes = 0;
    bool windowGone = false;
    UpdateHooks hooks()
    {
        UpdateHooks h;
        h.setLabel = [this](const QString &text) {
            if (windowGone)
                return false;
            labels << text;
            return true;
        };
        h.startProgram = [this](const QString &file) {
            startedFiles << file;
            return StartProgram(file);
        };
        h.closeWindow = [this] { ++closes; };
        return h;
    }
};

} // namespace

class TestUpdateDownload : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void outcome_data();
    void outcome();
    void refusedConnection();
    void windowGoneBeforeTheEnd();
    void killedMidDownload();
    void leftoverCleanup_data();
    void leftoverCleanup();
    void progressLabel_data();
    void progressLabel();

private:
    UpdateKeyPair m_vendor;
    UpdateKeyPair m_other;
};

void TestUpdateDownload::initTestCase()
{
    curl_global_init(CURL_GLOBAL_ALL);
    m_vendor = GenerateUpdateKeyPair();
    m_other = GenerateUpdateKeyPair();
    QVERIFY(!m_vendor.privatePem.isEmpty() && !m_other.privatePem.isEmpty());
    QVERIFY(!OldProgramBytes().isEmpty());
    QVERIFY(NewProgramBytes() != OldProgramBytes());
}

void TestUpdateDownload::cleanupTestCase()
{
    curl_global_cleanup();
}

void TestUpdateDownload::outcome_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("signature"); // good, other, missing, short, tamper (file changed after signing)
    QTest::addColumn<bool>("leftover");     // a del.dat of an earlier update is there
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<QString>("startedTag"); // the program that runs afterwards; empty: none
    QTest::addColumn<bool>("tempLeft");
    QTest::addColumn<QStringList>("labels"); // exact; empty with a body: checked for progress instead

    const QString done = DownloadDoneLabel();
    const QByteArray newProgram = NewProgramBytes();
    const QByteArray other = randomBytes(30000);
    const QString no;
    const QString ok = QStringLiteral("good");

    QTest::newRow("good signed update") << newProgram << 200 << Mode::Normal << ok << false << 0 << true
                                        << QStringLiteral("new") << false << QStringList();
    QTest::newRow("1536 bytes in one piece, not a program") << randomBytes(1536) << 200 << Mode::Normal << ok << false << 0
                                                            << true << no << false
                                                            << QStringList{QString::fromUtf16(u"已下载 1 K"), done};
    QTest::newRow("0 bytes, even signed") << QByteArray() << 200 << Mode::Normal << ok << false << -1 << false << no << false
                                          << QStringList{done};
    QTest::newRow("404") << QByteArray("<html>gone</html>") << 404 << Mode::Normal << ok << false << -1 << false << no
                         << false << QStringList();
    QTest::newRow("500") << QByteArray("oops") << 500 << Mode::Normal << ok << false << -1 << false << no << false
                         << QStringList();
    QTest::newRow("302 not followed") << QByteArray() << 302 << Mode::Normal << ok << false << -1 << false << no << false
                                      << QStringList();
    QTest::newRow("tampered byte") << other << 200 << Mode::Normal << QStringLiteral("tamper") << false << -1 << false << no
                                   << false << QStringList();
    QTest::newRow("signed by another key") << other << 200 << Mode::Normal << QStringLiteral("other") << false << -1 << false
                                           << no << false << QStringList();
    QTest::newRow("no signature") << other << 200 << Mode::Normal << QStringLiteral("missing") << false << -1 << false << no
                                  << false << QStringList();
    QTest::newRow("signature cut short") << other << 200 << Mode::Normal << QStringLiteral("short") << false << -1 << false
                                         << no << false << QStringList();
    QTest::newRow("del.dat left behind") << newProgram << 200 << Mode::Normal << ok << true << 0 << false
                                         << QStringLiteral("old") << false << QStringList();
    QTest::newRow("server closes mid-body") << other << 200 << Mode::CloseMidBody << ok << false << -1 << false << no << true
                                            << QStringList();
    QTest::newRow("connection reset mid-body") << other << 200 << Mode::ResetMidBody << ok << false << -1 << false << no
                                               << true << QStringList();
}

void TestUpdateDownload::outcome()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(Mode, mode);
    QFETCH(QString, signature);
    QFETCH(bool, leftover);
    QFETCH(int, result);
    QFETCH(bool, replaced);
    QFETCH(QString, startedTag);
    QFETCH(bool, tempLeft);
    QFETCH(QStringList, labels);

    ScratchProgram dir;
    QVERIFY(dir.ok());
    const QByteArray oldProgram = OldProgramBytes();
    const QByteArray earlier("an earlier program, moved aside");
    if (leftover)
        QVERIFY(dir.put(QStringLiteral("del.dat"), earlier));

    UpdateServer srv;
    srv.file.status = status;
    srv.file.body = body;
    srv.file.mode = mode;
    if (status == 302)
        srv.file.extraHeaders << qMakePair(QByteArray("Location"), QByteArray("/taobao/other.exe"));
    if (signature == u"good")
        srv.signature = SignUpdate(m_vendor.privatePem, body);
    else if (signature == u"tamper") {
        srv.signature = SignUpdate(m_vendor.privatePem, body);
        srv.file.body[body.size() / 2] = char(body[body.size() / 2] ^ 0x20);
    } else if (signature == u"other")
        srv.signature = SignUpdate(m_other.privatePem, body);
    else if (signature == u"short")
        srv.signature = SignUpdate(m_vendor.privatePem, body).left(63);

    Recorder rec;
    QCOMPARE(UpdateDownloadThread(dir.program(), srv.url(), m_vendor.publicKey, rec.hooks()), result);

    // On the wire: a plain GET of the update file, with no header the HTTP layer does not add
    // by itself, and the signature asked for only once a whole file is there to check.
    const QList<LoopbackServer::Request> requests = srv.server.requests();
    QVERIFY(!requests.isEmpty());
    QCOMPARE(requests[0].method, QByteArray("GET"));
    QCOMPARE(requests[0].target, QByteArray("/taobao/qvr.exe"));
    QVERIFY(!requests[0].hasHeader("Accept"));
    QVERIFY(!requests[0].header("User-Agent").isEmpty());
    const bool wholeFile = status == 200 && mode == Mode::Normal && !body.isEmpty();
    QList<QByteArray> expectedTargets{"/taobao/qvr.exe"};
    if (wholeFile)
        expectedTargets << "/taobao/qvr.exe.sig";
    QCOMPARE(srv.targets(), expectedTargets);

    // The files.
    QCOMPARE(ReadAll(dir.program()), replaced ? srv.file.body : oldProgram);
    QVERIFY(QFileInfo(dir.program()).isExecutable());
    if (leftover)
        QCOMPARE(ReadAll(dir.aside()), earlier);
    else if (replaced)
        QCOMPARE(ReadAll(dir.aside()), oldProgram);
    else
        QVERIFY(!QFileInfo::exists(dir.aside()));
    QCOMPARE(QFileInfo::exists(dir.temp()), tempLeft);
    if (tempLeft) // what broke off stays as far as it got, and is never installed
        QVERIFY(QFileInfo(dir.temp()).size() < srv.file.body.size());

    // The label: "已下载 n K" after every piece, "下载完成！" once the body is complete.
    if (!labels.isEmpty() || body.isEmpty() || status != 200) {
        QCOMPARE(rec.labels, labels);
    } else {
        const bool complete = mode == Mode::Normal;
        QStringList progress = rec.labels;
        if (complete) {
            QVERIFY(!progress.isEmpty());
            QCOMPARE(progress.takeLast(), DownloadDoneLabel());
        }
        QVERIFY(!progress.contains(DownloadDoneLabel()));
        // Pieces are at most 10240 bytes: a body of n bytes takes at least ceil(n / 10240) of them.
        if (complete) {
            QVERIFY2(progress.size() >= (body.size() + 10239) / 10240, qPrintable(progress.join(u',')));
            QCOMPARE(progress.last(), DownloadedLabel(quint32(body.size())));
        }
        int last = -1;
        for (const QString &l : std::as_const(progress)) {
            QVERIFY(l.startsWith(QString::fromUtf16(u"已下载 ")) && l.endsWith(QStringLiteral(" K")));
            const int k = l.mid(4, l.size() - 6).toInt();
            QVERIFY(k >= last);
            last = k;
        }
    }

    // What runs afterwards, and the end of the running program.
    QCOMPARE(rec.closes, result == 0 ? 1 : 0);
    QCOMPARE(rec.startedFiles, result == 0 ? QStringList{dir.program()} : QStringList());
    if (!startedTag.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(dir.started(), QStringList{startedTag}, 20000);
    else
        QCOMPARE(dir.started(), QStringList());
}

void TestUpdateDownload::refusedConnection()
{
    ScratchProgram dir;
    QVERIFY(dir.ok());
    Recorder rec;
    const QString url = QStringLiteral("http://127.0.0.1:%1").arg(LoopbackServer::refusedPort());
    QCOMPARE(UpdateDownloadThread(dir.program(), url, m_vendor.publicKey, rec.hooks()), -1);
    QCOMPARE(rec.labels, QStringList());
    QCOMPARE(rec.closes, 0);
    QCOMPARE(ReadAll(dir.program()), OldProgramBytes());
    QVERIFY(!QFileInfo::exists(dir.temp()));
}

void TestUpdateDownload::windowGoneBeforeTheEnd()
{
    // Closing the program mid-download: the label can no longer be shown, and nothing is
    // replaced or started behind the user's back.
    ScratchProgram dir;
    QVERIFY(dir.ok());
    UpdateServer srv;
    srv.file.body = NewProgramBytes();
    srv.signature = SignUpdate(m_vendor.privatePem, srv.file.body);
    Recorder rec;
    rec.windowGone = true;
    QCOMPARE(UpdateDownloadThread(dir.program(), srv.url(), m_vendor.publicKey, rec.hooks()), -1);
    QCOMPARE(ReadAll(dir.program()), OldProgramBytes());
    QVERIFY(!QFileInfo::exists(dir.aside()));
    QCOMPARE(rec.startedFiles, QStringList());
    QCOMPARE(rec.closes, 0);
}

void TestUpdateDownload::killedMidDownload()
{
    ScratchProgram dir;
    QVERIFY(dir.ok());
    UpdateServer srv;
    srv.file.body = randomBytes(400 * 1024);
    srv.file.chunkSize = 1024;
    srv.file.chunkDelayMs = 20; // long enough to be caught mid-body
    srv.signature = SignUpdate(m_vendor.privatePem, srv.file.body);

    QProcess runner;
    runner.start(QStringLiteral(UPDATE_RUNNER), {dir.program(), srv.url(), QString::fromLatin1(m_vendor.publicKey.toHex())});
    QVERIFY(runner.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(dir.temp()).size() > 0, 20000);
    runner.kill();
    QVERIFY(runner.waitForFinished());
    QCOMPARE(runner.exitStatus(), QProcess::CrashExit);

    QCOMPARE(ReadAll(dir.program()), OldProgramBytes());
    QVERIFY(QFileInfo(dir.program()).isExecutable());
    QVERIFY(!QFileInfo::exists(dir.aside()));
    QVERIFY(QFileInfo(dir.temp()).size() < srv.file.body.size());
    QCOMPARE(dir.started(), QStringList());
}

void TestUpdateDownload::leftoverCleanup_data()
{
    QTest::addColumn<bool>("leftover");
    QTest::newRow("del.dat there") << true;
    QTest::newRow("no del.dat") << false;
}

void TestUpdateDownload::leftoverCleanup()
{
    QFETCH(bool, leftover);
    ScratchProgram dir;
    QVERIFY(dir.ok());
    if (leftover)
        QVERIFY(dir.put(QStringLiteral("del.dat"), "old program"));
    QVERIFY(dir.put(QStringLiteral("temp.dat"), "a download"));
    QVERIFY(dir.put(QStringLiteral("del.dat.keep"), "someone else's"));
    RemoveUpdateLeftover(dir.program());
    QVERIFY(!QFileInfo::exists(dir.aside()));
    QCOMPARE(ReadAll(dir.program()), OldProgramBytes());
    QCOMPARE(ReadAll(dir.temp()), QByteArray("a download"));
    QCOMPARE(ReadAll(dir.file(QStringLiteral("del.dat.keep"))), QByteArray("someone else's"));
}

void TestUpdateDownload::progressLabel_data()
{
    QTest::addColumn<quint32>("bytes");
    QTest::addColumn<QString>("label");
    QTest::newRow("nothing") << 0u << QString::fromUtf16(u"已下载 0 K");
    QTest::newRow("just under 1 K") << 1023u << QString::fromUtf16(u"已下载 0 K");
    QTest::newRow("1 K") << 1024u << QString::fromUtf16(u"已下载 1 K");
    QTest::newRow("1536 rounds down") << 1536u << QString::fromUtf16(u"已下载 1 K");
    QTest::newRow("one piece") << 10240u << QString::fromUtf16(u"已下载 10 K");
    QTest::newRow("largest count") << 0xFFFFFFFFu << QString::fromUtf16(u"已下载 4194303 K");
}

void TestUpdateDownload::progressLabel()
{
    QFETCH(quint32, bytes);
    QFETCH(QString, label);
    QCOMPARE(DownloadedLabel(bytes), label);
}

QTEST_GUILESS_MAIN(TestUpdateDownload)
#include "tst_update_download.moc"
