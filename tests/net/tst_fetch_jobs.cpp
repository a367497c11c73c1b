// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// The fetch jobs on the worker hub: each hands its one result to the callback it was given, on the
// hub's thread while the worker waits, and a closing hub runs no callback at all.
#include "categories/category_fetch.h"
#include "listings/paipai_fetch.h"
#include "listings/result_page.h"
#include "loopback_server.h"
#include "net/server_settings.h"
#include "net/worker_hub.h"
#include "update/update_jobs.h"

#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

using Response = LoopbackServer::Response;

namespace {
// The server fills each of the three host arguments, so whichever host a job picks, its request
// reaches the loopback server and is recorded there.
ServerSettings settingsFor(const LoopbackServer &server)
{
    return ServerSettings(server.host(), server.host(), server.host());
}

// Copies the string's 16-bit units as they lie in memory, with no byte order mark and no closing
// zero; the low byte comes first on a little-endian machine. The 12 characters of "qvrver=1.0.3"
// give 24 bytes.
QByteArray utf16le(const QString &text)
{
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}
} // namespace

// Each test has a hub of its own, so no worker or pending callback carries over from one test to
// the next.
class TestFetchJobs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void categoryAnswer();
    void categoryFailure();
    void paipaiPage();
    void versionStatus();
    void closingHubRunsNoCallback();
};

void TestFetchJobs::categoryAnswer()
{
    LoopbackServer server([](const LoopbackServer::Request &) {
        Response r;
        // The escaped bytes are the UTF-8 form of the two characters compared below. The second
        // category leaves out is_parent on purpose, to cover the missing element.
        r.body = "<item_cats><item_cat><cid>16</cid><is_parent>true</is_parent><name>\xe5\xa5\xb3\xe8\xa3\x85</name>"
                 "</item_cat><item_cat><cid>1601</cid><name>b</name></item_cat></item_cats>";
        return r;
    });
    const ServerSettings settings = settingsFor(server);
    WorkerHub hub;
    std::unique_ptr<CategoryAnswer> received;
    bool onHubThread = false;
    int calls = 0;
    // The lambdas capture by reference, so the settings, the hub and the result variables must
    // outlive the worker.
    hub.start([&] {
        CategoryFetchThread(QStringLiteral("/taobao/tb_itemcats.php?parent_cid=16"), settings, hub,
                            [&](std::unique_ptr<CategoryAnswer> answer) {
                                ++calls;
                                onHubThread = QThread::currentThread() == hub.thread();
                                received = std::move(answer);
                            });
    });
    // The wait processes events on this thread while it polls; a plain blocking wait would keep a
    // callback meant for this thread from running.
    QTRY_COMPARE(calls, 1);
    QVERIFY(onHubThread);
    QVERIFY(received);
    // The categories arrive read, in their order; the bytes stayed with the worker.
    QVERIFY(received->nonEmpty);
    QCOMPARE(received->entries.size(), size_t(2));
    QCOMPARE(received->entries[0].cid, QStringLiteral("16"));
    QCOMPARE(received->entries[0].isParent, 1);
    QCOMPARE(received->entries[0].name, QString::fromUtf16(u"女装"));
    QCOMPARE(received->entries[1].cid, QStringLiteral("1601"));
    // No is_parent in the answer reads as 0, not as an error.
    QCOMPARE(received->entries[1].isParent, 0);
    // If no request came, value(0) yields an empty request and the comparison fails, where
    // indexing the list would be out of range.
    QCOMPARE(server.requests().value(0).target, QByteArray("/taobao/tb_itemcats.php?parent_cid=16"));
    hub.shutdown();
    // Still one call after the shutdown: closing the hub hands over no second answer.
    QCOMPARE(calls, 1);
}

// A failed fetch still calls back once, with a null pointer in place of the answer.
void TestFetchJobs::categoryFailure()
{
    // A port nobody listens on: the connection is refused.
    const ServerSettings settings(QStringLiteral("127.0.0.1:1"), QStringLiteral("127.0.0.1:1"),
                                  QStringLiteral("127.0.0.1:1"));
    WorkerHub hub;
    int calls = 0;
    bool gotNull = false;
    hub.start([&] {
        CategoryFetchThread(QStringLiteral("/paipai/xmldata/0.xml"), settings, hub,
                            [&](std::unique_ptr<CategoryAnswer> answer) {
                                ++calls;
                                gotNull = !answer;
                            });
    });
    // Allows the refused connection far more than the macro's default five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 30000);
    QVERIFY(gotNull);
    hub.shutdown();
}

void TestFetchJobs::paipaiPage()
{
    LoopbackServer server([](const LoopbackServer::Request &) {
        Response r;
        r.contentType = "text/xml; charset=GBK";
        r.body = "<list><record><text>abc</text><imgL>x</imgL></record></list>";
        return r;
    });
    const ServerSettings settings = settingsFor(server);
    // The job and the expected page below must use the same settings, or the two pages could
    // differ for reasons unrelated to the fetch.
    const ResultPageSettings pageSettings = ResultPageSettings::fromBuild();
    WorkerHub hub;
    std::unique_ptr<QByteArray> page;
    bool onHubThread = false;
    bool fetched = false;
    hub.start([&] {
        PaipaiFetchThread(QStringLiteral("/xml?PageNum=1"), settings, pageSettings, hub,
                          [&](std::unique_ptr<QByteArray> p, bool read) {
                              onHubThread = QThread::currentThread() == hub.thread();
                              fetched = read;
                              page = std::move(p);
                          });
    });
    QTRY_VERIFY(page);
    QVERIFY(onHubThread);
    QVERIFY(fetched);
    // The page made from the answer, the same as the one made here from the same bytes.
    QCOMPARE(
        *page,
        PaipaiResultPage(QByteArrayView("<list><record><text>abc</text><imgL>x</imgL></record></list>"), pageSettings));
    // Equality alone would also hold if both pages had lost the record, so its text is looked for
    // too.
    QVERIFY(page->contains("abc"));
    QCOMPARE(server.requests().value(0).target, QByteArray("/xml?PageNum=1"));
    hub.shutdown();
}

void TestFetchJobs::versionStatus()
{
    LoopbackServer server([](const LoopbackServer::Request &) {
        Response r;
        r.contentType = "text/plain";
        r.body = utf16le(QStringLiteral("qvrver=1.0.3"));
        return r;
    });
    ServerSettings settings = settingsFor(server);
    WorkerHub hub;
    // Stands for no status yet, so the wait below ends only once the callback has stored one.
    int status = -1;
    bool onHubThread = false;
    // Called directly with the hub, unlike the fetch functions, which the tests run inside
    // hub.start.
    StartVersionCheck(hub, settings, [&](VersionStatus s) {
        onHubThread = QThread::currentThread() == hub.thread();
        status = s;
    });
    QTRY_COMPARE(status, int(UpdateAvailable));
    QVERIFY(onHubThread);
    hub.shutdown();
}

void TestFetchJobs::closingHubRunsNoCallback()
{
    LoopbackServer server([](const LoopbackServer::Request &) {
        Response r;
        // The server takes the request and never answers, so neither fetch can finish before the
        // shutdown.
        r.mode = Response::Mode::SilentAfterAccept;
        return r;
    });
    const ServerSettings settings = settingsFor(server);
    const ResultPageSettings pageSettings = ResultPageSettings::fromBuild();
    WorkerHub hub;
    // Atomic because a callback that wrongly ran could do so on either worker's thread.
    std::atomic<int> calls {0};
    hub.start([&] {
        CategoryFetchThread(QStringLiteral("/c"), settings, hub, [&](std::unique_ptr<CategoryAnswer>) { ++calls; });
    });
    hub.start([&] {
        PaipaiFetchThread(QStringLiteral("/p"), settings, pageSettings, hub,
                          [&](std::unique_ptr<QByteArray>, bool) { ++calls; });
    });
    // Both requests must have arrived first; otherwise the shutdown might meet a worker that had
    // not begun its transfer, and the test would not cover the abort.
    QTRY_COMPARE(server.requestCount(), 2);
    // The shutdown aborts both transfers and joins the workers: what they would hand over is
    // freed unhandled.
    hub.shutdown();
    QCOMPARE(hub.runningWorkers(), 0);
    QCOMPARE(calls.load(), 0);
}

QTEST_GUILESS_MAIN(TestFetchJobs)
#include "tst_fetch_jobs.moc"
