// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// The update button and the start-up clean-up in a real main window, with a scratch copy of a
// small program as the running program.
#include "app/qvr_dlg.h"
#include "browser/browser_setup.h"
#include "browser/system_browser.h"
#include "build_settings.h"
#include "net/server_settings.h"
#include "net/worker_hub.h"
#include "update/update_download.h"
#include "update/update_paths.h"
#include "update/update_signing.h"
#include "update_fixture.h"
#ifdef UPDATE_WITH_BUNDLED_SERVER
#include "bundled_window.h"
#include "window_test_main.h"
#endif

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <curl/curl.h>

#include <memory>
#include <optional>

namespace {

QString label(const CQVRDlg &dlg)
{
    return dlg.control<QLabel>(ControlId::VersionLabel)->text();
}

QPushButton *updateButton(const CQVRDlg &dlg)
{
    return dlg.control<QPushButton>(ControlId::Update);
}

// The update offered by a vendor that reports a newer version.
struct NewerVendor : UpdateOffer
{
    // The offer starts with a version answer only. A case that sets no signature gets a 404 for
    // it, so even a complete download ends refused.
    NewerVendor() { vendor.script(ScriptedVendor::Kind::Version, ScriptedVendor::versionAnswer("1.0.3")); }
};

// Returns empty when the key file cannot be read, and the one caller takes empty as the sign to
// skip, since without the key it cannot sign an update that the program would accept.
QByteArray demoPrivateKey()
{
    return ReadAll(QStringLiteral(UPDATE_DEMO_PRIVATE_KEY));
}

} // namespace

// The cases share a pattern: fill a scratch folder, script the vendor, point the running program's
// path at the folder, then build the hub and the window and judge the outcome by the files, the
// label and the vendor's request count. The path is state outside the objects, so it is set before
// the window exists and reset after the case. The build decides which cases run: the packaged one,
// or all the others.
class TestUpdateWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void goodUpdateReplacesAndCloses_data();
    void goodUpdateReplacesAndCloses();
    void notFoundLeavesEverything();
    void secondPressDuringDownload();
    void startupCleanup_data();
    void startupCleanup();
    void closingDoesNotWaitForCleanup();
    void packagedBuildOpensVendorSite();
};

void TestUpdateWindow::initTestCase()
{
    // ReadAll gives empty bytes for a file it cannot open. Without this check, a later comparison
    // of the program file with OldProgramBytes() could pass with both sides empty.
    QVERIFY(!OldProgramBytes().isEmpty());
}

void TestUpdateWindow::init()
{
    // The case is picked by its name as a string, so renaming that slot without changing this text
    // would run it in the wrong kind of build and skip it in the right one.
    const bool packagedCase = qstrcmp(QTest::currentTestFunction(), "packagedBuildOpensVendorSite") == 0;
    if (packagedCase && SelfUpdateBuild())
        QSKIP("built with QUELVAR_SELF_UPDATE=ON: the program downloads its updates");
    if (!packagedCase && !SelfUpdateBuild())
        QSKIP("built with QUELVAR_SELF_UPDATE=OFF: the program never replaces itself");
}

void TestUpdateWindow::cleanup()
{
    // Runs after failed cases too, so that the next one does not inherit a path into a scratch
    // folder that is already deleted.
    SetRunningProgramPath(QString());
}

void TestUpdateWindow::goodUpdateReplacesAndCloses_data()
{
    QTest::addColumn<bool>("bundled");
    QTest::newRow("bundled vendor server") << true;
    QTest::newRow("scripted server") << false;
}

void TestUpdateWindow::goodUpdateReplacesAndCloses()
{
    QFETCH(bool, bundled);
    const QByteArray key = demoPrivateKey();
    if (key.isEmpty())
        QSKIP("built with a vendor key: no demo key to sign a test update with");
    ScratchProgram dir;
    QVERIFY(dir.ok());
    const QByteArray update = NewProgramBytes();
    const QByteArray signature = SignUpdate(key, update);
    QCOMPARE(signature.size(), 64);

    QTemporaryDir served;
    QVERIFY(served.isValid());
    const QString updateFile = served.filePath(QStringLiteral("qvr.exe"));
    const QString sigFile = served.filePath(QStringLiteral("qvr.exe.sig"));
    // Each QFile closes at the end of its pass, which flushes its buffer to disk. Both files are
    // therefore complete before a server is started that reads them.
    for (const auto &[path, bytes] : {std::pair {updateFile, update}, std::pair {sigFile, signature}}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }

    // The settings and the servers are declared out here because only one branch fills them, yet
    // both must outlive it. Standing ahead of the hub and the window, they are also destroyed
    // after them.
    std::unique_ptr<ServerSettings> settings;
    std::unique_ptr<NewerVendor> scripted;
#ifdef UPDATE_WITH_BUNDLED_SERVER
    std::unique_ptr<BundledServer> srv;
#endif
    if (bundled) {
#ifdef UPDATE_WITH_BUNDLED_SERVER
        srv = std::make_unique<BundledServer>(QStringList {QStringLiteral("--version-answer"), QStringLiteral("1.0.3"),
                                                           QStringLiteral("--update-file"), updateFile,
                                                           QStringLiteral("--update-sig"), sigFile});
        QVERIFY2(srv->start(), qPrintable(srv->failure()));
        settings = std::make_unique<ServerSettings>(BundledServerSettings(*srv));
#else
        // Ends this data row only; the scripted row still runs.
        QSKIP("the bundled vendor server is not part of this build");
#endif
    } else {
        scripted = std::make_unique<NewerVendor>();
        scripted->file.body = update;
        scripted->signature = signature;
        settings = std::make_unique<ServerSettings>(scripted->host(), scripted->host(), scripted->host());
    }

    // The path comes first because building the window already starts work in the program's
    // folder. The hub is declared before the window that uses it, so it is destroyed after it.
    SetRunningProgramPath(dir.program());
    WorkerHub hub;
    CQVRDlg dlg(*settings, hub);
    dlg.show();
    // The button shows only once the version answer has arrived. The macro keeps the event loop
    // turning while it waits, which a plain check would not do.
    QTRY_VERIFY_WITH_TIMEOUT(updateButton(dlg)->isVisible(), 20000);
    QCOMPARE(label(dlg), QString::fromUtf16(u"发现新版本,建议您更新"));
    // The spy must exist before the click, or a close that follows quickly could go uncounted.
    QSignalSpy closed(&dlg, &QDialog::rejected);
    QTest::mouseClick(updateButton(dlg), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 20000);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(label(dlg), DownloadDoneLabel());

    QCOMPARE(ReadAll(dir.program()), update);
    QVERIFY(QFileInfo(dir.program()).isExecutable());
    QCOMPARE(ReadAll(dir.aside()), OldProgramBytes());
    QVERIFY(!QFileInfo::exists(dir.temp()));
    // The new program runs as a separate process and may write its tag after the window has
    // closed, hence the wait. An exact list also fails if the old program was started or the new
    // one was started twice.
    QTRY_COMPARE_WITH_TIMEOUT(dir.started(), QStringList {QStringLiteral("new")}, 20000);
}

void TestUpdateWindow::notFoundLeavesEverything()
{
    ScratchProgram dir;
    QVERIFY(dir.ok());
    NewerVendor vendor;
    vendor.file.status = 404;
    vendor.file.body = "<html>no update</html>";
    ServerSettings settings(vendor.host(), vendor.host(), vendor.host());
    SetRunningProgramPath(dir.program());
    WorkerHub hub;
    CQVRDlg dlg(settings, hub);
    dlg.show();
    QTRY_VERIFY_WITH_TIMEOUT(updateButton(dlg)->isVisible(), 20000);

    // The second pass shows that a failed download leaves the button usable. The request count
    // must equal the pass number, 1 and then 2, so a silent retry would fail the case.
    for (int press = 1; press <= 2; ++press) {
        QTest::mouseClick(updateButton(dlg), Qt::LeftButton);
        // Checked with no wait in between: the click itself must mark the update as running,
        // otherwise the wait below could succeed before anything had begun.
        QVERIFY(dlg.updateRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.updateRunning(), 20000);
        QCOMPARE(vendor.fileRequests(), press);
        QCOMPARE(label(dlg), QString::fromUtf16(u"发现新版本,建议您更新"));
        QVERIFY(updateButton(dlg)->isVisible() && updateButton(dlg)->isEnabled());
        QVERIFY(!QFileInfo::exists(dir.temp()));
        QVERIFY(dlg.isVisible());
    }
    QCOMPARE(ReadAll(dir.program()), OldProgramBytes());
}

void TestUpdateWindow::secondPressDuringDownload()
{
    ScratchProgram dir;
    QVERIFY(dir.ok());
    NewerVendor vendor;
    vendor.file.body = QByteArray(64 * 1024, 'u');
    vendor.file.chunkSize = 1024;
    vendor.file.chunkDelayMs = 20;
    // No signature is offered: the download ends rejected, and the button works again.
    ServerSettings settings(vendor.host(), vendor.host(), vendor.host());
    SetRunningProgramPath(dir.program());
    WorkerHub hub;
    CQVRDlg dlg(settings, hub);
    dlg.show();
    QTRY_VERIFY_WITH_TIMEOUT(updateButton(dlg)->isVisible(), 20000);

    QTest::mouseClick(updateButton(dlg), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(label(dlg).startsWith(QString::fromUtf16(u"已下载 ")), 20000);
    QVERIFY(updateButton(dlg)->isEnabled());
    QTest::mouseClick(updateButton(dlg), Qt::LeftButton); // while the first download runs
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.updateRunning(), 30000);
    // Not "下载完成！", which would read as an update on its way.
    QCOMPARE(label(dlg), UpdateRejectedLabel());
    QCOMPARE(vendor.fileRequests(), 1);
    QVERIFY(!QFileInfo::exists(dir.temp()));
    QCOMPARE(ReadAll(dir.program()), OldProgramBytes());
    QVERIFY(dlg.isVisible());

    vendor.file.chunkDelayMs = 0;
    QTest::mouseClick(updateButton(dlg), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.updateRunning(), 30000);
    QCOMPARE(vendor.fileRequests(), 2);
}

void TestUpdateWindow::startupCleanup_data()
{
    QTest::addColumn<bool>("leftover");
    QTest::newRow("del.dat left by an update") << true;
    QTest::newRow("no del.dat") << false;
}

// Both leftovers go: the program file moved aside by an update, and a download cut short
// when its process was killed.

void TestUpdateWindow::startupCleanup()
{
    QFETCH(bool, leftover);
    ScratchProgram dir;
    QVERIFY(dir.ok());
    if (leftover)
        QVERIFY(dir.put(QStringLiteral("del.dat"), "the program before the update"));
    QVERIFY(dir.put(QStringLiteral("temp.dat"), "a download cut short by kill -9"));
    NewerVendor vendor;
    ServerSettings settings(vendor.host(), vendor.host(), vendor.host());
    SetRunningProgramPath(dir.program());
    WorkerHub hub;
    // The window is never shown in this case; constructing it is enough to start the clean-up.
    CQVRDlg dlg(settings, hub);
    // The clean-up worker ends 5 s after the start; every other worker of the start-up ends
    // long before against this loopback server.
    QTRY_COMPARE_WITH_TIMEOUT(hub.runningWorkers(), 0, 30000);
    QVERIFY(!QFileInfo::exists(dir.aside()));
    QVERIFY(!QFileInfo::exists(dir.temp()));
    QCOMPARE(ReadAll(dir.program()), OldProgramBytes());
}

void TestUpdateWindow::closingDoesNotWaitForCleanup()
{
    ScratchProgram dir;
    QVERIFY(dir.ok());
    QVERIFY(dir.put(QStringLiteral("del.dat"), "the program before the update"));
    NewerVendor vendor;
    ServerSettings settings(vendor.host(), vendor.host(), vendor.host());
    SetRunningProgramPath(dir.program());
    WorkerHub hub;
    CQVRDlg dlg(settings, hub);
    // Closing right after the start wakes the sleeping clean-up, which then removes nothing.
    hub.shutdown();
    // Compared without waiting, so shutdown() must return only after the workers have ended. That
    // del.dat survives shows the clean-up's sleep was cut short and not waited out.
    QCOMPARE(hub.runningWorkers(), 0);
    QVERIFY(QFileInfo::exists(dir.aside()));
}

// Built for a package, the program file belongs to the package manager: the version label
// still tells of the newer version, and 更新程序 sends the user to the vendor site, each time,
// without a download and without touching the program's folder.
void TestUpdateWindow::packagedBuildOpensVendorSite()
{
    ScratchProgram dir;
    QVERIFY(dir.ok());
    QVERIFY(dir.put(QStringLiteral("del.dat"), "not ours to remove"));
    NewerVendor vendor;
    vendor.file.body = NewProgramBytes();
    ServerSettings settings(vendor.host(), vendor.host(), vendor.host());
    QList<QUrl> opened;
    const SystemBrowserOpener before = SetSystemBrowserOpener([&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    const auto restore = qScopeGuard([before] { SetSystemBrowserOpener(before); });
    SetRunningProgramPath(dir.program());
    WorkerHub hub;
    CQVRDlg dlg(settings, hub);
    dlg.show();
    QTRY_VERIFY_WITH_TIMEOUT(updateButton(dlg)->isVisible(), 20000);
    QCOMPARE(label(dlg), QString::fromUtf16(u"发现新版本,建议您更新"));
    for (int press = 1; press <= 2; ++press) {
        QTest::mouseClick(updateButton(dlg), Qt::LeftButton);
        QCOMPARE(opened.size(), press);
        QCOMPARE(opened.last(), QUrl(QStringLiteral(QUELVAR_VENDOR_SITE_URL)));
        QVERIFY(!dlg.updateRunning());
    }
    // No clean-up sleeps among the start-up's workers, and none of them asked for the file.
    QTRY_COMPARE_WITH_TIMEOUT(hub.runningWorkers(), 0, 20000);
    QCOMPARE(vendor.fileRequests(), 0);
    QCOMPARE(label(dlg), QString::fromUtf16(u"发现新版本,建议您更新"));
    QCOMPARE(ReadAll(dir.aside()), QByteArray("not ours to remove"));
    QVERIFY(!QFileInfo::exists(dir.temp()));
    QCOMPARE(ReadAll(dir.program()), OldProgramBytes());
}

int main(int argc, char **argv)
{
    // Set up before any worker thread exists and released after the tests have returned, since
    // libcurl's global calls are not safe beside running transfers. The result is kept so that the
    // release comes before the return.
    curl_global_init(CURL_GLOBAL_ALL);
    const int rc = RunWindowTest<TestUpdateWindow>(argc, argv);
    curl_global_cleanup();
    return rc;
}

#include "tst_update_window.moc"
