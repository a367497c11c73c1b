// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
// The real quelvar-server over a catalogue file in trouble: a build killed half-way, a folder or
// file it cannot write, a disk that fills up under the page-view counter and frees again.
#include "bundled_server.h"
#include "fixture_catalogue.h"
#include "server_test_support.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

// The server with its log on a pipe rather than in a file: a file size limit on the server
// would stop its log too. `prefix` runs it through another program (setpriv).
class PipedServer
{
public:
    // Returns true once the server has printed its "listening" line, and false if it exits first
    // or 30 seconds pass. Every port is passed as 0, so the system picks free ones; `primary` and
    // `media` stay 0 until that line has been parsed.
    bool start(const QStringList &args, const QStringList &prefix = {})
    {
        QStringList all = prefix;
        all << BundledServer::binaryPath() << QStringLiteral("--primary-port") << QStringLiteral("0")
            << QStringLiteral("--backup-port") << QStringLiteral("0") << QStringLiteral("--paipai-port")
            << QStringLiteral("0") << QStringLiteral("--media-port") << QStringLiteral("0") << args;
        // The first entry is the program and the rest its arguments, so with a prefix the server
        // binary becomes an argument of that program. start() takes the list by reference and so
        // sees it without the entry that takeFirst() removed.
        m_process.start(all.takeFirst(), all);
        static const QRegularExpression line(
            QStringLiteral("listening primary=(\\d+) backup=\\d+ paipai=\\d+ media=(\\d+)"));
        QDeadlineTimer deadline(30000);
        QByteArray out;
        // Output may arrive in pieces, so it is gathered in `out` and the whole of it is matched
        // again each time. The 100 ms waits let the loop notice an exit or the deadline.
        while (!deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(100);
            out += m_process.readAllStandardOutput();
            const auto m = line.match(QString::fromUtf8(out));
            if (m.hasMatch()) {
                primary = static_cast<unsigned short>(m.captured(1).toUInt());
                media = static_cast<unsigned short>(m.captured(2).toUInt());
                return true;
            }
        }
        return false;
    }
    ~PipedServer()
    {
        // SIGTERM first, then SIGKILL after five seconds. The last wait reaps the process before
        // QProcess is destroyed.
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }

    // Each read empties QProcess's buffer, so the text is kept in `m_log` and counts cover the
    // server's whole life. New output is only picked up while events are processed, which is why
    // callers poll this with the QTRY macros.
    QString log()
    {
        m_log += QString::fromUtf8(m_process.readAllStandardError());
        return m_log;
    }
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }

    unsigned short primary = 0;
    unsigned short media = 0;

private:
    QProcess m_process;
    QString m_log;
};

// As root the server would write through any permission: it runs without the capability.
QStringList withoutPermissionOverride()
{
    // Another user is already bound by file permissions, and the empty list starts the server
    // directly. For root, a capability taken out of the bounding set is not regained when setpriv
    // executes the server; "--" ends setpriv's own options.
    if (::geteuid() != 0)
        return {};
    return {QStringLiteral("setpriv"), QStringLiteral("--bounding-set=-dac_override,-dac_read_search"),
            QStringLiteral("--")};
}

// Changes the limit of a process that is already running. Only the soft limit is lowered: the hard
// one stays unlimited, so the soft one can be raised again later.
bool setFileSizeLimit(qint64 pid, rlim_t soft)
{
    const rlimit limit {soft, RLIM_INFINITY};
    return ::prlimit(static_cast<pid_t>(pid), RLIMIT_FSIZE, &limit, nullptr) == 0;
}

const std::string listing = "/taobao/tbk_items.php?sort=commissionVolume_desc&keyword=&cid=0&page_no=1&timestamp=1";

} // namespace

// The tests share one temporary directory but each works in its own subfolder, so none sees
// another's catalogue or permissions.
class TestServerStorage : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Returns the path of the new catalogue file; callers take an empty path as failure.
    QString freshFixture(const QString &folderName)
    {
        std::string error;
        return writeFixtureFile(m_dir.filePath(folderName), &error, QStringLiteral("catalogue.sqlite"));
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void killedBuildLeavesNoFileBehind()
    {
        const QString folder = m_dir.filePath(QStringLiteral("killed"));
        QVERIFY(QDir().mkpath(folder));
        const QString data = folder + QStringLiteral("/catalogue.sqlite");
        // A build of another start that is still running is left alone.
        const QString running = data + QStringLiteral(".building-") + QString::number(::getpid());
        QFile live(running);
        QVERIFY(live.open(QIODevice::WriteOnly));
        live.close();

        QProcess build;
        build.start(BundledServer::binaryPath(),
                    {QStringLiteral("--data"), data, QStringLiteral("--primary-port"), QStringLiteral("0"),
                     QStringLiteral("--backup-port"), QStringLiteral("0"), QStringLiteral("--paipai-port"),
                     QStringLiteral("0"), QStringLiteral("--media-port"), QStringLiteral("0")});
        QVERIFY(build.waitForStarted());
        // A build's file carries its own pid: process 4321 writes catalogue.sqlite.building-4321.
        // The pid is known only after waitForStarted().
        const QString leftover = data + QStringLiteral(".building-") + QString::number(build.processId());
        QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(leftover), "the demo build never began", 20000);
        ::kill(static_cast<pid_t>(build.processId()), SIGKILL); // while the demo catalogue is being made
        // Reaps the killed process; until then its pid would still exist and the leftover could
        // pass for a live build's file.
        QVERIFY(build.waitForFinished());
        QVERIFY(QFile::exists(leftover));
        // An unfinished build must never appear under the final name, or the next start would take
        // it for a complete catalogue.
        QVERIFY(!QFile::exists(data));

        BundledServer later({"--data", data.toUtf8().constData(), "--demo-size", "small"});
        QVERIFY2(later.start(), qPrintable(later.failure()));
        QVERIFY(!QFile::exists(leftover));
        QVERIFY(QFile::exists(running));
        QCOMPARE(serverGet(later.primaryPort(), "/taobao/version.php").status, 200);
    }

    void readOnlyCatalogueServesReads_data()
    {
        QTest::addColumn<bool>("folderReadOnly");
        QTest::addColumn<QString>("said");
        QTest::newRow("read-only folder") << true << QStringLiteral("the folder %1 is read-only");
        QTest::newRow("read-only file") << false << QStringLiteral("%1/catalogue.sqlite is read-only");
    }

    void readOnlyCatalogueServesReads()
    {
        QFETCH(bool, folderReadOnly);
        QFETCH(QString, said);
        // The row's name gives the folder, "read-only folder" becoming "read-only-folder", so the
        // second row does not meet the first one's permissions.
        const QString data
            = freshFixture(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
        QVERIFY(!data.isEmpty());
        const QString folder = QFileInfo(data).path();
        // The file is read-only in both rows. In the first the folder is too, and the message
        // expected there names the folder.
        QVERIFY(::chmod(QFile::encodeName(data).constData(), 0444) == 0);
        if (folderReadOnly)
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
        // Removing the temporary directory needs a writable folder. The guard also runs when a
        // check fails, and as `s` is declared after it, the server has stopped before the
        // permissions return.
        auto restore = qScopeGuard([&] { ::chmod(QFile::encodeName(folder).constData(), 0755); });

        PipedServer s;
        QVERIFY2(s.start({QStringLiteral("--data"), data}, withoutPermissionOverride()), qPrintable(s.log()));
        QVERIFY2(s.log().contains(said.arg(folder)), qPrintable(s.log()));
        QVERIFY(s.log().contains(QStringLiteral("the page-view counter does not count")));
        const ServerReply page = serverGet(s.primary, listing, {{"Referer", "quelvar"}});
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.find("<title>1/50</title>") != std::string::npos);
        QCOMPARE(serverGet(s.primary, "/taobao/tb_itemcats.php?parent_cid=16").status, 200);
        for (int i = 0; i < 20; ++i)
            QCOMPARE(serverGet(s.media, "/counter/stat.js").status, 503);
        QCOMPARE(serverGet(s.media, "/counter/").status, 200);
        // Waits for a request line of a refused hit to arrive before counting: twenty refusals
        // must give one warning, not twenty.
        QTRY_VERIFY(s.log().contains(QStringLiteral(" 503 ")));
        QCOMPARE(s.log().count(QStringLiteral("page-view counter: cannot count")), 1);
        QVERIFY(s.isRunning());
    }

    void fullDiskIsSaidOnceAndRecoveryOnce()
    {
        const QString data = freshFixture(QStringLiteral("full-disk"));
        QVERIFY(!data.isEmpty());
        PipedServer s;
        QVERIFY2(s.start({QStringLiteral("--data"), data}), qPrintable(s.log()));
        QCOMPARE(serverGet(s.media, "/counter/stat.js").status, 200);

        // No file of the server may grow any more: the counter's next write to the catalogue's
        // log fails as on a full disk (EFBIG instead of ENOSPC, through the same write path).
        QVERIFY(setFileSizeLimit(s.pid(), 0));
        for (int i = 0; i < 100; ++i)
            QCOMPARE(serverGet(s.media, i % 2 ? "/counter/stat.js" : "/counter/stat.gif").status, 503);
        QCOMPARE(serverGet(s.primary, listing, {{"Referer", "quelvar"}}).status, 200);
        // One hit before the limit and 100 under it make 101 request lines. Waiting for all of
        // them keeps the next count from being taken too early.
        QTRY_COMPARE(s.log().count(QStringLiteral("/counter/stat")), 101);
        QCOMPARE(s.log().count(QStringLiteral("page-view counter: cannot count")), 1);
        QVERIFY(s.isRunning());

        QVERIFY(setFileSizeLimit(s.pid(), RLIM_INFINITY));
        for (int i = 0; i < 10; ++i)
            QCOMPARE(serverGet(s.media, "/counter/stat.js").status, 200);
        // The ten hits after recovery bring the request lines from 101 to 111.
        QTRY_COMPARE(s.log().count(QStringLiteral("/counter/stat")), 111);
        QCOMPARE(s.log().count(QStringLiteral("page-view counter: counting again")), 1);
        QCOMPARE(s.log().count(QStringLiteral("page-view counter: cannot count")), 1);
        const ServerReply home = serverGet(s.media, "/counter/");
        // 1 hit before the limit plus 10 after it make 11: the 100 refused ones are neither
        // counted nor made up later.
        QVERIFY2(home.body.find("<b id=\"total\">11</b>") != std::string::npos, home.body.c_str());
    }
};

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestServerStorage)
#include "test_server_storage.moc"
