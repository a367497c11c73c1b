// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "loopback_server.h"
#include "net/http_get.h"
#include "net/transfer_limits.h"
#include "net/server_settings.h"
#include "update/version_check.h"

#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <optional>
#include <thread>

namespace {
// Runs the version check without a window against two loopback servers, a primary and a backup,
// and also checks how answer bytes become text and how an outcome becomes a label.
// RunVersionCheck() returns the outcome and leaves its mark in the settings: once the primary has
// failed, they name the backup, and later requests follow. The tests therefore look at the
// outcome, at the host in the settings and at how many requests each server got.
QByteArray utf16le(const QString &text)
{
    // The size is in bytes and no terminator is added: "qvrver=1.0.2" has 12 units and gives 24
    // bytes.
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}
} // namespace

class TestVersionCheck : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void status_data();
    void status();
    void tricklingPrimaryFallsBack();
    void answerText_data();
    void answerText();
    void labelTexts();
};

void TestVersionCheck::status_data()
{
    QTest::addColumn<bool>("primaryUp");
    QTest::addColumn<bool>("backupUp");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("onBackup");
    QTest::newRow("1.0.2 current") << true << true << utf16le(QStringLiteral("qvrver=1.0.2")) << int(UpToDate) << false;
    QTest::newRow("1.0.3 newer") << true << true << utf16le(QStringLiteral("qvrver=1.0.3")) << int(UpdateAvailable)
                                 << false;
    // The running version is looked for inside the text, so 1.0.21 counts as up to date because it
    // contains 1.0.2. The next row shows that its place relative to the key does not matter.
    QTest::newRow("1.0.21 contains 1.0.2")
        << true << true << utf16le(QStringLiteral("qvrver=1.0.21")) << int(UpToDate) << false;
    QTest::newRow("version before the key")
        << true << true << utf16le(QStringLiteral("1.0.2;qvrver")) << int(UpToDate) << false;
    // Read as UTF-16, these 12 bytes pair up into 6 unrelated characters, so the key is not found.
    // The primary did answer, however, and an unusable answer does not lead to the backup.
    QTest::newRow("single-byte text") << true << true << QByteArray("qvrver=1.0.2") << int(CheckFailed) << false;
    QTest::newRow("key in other case") << true << true << utf16le(QStringLiteral("QVRVER=1.0.2")) << int(CheckFailed)
                                       << false;
    QTest::newRow("empty answer") << true << true << QByteArray() << int(CheckFailed) << false;
    QTest::newRow("first fails, second answers")
        << false << true << utf16le(QStringLiteral("qvrver=1.0.3")) << int(UpdateAvailable) << true;
    // The settings stay on the backup even when that fails too.
    QTest::newRow("both fail") << false << false << QByteArray() << int(CheckFailed) << true;
}

void TestVersionCheck::status()
{
    QFETCH(bool, primaryUp);
    QFETCH(bool, backupUp);
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(bool, onBackup);
    // Both servers give the same answer, so only their request counts tell which one was asked.
    auto serve = [answer](const LoopbackServer::Request &) {
        LoopbackServer::Response r;
        r.contentType = "text/plain; charset=utf-16le";
        r.body = answer;
        return r;
    };
    LoopbackServer primary(serve), backup(serve);
    const QString refused = QStringLiteral("127.0.0.1:%1").arg(LoopbackServer::refusedPort());
    // The third host plays no part in the version check.
    ServerSettings settings(primaryUp ? primary.host() : refused, backupUp ? backup.host() : refused,
                            QStringLiteral("127.0.0.1:1"));
    QCOMPARE(int(RunVersionCheck(settings)), status);
    const QString expectedHost = onBackup ? settings.backupHost : (primaryUp ? primary.host() : refused);
    QCOMPARE(settings.serverHost(), expectedHost);
    QCOMPARE(settings.serverUrl(), QStringLiteral("http://") + expectedHost);
    if (primaryUp)
        QCOMPARE(primary.requests().value(0).target, QByteArray("/taobao/version.php"));
    if (onBackup && backupUp) {
        QCOMPARE(backup.requestCount(), 1);
        // Later requests go to the fallback: a category fetch now reaches it.
        QByteArray buffer;
        // The expected 1 is the result of a fetch that worked; the count below shows which server
        // it reached.
        QCOMPARE(HttpGet(settings.serverHost(), QStringLiteral("/taobao/tb_itemcats.php?parent_cid=0"), buffer,
                         kCategoryAnswer),
                 1);
        QCOMPARE(backup.requestCount(), 2);
    } else if (!onBackup) {
        // Without a fallback the backup must not have been asked at all, not even when the answer
        // was unusable.
        QCOMPARE(backup.requestCount(), 0);
    }
}

void TestVersionCheck::tricklingPrimaryFallsBack()
{
    // The primary sends 400 bytes/s, far above the low-speed limit (left at the product's), and
    // would take minutes for its body: only the deadline, shortened to 2 s, ends it.
    SetDeadlineForTests(std::chrono::seconds {2});
    // The deadline outlives this test, and a failing QCOMPARE returns early, so a guard puts it
    // back on every way out.
    const auto restore = qScopeGuard([] { SetDeadlineForTests(std::chrono::milliseconds {0}); });
    LoopbackServer primary([](const LoopbackServer::Request &) {
        LoopbackServer::Response r;
        // 60000 bytes in chunks of 40 are 1500 chunks; with 100 ms for each, the body takes about
        // 150 s.
        r.body = QByteArray(60000, ' ');
        r.chunkSize = 40;
        r.chunkDelayMs = 100;
        return r;
    });
    LoopbackServer backup([](const LoopbackServer::Request &) {
        LoopbackServer::Response r;
        r.body = utf16le(QStringLiteral("qvrver=1.0.3"));
        return r;
    });
    ServerSettings settings(primary.host(), backup.host(), QStringLiteral("127.0.0.1:1"));
    std::atomic<bool> abort {false};
    // Starts at a value other than the awaited one, so the wait below cannot succeed before the
    // check has finished.
    std::atomic<int> status {-1};
    // On a thread of its own, so that a check that never ends fails the test instead of hanging it.
    std::thread worker([&] {
        // The flag is a local of the test, so the worker takes the pointer back before it ends.
        SetTransferAbortFlag(&abort);
        status = RunVersionCheck(settings);
        SetTransferAbortFlag(nullptr);
    });
    // Raises the flag before joining, or a check that never ends would block the join. Declared
    // after the thread and the flag, it runs before they are destroyed; a thread still joinable at
    // its end would terminate the program.
    const auto stop = qScopeGuard([&] {
        abort = true;
        worker.join();
    });
    // Leaves ample room for the 2 s deadline and the request to the backup that follows.
    QTRY_COMPARE_WITH_TIMEOUT(status.load(), int(UpdateAvailable), 15000);
    QCOMPARE(primary.requestCount(), 1);
    QCOMPARE(backup.requestCount(), 1);
    QCOMPARE(settings.serverHost(), backup.host());
}

void TestVersionCheck::answerText_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    // The length is given because the literal contains zero bytes. Its units are a, b, zero, c,
    // and the text ends before the zero.
    QTest::newRow("stops at zero unit") << QByteArray("a\0b\0\0\0c\0", 8) << QStringLiteral("ab");
    // The second unit has only its low byte; the missing high byte counts as zero, so the b is
    // kept.
    QTest::newRow("odd last byte") << QByteArray("a\0b", 3) << QStringLiteral("ab");
    QTest::newRow("fetch buffer zeros") << QByteArray("q\0\0\0", 4) << QStringLiteral("q");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestVersionCheck::answerText()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    QCOMPARE(VersionAnswerText(body), text);
}

void TestVersionCheck::labelTexts()
{
    QCOMPARE(VersionLabelText(UpToDate), QString::fromUtf16(u"当前版本V1.0.2,已经是最新版"));
    QCOMPARE(VersionLabelText(UpdateAvailable), QString::fromUtf16(u"发现新版本,建议您更新"));
    QCOMPARE(VersionLabelText(CheckFailed), QString::fromUtf16(u"抱歉,版本信息读取失败"));
    // A number that is no outcome gives an empty text.
    QVERIFY(VersionLabelText(7).isEmpty());
}

QTEST_GUILESS_MAIN(TestVersionCheck)
#include "tst_version_check.moc"
