// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// Hidden listing tabs through the page lifecycle, end to end with the real engine against the
// bundled vendor server: what a tab holds survives the discarding of its page, a return brings
// page, count and scroll position back, and a Paipai tab comes back without asking its host
// again. The current tab and busy tabs are never discarded.
#include "answer_gate.h"
#include "browser/tab_lifecycle.h"
#include "browser/tab_strip.h"
#include "bundled_window.h"
#include "categories/category_item.h"
#include "listings/listing_actions.h"
#include "loopback_server.h"
#include "window_test_main.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebEngineScript>

#include <condition_variable>
#include <mutex>

namespace {

// The main window against the bundled server, its hidden tabs discarded as soon as they may be.
struct Window : BundledWindow
{
    explicit Window(BundledServer &srv, const QString &paipaiHost = {})
        : BundledWindow(srv, paipaiHost)
    {
        TabLifePolicy eager;
        eager.keepRecent = 0;
        eager.keepShownMs = 0;
        lives()->setPolicy(eager);
    }
    // Start-up is over and the first listing has loaded.
    bool started()
    {
        return BundledWindow::started() && QTest::qWaitFor([this] { return !current()->page()->isLoading(); }, 30000);
    }
    TabLifecycle *lives() const { return &tabs().lives(); }
    TabPageState state(CExplorer *b) const { return lives()->stateOf(b); }
    ListingTab *tabOf(CExplorer *b) const
    {
        for (int i = 0; i < tabs().count(); ++i)
            if (tabs().tabAt(i)->view() == b)
                return tabs().tabAt(i);
        return nullptr;
    }
    void select(CExplorer *b) { tabs().SelectBrowserTab(tabs().indexOf(tabOf(b))); }
    // A search in the given category, as its search button makes it.
    CExplorer *taobaoSearch(int category)
    {
        CMyTreeCtrl *t = tree(Marketplace::Taobao);
        t->setCurrentItem(t->topLevelItem(category));
        click(ControlId::TaobaoSearch);
        return current();
    }
    CExplorer *paipaiSearch()
    {
        if (!showPaipai())
            return nullptr;
        CMyTreeCtrl *t = tree(Marketplace::Paipai);
        t->setCurrentItem(t->topLevelItem(0));
        click(ControlId::PaipaiSearch);
        return current();
    }
};

int logCount(const BundledServer &srv, const QString &containing)
{
    int n = 0;
    for (const QString &line : srv.log().split(u'\n'))
        n += line.contains(containing) ? 1 : 0;
    return n;
}

qreal scrollY(CExplorer *b)
{
    return b->page()->scrollPosition().y();
}
} // namespace

class TestTabLifecycle : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void returnAfterDiscard_data();
    void returnAfterDiscard();
    void currentTabStays();
    void loadingTabStays();
    void fetchingTabStays();
};

void TestTabLifecycle::returnAfterDiscard_data()
{
    QTest::addColumn<bool>("paipai");
    QTest::newRow("Taobao listing") << false;
    QTest::newRow("Paipai result page") << true;
}

void TestTabLifecycle::returnAfterDiscard()
{
    QFETCH(bool, paipai);
    BundledServer srv;
    QVERIFY2(srv.start(), qPrintable(srv.failure()));
    Window w(srv);
    QVERIFY(w.started());
    CExplorer *b = paipai ? w.paipaiSearch() : w.taobaoSearch(0);
    QVERIFY(b && b != w.tabs().tabAt(0)->view());
    const int slot = w.tabOf(b)->slot();
    QTRY_VERIFY_WITH_TIMEOUT(w.count(slot) != 0 && !b->page()->isLoading(), 30000);
    const QString title = b->title();
    // The user scrolls down the listing.
    b->page()->runJavaScript(QStringLiteral("window.scrollTo(0, 321)"), QWebEngineScript::ApplicationWorld);
    QTRY_COMPARE_WITH_TIMEOUT(scrollY(b), 321.0, 30000);
    const QString caption = w.tabs().strip()->tabText(w.tabs().indexOf(w.tabOf(b)));
    const int page = w.page(slot), count = w.count(slot);
    const QString address = w.tabOf(b)->address(), shown = w.tabOf(b)->shownAddress();
    const QString query = paipai ? QStringLiteral("&PageNum=1&t=") : QStringLiteral("page_no=1&");
    const int asked = logCount(srv, query);
    QVERIFY(asked >= 1);

    // Hidden: frozen, then discarded; the tab keeps what it holds.
    w.tabs().SelectBrowserTab(0);
    QTRY_COMPARE_WITH_TIMEOUT(w.state(b), TabPageState::Discarded, 30000);
    QCOMPARE(w.tabs().strip()->tabText(w.tabs().indexOf(w.tabOf(b))), caption);
    QCOMPARE(w.page(slot), page);
    QCOMPARE(w.count(slot), count);
    QCOMPARE(w.tabOf(b)->address(), address);
    QCOMPARE(w.tabOf(b)->shownAddress(), shown);
    QCOMPARE(w.lives()->keptScroll(b).y(), 321.0);

    // Back: the listing, the pager and the place the user left.
    QSignalSpy restored(w.lives(), &TabLifecycle::tabRestored);
    w.select(b);
    QCOMPARE(w.state(b), TabPageState::Active);
    QTRY_COMPARE_WITH_TIMEOUT(restored.count(), 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(scrollY(b), 321.0, 30000);
    QCOMPARE(b->title(), title);
    QCOMPARE(w.page(slot), page);
    QCOMPARE(w.count(slot), count);
    QCOMPARE(w.pageList()->count(), count);
    QCOMPARE(w.pageList()->currentIndex(), page - 1);
    QCOMPARE(w.tabOf(b)->shownAddress(), shown);

    if (paipai) {
        // The next page is a marker that reaches the host after any request the return made.
        w.click(ControlId::NextPage);
        QTRY_VERIFY_WITH_TIMEOUT(logCount(srv, QStringLiteral("&PageNum=2&t=")) == 1, 30000);
        QCOMPARE(logCount(srv, query), asked);
    }
}

void TestTabLifecycle::currentTabStays()
{
    BundledServer srv;
    QVERIFY2(srv.start(), qPrintable(srv.failure()));
    Window w(srv);
    QVERIFY(w.started());
    CExplorer *first = w.current();
    CExplorer *second = w.taobaoSearch(1);
    QTRY_VERIFY_WITH_TIMEOUT(w.count(w.tabOf(second)->slot()) != 0 && !second->page()->isLoading(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(w.lives()->settled(), 30000);
    QCOMPARE(w.state(first), TabPageState::Discarded);
    QCOMPARE(w.state(second), TabPageState::Active);
    // With nothing else to keep, the current tab still stays, also after another review.
    QSignalSpy reviewed(w.lives(), &TabLifecycle::reviewed);
    w.lives()->setPolicy(w.lives()->policy());
    QVERIFY(reviewed.wait(10000));
    QCOMPARE(w.state(second), TabPageState::Active);
    QVERIFY(second->isVisible());
}

void TestTabLifecycle::loadingTabStays()
{
    BundledServer srv;
    QVERIFY2(srv.start(), qPrintable(srv.failure()));
    Gate gate;
    LoopbackServer slow([&gate](const LoopbackServer::Request &) {
        gate.wait();
        LoopbackServer::Response r;
        r.body = "<html><head><title>1/39</title></head><body>late</body></html>";
        return r;
    });
    Window w(srv);
    QVERIFY(w.started());
    w.tabs().OpenListingTab(
        QStringLiteral("http://%1/taobao/tbk_items.php?cid=0&page_no=1&timestamp=1").arg(slow.host()),
        QStringLiteral("slow"), {Marketplace::Taobao, nullptr});
    CExplorer *loading = w.current();
    QTRY_COMPARE_WITH_TIMEOUT(slow.requestCount(), 1, 30000);
    QVERIFY(loading->page()->isLoading());

    QSignalSpy reviewed(w.lives(), &TabLifecycle::reviewed);
    w.tabs().SelectBrowserTab(0);
    QVERIFY(reviewed.wait(10000));
    QCOMPARE(w.state(loading), TabPageState::Active);
    QVERIFY(!w.lives()->settled());

    gate.release();
    QTRY_COMPARE_WITH_TIMEOUT(w.count(w.tabOf(loading)->slot()), 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(w.state(loading), TabPageState::Discarded, 30000);
}

void TestTabLifecycle::fetchingTabStays()
{
    BundledServer srv;
    QVERIFY2(srv.start(), qPrintable(srv.failure()));
    Gate gate;
    LoopbackServer paipai([&gate](const LoopbackServer::Request &) {
        gate.wait();
        LoopbackServer::Response r;
        r.body = "<list><record><text>held</text><imgL>x</imgL></record></list>";
        return r;
    });
    Window w(srv, paipai.host());
    QVERIFY(w.started());
    auto *item = new CategoryItem(QStringLiteral("cat"), CategoryNode {0, 0, QStringLiteral("77"), 0});
    w.tree(Marketplace::Paipai)->addTopLevelItem(item);
    w.dlg->listings().showCategoryListing(Marketplace::Paipai, item);
    CExplorer *fetching = w.current();
    QTRY_COMPARE_WITH_TIMEOUT(paipai.requestCount(), 1, 30000);
    // Its loading page has loaded; only the fetch runs.
    QTRY_VERIFY_WITH_TIMEOUT(!fetching->page()->isLoading(), 30000);

    QSignalSpy reviewed(w.lives(), &TabLifecycle::reviewed);
    w.tabs().SelectBrowserTab(0);
    QVERIFY(reviewed.wait(10000));
    QCOMPARE(w.state(fetching), TabPageState::Active);

    // The result is written into the hidden tab, then its page may go.
    gate.release();
    QTRY_COMPARE_WITH_TIMEOUT(w.count(w.tabOf(fetching)->slot()), 99, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(w.state(fetching), TabPageState::Discarded, 30000);
    QCOMPARE(paipai.requestCount(), 1);
}

int main(int argc, char **argv)
{
    return RunWindowTest<TestTabLifecycle>(argc, argv);
}

#include "tst_tab_lifecycle.moc"
