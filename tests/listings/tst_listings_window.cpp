// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// Searches, Paipai result pages and the pager of the main window, end to end with the real
// browser engine against the bundled vendor server (and, where an answer must wait or be
// hostile, a scripted Paipai endpoint) on loopback.
#include "answer_gate.h"
#include "app/qvr_dlg.h"
#include "browser/browser_setup.h"
#include "browser/explorer.h"
#include "browser/explorer_page.h"
#include "browser/listing_tabs.h"
#include "categories/category_panel.h"
#include "listings/listing_actions.h"
#include "browser/tab_lifecycle.h"
#include "browser/tab_strip.h"
#include "bundled_window.h"
#include "categories/category_item.h"
#include "categories/my_tree_ctrl.h"
#include "listings/pager.h"
#include "listings/result_page.h"
#include "loopback_server.h"
#include "net/server_settings.h"
#include "net/worker_hub.h"
#include "text/gbk.h"
#include "page_html.h"
#include "window_test_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {
// Takes a UTF-16 literal, so the Chinese texts are compared as UTF-16 code units from end to end.
// The comparisons are exact: the loading caption has an ASCII comma, the failure caption a
// full-width one.
QString zh(const char16_t *s)
{
    return QString::fromUtf16(s);
}

// Asks the server for its log on every call, so that a QTRY_ macro around it sees lines added
// since the last poll. The match is a case-sensitive substring of a whole line; an empty list
// means no such request has been logged so far.
QStringList logLines(const BundledServer &srv, const QString &containing)
{
    QStringList out;
    for (const QString &line : srv.log().split(u'\n'))
        if (line.contains(containing))
            out << line;
    return out;
}

// One record that tries two ways into the written page. The title holds entity-escaped markup,
// which becomes tags once decoded. The picture and the link hold a bare quotation mark, which is
// legal in XML text and would end an HTML attribute early. Either script would overwrite
// document.title, so an unchanged title shows that neither ran.
QByteArray hostileAnswer()
{
    const QString record = zh(
        u"<record><text>&lt;script&gt;document.title='script ran'&lt;/script&gt;&lt;b class=\"h\"&gt;高亮&lt;/b&gt;"
        u"</text><img>http://127.0.0.1:1/p.jpg\" onerror=\"document.title='attribute ran'</img><imgL>x</imgL>"
        u"<link>http://127.0.0.1:1/item\" id=\"injected</link><commid>1</commid><nick>n</nick><shoplink>2</shoplink>"
        u"<credit>seller1.gif</credit><expressprice>0</expressprice><money>1</money><addr>a</addr></record>");
    return TextToGbk(QStringLiteral("<list>") + record + QStringLiteral("</list>"));
}
// A Paipai category of the tree, its listing opened in a new tab; the category's item.
QTreeWidgetItem *showPaipaiCategory(BundledWindow &w)
{
    // The tree owns the item once it is added, so the pointer returned here is valid only as long
    // as the window. Callers keep it to click the same category again.
    auto *item = new CategoryItem(QStringLiteral("cat"), CategoryNode {0, 0, QStringLiteral("77"), 0});
    w.tree(Marketplace::Paipai)->addTopLevelItem(item);
    w.dlg->listings().showCategoryListing(Marketplace::Paipai, item);
    return item;
}
} // namespace

// Lets Marketplace be a test data column, as typedHashStaysInTheQuery_data uses it. It has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Marketplace)

class TestListingsWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void taobaoSearchAndPager();
    void paipaiSearchPagesAndSorts();
    void typedHashStaysInTheQuery_data();
    void typedHashStaysInTheQuery();
    void resultPageRunsNoScript();
    void lateAnswerWritesNothing_data();
    void lateAnswerWritesNothing();
    void overtakenAnswerWritesNothing();
    void unreachableEndpointSaysSo();
    void failedListingFetchedAgainOnItsClick_data();
    void failedListingFetchedAgainOnItsClick();
    void taobaoErrorPageLoadedAgainOnItsClick_data();
    void taobaoErrorPageLoadedAgainOnItsClick();
    void pagerShowsTheCurrentTab();
};

// Goes through one Taobao listing in a single tab: search, next page, last page, re-sort. Each
// step starts from the state the one before has left, so the order matters. After a click the
// pager's page and address() are checked at once, while whatever depends on the loaded page is
// polled.
void TestListingsWindow::taobaoSearchAndPager()
{
    BundledServer srv;
    QVERIFY2(srv.start(), qPrintable(srv.failure()));
    BundledWindow w(srv);
    QVERIFY(w.started());

    // Without a selected category the button does nothing.
    w.tree(Marketplace::Taobao)->setCurrentItem(nullptr);
    w.click(ControlId::TaobaoSearch);
    // Still the one tab of the start-up.
    QCOMPARE(w.tabs().strip()->count(), 1);

    w.tree(Marketplace::Taobao)->setCurrentItem(w.tree(Marketplace::Taobao)->topLevelItem(0));
    // The choice is read when the search button is clicked. The one entry 江浙沪 must come out as
    // three provinces in the area parameter below.
    w.dlg->control<QComboBox>(ControlId::Location)->setCurrentText(zh(u"江浙沪"));
    w.click(ControlId::TaobaoSearch);
    QCOMPARE(w.tabs().strip()->count(), 2);
    CExplorer *b = w.current();
    QVERIFY(b);
    const int slot = w.currentTab()->slot();
    // With no keyword typed the tab is named after the category; typedHashStaysInTheQuery shows
    // the typed keyword in its place.
    QCOMPARE(w.tabs().strip()->tabText(w.tabs().strip()->currentIndex()), zh(u"所有商品"));
    const QString expectedStart = w.settings.serverUrl()
        + zh(u"/taobao/tbk_items.php?cid=0&area=江苏,浙江,上海&sort=commissionVolume_desc&keyword=&auto_send=false");
    // Only the start can be compared, since the address ends in a timestamp that differs from run
    // to run.
    QVERIFY2(w.tab(slot)->address().startsWith(expectedStart), qPrintable(w.tab(slot)->address()));
    QVERIFY(w.tab(slot)->address().contains(
        QStringLiteral("&start_credit=1heart&end_credit=5goldencrown&page_no=1&timestamp=")));

    // The pager follows the listing's title "page/total".
    QTRY_VERIFY_WITH_TIMEOUT(w.count(slot) != 0, 30000);
    // The second number of the title is not the page count itself: "3/120" gives 4 pages in
    // pagerShowsTheCurrentTab. The title is therefore parsed here as well, and the tab's count
    // compared with the result.
    const auto fromTitle = PageStateFromTitle(b->title());
    QVERIFY2(fromTitle, qPrintable(b->title()));
    QCOMPARE(w.page(slot), 1);
    QCOMPARE(w.count(slot), fromTitle->count);
    // With only two pages, page 2 would also be the last, and the check below that all four
    // buttons are enabled there would fail.
    QVERIFY2(w.count(slot) > 2, "the demo listing of all goods has more than two pages");
    QCOMPARE(w.pageList()->count(), w.count(slot));
    // List entries count from 0 and pages from 1, so page 1 is entry 0 and page 2 is entry 1.
    QCOMPARE(w.pageList()->currentIndex(), 0);
    QVERIFY(!w.enabled(ControlId::FirstPage) && !w.enabled(ControlId::PrevPage) && w.enabled(ControlId::NextPage)
            && w.enabled(ControlId::LastPage));

    // Next page: the address read back encoded keeps its escapes; only page and timestamp change.
    const QString before = w.tab(slot)->shownAddress();
    // These escapes are 江苏 in UTF-8. They make sure that the address taken as the base really is
    // the encoded form; otherwise the prefix check after the click would not show that escapes
    // survive.
    QVERIFY2(before.contains(QStringLiteral("%E6%B1%9F%E8%8B%8F")), qPrintable(before));
    w.click(ControlId::NextPage);
    // Needs no wait: the click itself moves the pager, before the new page has loaded.
    QCOMPARE(w.page(slot), 2);
    QVERIFY(w.tab(slot)->address().startsWith(before.left(before.indexOf(QStringLiteral("page_no")))
                                              + QStringLiteral("page_no=2&timestamp=")));
    // address() changes with the click, shownAddress() only when the browser has gone there. The
    // title comes later still, so it has its own wait.
    QTRY_VERIFY_WITH_TIMEOUT(w.tab(slot)->shownAddress().contains(QStringLiteral("page_no=2&")), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(b->title().startsWith(QStringLiteral("2/")), 30000);
    QCOMPARE(w.pageList()->currentIndex(), 1);
    QVERIFY(w.enabled(ControlId::FirstPage) && w.enabled(ControlId::PrevPage) && w.enabled(ControlId::NextPage)
            && w.enabled(ControlId::LastPage));

    // Last page, then a re-sort: page 1 in the new order, the count kept.
    w.click(ControlId::LastPage);
    QCOMPARE(w.page(slot), w.count(slot));
    QVERIFY(w.enabled(ControlId::FirstPage) && !w.enabled(ControlId::NextPage));
    // Waits until the browser is at the last page, so that the re-sort does not begin in the
    // middle of a page turn.
    QTRY_VERIFY_WITH_TIMEOUT(w.tab(slot)->shownAddress().contains(QStringLiteral("page_no=%1&").arg(w.count(slot))),
                             30000);
    const int count = w.count(slot);
    // Setting the index from code does not emit activated(), the signal of a user's choice, so the
    // handler is called directly.
    w.dlg->control<QComboBox>(ControlId::SortOrder)->setCurrentIndex(2);
    w.dlg->OnCbnSelchangeSortCombo();
    QCOMPARE(w.page(slot), 1);
    // Compared before the re-sorted page can have given a title: the count is carried over, not
    // reset to 0 and learned again.
    QCOMPARE(w.count(slot), count);
    QVERIFY2(w.tab(slot)->address().contains(QStringLiteral("&sort=price_desc&keyword=&")),
             qPrintable(w.tab(slot)->address()));
    // The area filter must survive the rewriting of the sort parameter, still escaped once and not
    // twice.
    QVERIFY(w.tab(slot)->address().contains(QStringLiteral("%E6%B1%9F%E8%8B%8F")));
    QTRY_VERIFY_WITH_TIMEOUT(!logLines(srv, QStringLiteral("sort=price_desc")).isEmpty(), 30000);
}

// The same round for Paipai, where the program fetches the answer and writes the result page into
// the tab itself. The window caption marks each fetch: the loading text from the click on, the
// product name once the answer has been handled. The test uses it to know when a step is over.
void TestListingsWindow::paipaiSearchPagesAndSorts()
{
    BundledServer srv;
    QVERIFY2(srv.start(), qPrintable(srv.failure()));
    BundledWindow w(srv);
    QVERIFY(w.started());
    QVERIFY(w.showPaipai());
    QTreeWidgetItem *root = w.tree(Marketplace::Paipai)->topLevelItem(0);
    w.tree(Marketplace::Paipai)->setCurrentItem(root);

    w.click(ControlId::PaipaiSearch);
    // Checked without a wait, since the click sets the caption before any answer can be handled.
    QCOMPARE(w.dlg->windowTitle(), zh(u"正在载入数据,请稍候..."));
    CExplorer *b = w.current();
    QVERIFY(b);
    const int slot = w.currentTab()->slot();
    QCOMPARE(w.currentTab()->origin().market, Marketplace::Paipai);
    // With no keyword typed the address carries KeyWord=特价. It has no host, and the comparison
    // stops at "t=" because the value after it is not predictable.
    QVERIFY2(w.tab(slot)->address().startsWith(
                 zh(u"/xml?ac=1&cluster=1&NewProp=&Property=&sClassid=0&OrderStyle=80&PageSize=39&Address=&"
                    u"SaleType=&Degree2=&AuthType=&BeginPrice=&EndPrice=&KeyWord=特价&OnlineState=2"
                    u"&PayType1=&PageNum=1&t=")),
             qPrintable(w.tab(slot)->address()));

    // The written page's title gives 99 pages; the caption is back.
    QTRY_COMPARE_WITH_TIMEOUT(w.count(slot), 99, 30000);
    QCOMPARE(w.page(slot), 1);
    QCOMPARE(w.dlg->windowTitle(), zh(u"Quelvar网购助手"));
    QCOMPARE(w.pageList()->count(), 99);
    QCOMPARE(w.pageList()->itemText(98), zh(u"第99页"));
    // The page count can be known before the browser holds the finished page, so the HTML is
    // polled separately. The checks that follow read it once.
    QTRY_VERIFY_WITH_TIMEOUT(PageHtml(b).contains(QStringLiteral("<div class=\"li\">")), 30000);
    const QString html = PageHtml(b);
    // One block for each of the goods, as many as PageSize=39 asks for.
    QCOMPARE(html.count(QStringLiteral("<div class=\"li\">")), 39);
    QVERIFY(html.contains(zh(u"运费:")));
    QCOMPARE(b->title(), QStringLiteral("1/4000"));
    // The counter shows its <noscript> picture, which reaches the media server.
    QTRY_VERIFY_WITH_TIMEOUT(!logLines(srv, QStringLiteral("/counter/stat.gif")).isEmpty(), 30000);
    // That a request is absent means something only after the picture has been logged: by then the
    // page's counter has been dealt with, and a script would have been asked for.
    QVERIFY(logLines(srv, QStringLiteral("/counter/stat.js")).isEmpty());

    // Next page asks the endpoint for PageNum 2, last page for 99.
    w.click(ControlId::NextPage);
    QCOMPARE(w.page(slot), 2);
    QCOMPARE(w.dlg->windowTitle(), zh(u"正在载入数据,请稍候..."));
    QTRY_VERIFY_WITH_TIMEOUT(!logLines(srv, QStringLiteral("&PageNum=2&t=")).isEmpty(), 30000);
    // Lets the answer for page 2 be handled before the next click. What happens when a click
    // overtakes an answer is tested in overtakenAnswerWritesNothing.
    QTRY_COMPARE_WITH_TIMEOUT(w.dlg->windowTitle(), zh(u"Quelvar网购助手"), 30000);
    w.click(ControlId::LastPage);
    QCOMPARE(w.page(slot), 99);
    QVERIFY(w.tab(slot)->address().contains(QStringLiteral("&PageNum=99&t=")));
    QVERIFY(w.enabled(ControlId::FirstPage) && w.enabled(ControlId::PrevPage) && !w.enabled(ControlId::NextPage)
            && !w.enabled(ControlId::LastPage));
    QTRY_VERIFY_WITH_TIMEOUT(!logLines(srv, QStringLiteral("&PageNum=99&t=")).isEmpty(), 30000);

    // A page from the list, then re-sorting from there.
    w.pageList()->setCurrentIndex(6);
    w.dlg->OnCbnSelchangePageCombo();
    // Entry 6 is page 7: one more than the index.
    QCOMPARE(w.page(slot), 7);
    w.dlg->control<QComboBox>(ControlId::SortOrder)->setCurrentIndex(4);
    w.dlg->OnCbnSelchangeSortCombo();
    QCOMPARE(w.page(slot), 1);
    // A new order goes back to page 1 but keeps the 99 pages, before its own answer is in.
    QCOMPARE(w.count(slot), 99);
    QVERIFY2(w.tab(slot)->address().contains(QStringLiteral("&OrderStyle=24&PageSize=39&")),
             qPrintable(w.tab(slot)->address()));
    QVERIFY(w.tab(slot)->address().contains(QStringLiteral("&PageNum=1&t=")));
    QTRY_VERIFY_WITH_TIMEOUT(!logLines(srv, QStringLiteral("OrderStyle=24")).isEmpty(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(w.dlg->windowTitle(), zh(u"Quelvar网购助手"), 30000);
}

// A bare "#" starts the fragment of a URL, which is not sent to the server: all that follows the
// keyword would be lost. Each expected text therefore runs on past "a%23b" into later parameters,
// the filters for Taobao and the page number for Paipai.
void TestListingsWindow::typedHashStaysInTheQuery_data()
{
    QTest::addColumn<Marketplace>("market");
    QTest::addColumn<QString>("expected");
    QTest::newRow("taobao search") << Marketplace::Taobao
                                   << QStringLiteral(
                                          "&keyword=a%23b&auto_send=false&is_guarantee=false&mall_item=true&");
    QTest::newRow("paipai search") << Marketplace::Paipai
                                   << QStringLiteral("&KeyWord=a%23b&OnlineState=2&PayType1=&PageNum=1&t=");
}

void TestListingsWindow::typedHashStaysInTheQuery()
{
    QFETCH(Marketplace, market);
    QFETCH(QString, expected);
    BundledServer srv;
    QVERIFY2(srv.start(), qPrintable(srv.failure()));
    BundledWindow w(srv);
    QVERIFY(w.started());
    if (market == Marketplace::Paipai)
        QVERIFY(w.showPaipai());
    w.tree(market)->setCurrentItem(w.tree(market)->topLevelItem(0));
    w.dlg->control<QLineEdit>(ControlId::Keyword)->setText(QStringLiteral("a#b"));
    // Sets a filter whose parameter comes after the keyword, so that the Taobao row can see
    // mall_item=true arrive.
    w.dlg->control<QCheckBox>(ControlId::Mall)->setChecked(true);
    w.click(market == Marketplace::Taobao ? ControlId::TaobaoSearch : ControlId::PaipaiSearch);
    // The tab shows the keyword as typed; the escaping belongs to the address alone.
    QCOMPARE(w.tabs().strip()->tabText(w.tabs().strip()->currentIndex()), QStringLiteral("a#b"));
    // The "#" reaches the server inside the keyword; the filters and the page after it do too.
    QTRY_VERIFY_WITH_TIMEOUT(!logLines(srv, expected).isEmpty(), 30000);
    // A target cut off at the "#" would end right after the "a", with a space next in the log
    // line. Looked for only once the whole request has been logged, so that an empty result is not
    // just an early one.
    for (const QString &cut : {QStringLiteral("keyword=a "), QStringLiteral("KeyWord=a ")})
        QVERIFY(logLines(srv, cut).isEmpty());
}

// Serves hostileAnswer() for a listing and examines the page the program writes from it. Harmless
// markup in a title has to survive while scripts and attributes smuggled in do not, so the test
// checks both what is present and what is absent.
void TestListingsWindow::resultPageRunsNoScript()
{
    BundledServer srv;
    QVERIFY2(srv.start(), qPrintable(srv.failure()));
    LoopbackServer paipai([](const LoopbackServer::Request &) {
        LoopbackServer::Response r;
        r.contentType = "text/xml; charset=GBK";
        r.body = hostileAnswer();
        return r;
    });
    BundledWindow w(srv, paipai.host());
    QVERIFY(w.started());
    showPaipaiCategory(w);
    CExplorer *b = w.current();
    QVERIFY(b);
    // The answer names no total, yet the written page still has the title "1/4000", from which the
    // pager makes 99 pages.
    QTRY_COMPARE_WITH_TIMEOUT(w.count(w.currentTab()->slot()), 99, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(PageHtml(b).contains(QStringLiteral("class=\"li\"")), 30000);
    const QString html = PageHtml(b);
    // The markup of the title takes effect; its script and the injected attributes do not.
    QVERIFY2(html.contains(zh(u"<b class=\"h\">高亮</b>")), qPrintable(html));
    QCOMPARE(b->title(), QStringLiteral("1/4000"));
    // An attribute that had broken out would appear with real quotation marks, as id="injected".
    // Kept inside the link it reads id=&quot;injected, which this search does not match and the
    // last check below requires.
    QVERIFY(!html.contains(QStringLiteral("id=\"injected\"")));
    QVERIFY(!html.contains(QStringLiteral(" onerror=\"")));
    QVERIFY(html.contains(QStringLiteral("p.jpg&quot; onerror=&quot;")));
    QVERIFY(html.contains(QStringLiteral("href=\"http://127.0.0.1:1/item&quot; id=&quot;injected\"")));
}

void TestListingsWindow::lateAnswerWritesNothing_data()
{
    QTest::addColumn<bool>("reuseSlot");
    QTest::newRow("tab closed") << false;
    QTest::newRow("tab closed, slot reused") << true;
}

// Closes a tab while its answer is held back at the server, then lets the answer come. In the
// second row a new tab has taken the same slot by then, so an answer delivered by slot number
// alone would land in the wrong tab.
void TestListingsWindow::lateAnswerWritesNothing()
{
    QFETCH(bool, reuseSlot);
    BundledServer srv;
    QVERIFY2(srv.start(), qPrintable(srv.failure()));
    // Declared before the server, whose handler refers to it, so that it is destroyed after the
    // server.
    Gate gate;
    LoopbackServer paipai([&gate](const LoopbackServer::Request &) {
        gate.wait();
        LoopbackServer::Response r;
        // The word "late" is the mark looked for in the newcomer's page at the end.
        r.body = TextToGbk(QStringLiteral("<list><record><text>late</text><imgL>x</imgL></record></list>"));
        return r;
    });
    BundledWindow w(srv, paipai.host());
    QVERIFY(w.started());
    // The start-up must be over first, so that later changes of the caption come from the
    // listing's fetch.
    QTRY_COMPARE_WITH_TIMEOUT(w.dlg->windowTitle(), zh(u"Quelvar网购助手"), 30000);
    QTreeWidgetItem *item = showPaipaiCategory(w);
    const int slot = w.currentTab()->slot();
    // The request has to be waiting at the gate before the tab closes. Otherwise the tab might
    // close before anything was sent, and no late answer would exist.
    QTRY_COMPARE_WITH_TIMEOUT(paipai.requestCount(), 1, 30000);
    w.tabs().CloseBrowserTab(w.tabs().strip()->currentIndex());
    QVERIFY(!w.browser(slot));

    CExplorer *newcomer = nullptr;
    QUrl shown;
    if (reuseSlot) {
        // The new tab must get the very slot just freed, or the row would not test reuse.
        QCOMPARE(w.openPaipai(QStringLiteral("new"), item, true), slot);
        newcomer = w.browser(slot);
        // Any page written into the newcomer would move it away from this URL.
        shown = newcomer->page()->url();
    }
    gate.release();
    // The answer has been handled once the caption is back.
    QTRY_COMPARE_WITH_TIMEOUT(w.dlg->windowTitle(), zh(u"Quelvar网购助手"), 30000);
    if (reuseSlot) {
        QCOMPARE(w.browser(slot), newcomer);
        QCOMPARE(newcomer->page()->url(), shown);
        QVERIFY(!PageHtml(newcomer).contains(QStringLiteral("late")));
        // No title with a total may have reached the newcomer either, so its pager still knows no
        // pages.
        QCOMPARE(w.count(slot), 0);
    } else {
        QVERIFY(!w.browser(slot));
    }
}

// Here the tab stays open and its own newer request overtakes the older one. Page 2 is held at the
// gate while page 3 is asked for and shown; page 2's answer then arrives for a tab that has moved
// on and must be dropped.
void TestListingsWindow::overtakenAnswerWritesNothing()
{
    BundledServer srv;
    QVERIFY2(srv.start(), qPrintable(srv.failure()));
    // Page 2 waits at the gate; every other page answers at once with its number in the text.
    Gate gate;
    LoopbackServer paipai([&gate](const LoopbackServer::Request &req) {
        const QRegularExpression pageNum(QStringLiteral("&PageNum=(\\d+)&"));
        const QString page = pageNum.match(QString::fromLatin1(req.target)).captured(1);
        if (page == u"2")
            gate.wait();
        LoopbackServer::Response r;
        r.body
            = TextToGbk(QStringLiteral("<list><record><text>page %1</text><imgL>x</imgL></record></list>").arg(page));
        return r;
    });
    BundledWindow w(srv, paipai.host());
    QVERIFY(w.started());
    showPaipaiCategory(w);
    const int slot = w.currentTab()->slot();
    CExplorer *b = w.current();
    QTRY_COMPARE_WITH_TIMEOUT(w.count(slot), 99, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(PageHtml(b).contains(QStringLiteral("page 1")), 30000);

    // Two page turns: the answer of the first comes after that of the second.
    QSignalSpy status(&w.dlg->listings(), &ListingActions::statusText);
    // Each handled answer, a dropped one included, puts the product name back as the caption.
    // Counting those signals tells when an answer is done with, even if it leaves no trace in the
    // page.
    const auto answersHandled = [&status] {
        int n = 0;
        for (const QList<QVariant> &args : std::as_const(status))
            n += args.at(0).toString() == zh(u"Quelvar网购助手") ? 1 : 0;
        return n;
    };
    w.click(ControlId::NextPage);
    // Page 2 must have reached the server before the second click: request 1 was page 1, request 2
    // is page 2.
    QTRY_COMPARE_WITH_TIMEOUT(paipai.requestCount(), 2, 30000);
    w.click(ControlId::NextPage);
    QCOMPARE(w.page(slot), 3);
    // Page 2 is still held, so the first answer handled is that of page 3.
    QTRY_COMPARE_WITH_TIMEOUT(answersHandled(), 1, 30000);
    // Kept to compare with after the gate opens: an unchanged URL shows that nothing was written
    // over page 3.
    const QUrl third = b->explorerPage()->writtenUrl();
    QTRY_VERIFY_WITH_TIMEOUT(PageHtml(b).contains(QStringLiteral("page 3")), 30000);

    gate.release();
    // Only after the second answer has been handled does an unchanged page prove anything.
    QTRY_COMPARE_WITH_TIMEOUT(answersHandled(), 2, 30000);
    // The tab keeps the page its pager shows.
    QCOMPARE(b->explorerPage()->writtenUrl(), third);
    QCOMPARE(w.page(slot), 3);
    QVERIFY(PageHtml(b).contains(QStringLiteral("page 3")));
    // Nothing of the dropped answer keeps the tab busy: hidden, it is frozen as any other.
    w.tabs().SelectBrowserTab(0);
    QTRY_COMPARE_WITH_TIMEOUT(w.tabs().lives().stateOf(b), TabPageState::Frozen, 30000);
}

void TestListingsWindow::unreachableEndpointSaysSo()
{
    BundledServer srv;
    QVERIFY2(srv.start(), qPrintable(srv.failure()));
    // Nothing listens on port 1: every Paipai fetch is refused.
    BundledWindow w(srv, QStringLiteral("127.0.0.1:1"));
    QVERIFY(w.started());
    // The Paipai categories first, so that only the listing's fetch is left to answer.
    QVERIFY(w.showPaipai());
    QTRY_COMPARE_WITH_TIMEOUT(w.dlg->windowTitle(), zh(u"Quelvar网购助手"), 30000);
    showPaipaiCategory(w);
    CExplorer *b = w.current();
    // The loading caption has to show first; the failure text awaited next then belongs to this
    // fetch.
    QCOMPARE(w.dlg->windowTitle(), zh(u"正在载入数据,请稍候..."));
    // The tab shows the page without goods, as for any answer without results; the title says
    // that nothing could be read.
    QTRY_COMPARE_WITH_TIMEOUT(w.dlg->windowTitle(), zh(u"数据读取失败，请重试"), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(b->title(), QStringLiteral("1/4000"), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(PageHtml(b).contains(zh(u"抱歉，未找到您要搜索的商品。")), 30000);
}

void TestListingsWindow::failedListingFetchedAgainOnItsClick_data()
{
    QTest::addColumn<bool>("firstFails");
    QTest::newRow("first fetch cut off") << true;
    QTest::newRow("first fetch answered") << false;
}

// Clicks a category whose tab is already open. If its first fetch broke off, the click fetches
// again; if it succeeded, the click only brings the tab forward. Both rows count requests at the
// endpoint, where the first must be the listing's own.
void TestListingsWindow::failedListingFetchedAgainOnItsClick()
{
    QFETCH(bool, firstFails);
    BundledServer srv;
    QVERIFY2(srv.start(), qPrintable(srv.failure()));
    // The first answer breaks off when firstFails; every later one is whole.
    std::atomic<int> answered {0};
    LoopbackServer paipai([&](const LoopbackServer::Request &) {
        LoopbackServer::Response r;
        r.body = TextToGbk(QStringLiteral("<list><record><text>found</text><imgL>x</imgL></record></list>"));
        // The increment stands first in the condition, so that requests are counted in both rows.
        // Only the request that finds 0 can be cut off.
        if (answered++ == 0 && firstFails)
            r.mode = LoopbackServer::Response::Mode::CloseMidBody;
        return r;
    });
    BundledWindow w(srv, paipai.host());
    QVERIFY(w.started());
    QVERIFY(w.showPaipai());
    QTRY_COMPARE_WITH_TIMEOUT(w.dlg->windowTitle(), zh(u"Quelvar网购助手"), 30000);
    QTreeWidgetItem *item = showPaipaiCategory(w);
    const int slot = w.currentTab()->slot();
    CExplorer *b = w.current();
    const QString failed = zh(u"数据读取失败，请重试");
    // The caption tells the two outcomes apart: a fetch that broke off leaves the failure text
    // instead of the product name.
    QTRY_COMPARE_WITH_TIMEOUT(w.dlg->windowTitle(), firstFails ? failed : zh(u"Quelvar网购助手"), 30000);

    // Another tab, then the category's click again, which brings its tab back.
    w.tabs().SelectBrowserTab(0);
    w.dlg->listings().showCategoryListing(Marketplace::Paipai, item);
    QCOMPARE(w.currentTab()->slot(), slot);
    // The start-up tab and the listing's: the second click has opened no third one.
    QCOMPARE(w.tabs().count(), 2);
    if (firstFails) {
        // The listing is asked for again into its own tab, and its goods show.
        QCOMPARE(w.dlg->windowTitle(), zh(u"正在载入数据,请稍候..."));
        QTRY_COMPARE_WITH_TIMEOUT(paipai.requestCount(), 2, 30000);
        QVERIFY(paipai.requests().at(1).target.contains("&PageNum=1&"));
        QTRY_COMPARE_WITH_TIMEOUT(w.dlg->windowTitle(), zh(u"Quelvar网购助手"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(PageHtml(b).contains(QStringLiteral("found")), 30000);
    } else {
        // A listing that came asks for nothing: the next request is the page turn after it.
        QTRY_COMPARE_WITH_TIMEOUT(w.count(slot), 99, 30000);
        w.click(ControlId::NextPage);
        QTRY_COMPARE_WITH_TIMEOUT(paipai.requestCount(), 2, 30000);
        // Had the click fetched the listing again, the second request would name PageNum=1. This
        // shows that nothing was sent without waiting some fixed time for it.
        QVERIFY(paipai.requests().at(1).target.contains("&PageNum=2&"));
    }
}

void TestListingsWindow::taobaoErrorPageLoadedAgainOnItsClick_data()
{
    QTest::addColumn<bool>("serverAway");
    QTest::newRow("server away, then back") << true;
    QTest::newRow("listing came") << false;
}

// The Taobao counterpart, where the browser loads the listing itself and a failure shows as its
// error page. The server is stopped before the first click and started again before the second;
// the other row leaves it running throughout.
void TestListingsWindow::taobaoErrorPageLoadedAgainOnItsClick()
{
    QFETCH(bool, serverAway);
    // Held by pointer so that a second server can take its place while the window lives on.
    auto srv = std::make_unique<BundledServer>();
    QVERIFY2(srv->start(), qPrintable(srv->failure()));
    BundledWindow w(*srv);
    QVERIFY(w.started());
    QTRY_COMPARE_WITH_TIMEOUT(w.dlg->windowTitle(), zh(u"Quelvar网购助手"), 30000);
    // Read before the server stops: the replacement must listen on the same port, since the window
    // keeps the address it was started with.
    const quint16 primary = srv->primaryPort();
    if (serverAway)
        srv->stop();
    auto *item = new CategoryItem(QStringLiteral("cat"), CategoryNode {0, 0, QStringLiteral("16"), 0});
    w.tree(Marketplace::Taobao)->addTopLevelItem(item);
    w.dlg->listings().showCategoryListing(Marketplace::Taobao, item);
    ListingTab *tab = w.currentTab();
    const int slot = tab->slot();
    CExplorer *b = w.current();
    const QString firstPage = QStringLiteral("&cid=16&page_no=1&");
    // Each row waits for its own outcome, the error page or the first page's title, so that the
    // second click finds the first load finished.
    if (serverAway)
        QTRY_VERIFY_WITH_TIMEOUT(tab->showsLoadError(), 30000);
    else
        QTRY_VERIFY_WITH_TIMEOUT(b->title().startsWith(QStringLiteral("1/")), 30000);

    if (serverAway) {
        // The log of the new server holds nothing from before, so the count of 1 below is the
        // repeated request alone.
        srv = std::make_unique<BundledServer>(
            QStringList {QStringLiteral("--primary-port"), QString::number(primary)});
        QVERIFY2(srv->start(), qPrintable(srv->failure()));
    }
    // Another tab, then the category's click again, which brings its tab back.
    w.tabs().SelectBrowserTab(0);
    w.dlg->listings().showCategoryListing(Marketplace::Taobao, item);
    QCOMPARE(w.currentTab()->slot(), slot);
    if (serverAway) {
        // The page the network did not deliver is asked for again, as the program's own request.
        QTRY_VERIFY_WITH_TIMEOUT(b->title().startsWith(QStringLiteral("1/")), 30000);
        QVERIFY(!tab->showsLoadError());
        const QStringList asked = logLines(*srv, firstPage);
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().contains(QStringLiteral("quelvar")), qPrintable(asked.first()));
    } else {
        // A listing that came asks for nothing: the next request is the page turn after it.
        QTRY_VERIFY_WITH_TIMEOUT(w.count(slot) != 0, 30000);
        w.click(ControlId::NextPage);
        QTRY_VERIFY_WITH_TIMEOUT(!logLines(*srv, QStringLiteral("&cid=16&page_no=2&")).isEmpty(), 30000);
        // The same server has run all along, so the one line is the first load, and the second
        // click has added none.
        QCOMPARE(logLines(*srv, firstPage).size(), 1);
    }
}

// Hands titles straight to the tabs, with no listing loaded, to show that each tab keeps its own
// page and count while the one pager follows the current tab.
void TestListingsWindow::pagerShowsTheCurrentTab()
{
    BundledServer srv;
    QVERIFY2(srv.start(), qPrintable(srv.failure()));
    BundledWindow w(srv);
    QVERIFY(w.started());
    const int a = w.openPaipai(QStringLiteral("a"), nullptr, false);
    const int b = w.openPaipai(QStringLiteral("b"), nullptr, false);
    QVERIFY(a >= 0 && b >= 0);
    QCOMPARE(w.currentTab()->slot(), b);
    // With no title so far, there are no pages to list.
    QCOMPARE(w.pageList()->count(), 0);

    // A title for the tab behind: its state is kept, the pager still shows the current tab.
    w.tab(a)->OnTitleChange(QStringLiteral("3/120"));
    QCOMPARE(w.page(a), 3);
    QCOMPARE(w.count(a), 4);
    QCOMPARE(w.pageList()->count(), 0);
    QVERIFY(!w.enabled(ControlId::NextPage));
    // A later title of the same listing changes nothing.
    w.tab(a)->OnTitleChange(QStringLiteral("5/200"));
    QCOMPARE(w.count(a), 4);

    // The two new tabs are the last in the strip, a before b, so a is second from the end.
    w.tabs().SelectBrowserTab(w.tabs().strip()->count() - 2);
    QCOMPARE(w.currentTab()->slot(), a);
    // The list is rebuilt from what the tab kept while it was behind: 4 entries, and page 3 as
    // entry 2.
    QCOMPARE(w.pageList()->count(), 4);
    QCOMPARE(w.pageList()->currentIndex(), 2);
    QVERIFY(w.enabled(ControlId::FirstPage) && w.enabled(ControlId::PrevPage) && w.enabled(ControlId::NextPage)
            && w.enabled(ControlId::LastPage));

    // The lowest page number a title can give selects no entry (and its index does not wrap).
    w.tabs().SelectBrowserTab(w.tabs().strip()->count() - 1);
    QCOMPARE(w.currentTab()->slot(), b);
    // The number is INT_MIN. The entry index is the page less one, which would overflow here and
    // could wrap to 2147483647; an index of -1 means that no entry is selected.
    w.tab(b)->OnTitleChange(QStringLiteral("-2147483648/4000"));
    QCOMPARE(w.page(b), INT_MIN);
    QCOMPARE(w.pageList()->count(), 99);
    QCOMPARE(w.pageList()->currentIndex(), -1);
}

int main(int argc, char **argv)
{
    return RunWindowTest<TestListingsWindow>(argc, argv);
}

#include "tst_listings_window.moc"
