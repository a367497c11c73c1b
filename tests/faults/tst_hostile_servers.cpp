// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// The main window against servers that misbehave: answers just under their size limit, of
// 100 MB and endless ones, a server that accepts and never answers, connections reset mid-body, broken and cut XML, and answers in the wrong
// encoding, for the category fetch and the Paipai search alike. The window must keep running
// its event loop while the transfers last, show what can be read, and close cleanly.
//
// 99 open tabs and one more are tests/browser/tst_browser_slots.
#include "browser/browser_setup.h"
#include "browser/explorer.h"
#include "browser/tab_strip.h"
#include "hostile_vendor.h"
#include "net/transfer_limits.h"
#include "page_html.h"
#include "window_test_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

using namespace faulttest;
using Mode = LoopbackServer::Response::Mode;

namespace {
QString topLevelStatus()
{
    return zh(u"正在读取类目数据,请稍候...");
}
QString loadingTitle()
{
    return zh(u"正在载入数据,请稍候...");
}

constexpr qsizetype kHuge = 100 * 1024 * 1024;
// Large answers just under the limits of their kinds: read whole, however they arrive.
constexpr qsizetype kLargeCategoryAnswer = kCategoryAnswerLimit - 1024 * 1024;
constexpr qsizetype kLargePaipaiAnswer = kPaipaiAnswerLimit - 1024 * 1024;

// Counts the turns of the window thread's event loop: a timer that ticks every 10 ms, and the
// ticks that came while a condition held (a transfer in progress, say). The longest gap
// between two ticks is kept for the log, not judged.
class Ticker : public QObject
{
public:
    explicit Ticker(std::function<bool()> during)
        : m_during(std::move(during))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            ++ticks;
            if (m_during())
                ++ticksDuring;
            if (m_clock.isValid())
                longestGapMs = qMax(longestGapMs, m_clock.restart());
            else
                m_clock.start();
        });
        m_timer.start(10);
    }
    int ticks = 0;
    int ticksDuring = 0;
    qint64 longestGapMs = 0;

private:
    std::function<bool()> m_during;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

LoopbackServer::Response answer(const QByteArray &body, int mode, bool inPieces, const QByteArray &type)
{
    LoopbackServer::Response r;
    r.contentType = type;
    r.body = body;
    r.mode = Mode(mode);
    if (inPieces) {
        // 256 KB pieces with a pause between them: the transfer lasts a good while, and the
        // window thread has to go on meanwhile.
        r.chunkSize = 256 * 1024;
        r.chunkDelayMs = 10;
    }
    return r;
}

// A list of ASCII texts (cids, markers).
QStringList L(std::initializer_list<const char *> texts)
{
    QStringList out;
    for (const char *t : texts)
        out << QString::fromLatin1(t);
    return out;
}

QByteArray gbk(const QString &s)
{
    return TextToGbk(s);
}

// Bytes that are no UTF-8: an overlong slash, a lone continuation byte, a surrogate, 0xFE/0xFF.
QByteArray brokenUtf8()
{
    return QByteArray("a\xC0\xAF"
                      "b\x80"
                      "d\xED\xA0\x80"
                      "e\xFE\xFF"
                      "g");
}
} // namespace

class TestHostileServers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void categoryAnswers_data();
    void categoryAnswers();
    void paipaiAnswers_data();
    void paipaiAnswers();
    void silentServer_data();
    void silentServer();
    void processEndsWithSilentServer();
};

void TestHostileServers::categoryAnswers_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("inPieces");
    QTest::addColumn<QStringList>("cids");
    QTest::addColumn<QStringList>("names"); // empty: names not compared
    QTest::addColumn<QString>("title");

    const QByteArray women = zh(u"女装").toUtf8();
    const QByteArray men = zh(u"男装").toUtf8();
    const QStringList both {zh(u"女装"), zh(u"男装")};
    const QByteArray sound = categoryAnswer({{"16", women}, {"30", men}});
    const QStringList none;

    // Under the limit: the categories on both sides of the padding are found, nothing else appears.
    QTest::newRow("15 MB") << categoryAnswer({{"16", women}}, padding(kLargeCategoryAnswer), {{"30", men}})
                           << int(Mode::Normal) << true << L({"16", "30"}) << both << productTitle();
    QTest::newRow("15 MB, reset halfway")
        << categoryAnswer({{"16", women}}, padding(kLargeCategoryAnswer), {{"30", men}}) << int(Mode::ResetMidBody)
        << true << none << none << failureTitle();
    // Over the limit, as announced or as sent: a failed answer, read no further than the limit.
    QTest::newRow("100 MB") << categoryAnswer({{"16", women}}, padding(kHuge), {{"30", men}}) << int(Mode::Normal)
                            << false << none << none << failureTitle();
    QTest::newRow("endless") << categoryAnswer({{"16", women}}, padding(1024 * 1024), {{"30", men}})
                             << int(Mode::Endless) << false << none << none << failureTitle();
    QTest::newRow("reset mid-body") << sound << int(Mode::ResetMidBody) << false << none << none << failureTitle();
    // A cut or broken answer reads as far as it goes: the categories that ended before the cut or
    // the error are inserted, the one it fell in is not, and the window says it was an answer.
    QTest::newRow("truncated in a name") << sound.left(sound.indexOf(men) + 3) << int(Mode::Normal) << false
                                         << L({"16"}) << QStringList {zh(u"女装")} << productTitle();
    QTest::newRow("truncated in a tag") << sound.left(sound.indexOf("<cid>30") + 3) << int(Mode::Normal) << false
                                        << L({"16"}) << none << productTitle();
    QTest::newRow("mismatched end tag") << categoryAnswer({{"16", women}}, "<item_cat><cid>30</cid></oops>",
                                                          {{"40", men}})
                                        << int(Mode::Normal) << false << L({"16"}) << none << productTitle();
    QTest::newRow("not XML") << QByteArray("\x89PNG\r\n\x1a\n\x01\x02\x03 garbage <<<>>> &&&", 28) << int(Mode::Normal)
                             << false << none << none << productTitle();
    QTest::newRow("only a declaration") << QByteArray("<?xml version=\"1.0\"?>") << int(Mode::Normal) << false << none
                                        << none << productTitle();
    // Wrong encodings: the cids (ASCII) survive whatever the names become.
    QTest::newRow("GBK instead of UTF-8") << categoryAnswer({{"16", gbk(zh(u"女装"))}, {"30", gbk(zh(u"男装"))}})
                                          << int(Mode::Normal) << false << L({"16", "30"}) << none << productTitle();
    QTest::newRow("invalid UTF-8 bytes") << categoryAnswer({{"16", brokenUtf8()}, {"30", men}}) << int(Mode::Normal)
                                         << false << L({"16", "30"}) << none << productTitle();
    // A character cut short, or a five-byte form, becomes replacement characters; the "<" after
    // it stays markup, and both categories are read.
    QTest::newRow("character cut before markup")
        << categoryAnswer({{"16", QByteArray("f\xE6\xB7")}, {"30", men}}) << int(Mode::Normal) << false
        << L({"16", "30"}) << none << productTitle();
    QTest::newRow("five-byte form") << categoryAnswer({{"16", QByteArray("c\xF8\x88\x80\x80\x80")}, {"30", men}})
                                    << int(Mode::Normal) << false << L({"16", "30"}) << none << productTitle();
    // UTF-16 has a zero byte after "<": the answer reads as a text that holds no category.
    QTest::newRow("UTF-16 with BOM") << utf16le(QString::fromUtf8(sound), true) << int(Mode::Normal) << false << none
                                     << none << productTitle();
    QTest::newRow("UTF-16 without BOM") << utf16le(QString::fromUtf8(sound), false) << int(Mode::Normal) << false
                                        << none << none << productTitle();
    // The answer is read up to its first zero byte, as an answer cut there.
    QTest::newRow("zero byte inside") << sound.left(sound.indexOf("<item_cat><cid>30")) + QByteArray(1, '\0')
            + sound.mid(sound.indexOf("<item_cat><cid>30"))
                                      << int(Mode::Normal) << false << L({"16"}) << none << productTitle();
}

void TestHostileServers::categoryAnswers()
{
    QFETCH(QByteArray, body);
    QFETCH(int, mode);
    QFETCH(bool, inPieces);
    QFETCH(QStringList, cids);
    QFETCH(QStringList, names);
    QFETCH(QString, title);

    HostileVendor vendor;
    vendor.script(Kind::TaobaoCategories, answer(body, mode, inPieces, "text/xml"));
    const bool large = body.size() >= 1024 * 1024; // its memory is logged
    body = QByteArray(); // the script holds the bytes now
    const int liveBefore = CategoryItem::liveCount();
    resetPeakResident();
    const qint64 residentBefore = residentNowMb();
    {
        Window w(vendor);
        QVERIFY(w.started());
        Ticker ticker(
            [&] { return vendor.count(Kind::TaobaoCategories) == 1 && w.dlg->windowTitle() == topLevelStatus(); });
        QTRY_VERIFY_WITH_TIMEOUT(w.dlg->windowTitle() != topLevelStatus(), 240000);
        QCOMPARE(w.dlg->windowTitle(), title);
        QCOMPARE(w.topLevelCids(w.dlg->categories().tree(Marketplace::Taobao)), cids);
        if (!names.isEmpty())
            QCOMPARE(w.topLevelNames(w.dlg->categories().tree(Marketplace::Taobao)), names);
        QCOMPARE(vendor.count(Kind::TaobaoCategories), 1);
        if (inPieces) {
            // The window thread went on while the body arrived piece by piece.
            QVERIFY2(ticker.ticksDuring >= 10, qPrintable(QString::number(ticker.ticksDuring)));
            qInfo("%s: %d ticks during the transfer, longest gap %lld ms, resident %lld MB before, peak %lld MB",
                  QTest::currentDataTag(), ticker.ticksDuring, ticker.longestGapMs, residentBefore, peakResidentMb());
        } else if (large) {
            qInfo("%s: resident %lld MB before, peak %lld MB", QTest::currentDataTag(), residentBefore,
                  peakResidentMb());
        }
        // The window still works: the timer goes on, and a category click opens its listing.
        const int ticks = ticker.ticks;
        QTRY_VERIFY(ticker.ticks > ticks + 5);
        if (w.dlg->categories().tree(Marketplace::Taobao)->topLevelItemCount() > 1) {
            w.dlg->OnNMClickTaobaoTree(w.dlg->categories().tree(Marketplace::Taobao)->topLevelItem(1), false);
            QCOMPARE(w.dlg->listingTabs().count(), 2);
        }
    }
    QCOMPARE(CategoryItem::liveCount(), liveBefore);
}

void TestHostileServers::paipaiAnswers_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("inPieces");
    QTest::addColumn<QStringList>("shown"); // record titles in the written page, in order
    QTest::addColumn<bool>("notFound");
    QTest::addColumn<bool>("failed"); // the title then says that nothing was read

    const QByteArray sound = paipaiAnswer({"rec-1", "rec-2"});
    QTest::newRow("31 MB") << paipaiAnswer({"rec-1", "rec-2"}, padding(kLargePaipaiAnswer), {"rec-3"})
                           << int(Mode::Normal) << true << L({"rec-1", "rec-2", "rec-3"}) << false << false;
    // A failed fetch reads as an answer without results, and the title says that nothing was read.
    QTest::newRow("31 MB, reset halfway") << paipaiAnswer({"rec-1"}, padding(kLargePaipaiAnswer), {"rec-3"})
                                          << int(Mode::ResetMidBody) << true << QStringList() << true << true;
    // Over the limit, as announced or as sent: failed, read no further than the limit.
    QTest::newRow("100 MB") << paipaiAnswer({"rec-1", "rec-2"}, padding(kHuge), {"rec-3"}) << int(Mode::Normal) << false
                            << QStringList() << true << true;
    QTest::newRow("endless") << paipaiAnswer({"rec-1"}, padding(1024 * 1024)) << int(Mode::Endless) << false
                             << QStringList() << true << true;
    QTest::newRow("reset mid-body") << sound << int(Mode::ResetMidBody) << false << QStringList() << true << true;
    QTest::newRow("closed mid-body") << sound << int(Mode::CloseMidBody) << false << QStringList() << true << true;
    // A cut or broken answer shows the records that ended before the cut or the error, never
    // the half of the one it fell in.
    QTest::newRow("truncated in a record")
        << sound.left(sound.indexOf("rec-2") + 3) << int(Mode::Normal) << false << L({"rec-1"}) << false << false;
    QTest::newRow("truncated before any record")
        << sound.left(sound.indexOf("<record>") + 4) << int(Mode::Normal) << false << QStringList() << true << false;
    QTest::newRow("mismatched end tag") << paipaiAnswer({"rec-1"}, "<record><text>rec-2</txet></record>", {"rec-3"})
                                        << int(Mode::Normal) << false << L({"rec-1"}) << false << false;
    // Fields missing or empty: the item is still shown, with nothing where they would be.
    QTest::newRow("record without picture or link")
        << paipaiAnswer({"rec-1"}, "<record><text>rec-2</text><img></img><imgL/><credit/></record>")
        << int(Mode::Normal) << false << L({"rec-1", "rec-2"}) << false << false;
    QTest::newRow("not XML, with imgL") << QByteArray("imgL \x01\x02\xFF garbage <<<>>> &&&") << int(Mode::Normal)
                                        << false << QStringList() << false << false;
    // Wrong encodings: the ASCII markers survive whatever the Chinese becomes.
    QTest::newRow("UTF-8 instead of GBK") << paipaiAnswer({"rec-1 " + zh(u"女装连衣裙").toUtf8(), "rec-2"})
                                          << int(Mode::Normal) << false << L({"rec-1", "rec-2"}) << false << false;
    QTest::newRow("invalid GBK bytes") << paipaiAnswer({QByteArray("rec-1 \x81\x20\xFF\x80\xFE"), "rec-2 \x81"})
                                       << int(Mode::Normal) << false << L({"rec-1", "rec-2"}) << false << false;
    // The body is handed on up to its first zero byte: UTF-16 ends after one character.
    QTest::newRow("UTF-16") << utf16le(QString::fromLatin1(sound), true) << int(Mode::Normal) << false << QStringList()
                            << true << false;
}

void TestHostileServers::paipaiAnswers()
{
    QFETCH(QByteArray, body);
    QFETCH(int, mode);
    QFETCH(bool, inPieces);
    QFETCH(QStringList, shown);
    QFETCH(bool, notFound);
    QFETCH(bool, failed);

    HostileVendor vendor;
    vendor.script(Kind::PaipaiSearch, answer(body, mode, inPieces, "text/xml; charset=GBK"));
    const bool large = body.size() >= 1024 * 1024; // its memory is logged
    body = QByteArray();
    resetPeakResident();
    const qint64 residentBefore = residentNowMb();
    Window w(vendor);
    QVERIFY(w.started());
    w.showPaipai();
    QTRY_COMPARE_WITH_TIMEOUT(w.topLevelCids(w.dlg->categories().tree(Marketplace::Paipai)), L({"16"}), 30000);
    w.dlg->categories()
        .tree(Marketplace::Paipai)
        ->setCurrentItem(w.dlg->categories().tree(Marketplace::Paipai)->topLevelItem(1));
    w.dlg->control<QPushButton>(ControlId::PaipaiSearch)->click();
    CExplorer *b = w.dlg->listingTabs().current()->view();
    QVERIFY(b);
    QCOMPARE(w.dlg->windowTitle(), loadingTitle());
    Ticker ticker([&] { return vendor.count(Kind::PaipaiSearch) == 1 && w.dlg->windowTitle() == loadingTitle(); });
    QTRY_COMPARE_WITH_TIMEOUT(w.dlg->windowTitle(), failed ? failureTitle() : productTitle(), 240000);
    // Whatever came, the tab shows a whole result page: its head gives the title.
    QTRY_COMPARE_WITH_TIMEOUT(b->title(), QStringLiteral("1/4000"), 60000);
    // Written in full once the page foot (the counter's picture) is there.
    QTRY_VERIFY_WITH_TIMEOUT(PageHtml(b).contains(QStringLiteral("stat.gif")), 60000);
    const QString html = PageHtml(b);
    QCOMPARE(html.contains(notFoundText()), notFound);
    QStringList titles;
    static const QRegularExpression title(QStringLiteral("<span class=\"div_title1\">(rec[^< ]*)"));
    for (auto it = title.globalMatch(html); it.hasNext();)
        titles << it.next().captured(1);
    QVERIFY2(titles == shown, qPrintable(titles.join(u',') + QStringLiteral(" in ") + html.left(3000)));
    QCOMPARE(html.count(QStringLiteral("class=\"li\"")), shown.size());
    QVERIFY(!html.contains(QStringLiteral("xxxxxxxx"))); // no padding reaches the page
    if (inPieces) {
        QVERIFY2(ticker.ticksDuring >= 10, qPrintable(QString::number(ticker.ticksDuring)));
        qInfo("%s: %d ticks during the transfer, longest gap %lld ms, resident %lld MB before, peak %lld MB",
              QTest::currentDataTag(), ticker.ticksDuring, ticker.longestGapMs, residentBefore, peakResidentMb());
    } else if (large) {
        qInfo("%s: resident %lld MB before, peak %lld MB", QTest::currentDataTag(), residentBefore, peakResidentMb());
    }
    QCOMPARE(vendor.count(Kind::PaipaiSearch), 1);
}

void TestHostileServers::silentServer_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("category fetch") << int(Kind::TaobaoCategories);
    QTest::newRow("Paipai fetch") << int(Kind::PaipaiSearch);
}

void TestHostileServers::silentServer()
{
    QFETCH(int, kind);
    HostileVendor vendor;
    LoopbackServer::Response silent;
    silent.mode = Mode::SilentAfterAccept;
    vendor.script(Kind(kind), silent);
    const int liveBefore = CategoryItem::liveCount();
    auto w = std::make_unique<Window>(vendor);
    QVERIFY(w->started());
    QString waiting = topLevelStatus();
    if (Kind(kind) == Kind::PaipaiSearch) {
        // The category answers first, so that only the Paipai fetch waits.
        w->showPaipai();
        QTRY_COMPARE_WITH_TIMEOUT(w->topLevelCids(w->dlg->categories().tree(Marketplace::Paipai)), L({"16"}), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(w->topLevelCids(w->dlg->categories().tree(Marketplace::Taobao)), L({"16"}), 30000);
        QCOMPARE(w->dlg->windowTitle(), productTitle());
        w->dlg->listings().showCategoryListing(Marketplace::Paipai,
                                               w->dlg->categories().tree(Marketplace::Paipai)->topLevelItem(1));
        waiting = loadingTitle();
    }
    QTRY_COMPARE_WITH_TIMEOUT(vendor.count(Kind(kind)), 1, 30000);
    Ticker ticker([&] { return w && w->dlg && w->dlg->windowTitle() == waiting; });
    // The window thread goes on while the worker waits for an answer that never comes.
    QTRY_VERIFY2_WITH_TIMEOUT(ticker.ticksDuring >= 30, qPrintable(w->dlg->windowTitle()), 60000);
    QCOMPARE(w->dlg->windowTitle(), waiting);
    QVERIFY(w->hub.runningWorkers() >= 1);
    // Closing ends the waiting transfer: the hub's shutdown returns with every worker joined.
    QVERIFY(w->dlg->close());
    w->close();
    QCOMPARE(w->hub.runningWorkers(), 0);
    w.reset();
    QCOMPARE(CategoryItem::liveCount(), liveBefore);
    QCOMPARE(vendor.count(Kind(kind)), 1); // given up, not retried
}

// The same, to the very end: a process whose window waits on a silent server when it is closed
// exits by itself, with no thread left to keep it alive.
void TestHostileServers::processEndsWithSilentServer()
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--silent-server-run")});
    QVERIFY(child.waitForStarted());
    QVERIFY2(child.waitForFinished(120000), "the process did not end");
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("closed while waiting"));
}

namespace {
// The child of processEndsWithSilentServer: the window on a server that never answers the
// category or the Paipai request, closed by its own menu while both wait. Exit code 0 only
// when both requests were waiting at the close.
int silentServerRun(int argc, char **argv)
{
    QApplication app(argc, argv);
    HostileVendor vendor;
    LoopbackServer::Response silent;
    silent.mode = Mode::SilentAfterAccept;
    vendor.script(Kind::TaobaoCategories, silent);
    vendor.script(Kind::PaipaiSearch, silent);
    WorkerHub hub;
    ServerSettings settings(vendor.host(), vendor.host(), vendor.host());
    int code = 1;
    {
        CQVRDlg dlg(settings, hub);
        dlg.show();
        if (QTest::qWaitFor([&] { return dlg.listingTabs().count() == 1; }, 30000)) {
            // A Paipai listing of the Taobao root: the Paipai tree stays out of it.
            dlg.listings().showCategoryListing(Marketplace::Paipai,
                                               dlg.categories().tree(Marketplace::Taobao)->topLevelItem(0));
            // Both requests wait, and the version worker has ended.
            if (QTest::qWaitFor(
                    [&] {
                        return vendor.count(Kind::TaobaoCategories) == 1 && vendor.count(Kind::PaipaiSearch) == 1
                            && hub.runningWorkers() == 2;
                    },
                    30000)) {
                code = 0;
                fputs("closed while waiting\n", stdout);
                fflush(stdout);
            }
        }
        dlg.OnSysCommand(0xF060);
    }
    hub.shutdown();
    return code;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && qstrcmp(argv[1], "--silent-server-run") == 0) {
        PrepareWindowTestProcess();
        return silentServerRun(argc, argv);
    }
    return RunWindowTest<TestHostileServers>(argc, argv);
}

#include "tst_hostile_servers.moc"
