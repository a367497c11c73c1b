// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "fifo_release.h"
#include "update/update_download.h"
#include "update/update_signing.h"
#include "update_fixture.h"

#include "net/http_get.h"
#include "net/transfer_limits.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>

#include <curl/curl.h>

#include <atomic>
#include <optional>
#include <thread>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using Mode = LoopbackServer::Response::Mode;
// The macro specialises a template of Qt's meta-object system, so it has to stand at global scope,
// outside the unnamed namespace. It lets outcome_data() put a Mode straight into a column and
// QFETCH take it out again; sizeLimit_data() and stallingServer_data() carry the mode as an int
// and cast it back.
Q_DECLARE_METATYPE(LoopbackServer::Response::Mode)

namespace {

// The global generator seeds itself, so the content differs from run to run. A test therefore
// compares files with the array it handed to the server, not with a fixed expectation.
// bounded(256) yields 0 to 255, the full range of a byte.
QByteArray randomBytes(int size)
{
    QByteArray b(size, '\0');
    for (char &c : b)
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return b;
}

// A program of exactly size bytes that the system runs (and that ends at once): a shell script
// with a comment to fill it up.
QByteArray runnableBytes(int size)
{
    QByteArray b("#!/bin/sh\nexit 0\n#");
    b.append(QByteArray(size - b.size() - 1, 'x'));
    b.append('\n');
    return b;
}

// A file outside the program's folder for a link named temp.dat to point at: it must never change.
struct OutsideFile
{
    // dir must stay declared before path: members are initialised in declaration order, and the
    // initialiser of path asks dir for its name.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("victim"));
    // Reads the file back instead of remembering whether the write worked, since a constructor has
    // no result to return. A failed open or a short write both show up here as false.
    bool ok() const { return dir.isValid() && ReadAll(path) == "keep me"; }
    OutsideFile()
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write("keep me");
    }
};

// Makes path what kind names: "file" (a download cut short), "link" (to target), "fifo" or
// "folder"; "none" leaves nothing there.
bool placeAt(const QString &path, const QString &kind, const QString &target)
{
    // The file is closed when f goes out of scope at the return, so its bytes are on disk before
    // the caller goes on.
    if (kind == u"file") {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("a download cut short") > 0;
    }
    // Makes a symbolic link; the call fails if something already has the name, so path must be
    // free beforehand.
    if (kind == u"link")
        return QFile::link(target, path);
    // Making a FIFO does not open it, so this does not block. Opening it for writing later would
    // wait until a reader comes, which is what the FIFO rows are about.
    if (kind == u"fifo")
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    if (kind == u"folder")
        return QDir().mkdir(path);
    // A kind that none of the branches know gives false, so a misspelt table row fails the
    // caller's QVERIFY instead of running with nothing in place.
    return kind == u"none";
}

// Hooks that record what the worker asked the window and the system to do.
struct Recorder
{
    // These fields have no lock. The hooks fill them on whatever thread runs
    // UpdateDownloadThread(), and the tests read them after it has returned; hostileTempName()
    // learns that from its atomic result first.
    QStringList labels;
    QStringList startedFiles;
    int closes = 0;
    // Set by a test before the worker starts, to make setLabel answer as if the window had been
    // closed.
    bool windowGone = false;
    // The lambdas keep a pointer to this Recorder, so it must outlive the worker and must not be
    // moved while the hooks are in use. In the threaded tests it is declared before the guard that
    // joins the thread, and so is destroyed after the join.
    UpdateHooks hooks()
    {
        UpdateHooks h;
        h.setLabel = [this](const QString &text) {
            // A refused label is not recorded, so labels holds just the texts the window accepted.
            if (windowGone)
                return false;
            labels << text;
            return true;
        };
        // Records the path and then really starts the program. A test can thus check both the
        // request, in startedFiles, and what actually ran, through dir.started().
        h.startProgram = [this](const QString &file) {
            startedFiles << file;
            return StartProgram(file);
        };
        h.closeWindow = [this] { ++closes; };
        return h;
    }
};

// Watches a folder for the moments a name in it stops naming a file: moved away or removed.
// The program's name must never be among them, or a process killed there leaves no program.
class VacatedNames
{
public:
    explicit VacatedNames(const QString &folder)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        m_ok = m_fd >= 0
            && ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_MOVED_FROM | IN_DELETE) >= 0;
    }
    ~VacatedNames()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool ok() const { return m_ok; }

    // Every event so far; the folder's own events are all queued by the time the calls that
    // made them have returned.
    QStringList names()
    {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char *p = buffer; p < buffer + n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(p);
                if (event->len > 0)
                    m_names << QFile::decodeName(event->name);
                p += sizeof(inotify_event) + event->len;
            }
        }
        return m_names;
    }

private:
    int m_fd;
    bool m_ok = false;
    QStringList m_names;
};

} // namespace

// Nearly all tests follow one path: a ScratchProgram gives a folder with an old program, an
// UpdateOffer serves a file and its signature on the loopback, UpdateDownloadThread() runs with
// the hooks of a Recorder, and then the program file, del.dat, temp.dat, the requests and the
// recorded calls are compared. A result of 0 goes with one window close and one program start, -1
// with neither. The key pairs are the state the tests share; they are made once and then just
// read.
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
    void cleanupLeavesARunningDownload();
    void sizeLimit_data();
    void sizeLimit();
    void stallingServer_data();
    void stallingServer();
    void hostileTempName_data();
    void hostileTempName();
    void updatePress_data();
    void updatePress();
    void progressLabel_data();
    void progressLabel();

private:
    // m_vendor signs the good offers, and its public key is the one the worker is given. m_other
    // signs offers that must be refused although their signature is well formed.
    UpdateKeyPair m_vendor;
    UpdateKeyPair m_other;
};

void TestUpdateDownload::initTestCase()
{
    // Done here because libcurl's global set-up should come before other threads use the library,
    // and several tests start a worker thread or a server.
    curl_global_init(CURL_GLOBAL_ALL);
    m_vendor = GenerateUpdateKeyPair();
    m_other = GenerateUpdateKeyPair();
    // An empty key would make the refusal rows pass for the wrong reason, so the run stops here if
    // key generation failed.
    QVERIFY(!m_vendor.privatePem.isEmpty() && !m_other.privatePem.isEmpty());
    QVERIFY(!OldProgramBytes().isEmpty());
    // If both programs had the same bytes, comparing the file on disk could not tell a replaced
    // program from an untouched one.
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
    QTest::addColumn<bool>("leftover"); // a del.dat of an earlier update is there
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<QString>("startedTag"); // the program that runs afterwards; empty: none
    QTest::addColumn<bool>("tempLeft");
    QTest::addColumn<QStringList>("labels"); // exact; empty with a body: checked for progress instead
    QTest::addColumn<QString>("end"); // with progress: the label after it (and after "下载完成！")

    const QString done = DownloadDoneLabel();
    const QString rejected = UpdateRejectedLabel();
    const QString broken = DownloadBrokenLabel();
    const QByteArray newProgram = NewProgramBytes();
    const QByteArray other = randomBytes(30000);
    const QString no;
    const QString ok = QStringLiteral("good");

    QTest::newRow("good signed update") << newProgram << 200 << Mode::Normal << ok << false << 0 << true
                                        << QStringLiteral("new") << false << QStringList() << no;
    // Signed, but nothing the system can run: the running program goes back and stays open.
    QTest::newRow("1536 bytes in one piece, not a program")
        << randomBytes(1536) << 200 << Mode::Normal << ok << false << -1 << false << no << false
        << QStringList {QString::fromUtf16(u"已下载 1 K"), done, UpdateStartFailedLabel()} << no;
    QTest::newRow("0 bytes, even signed") << QByteArray() << 200 << Mode::Normal << ok << false << -1 << false << no
                                          << false << QStringList {done, rejected} << no;
    QTest::newRow("404") << QByteArray("<html>gone</html>") << 404 << Mode::Normal << ok << false << -1 << false << no
                         << false << QStringList() << no;
    QTest::newRow("500") << QByteArray("oops") << 500 << Mode::Normal << ok << false << -1 << false << no << false
                         << QStringList() << no;
    QTest::newRow("302 not followed") << QByteArray() << 302 << Mode::Normal << ok << false << -1 << false << no
                                      << false << QStringList() << no;
    QTest::newRow("tampered byte") << other << 200 << Mode::Normal << QStringLiteral("tamper") << false << -1 << false
                                   << no << false << QStringList() << rejected;
    QTest::newRow("signed by another key") << other << 200 << Mode::Normal << QStringLiteral("other") << false << -1
                                           << false << no << false << QStringList() << rejected;
    QTest::newRow("no signature") << other << 200 << Mode::Normal << QStringLiteral("missing") << false << -1 << false
                                  << no << false << QStringList() << rejected;
    QTest::newRow("signature cut short") << other << 200 << Mode::Normal << QStringLiteral("short") << false << -1
                                         << false << no << false << QStringList() << rejected;
    QTest::newRow("del.dat left behind") << newProgram << 200 << Mode::Normal << ok << true << 0 << false
                                         << QStringLiteral("old") << false << QStringList() << no;
    QTest::newRow("server closes mid-body")
        << other << 200 << Mode::CloseMidBody << ok << false << -1 << false << no << true << QStringList() << broken;
    QTest::newRow("connection reset mid-body")
        << other << 200 << Mode::ResetMidBody << ok << false << -1 << false << no << true << QStringList() << broken;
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
    QFETCH(QString, end);

    ScratchProgram dir;
    QVERIFY(dir.ok());
    const QByteArray oldProgram = OldProgramBytes();
    const QByteArray earlier("an earlier program, moved aside");
    if (leftover)
        QVERIFY(dir.put(QStringLiteral("del.dat"), earlier));

    UpdateOffer srv;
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
    VacatedNames vacated(QFileInfo(dir.program()).absolutePath());
    QVERIFY(vacated.ok());
    QCOMPARE(UpdateDownloadThread(dir.program(), srv.url(), m_vendor.publicKey, rec.hooks()), result);
    QVERIFY2(!vacated.names().contains(QFileInfo(dir.program()).fileName()), qPrintable(vacated.names().join(u',')));

    // On the wire: a plain GET of the update file, with no header the HTTP layer does not add
    // by itself, and the signature asked for only once a whole file is there to check.
    const QList<LoopbackServer::Request> requests = srv.vendor.requests();
    QVERIFY(!requests.isEmpty());
    QCOMPARE(requests[0].method, QByteArray("GET"));
    QCOMPARE(requests[0].target, QByteArray("/taobao/qvr.exe"));
    QVERIFY(!requests[0].hasHeader("Accept"));
    QVERIFY(!requests[0].header("User-Agent").isEmpty());
    const bool wholeFile = status == 200 && mode == Mode::Normal && !body.isEmpty();
    QList<QByteArray> expectedTargets {"/taobao/qvr.exe"};
    if (wholeFile)
        expectedTargets << "/taobao/qvr.exe.sig";
    QCOMPARE(srv.vendor.targets(), expectedTargets);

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

    // The label: "已下载 n K" after every piece, "下载完成！" once the body is complete, and then
    // why nothing was installed.
    if (!labels.isEmpty() || body.isEmpty() || status != 200) {
        QCOMPARE(rec.labels, labels);
    } else {
        const bool complete = mode == Mode::Normal;
        QStringList progress = rec.labels;
        if (!end.isEmpty()) {
            QVERIFY(!progress.isEmpty());
            QCOMPARE(progress.takeLast(), end);
        }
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
    const bool startTried = result == 0 || labels.contains(UpdateStartFailedLabel());
    QCOMPARE(rec.closes, result == 0 ? 1 : 0);
    QCOMPARE(rec.startedFiles, startTried ? QStringList {dir.program()} : QStringList());
    if (!startedTag.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(dir.started(), QStringList {startedTag}, 20000);
    else
        QCOMPARE(dir.started(), QStringList());
}

void TestUpdateDownload::refusedConnection()
{
    ScratchProgram dir;
    QVERIFY(dir.ok());
    Recorder rec;
    // A port on which connections are refused, so the transfer fails before any response. No label
    // and no temp.dat may result from that.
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
    UpdateOffer srv;
    srv.file.body = NewProgramBytes();
    srv.signature = SignUpdate(m_vendor.privatePem, srv.file.body);
    Recorder rec;
    // Set before the call, so the first label is already turned down. The offer itself is complete
    // and correctly signed, which leaves the missing window as the one reason for -1.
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
    UpdateOffer srv;
    // 400 pieces of 1024 bytes with 20 ms between them take about 8 s, which leaves time to see
    // temp.dat grow and to kill the process before the body is complete.
    srv.file.body = randomBytes(400 * 1024);
    srv.file.chunkSize = 1024;
    srv.file.chunkDelayMs = 20; // long enough to be caught mid-body
    srv.signature = SignUpdate(m_vendor.privatePem, srv.file.body);

    QProcess runner;
    // The download runs in a process of its own because the test has to kill it without ending
    // itself. The key goes as hex, since raw bytes may contain zeros and would not survive as a
    // command-line argument.
    runner.start(QStringLiteral(UPDATE_RUNNER),
                 {dir.program(), srv.url(), QString::fromLatin1(m_vendor.publicKey.toHex())});
    QVERIFY(runner.waitForStarted());
    // The size of a missing file is 0, so this waits both for temp.dat to be created and for its
    // first bytes. The QFileInfo is made anew on every poll because an existing one may answer
    // from its cache.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(dir.temp()).size() > 0, 20000);
    // Kills with SIGKILL, which a process cannot catch: no destructor or clean-up code runs, much
    // as in a power cut. CrashExit below confirms that the runner did not simply finish first.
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
    QTest::addColumn<bool>("aside"); // a del.dat of an earlier update
    QTest::addColumn<QString>("temp"); // what temp.dat is: none, file, link, fifo
    QTest::newRow("del.dat and a cut download") << true << QStringLiteral("file");
    QTest::newRow("only a cut download") << false << QStringLiteral("file");
    QTest::newRow("only del.dat") << true << QStringLiteral("none");
    QTest::newRow("nothing there") << false << QStringLiteral("none");
    // Neither is opened or followed: the link goes, what it points to stays; the FIFO goes
    // without anyone waiting for a writer.
    QTest::newRow("temp.dat links outside") << false << QStringLiteral("link");
    QTest::newRow("temp.dat is a FIFO") << true << QStringLiteral("fifo");
}

void TestUpdateDownload::leftoverCleanup()
{
    QFETCH(bool, aside);
    QFETCH(QString, temp);
    ScratchProgram dir;
    QVERIFY(dir.ok());
    const OutsideFile victim;
    QVERIFY(victim.ok());
    if (aside)
        QVERIFY(placeAt(dir.aside(), QStringLiteral("link"), victim.path)); // removed, not followed
    QVERIFY(placeAt(dir.temp(), temp, victim.path));
    // A name that merely begins with del.dat. It must survive, which shows that the clean-up
    // removes exact names and not a pattern.
    QVERIFY(dir.put(QStringLiteral("del.dat.keep"), "someone else's"));
    RemoveUpdateLeftover(dir.program());
    // exists() follows a link and says false for one whose target is gone, so isSymLink() is asked
    // as well to make sure that the name itself has been removed.
    QVERIFY(!QFileInfo(dir.aside()).exists() && !QFileInfo(dir.aside()).isSymLink());
    QVERIFY(!QFileInfo(dir.temp()).exists() && !QFileInfo(dir.temp()).isSymLink());
    QCOMPARE(ReadAll(dir.program()), OldProgramBytes());
    QCOMPARE(ReadAll(victim.path), QByteArray("keep me"));
    QCOMPARE(ReadAll(dir.file(QStringLiteral("del.dat.keep"))), QByteArray("someone else's"));
}

// The clean-up of a start that comes while the user's download runs leaves its temp.dat alone:
// removing it would lose the download.
void TestUpdateDownload::cleanupLeavesARunningDownload()
{
    ScratchProgram dir;
    QVERIFY(dir.ok());
    QVERIFY(dir.put(QStringLiteral("del.dat"), "the program before an earlier update"));
    UpdateOffer srv;
    srv.file.body = randomBytes(64 * 1024);
    // The server stops halfway, at 32 KiB of 64, and keeps the connection open. That holds the
    // download in a known state while the clean-up runs beside it.
    srv.file.mode = Mode::StallMidBody;
    std::atomic<bool> abort {false};
    // 99 is a marker for "not finished yet"; the worker's expected results are 0 and -1.
    std::atomic<int> result {99};
    Recorder rec;
    const UpdateHooks hooks = rec.hooks();
    std::thread worker([&] {
        // Called inside the worker, before the download begins, so that the transfer made there
        // can be ended from the test's thread.
        SetTransferAbortFlag(&abort);
        result = UpdateDownloadThread(dir.program(), srv.url(), m_vendor.publicKey, hooks);
    });
    // A failing check returns from the test early, and destroying a std::thread that was not
    // joined ends the whole process. The guard raises the abort flag before it joins; otherwise
    // the join would wait on a server that has stopped sending.
    const auto stop = qScopeGuard([&] {
        abort = true;
        worker.join();
    });
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(dir.temp()).size(), qint64(32 * 1024), 20000);
    RemoveUpdateLeftover(dir.program());
    QCOMPARE(QFileInfo(dir.temp()).size(), qint64(32 * 1024));
    // The older del.dat stays as well: while the download runs, the clean-up touches neither file.
    QVERIFY(QFileInfo::exists(dir.aside()));
    abort = true;
    // The next clean-up may take temp.dat only once the download has let go of it, so the test
    // waits for the result and not just for the flag to be set.
    QTRY_COMPARE_WITH_TIMEOUT(result.load(), -1, 20000);
    // Once it has ended, the next clean-up takes both.
    RemoveUpdateLeftover(dir.program());
    QVERIFY(!QFileInfo::exists(dir.temp()));
    QVERIFY(!QFileInfo::exists(dir.aside()));
    QCOMPARE(ReadAll(dir.program()), OldProgramBytes());
}

void TestUpdateDownload::sizeLimit_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("bodySize");
    QTest::addColumn<qint64>("announced"); // -1: the body's own length
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("progress"); // any "已下载" label
    // Must equal the constant in sizeLimit(), which is the value handed to the worker; the rows
    // are built around it. A file of exactly 65536 bytes is accepted, one of 65537 is not.
    constexpr int limit = 64 * 1024;
    QTest::newRow("exactly the limit, signed") << int(Mode::Normal) << limit << qint64(-1) << 0 << true;
    // Refused on its head: no temp.dat is ever made, no byte of the body read.
    QTest::newRow("one byte over, signed") << int(Mode::Normal) << limit + 1 << qint64(-1) << -1 << false;
    QTest::newRow("announces 1 GB, sends a little and waits")
        << int(Mode::Normal) << 1024 << (qint64(1) << 30) << -1 << false;
    // Cut at the limit, instead of filling the disk for as long as the server sends.
    QTest::newRow("endless") << int(Mode::Endless) << 10000 << qint64(-1) << -1 << true;
}

void TestUpdateDownload::sizeLimit()
{
    QFETCH(int, mode);
    QFETCH(int, bodySize);
    QFETCH(qint64, announced);
    QFETCH(int, result);
    QFETCH(bool, progress);
    constexpr int limit = 64 * 1024;
    ScratchProgram dir;
    QVERIFY(dir.ok());
    UpdateOffer srv;
    // The one that is installed must also start, or the running program stays.
    srv.file.body = result == 0 ? runnableBytes(bodySize) : randomBytes(bodySize);
    srv.file.mode = Mode(mode);
    srv.file.announcedLength = announced;
    srv.signature = SignUpdate(m_vendor.privatePem, srv.file.body);
    Recorder rec;
    QCOMPARE(UpdateDownloadThread(dir.program(), srv.url(), m_vendor.publicKey, rec.hooks(), limit), result);
    QCOMPARE(ReadAll(dir.program()), result == 0 ? srv.file.body : OldProgramBytes());
    QCOMPARE(QFileInfo::exists(dir.aside()), result == 0);
    // Over the limit, the file is gone at once; the signature is never asked for.
    QVERIFY(!QFileInfo::exists(dir.temp()));
    QCOMPARE(srv.vendor.targets().size(), result == 0 ? 2 : 1);
    QCOMPARE(!rec.labels.isEmpty(), progress);
    // A download cut at the limit says so instead of stopping at its last "已下载".
    if (progress && result != 0)
        QCOMPARE(rec.labels.last(), DownloadBrokenLabel());
    for (const QString &l : std::as_const(rec.labels)) {
        if (l.startsWith(QString::fromUtf16(u"已下载 ")))
            QVERIFY2(l.mid(4, l.size() - 6).toInt() <= limit / 1024, qPrintable(l));
    }
    QCOMPARE(rec.closes, result == 0 ? 1 : 0);
}

void TestUpdateDownload::stallingServer_data()
{
    QTest::addColumn<QString>("stalls"); // the file or its signature
    QTest::addColumn<int>("mode");
    QTest::addColumn<qint64>("announced"); // -1: the body's own length
    QTest::addColumn<int>("chunkDelayMs"); // > 0: a byte at a time with this pause
    QTest::addColumn<bool>("tempLeft");
    const QString file = QStringLiteral("file"), sig = QStringLiteral("signature");
    // A network error: the download as far as it got stays for the start-up clean-up.
    QTest::newRow("file stalls mid-body") << file << int(Mode::StallMidBody) << qint64(-1) << 0 << true;
    // The 1 is just a flag here: stallingServer() announces twice the real length for any value
    // above 0.
    QTest::newRow("file announces more than it sends") << file << int(Mode::Normal) << qint64(1) << 0 << true;
    QTest::newRow("file trickles a byte every 2 s") << file << int(Mode::Normal) << qint64(-1) << 2000 << true;
    // No signature to check: rejected, the file removed.
    QTest::newRow("signature server silent") << sig << int(Mode::SilentAfterAccept) << qint64(-1) << 0 << false;
    QTest::newRow("signature announces more than it sends") << sig << int(Mode::Normal) << qint64(1) << 0 << false;
    QTest::newRow("signature trickles a byte every 2 s") << sig << int(Mode::Normal) << qint64(-1) << 2000 << false;
}

void TestUpdateDownload::stallingServer()
{
    QFETCH(QString, stalls);
    QFETCH(int, mode);
    QFETCH(qint64, announced);
    QFETCH(int, chunkDelayMs);
    QFETCH(bool, tempLeft);
    // The product's 1 byte/s over 30 s, scaled down in time; the rule is the same.
    SetLowSpeedLimitForTests({100, 2});
    const auto restore = qScopeGuard([] { SetLowSpeedLimitForTests(kLowSpeedLimit); });
    ScratchProgram dir;
    QVERIFY(dir.ok());
    UpdateOffer srv;
    srv.file.body = NewProgramBytes();
    const QByteArray signature = SignUpdate(m_vendor.privatePem, srv.file.body);
    LoopbackServer::Response hostile;
    hostile.mode = Mode(mode);
    hostile.body = stalls == u"file" ? srv.file.body : signature;
    if (announced > 0)
        hostile.announcedLength = hostile.body.size() * 2;
    if (chunkDelayMs > 0) {
        hostile.body = hostile.body.left(1000);
        hostile.chunkSize = 1;
        hostile.chunkDelayMs = chunkDelayMs;
    }
    if (stalls == u"file") {
        srv.file = hostile;
        srv.signature = signature;
    } else {
        srv.signatureReply = hostile;
    }
    Recorder rec;
    QCOMPARE(UpdateDownloadThread(dir.program(), srv.url(), m_vendor.publicKey, rec.hooks()), -1);
    QCOMPARE(ReadAll(dir.program()), OldProgramBytes());
    QVERIFY(QFileInfo(dir.program()).isExecutable());
    QVERIFY(!QFileInfo::exists(dir.aside()));
    QCOMPARE(QFileInfo::exists(dir.temp()), tempLeft);
    QCOMPARE(rec.startedFiles, QStringList());
    QCOMPARE(rec.closes, 0);
    QCOMPARE(rec.labels.contains(DownloadDoneLabel()), stalls == u"signature");
    QVERIFY(!rec.labels.isEmpty());
    QCOMPARE(rec.labels.last(), stalls == u"signature" ? UpdateRejectedLabel() : DownloadBrokenLabel());
}

void TestUpdateDownload::hostileTempName_data()
{
    QTest::addColumn<QString>("temp"); // link, fifo, folder
    QTest::addColumn<QString>("signature"); // good, other
    QTest::addColumn<int>("result");
    // What has the name goes first, and the download makes a file of its own: the link's
    // target is never written, the FIFO never opened.
    QTest::newRow("link to a file outside, good update") << QStringLiteral("link") << QStringLiteral("good") << 0;
    QTest::newRow("link to a file outside, bad signature") << QStringLiteral("link") << QStringLiteral("other") << -1;
    QTest::newRow("FIFO, good update") << QStringLiteral("fifo") << QStringLiteral("good") << 0;
    QTest::newRow("FIFO, bad signature") << QStringLiteral("fifo") << QStringLiteral("other") << -1;
    // What cannot be removed is refused: nothing is written, the program stays.
    QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("good") << -1;
}

void TestUpdateDownload::hostileTempName()
{
    QFETCH(QString, temp);
    QFETCH(QString, signature);
    QFETCH(int, result);
    ScratchProgram dir;
    QVERIFY(dir.ok());
    const OutsideFile victim;
    QVERIFY(victim.ok());
    QVERIFY(placeAt(dir.temp(), temp, victim.path));

    UpdateOffer srv;
    srv.file.body = NewProgramBytes();
    srv.signature = SignUpdate(signature == u"good" ? m_vendor.privatePem : m_other.privatePem, srv.file.body);
    Recorder rec;
    const UpdateHooks hooks = rec.hooks();
    std::atomic<int> got {99};
    // Runs on its own thread because opening a FIFO for writing blocks until someone reads. If the
    // worker did that, the test could still time out and report it instead of hanging.
    std::thread worker([&] { got = UpdateDownloadThread(dir.program(), srv.url(), m_vendor.publicKey, hooks); });
    const auto join = qScopeGuard([&] {
        // Still 99 means that the worker has not returned and may be blocked on the FIFO; it has
        // to be released first, or the join would not end.
        if (got.load() == 99)
            ReleaseFifoWriter(dir.temp());
        worker.join();
    });
    QTRY_VERIFY_WITH_TIMEOUT(got.load() != 99, 20000);
    QCOMPARE(got.load(), result);
    QCOMPARE(ReadAll(victim.path), QByteArray("keep me"));
    QCOMPARE(ReadAll(dir.program()), result == 0 ? srv.file.body : OldProgramBytes());
    // The file is requested, but without a place to write to there is no label and no request for
    // the signature, and the folder is left as it was.
    if (temp == u"folder") {
        QVERIFY(QFileInfo(dir.temp()).isDir());
        QCOMPARE(srv.vendor.targets(), QList<QByteArray> {"/taobao/qvr.exe"});
        QCOMPARE(rec.labels, QStringList());
    } else {
        QVERIFY(!QFileInfo(dir.temp()).exists() && !QFileInfo(dir.temp()).isSymLink());
    }
    if (result == 0)
        QTRY_COMPARE_WITH_TIMEOUT(dir.started(), QStringList {QStringLiteral("new")}, 20000);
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
    // 4294967295 / 1024 is 4194303 when rounded down, so the division must be unsigned: as a
    // signed 32-bit number this count would be -1.
    QTest::newRow("largest count") << 0xFFFFFFFFu << QString::fromUtf16(u"已下载 4194303 K");
}

void TestUpdateDownload::progressLabel()
{
    QFETCH(quint32, bytes);
    QFETCH(QString, label);
    QCOMPARE(DownloadedLabel(bytes), label);
}

void TestUpdateDownload::updatePress_data()
{
    QTest::addColumn<bool>("selfUpdate");
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("press");
    QTest::newRow("self-update, idle") << true << false << int(UpdatePress::Download);
    // A second download would write into the same temp.dat.
    QTest::newRow("self-update, download running") << true << true << int(UpdatePress::Ignore);
    QTest::newRow("packaged") << false << false << int(UpdatePress::OpenVendorSite);
    // The kind of installation is decided before the running flag is looked at, so a packaged
    // program opens the site in both cases.
    QTest::newRow("packaged, flag set anyhow") << false << true << int(UpdatePress::OpenVendorSite);
}

void TestUpdateDownload::updatePress()
{
    QFETCH(bool, selfUpdate);
    QFETCH(bool, running);
    QFETCH(int, press);
    // The enum values are compared as int because the table holds them as int, which also lets a
    // failure print both numbers.
    QCOMPARE(int(DecideUpdatePress(selfUpdate, running)), press);
}

// The guiless main creates a QCoreApplication, so these tests need no display, while the QTRY
// macros can still process events as they wait.
QTEST_GUILESS_MAIN(TestUpdateDownload)
#include "tst_update_download.moc"
