// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// The version check and the update in the main window against a vendor host that stalls,
// trickles, announces more than it sends or sends too much, and against a temp.dat that is a
// FIFO. The version check falls back to the backup and the start-up goes on; an update ends as
// on a network error and 更新程序 works again; closing the window never waits for ever.
//
// The low-speed limit is scaled down in time for this process (100 bytes/s over 2 s instead of
// 1 byte/s over 30 s), so that each stall ends in seconds through the program's own code.
#include "browser/tab_strip.h"
#include "fifo_release.h"
#include "hostile_vendor.h"
#include "net/transfer_limits.h"
#include "update/update_download.h"
#include "update/update_paths.h"
#include "window_test_main.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace faulttest;
using Mode = LoopbackServer::Response::Mode;

namespace {

QString newerVersionText()
{
    return zh(u"发现新版本,建议您更新");
}

// How a hostile server sends `body`: the named misbehaviour of the rows below.
LoopbackServer::Response hostile(const QString &how, const QByteArray &body)
{
    LoopbackServer::Response r;
    r.contentType = "application/octet-stream";
    r.body = body;
    if (how == u"silent") {
        r.mode = Mode::SilentAfterAccept;
    } else if (how == u"stall") {
        r.mode = Mode::StallMidBody;
    } else if (how == u"trickle") { // a byte every two seconds
        r.body = body.left(200);
        r.chunkSize = 1;
        r.chunkDelayMs = 2000;
    } else if (how == u"lie") {
        r.announcedLength = 2 * body.size();
    } else if (how == u"gigabyte") { // announces 1 GB, sends a little and waits
        r.announcedLength = qint64(1) << 30;
    } else if (how == u"endless") {
        r.mode = Mode::Endless;
    }
    return r;
}

// A scratch folder with a stand-in for the running program file.
struct ProgramFolder
{
    QTemporaryDir dir;
    QString program = dir.filePath(QStringLiteral("quelvar"));
    QString temp = dir.filePath(QStringLiteral("temp.dat"));
    QString aside = dir.filePath(QStringLiteral("del.dat"));
    static QByteArray oldProgram() { return QByteArrayLiteral("#!/bin/sh\n# the program before the update\n"); }
    ProgramFolder()
    {
        QFile f(program);
        if (f.open(QIODevice::WriteOnly))
            f.write(oldProgram());
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QByteArray programBytes() const
    {
        QFile f(program);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

QString versionLabel(const Window &w)
{
    return w.dlg->control<QLabel>(ControlId::VersionLabel)->text();
}

QPushButton *updateButton(const Window &w)
{
    return w.dlg->control<QPushButton>(ControlId::Update);
}

} // namespace

class TestHostileUpdateHost : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void versionCheckFallsBack_data();
    void versionCheckFallsBack();
    void updateEndsAndWorksAgain_data();
    void updateEndsAndWorksAgain();
    void fifoTempDatNeverHoldsTheClose();
};

void TestHostileUpdateHost::initTestCase()
{
    SetLowSpeedLimitForTests({100, 2});
}

void TestHostileUpdateHost::init()
{
    if (!SelfUpdateBuild() && qstrcmp(QTest::currentTestFunction(), "versionCheckFallsBack") != 0)
        QSKIP("built with QUELVAR_SELF_UPDATE=OFF: 更新程序 downloads nothing");
}

void TestHostileUpdateHost::cleanup()
{
    SetRunningProgramPath(QString());
}

void TestHostileUpdateHost::versionCheckFallsBack_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QByteArray>("body");
    // The primary's answer would say "current" if it were read: the backup's says "newer".
    const QByteArray current = utf16le(QStringLiteral("qvrver=1.0.2"), false);
    QTest::newRow("accepts, then silent") << QStringLiteral("silent") << current;
    QTest::newRow("stalls mid-body") << QStringLiteral("stall") << current + QByteArray(4000, ' ');
    QTest::newRow("a byte every 2 s") << QStringLiteral("trickle") << current;
    QTest::newRow("announces more than it sends") << QStringLiteral("lie") << current;
    QTest::newRow("over 64 KB") << QStringLiteral("normal") << current + QByteArray(kVersionAnswerLimit, ' ');
    QTest::newRow("endless") << QStringLiteral("endless") << current;
}

void TestHostileUpdateHost::versionCheckFallsBack()
{
    QFETCH(QString, how);
    QFETCH(QByteArray, body);
    HostileVendor primary;
    primary.script(Kind::Version, hostile(how, body));
    HostileVendor backup;
    backup.script(Kind::Version, ScriptedVendor::versionAnswer("1.0.3"));
    resetPeakResident();
    const qint64 residentBefore = residentNowMb();
    QElapsedTimer clock;
    clock.start();
    Window w(primary.host(), backup);
    // The start-up goes on: the first tab, the update offered as the backup says, the
    // categories from the backup, which every later request goes to.
    QVERIFY(w.started());
    qInfo("%s: started after %lld ms, resident %lld MB before, peak %lld MB", QTest::currentDataTag(), clock.elapsed(),
          residentBefore, peakResidentMb());
    QCOMPARE(versionLabel(w), newerVersionText());
    QVERIFY(updateButton(w)->isVisible());
    QCOMPARE(w.settings.serverHost(), backup.host());
    QTRY_COMPARE_WITH_TIMEOUT(w.topLevelCids(w.dlg->categories().tree(Marketplace::Taobao)),
                              QStringList {QStringLiteral("16")}, 30000);
    QCOMPARE(w.dlg->windowTitle(), productTitle());
    QCOMPARE(primary.count(Kind::Version), 1);
    QCOMPARE(primary.count(Kind::TaobaoCategories), 0);
    QCOMPARE(backup.count(Kind::Version), 1);
}

void TestHostileUpdateHost::updateEndsAndWorksAgain_data()
{
    QTest::addColumn<int>("kind"); // what misbehaves: the file or its signature
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("tempLeft");
    const int file = int(Kind::UpdateFile), sig = int(Kind::UpdateSignature);
    // A network error: the download as far as it got stays for the next start's clean-up.
    QTest::newRow("file stalls mid-body") << file << QStringLiteral("stall") << true;
    QTest::newRow("file announces more than it sends") << file << QStringLiteral("lie") << true;
    // Over the limit on its head alone: nothing is written.
    QTest::newRow("file announces 1 GB") << file << QStringLiteral("gigabyte") << false;
    // Without a signature there is nothing to install: the file goes.
    QTest::newRow("signature server silent") << sig << QStringLiteral("silent") << false;
    QTest::newRow("signature stalls mid-body") << sig << QStringLiteral("stall") << false;
    QTest::newRow("signature announces more than it sends") << sig << QStringLiteral("lie") << false;
}

void TestHostileUpdateHost::updateEndsAndWorksAgain()
{
    QFETCH(int, kind);
    QFETCH(QString, how);
    QFETCH(bool, tempLeft);
    ProgramFolder folder;
    QVERIFY(folder.dir.isValid());
    HostileVendor vendor;
    vendor.script(Kind::Version, ScriptedVendor::versionAnswer("1.0.3"));
    const QByteArray update(50000, 'u');
    const QByteArray signature(64, 's');
    LoopbackServer::Response file;
    file.body = update;
    LoopbackServer::Response sig;
    sig.body = signature;
    vendor.script(Kind::UpdateFile, Kind(kind) == Kind::UpdateFile ? hostile(how, update) : file);
    vendor.script(Kind::UpdateSignature, Kind(kind) == Kind::UpdateSignature ? hostile(how, signature) : sig);
    SetRunningProgramPath(folder.program);
    Window w(vendor);
    QVERIFY(w.started());
    QTRY_VERIFY_WITH_TIMEOUT(updateButton(w)->isVisible(), 20000);

    for (int press = 1; press <= 2; ++press) {
        QTest::mouseClick(updateButton(w), Qt::LeftButton);
        QVERIFY(w.dlg->updateRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!w.dlg->updateRunning(), 30000);
        QCOMPARE(vendor.count(Kind::UpdateFile), press);
        QCOMPARE(vendor.count(Kind::UpdateSignature), Kind(kind) == Kind::UpdateSignature ? press : 0);
        QVERIFY(w.dlg->isVisible());
        QVERIFY(updateButton(w)->isVisible() && updateButton(w)->isEnabled());
        QCOMPARE(folder.programBytes(), ProgramFolder::oldProgram());
        QVERIFY(QFileInfo(folder.program).isExecutable());
        QVERIFY(!QFileInfo::exists(folder.aside));
        QCOMPARE(QFileInfo::exists(folder.temp), tempLeft);
    }
}

// A FIFO named temp.dat is removed, never opened: the download goes on into a file of its own,
// and closing the window mid-download ends it at once.
void TestHostileUpdateHost::fifoTempDatNeverHoldsTheClose()
{
    ProgramFolder folder;
    QVERIFY(folder.dir.isValid());
    const QByteArray fifo = QFile::encodeName(folder.temp);
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    HostileVendor vendor;
    vendor.script(Kind::Version, ScriptedVendor::versionAnswer("1.0.3"));
    LoopbackServer::Response file;
    file.body = QByteArray(200000, 'u');
    file.mode = Mode::StallMidBody;
    vendor.script(Kind::UpdateFile, file);
    SetRunningProgramPath(folder.program);
    auto w = std::make_unique<Window>(vendor);
    // Should the worker wait in opening the FIFO, it is let go on before the window closes, so
    // that the failure shows as a failed check and not as a close that never ends.
    const auto release = qScopeGuard([&] { ReleaseFifoWriter(folder.temp); });
    QVERIFY(w->started());
    QTRY_VERIFY_WITH_TIMEOUT(updateButton(*w)->isVisible(), 20000);
    QTest::mouseClick(updateButton(*w), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(versionLabel(*w).startsWith(zh(u"已下载 ")), 20000);
    struct stat st
    { };
    QCOMPARE(::lstat(fifo.constData(), &st), 0);
    QVERIFY(S_ISREG(st.st_mode));
    QVERIFY(w->hub.runningWorkers() >= 1);
    w->close();
    QCOMPARE(w->hub.runningWorkers(), 0);
    w.reset();
    QCOMPARE(folder.programBytes(), ProgramFolder::oldProgram());
}

int main(int argc, char **argv)
{
    return RunWindowTest<TestHostileUpdateHost>(argc, argv);
}

#include "tst_hostile_update_host.moc"
