// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// The browser host and tab strip of the main window, end to end with the real browser engine
// against a scripted vendor server on loopback.
#include "app/qvr_dlg.h"
#include "browser/listing_tabs.h"
#include "categories/category_panel.h"
#include "browser/browser_setup.h"
#include "browser/browser_texts.h"
#include "browser/explorer.h"
#include "browser/explorer_page.h"
#include "browser/tab_strip.h"
#include "categories/my_tree_ctrl.h"
#include "bundled_window.h"
#include "browser_fixture.h"
#include "loopback_server.h"
#include "net/request_text.h"
#include "net/server_settings.h"
#include "net/worker_hub.h"
#include "window_test_main.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTest>
#include <QTreeWidget>
#include <QWebEngineProfile>

#include <memory>

Q_DECLARE_METATYPE(NavigationRoute)

using namespace browsertest;

class TestBrowserHost : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstTabSlotZeroWithReferer();
    void tabsShowOnlyCurrentBrowser();
    void closing_data();
    void closing();
    void pressInsideReleaseOutside();
    void doubleClickInPageKeepsTab();
    void slotReusedAndSerialChanges();
    void writtenPages();
    void largeWrittenPage();
    void closedTabIsFoundNoMore();
    void progressFollowsSlowPage();
    void silentDialogs();
    void noContextMenu();
    void teardownDeletesEveryBrowserOnce();
};

void TestBrowserHost::firstTabSlotZeroWithReferer()
{
    // The real vendor server; the window starts up as the program does.
    BundledServer srv;
    QVERIFY2(srv.start(), qPrintable(srv.failure()));
    const QString host = hostOf(srv.primaryPort());
    BundledWindow w(srv);
    CQVRDlg *dlg = w.dlg.get();
    ListingTabs &tabs = dlg->listingTabs();
    CMyTreeCtrl *taobaoTree = dlg->categories().tree(Marketplace::Taobao);
    CWebTabCtrl *strip = tabs.strip();
    QTRY_COMPARE_WITH_TIMEOUT(strip->count(), 1, 20000);
    ListingTab *first = tabs.tabAt(0);
    QVERIFY(first);
    CExplorer *b = first->view();
    QCOMPARE(first->slot(), 0);
    QCOMPARE(b->objectName(), QStringLiteral("8000"));
    QCOMPARE(first->progressBar()->objectName(), QStringLiteral("9000"));
    QCOMPARE(b->geometry(), QRect(255, 73, 687, 531));
    QCOMPARE(first->progressBar()->geometry(), QRect(255, 610, 100, 15));
    QCOMPARE(b->parentWidget(), dlg);
    QCOMPARE(strip->tabText(0), QString::fromUtf16(u"所有商品"));
    QCOMPARE(strip->tabPicture(0), 0);
    QCOMPARE(strip->currentIndex(), 0);
    QCOMPARE(first->origin().market, Marketplace::Taobao);
    QCOMPARE(first->origin().item, taobaoTree->topLevelItem(0));
    QVERIFY2(
        first->address().startsWith(
            QStringLiteral("http://") + host
            + QStringLiteral("/taobao/tbk_items.php?sort=commissionVolume_desc&keyword=&cid=0&page_no=1&timestamp=")),
        qPrintable(first->address()));
    QVERIFY(first->serial() != 0);
    QCOMPARE(tabs.slotTable().serial(0), first->serial());
    QTRY_VERIFY_WITH_TIMEOUT(b->title().contains(u'/'), 20000);
    // The engine may tell the title before the page's address under load.
    QTRY_COMPARE_WITH_TIMEOUT(first->shownAddress(), QUrl(first->address()).toString(QUrl::FullyEncoded), 20000);
    // The server's log: the listing of all goods arrived with the vendor Referer.
    const QString listingLine = [&] {
        for (const QString &line : srv.log().split(u'\n'))
            if (line.contains(
                    QStringLiteral("/taobao/tbk_items.php?sort=commissionVolume_desc&keyword=&cid=0&page_no=1")))
                return line;
        return QString();
    }();
    QVERIFY2(listingLine.contains(QStringLiteral("referer=\"http://quelvar/\"")), qPrintable(srv.log()));

    // A category's label opens its listing in a new tab; clicking it again brings that tab back.
    QTRY_VERIFY_WITH_TIMEOUT(taobaoTree->topLevelItemCount() > 2, 20000);
    QTreeWidgetItem *category = taobaoTree->topLevelItem(2);
    auto clickLabel = [&](QTreeWidgetItem *item) {
        const QRect r = taobaoTree->visualItemRect(item);
        QTest::mouseClick(taobaoTree->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 60, r.center().y()));
    };
    clickLabel(category);
    QCOMPARE(strip->count(), 2);
    QCOMPARE(strip->currentIndex(), 1);
    QCOMPARE(strip->tabText(1), category->text(0));
    CExplorer *c = tabs.tabAt(1)->view();
    QCOMPARE(tabs.tabAt(1)->slot(), 1);
    QCOMPARE(tabs.tabAt(1)->origin().item, category);
    QVERIFY(c->isVisible());
    QVERIFY(!b->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(c->title().contains(u'/'), 20000);
    clickLabel(taobaoTree->topLevelItem(0));
    QCOMPARE(strip->count(), 2);
    QCOMPARE(strip->currentIndex(), 0);
    QVERIFY(b->isVisible());
    QVERIFY(!c->isVisible());
    clickLabel(category);
    QCOMPARE(strip->count(), 2);
    QCOMPARE(strip->currentIndex(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(srv.log().count(QStringLiteral("referer=\"http://quelvar/\"")) >= 2, 20000);
}

void TestBrowserHost::tabsShowOnlyCurrentBrowser()
{
    ListingHost w;
    w.openTaobao(w.listingUrl(QStringLiteral("0")), QStringLiteral("A"));
    w.openTaobao(w.listingUrl(QStringLiteral("1")), QStringLiteral("B"));
    const int p = w.openBlank(QStringLiteral("/xml?q"), QStringLiteral("C"), false);
    QCOMPARE(p, 2);
    QCOMPARE(w.captions(), (QStringList {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    QCOMPARE(w.strip()->tabPicture(2), 1);
    QCOMPARE(w.tab(2)->address(), QStringLiteral("/xml?q"));
    QCOMPARE(w.tab(2)->origin().market, Marketplace::Paipai);
    auto visible = [&] {
        QList<int> out;
        for (int s = 0; s < 3; ++s)
            if (w.browser(s)->isVisible() && w.bar(s)->isVisible())
                out << s;
            else if (w.browser(s)->isVisible() || w.bar(s)->isVisible())
                out << -1 - s; // a browser shown without its bar, or the other way round
        return out;
    };
    QCOMPARE(w.strip()->currentIndex(), 2);
    QCOMPARE(visible(), QList<int> {2});
    w.tabs->SelectBrowserTab(0);
    QCOMPARE(w.strip()->currentIndex(), 0);
    QCOMPARE(visible(), QList<int> {0});
    // A click on a tab of the strip goes through the before and after notifications.
    QTest::mouseClick(w.strip(), Qt::LeftButton, {}, QPoint(w.strip()->itemRect(1).left + 30, 10));
    QCOMPARE(w.strip()->currentIndex(), 1);
    QCOMPARE(visible(), QList<int> {1});
    // The browsers lie above the strip's page area.
    QCOMPARE(w.host->childAt(QPoint(600, 300)) != w.strip(), true);
}

void TestBrowserHost::closing_data()
{
    QTest::addColumn<int>("tabs");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QString>("currentAfter");
    const QString A = QStringLiteral("A"), B = QStringLiteral("B"), C = QStringLiteral("C");
    QTest::newRow("C current, close mark") << 3 << 2 << QStringLiteral("mark") << QStringList {A, B} << B;
    QTest::newRow("B current, close mark") << 3 << 1 << QStringLiteral("mark") << QStringList {A, C} << A;
    QTest::newRow("first tab, close mark") << 3 << 0 << QStringLiteral("mark") << QStringList {B, C} << B;
    QTest::newRow("double click on the face") << 3 << 1 << QStringLiteral("face") << QStringList {A, C} << A;
    QTest::newRow("double click on the picture") << 3 << 2 << QStringLiteral("picture") << QStringList {A, B} << B;
    QTest::newRow("single tab, close mark") << 1 << 0 << QStringLiteral("mark") << QStringList {A} << A;
    QTest::newRow("single tab, double click") << 1 << 0 << QStringLiteral("face") << QStringList {A} << A;
    QTest::newRow("mark of another tab closes nothing")
        << 3 << 0 << QStringLiteral("othermark") << QStringList {A, B, C} << A;
    QTest::newRow("right button on the mark") << 3 << 2 << QStringLiteral("rightmark") << QStringList {A, B, C} << C;
}

void TestBrowserHost::closing()
{
    QFETCH(int, tabs);
    QFETCH(int, current);
    QFETCH(QString, action);
    QFETCH(QStringList, left);
    QFETCH(QString, currentAfter);
    ListingHost w;
    QList<QPointer<QWidget>> objects;
    for (int i = 0; i < tabs; ++i) {
        w.openBlank(QString(), QString(QChar(u'A' + i)), false);
        objects << w.browser(i) << w.bar(i);
    }
    w.tabs->SelectBrowserTab(current);
    CWebTabCtrl *strip = w.strip();
    const EdgeRect item = strip->itemRect(current);
    if (action == u"mark") {
        pressRelease(strip, closeMarkCentre(strip), closeMarkCentre(strip));
    } else if (action == u"face") {
        QTest::mouseDClick(strip, Qt::LeftButton, {}, QPoint(item.left + 60, item.top + 10));
    } else if (action == u"picture") {
        QTest::mouseDClick(strip, Qt::LeftButton, {}, QPoint(item.left + 8, item.top + 8));
    } else if (action == u"othermark") {
        const EdgeRect other = CloseBox(strip->itemRect(1));
        pressRelease(strip, QPoint(other.left + 6, other.top + 6), QPoint(other.left + 6, other.top + 6));
        // The press chose tab 1; the release closed nothing because the press was not on a mark.
        w.tabs->SelectBrowserTab(0);
    } else if (action == u"rightmark") {
        QTest::mouseClick(strip, Qt::RightButton, {}, closeMarkCentre(strip));
    }
    QCOMPARE(w.captions(), left);
    QCOMPARE(strip->tabText(strip->currentIndex()), currentAfter);
    QVERIFY(!w.tabs->mouseRules().closeBoxPressed());
    // The closed tab's browser and bar are gone and its slot is free; the new current tab's
    // browser is the one shown.
    int alive = 0;
    for (const auto &o : objects)
        alive += o ? 1 : 0;
    QCOMPARE(alive, 2 * left.size());
    for (int s = 0; s < tabs; ++s)
        QCOMPARE(w.browser(s) != nullptr, objects[2 * s] != nullptr);
    ListingTab *shown = w.tabs->current();
    QVERIFY(shown->view()->isVisible());
    QVERIFY(shown->progressBar()->isVisible());
}

void TestBrowserHost::pressInsideReleaseOutside()
{
    ListingHost w;
    for (int i = 0; i < 2; ++i)
        w.openBlank(QString(), QString(QChar(u'A' + i)), false);
    CWebTabCtrl *strip = w.strip();
    const QPoint mark = closeMarkCentre(strip);
    pressRelease(strip, mark, QPoint(mark.x(), 200));
    QCOMPARE(strip->count(), 2);
    QVERIFY(!w.tabs->mouseRules().closeBoxPressed());
    // The next release inside the box without a new press there closes nothing either.
    pressRelease(strip, QPoint(mark.x() - 40, 10), mark);
    QCOMPARE(strip->count(), 2);
    // A press and release on the mark does.
    pressRelease(strip, mark, mark);
    QCOMPARE(strip->count(), 1);
}

void TestBrowserHost::doubleClickInPageKeepsTab()
{
    ListingHost w;
    w.openListing(QStringLiteral("0"), QStringLiteral("A"));
    w.openListing(QStringLiteral("0"), QStringLiteral("B"));
    CExplorer *b = w.tabs->current()->view();
    QTest::mouseDClick(inputWidget(b), Qt::LeftButton, {}, QPoint(400, 450));
    QTest::mouseDClick(w.host.get(), Qt::LeftButton, {}, QPoint(600, 300));
    QCOMPARE(w.strip()->count(), 2);
}

void TestBrowserHost::slotReusedAndSerialChanges()
{
    ListingHost w;
    for (int i = 0; i < 3; ++i)
        QCOMPARE(w.openBlank(QString(), QString(QChar(u'A' + i)), false), i);
    const auto firstSerial = w.tab(0)->serial();
    w.tab(0)->setPage(7);
    w.tabs->SelectBrowserTab(0);
    w.tabs->CloseBrowserTab(0);
    QCOMPARE(w.tabs->slotTable().serial(0), std::uint64_t(0));
    QVERIFY(!w.browser(0));
    QVERIFY(!w.tabs->findBySerial(firstSerial));
    // The lowest free slot, whatever is in use above it, with a state of its own.
    w.openTaobao(w.listingUrl(QStringLiteral("0")), QStringLiteral("D"));
    QVERIFY(w.browser(0));
    QCOMPARE(w.browser(0)->objectName(), QStringLiteral("8000"));
    QCOMPARE(w.tab(0)->pageState(), PageState {});
    QVERIFY(w.tab(0)->serial() != 0);
    QVERIFY(w.tab(0)->serial() != firstSerial);
    QCOMPARE(w.tabs->findBySerial(w.tab(0)->serial()), w.tab(0));
    QVERIFY(!w.tabs->findBySerial(firstSerial));
    QCOMPARE(w.captions(), (QStringList {QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}));
    QCOMPARE(w.strip()->currentIndex(), 2);
}

void TestBrowserHost::writtenPages()
{
    ListingHost w;
    // A category tab shows the loading page at once; the empty page, finishing later, never
    // replaces it.
    const int s = w.openBlank(QStringLiteral("/xml?a"), QStringLiteral("P"), true);
    CExplorer *b = w.browser(s);
    QStringList titles;
    connect(b, &QWebEngineView::titleChanged, this, [&](const QString &t) { titles << t; });
    // The engine finishes only the last of the loads asked for; the ones it superseded never
    // finish. Once a load has finished, the empty page can no longer come.
    QSignalSpy finished(b, &QWebEngineView::loadFinished);
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() > 0, 20000);
    QVERIFY(b->page()->url().toString() != u"about:blank");
    QVERIFY(runJs(b->page(), QStringLiteral("document.body ? document.body.innerText : ''"))
                .toString()
                .contains(QString::fromUtf16(u"正在加载页面，请稍候...")));
    // Untitled pages report titles the page-count rule passes over (a "t" or "//" in each).
    for (const QString &t : titles)
        QVERIFY2(t.contains(u't') || t.contains(u"//"), qPrintable(t));
    // The result page replaces it, GBK bytes as they are, its title handed on.
    QSignalSpy titleSpy(b, &QWebEngineView::titleChanged);
    const QByteArray page = gbk(QString::fromUtf16(u"<html><head><meta charset=\"GB2312\"><title>1/4000</title></head>"
                                                   u"<body><p id=\"x\">连衣裙 &amp; 毛衣</p></body></html>"));
    w.tab(s)->writeHtml(page + QByteArray(2, '\0'));
    QTRY_COMPARE_WITH_TIMEOUT(b->title(), QStringLiteral("1/4000"), 20000);
    QCOMPARE(runJs(b->page(), QStringLiteral("document.getElementById('x').innerText")).toString(),
             QString::fromUtf16(u"连衣裙 & 毛衣"));
    // A search tab shows the empty page until its result is written.
    const int t = w.openBlank(QStringLiteral("/xml?b"), QStringLiteral("Q"), false);
    QSignalSpy done(w.browser(t), &QWebEngineView::loadFinished);
    QVERIFY(done.wait(20000));
    QCOMPARE(w.browser(t)->page()->url().toString(), QStringLiteral("about:blank"));
    // A write right after the blank load is never overwritten by it.
    w.tab(t)->writeHtml("<html><head><title>2/80</title></head><body>early</body></html>");
    QTRY_COMPARE_WITH_TIMEOUT(w.browser(t)->title(), QStringLiteral("2/80"), 20000);
}

void TestBrowserHost::largeWrittenPage()
{
    ListingHost w;
    const int s = w.openBlank(QString(), QStringLiteral("P"), false);
    // Just under 8 MB of GBK text; a data: address would have failed silently above ~2 MB.
    const QByteArray row = gbk(QString::fromUtf16(u"<p>女装连衣裙毛衣外套</p>\n"));
    QByteArray body = "<html><head><title>1/4000</title></head><body>";
    int rows = 0;
    for (; body.size() + row.size() + 64 < 8 * 1024 * 1024 - 1; ++rows)
        body += row;
    body += "<p id=\"end\">end</p></body></html>";
    QVERIFY(body.size() < 8 * 1024 * 1024);
    w.tab(s)->writeHtml(body);
    QTRY_COMPARE_WITH_TIMEOUT(w.browser(s)->title(), QStringLiteral("1/4000"), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(runJs(w.browser(s)->page(),
                                    QStringLiteral("document.getElementById('end') ? "
                                                   "document.querySelectorAll('p').length : 0"))
                                  .toInt(),
                              rows + 1, 30000);
}

void TestBrowserHost::closedTabIsFoundNoMore()
{
    ListingHost w;
    w.openBlank(QString(), QStringLiteral("A"));
    const int s = w.openBlank(QString(), QStringLiteral("B"));
    QPointer<CExplorer> closedView = w.browser(s);
    const std::uint64_t closedSerial = w.tab(s)->serial();
    w.tabs->CloseBrowserTab(1);
    // A late result for the closed tab finds no tab to write into, nor one of another serial.
    QVERIFY(!closedView);
    QVERIFY(!w.tab(s));
    QVERIFY(!w.tabs->findBySerial(closedSerial));
    QVERIFY(!w.tabs->findBySerial(0));
    QCOMPARE(w.captions(), QStringList {QStringLiteral("A")});
    QCOMPARE(w.tabs->count(), 1);
    QCOMPARE(w.tabs->current(), w.tab(0));
}

void TestBrowserHost::progressFollowsSlowPage()
{
    ListingHost w;
    w.openTaobao(w.listingUrl(QStringLiteral("slow")), QStringLiteral("S"));
    QProgressBar *bar = w.bar(0);
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 100);
    QSignalSpy done(w.browser(0), &QWebEngineView::loadFinished);
    QList<int> seen;
    connect(bar, &QProgressBar::valueChanged, this, [&](int v) { seen << v; });
    QVERIFY(done.wait(30000));
    QVERIFY2(std::any_of(seen.begin(), seen.end(), [](int v) { return v > 0 && v <= 100; }),
             qPrintable(QString::number(seen.size())));
    QCOMPARE(bar->value(), 0);
    QCOMPARE(seen.last(), 0);
}

void TestBrowserHost::silentDialogs()
{
    ListingHost w;
    w.openTaobao(w.listingUrl(QStringLiteral("dialogs")), QStringLiteral("D"));
    QTRY_COMPARE_WITH_TIMEOUT(w.browser(0)->title(), QStringLiteral("confirmed no prompt"), 20000);
    for (QWidget *top : QApplication::topLevelWidgets())
        QVERIFY2(top == w.host.get() || !top->isVisible(), top->metaObject()->className());
    // A page behind a password: asked once, answered with nothing, no retries.
    w.openTaobao(w.listingUrl(QStringLiteral("auth")), QStringLiteral("E"));
    QSignalSpy done(w.browser(1), &QWebEngineView::loadFinished);
    QVERIFY(done.wait(20000));
    // A marker listing in a tab of its own: a retry of the page behind the password would have
    // reached the server before it.
    w.openTaobao(w.listingUrl(QStringLiteral("marker")), QStringLiteral("F"));
    QTRY_COMPARE_WITH_TIMEOUT(
        w.vendor.requestsFor("/taobao/tbk_items.php?sort=commissionVolume_desc&keyword=&cid=marker").size(), 1, 20000);
    QCOMPARE(w.vendor.requestsFor("/taobao/tbk_items.php?sort=commissionVolume_desc&keyword=&cid=auth").size(), 1);
    for (QWidget *top : QApplication::topLevelWidgets())
        QVERIFY2(top == w.host.get() || !top->isVisible(), top->metaObject()->className());
}

void TestBrowserHost::noContextMenu()
{
    ListingHost w;
    const int s = w.openListing(QStringLiteral("mouse"), QStringLiteral("M"));
    CExplorer *b = w.browser(s);
    QWidget *in = inputWidget(b);
    // A loaded page may not take input until its first frame is up (slow on a busy machine):
    // click until a left click arrives, then start the log afresh.
    for (int i = 0; i < 100 && !b->title().contains(QStringLiteral("mouseup0")); ++i) {
        QTest::mouseClick(in, Qt::LeftButton, {}, QPoint(400, 450));
        QTest::qWait(100);
    }
    QVERIFY2(b->title().contains(QStringLiteral("mouseup0")), qPrintable(b->title()));
    b->page()->runJavaScript(QStringLiteral("log = []; document.title = 'reset';"));
    QTRY_COMPARE_WITH_TIMEOUT(b->title(), QStringLiteral("reset"), 20000);
    QTest::mouseClick(in, Qt::RightButton, {}, QPoint(400, 450));
    QTest::mouseClick(in, Qt::LeftButton, {}, QPoint(400, 450));
    QTRY_VERIFY_WITH_TIMEOUT(b->title().endsWith(QStringLiteral("mouseup0")), 20000);
    // The right button's press reached the page, its release was dropped; no menu anywhere.
    QVERIFY2(b->title().startsWith(QStringLiteral("mousedown2")), qPrintable(b->title()));
    QVERIFY2(!b->title().contains(QStringLiteral("mouseup2")), qPrintable(b->title()));
    QVERIFY(!QApplication::activePopupWidget());
    for (QMenu *menu : w.host->findChildren<QMenu *>())
        QVERIFY(!menu->isVisible());
    // Outside the strip a right-button release is untouched.
    QTest::mouseClick(w.host.get(), Qt::RightButton, {}, QPoint(10, 620));
    QVERIFY(QApplication::activePopupWidget() == nullptr || QApplication::activePopupWidget()->isVisible());
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
}

void TestBrowserHost::teardownDeletesEveryBrowserOnce()
{
    auto w = std::make_unique<ListingHost>();
    QList<QPointer<QObject>> objects;
    QList<int> destroyedCount(8, 0);
    for (int i = 0; i < 4; ++i) {
        w->openBlank(QString(), QString(QChar(u'A' + i)), i == 0);
        objects << w->browser(i) << w->bar(i);
    }
    for (int i = 0; i < objects.size(); ++i)
        connect(objects[i], &QObject::destroyed, this, [&destroyedCount, i] { ++destroyedCount[i]; });
    w->tabs->SelectBrowserTab(1);
    w->tabs->CloseBrowserTab(1);
    QCOMPARE(destroyedCount, (QList<int> {0, 0, 1, 1, 0, 0, 0, 0}));
    w.reset();
    QCOMPARE(destroyedCount, QList<int>(8, 1));
}

int main(int argc, char **argv)
{
    return RunWindowTest<TestBrowserHost>(argc, argv);
}

#include "tst_browser_host.moc"
