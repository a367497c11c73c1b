// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "categories/insert_category_entries.h"
#include "category_fixtures.h"
#include "window_test_main.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QScopeGuard>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

using namespace categorytest;

// Drives the category trees of both marketplaces against a scripted local server and compares tree
// items, window title, listing tabs and the requests that arrived. Except for the test of the bare
// tab strip, each test builds its own Window or Panel from a script callback, sends clicks or keys
// to a tree, and waits with QTRY_ macros because answers come asynchronously. The title is the
// progress signal: a status text once a request is made, then product() or failure(). Setting it
// to idle() beforehand lets a test show that an action asked for nothing, since a request would
// overwrite it.
class TestCategoryTree : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void topLevelAfterVersionAnswer();
    void expandButtonLoadsChildren();
    void iconsFromTableAndInherited();
    // Qt Test takes a slot ending in _data as the row source of the slot it is named after, not as
    // a test of its own, so the two names have to change together.
    void childrenPending_data();
    void childrenPending();
    void twoClicksBeforeTheAnswer();
    void doubleClickNeverRequests();
    void arrowKeysAskAsTheButton();
    void labelClickRequestsNoCategories();
    void labelClickOpensOrBringsBackListing();
    void spaceOpensListingAsALabelClick();
    void rightMostListingTab();
    void paipaiFirstSwitchOnly();
    void topLevelAskedAgainFromRoot_data();
    void topLevelAskedAgainFromRoot();
    void filtersFollowMarketplace();
    void listingOriginBroughtBack();
    void everyNodeReleasedOnce();
};

// The window is made with create() and examined in two stages: while the answer for parent 0 is
// held back, when only the root item may exist, and after it has arrived, when the categories
// stand beside the root.
void TestCategoryTree::topLevelAfterVersionAnswer()
{
    Window w([](CategoryScripts &s) {
        // The catalogue goes in first because a later setTaobao() for the same id replaces the
        // earlier script. In the other order the delayed answer for id 0 could be overwritten.
        standardCatalogue(s);
        LoopbackServer::Response r;
        r.body = CategoryScripts::answer({{QStringLiteral("16"), true, QString::fromUtf16(u"女装/女士精品")}});
        r.delayMs = 300; // long enough to see the status text in the title
        s.setTaobao(QStringLiteral("0"), r);
    });
    w.create();
    CMyTreeCtrl *tree = w.tree(Marketplace::Taobao);
    // The status text shows that the request is out and unanswered. The checks from here to the
    // wait for product() rely on the 300 ms delay, so slow steps added between them could let the
    // answer in early.
    QTRY_COMPARE(w.title(), topStatus());
    // The root item is there and selected before the answer.
    QCOMPARE(childTexts(tree, nullptr), QStringList {QString::fromUtf16(u"所有商品")});
    QTreeWidgetItem *root = tree->topLevelItem(0);
    QCOMPARE(tree->currentItem(), root);
    QVERIFY(root->isSelected());
    const CategoryNode *node = NodeOf(root);
    QVERIFY(node);
    // The root counts as a category without sub-categories and with nothing to load. The top-level
    // categories become its siblings, not its children, so it needs no expand button.
    QCOMPARE(node->isParent, 0);
    QCOMPARE(node->childrenPending, 0);
    QCOMPARE(node->cid, QStringLiteral("0"));
    QCOMPARE(node->iconIndex, 0);
    QCOMPARE(root->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
    QCOMPARE(iconImage(root->icon(0)), categoryPicture(0));

    QTRY_COMPARE(w.title(), product());
    QCOMPARE(childTexts(tree, nullptr),
             (QStringList {QString::fromUtf16(u"所有商品"), QString::fromUtf16(u"女装/女士精品")}));
    // One target means that just the top level was asked for, and no children in advance. The
    // version check does not count, because categoryTargets() keeps category paths only.
    const QStringList targets = w.server.categoryTargets();
    QVERIFY2(targets.size() == 1, qPrintable(targets.join(QLatin1Char(' '))));
    // The same form that categoryAnswer() accepts. The timestamp changes from run to run, so it
    // can be matched only as digits.
    QVERIFY2(QRegularExpression(QStringLiteral("^/taobao/tb_itemcats\\.php\\?parent_cid=0&timestamp=\\d+$"))
                 .match(targets[0])
                 .hasMatch(),
             qPrintable(targets[0]));
    // The Paipai tree is not touched by the start.
    QCOMPARE(w.tree(Marketplace::Paipai)->topLevelItemCount(), 0);
}

// Follows one category through its whole life: button shown while empty, request on the first
// click, children inserted, and after that a button that merely folds.
void TestCategoryTree::expandButtonLoadsChildren()
{
    // The 300 ms delay leaves time to see the item already open, with the click's status text in
    // the title, before any child exists.
    Panel w([](CategoryScripts &s) {
        standardCatalogue(s);
        LoopbackServer::Response r;
        r.body = CategoryScripts::answer({{QStringLiteral("1623"), true, QString::fromUtf16(u"半身裙")}});
        r.delayMs = 300;
        s.setTaobao(QStringLiteral("16"), r);
    });
    QVERIFY(w.open());
    CMyTreeCtrl *tree = w.tree(Marketplace::Taobao);
    QTreeWidgetItem *women = findItem(tree, QString::fromUtf16(u"女装/女士精品"));
    QVERIFY(women);
    // The policy must be forced here: an item that has no children yet would otherwise be drawn
    // without a button, and there would be no way to ask for them by mouse.
    QCOMPARE(women->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    QCOMPARE(NodeOf(women)->childrenPending, 1);

    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, buttonPoint(tree, women));
    // The view's own button area: it opened the item itself.
    QVERIFY(women->isExpanded());
    // Compared without waiting: the title has to change during the click itself, and the delayed
    // answer cannot have replaced it yet.
    QCOMPARE(w.title(), clickStatus());
    QTRY_COMPARE(w.title(), product());
    QCOMPARE(childTexts(tree, women), QStringList {QString::fromUtf16(u"半身裙")});
    QVERIFY(women->isExpanded());
    QCOMPARE(NodeOf(women)->childrenPending, 0);
    QCOMPARE(w.server.count(childRequests("16")), 1);

    // Loaded: the button only closes and opens the item.
    w.setTitle(idle());
    // The children are loaded, so the two clicks should close and reopen the item locally. A
    // request from either would put a status text over the idle() title checked at the end.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, buttonPoint(tree, women));
    QVERIFY(!women->isExpanded());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, buttonPoint(tree, women));
    QVERIFY(women->isExpanded());
    QCOMPARE(w.title(), idle());

    // A category without sub-categories has no button to click.
    QTreeWidgetItem *men = findItem(tree, QString::fromUtf16(u"男装"));
    // Starts as true so that the false found below must have been written by hitTest(), which
    // still returns the item, since the point lies in its row.
    bool onButton = true;
    QCOMPARE(tree->hitTest(buttonPoint(tree, men), &onButton), men);
    QVERIFY(!onButton);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, buttonPoint(tree, men));
    QCOMPARE(w.title(), idle());
    // Below the last item nothing is hit.
    QVERIFY(!tree->hitTest(QPoint(40, tree->viewport()->height() - 2), &onButton));
}

// Checks the picture index in the node and the picture drawn for it, at three levels of the tree.
// 女装/女士精品 has 52 and 男装 56; 半身裙, loaded below the former, has 52 again, while 未知类目 ends up with 0.
void TestCategoryTree::iconsFromTableAndInherited()
{
    Panel w(standardCatalogue);
    QVERIFY(w.open());
    CMyTreeCtrl *tree = w.tree(Marketplace::Taobao);
    // Returns the outcome instead of verifying it, because a QVERIFY in here would leave just the
    // lambda and not the test. It waits for the children and for product(), so the next click
    // starts when the previous load is over.
    auto open = [&](const QString &name) {
        QTreeWidgetItem *item = findItem(tree, name);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, buttonPoint(tree, item));
        return QTest::qWaitFor([&] { return item->childCount() > 0 && w.title() == product(); });
    };
    QVERIFY(open(QString::fromUtf16(u"女装/女士精品")));
    // 半身裙 exists only once the answer for 女装/女士精品 has been inserted, so the order of these calls
    // matters: findItem() could not find it earlier.
    QVERIFY(open(QString::fromUtf16(u"半身裙")));
    QVERIFY(open(QString::fromUtf16(u"未知类目")));

    const struct
    {
        const char16_t *name;
        int icon;
    } expected[] = {
        {u"女装/女士精品", 52}, {u"男装", 56}, {u"未知类目", 0}, {u"半身裙", 52},
        {u"衬衫", 52},          {u"长裙", 52}, {u"其他", 0},
    };
    for (const auto &e : expected) {
        QTreeWidgetItem *item = findItem(tree, QString::fromUtf16(e.name));
        QVERIFY(item);
        QCOMPARE(NodeOf(item)->iconIndex, e.icon);
        // Images are compared because QIcon has no equality operator; two icons can be told apart
        // only by what they draw.
        QCOMPARE(iconImage(item->icon(0)), categoryPicture(e.icon));
    }
    // Pictures of different categories really differ, so the comparisons above mean something.
    QVERIFY(categoryPicture(52) != categoryPicture(56));
    QVERIFY(categoryPicture(52) != categoryPicture(0));
}

// The rows show when a category counts as loaded. A transfer that completes with a non-empty body
// settles it, even if the body holds no categories or is not XML; an empty body or a failed
// transfer leaves childrenPending at 1. Only the failed transfer ends with failure() in the title.
void TestCategoryTree::childrenPending_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<int>("pending");
    QTest::addColumn<int>("children");
    QTest::addColumn<QString>("title");

    QTest::newRow("categories") << CategoryScripts::answer({{QStringLiteral("1"), false, QStringLiteral("a")}}) << false
                                << 0 << 1 << product();
    QTest::newRow("no categories") << QByteArray("<itemcats_get_response/>") << false << 0 << 0 << product();
    QTest::newRow("not XML") << QByteArray("Internal Server Error") << false << 0 << 0 << product();
    QTest::newRow("empty answer") << QByteArray() << false << 1 << 0 << product();
    // The body is the same well-formed answer as in the first row, but the connection closes in
    // the middle of it. Zero children therefore means that a partly received answer adds nothing
    // to the tree.
    QTest::newRow("failed transfer") << CategoryScripts::answer({{QStringLiteral("1"), false, QStringLiteral("a")}})
                                     << true << 1 << 0 << failure();
}

// Clicks the same button twice, with the row's answer in between. The first click shows what the
// answer does to the node, the second whether the tree still regards the children as missing.
void TestCategoryTree::childrenPending()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, cut);
    QFETCH(int, pending);
    QFETCH(int, children);
    QFETCH(QString, title);
    Panel w([&](CategoryScripts &s) {
        standardCatalogue(s);
        LoopbackServer::Response r;
        r.body = body;
        r.mode = cut ? LoopbackServer::Response::Mode::CloseMidBody : LoopbackServer::Response::Mode::Normal;
        s.setTaobao(QStringLiteral("16"), r);
    });
    QVERIFY(w.open());
    CMyTreeCtrl *tree = w.tree(Marketplace::Taobao);
    QTreeWidgetItem *women = findItem(tree, QString::fromUtf16(u"女装/女士精品"));
    const QString requests = QStringLiteral("/taobao/tb_itemcats\\.php\\?parent_cid=16&timestamp=\\d+");

    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, buttonPoint(tree, women));
    QCOMPARE(w.title(), clickStatus());
    // The final title comes after the answer has been dealt with, which is why the node and the
    // child count can be compared right after it without waiting.
    QTRY_COMPARE(w.title(), title);
    QCOMPARE(NodeOf(women)->childrenPending, pending);
    QCOMPARE(women->childCount(), children);
    // The button stays whatever came back.
    QCOMPARE(women->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    QCOMPARE(w.server.count(requests), 1);

    // The next click on the button asks again exactly when the children are still pending.
    w.setTitle(idle());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, buttonPoint(tree, women));
    // With 1 pending the second click brings the count of requests to 2. A script is not used up
    // by being served, so the same body comes back and the title ends as it did the first time.
    if (pending) {
        QCOMPARE(w.title(), clickStatus());
        QTRY_COMPARE(w.server.count(requests), 2);
        QTRY_COMPARE(w.title(), title);
    } else {
        QCOMPARE(w.title(), idle());
    }
}

// A click on a category whose request is still on its way must not start another one, or its
// children could be inserted twice.
void TestCategoryTree::twoClicksBeforeTheAnswer()
{
    Panel w(standardCatalogue);
    QVERIFY(w.open());
    // Set after open(), on a server that is already running; the mutex in CategoryScripts allows
    // this. The 400 ms delay applies to id 16 alone, so the top level has loaded at normal speed
    // and both clicks fall before this answer.
    w.server.setTaobao(
        QStringLiteral("16"),
        {{QStringLiteral("1623"), false, QStringLiteral("a")}, {QStringLiteral("1624"), false, QStringLiteral("b")}},
        400);
    CMyTreeCtrl *tree = w.tree(Marketplace::Taobao);
    QTreeWidgetItem *women = findItem(tree, QString::fromUtf16(u"女装/女士精品"));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, buttonPoint(tree, women));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, buttonPoint(tree, women));
    // One request for the category is on its way; the second click asked for none.
    QCOMPARE(women->childCount(), 0);
    QCOMPARE(w.panel().requestsInFlight(), 1);
    QTRY_COMPARE(women->childCount(), 2);
    // The names are compared as well as the number: an answer inserted twice would show a, b, a,
    // b.
    QCOMPARE(childTexts(tree, women), (QStringList {QStringLiteral("a"), QStringLiteral("b")}));
    QCOMPARE(w.panel().requestsInFlight(), 0);
    QTRY_COMPARE(w.title(), product());
    // Another category's request, asked for after the second click, has arrived and been
    // answered: a request of that click would have reached the server before it.
    QTreeWidgetItem *other = findItem(tree, QString::fromUtf16(u"未知类目"));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, buttonPoint(tree, other));
    QTRY_COMPARE(other->childCount(), 1);
    QCOMPARE(w.server.count(childRequests("16")), 1);
    QCOMPARE(childTexts(tree, women), (QStringList {QStringLiteral("a"), QStringLiteral("b")}));
}

// A double click on the label and a click on the button both concern the same pending children,
// but only the button may ask for them. In between, the item is open and empty, a state in which
// it must keep its button.
void TestCategoryTree::doubleClickNeverRequests()
{
    Panel w(standardCatalogue);
    QVERIFY(w.open());
    CMyTreeCtrl *tree = w.tree(Marketplace::Taobao);
    QTreeWidgetItem *women = findItem(tree, QString::fromUtf16(u"女装/女士精品"));
    QTreeWidgetItem *men = findItem(tree, QString::fromUtf16(u"男装"));
    w.setTitle(idle());
    // Reference readings before any click: more than 6 for the row with a button, exactly 0 for
    // the row without. The later readings for 女装/女士精品 use the same limit.
    QVERIFY(buttonInk(tree, women) > 6);
    QCOMPARE(buttonInk(tree, men), 0);

    // A double click on the label opens the item without asking for its children; it is one
    // click, not two.
    int clicks = 0;
    connect(tree, &CMyTreeCtrl::nmClick, this, [&clicks] { ++clicks; });
    // The two calls together stand for one double click by the user. If nmClick came for both
    // halves, the counter would be 2 and a listener would handle the label click twice.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, labelPoint(tree, women));
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, labelPoint(tree, women));
    QVERIFY(women->isExpanded());
    QCOMPARE(clicks, 1);
    QCOMPARE(w.title(), idle());
    // Being expanded is not the same as being loaded. Code that took isExpanded() for "children
    // are here" would leave this category empty for good.
    QCOMPARE(NodeOf(women)->childrenPending, 1);
    // Its children are still to come, so its button stays, selected or not.
    QVERIFY(buttonInk(tree, women) > 6);
    tree->setCurrentItem(men);
    QVERIFY(buttonInk(tree, women) > 6);

    // The button still asks for them.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, buttonPoint(tree, women));
    QCOMPARE(w.title(), clickStatus());
    QTRY_COMPARE(women->childCount(), 2);
    QVERIFY(women->isExpanded());
    QCOMPARE(w.server.count(childRequests("16")), 1);
}

// The keys that open an item have to end in the same request as a click on its button, while
// closing and moving ask for nothing. Right and Plus are both tried on a pending category, then
// Right once more in the Paipai tree.
void TestCategoryTree::arrowKeysAskAsTheButton()
{
    Panel w(standardCatalogue);
    QVERIFY(w.open());
    CMyTreeCtrl *tree = w.tree(Marketplace::Taobao);
    QTreeWidgetItem *women = findItem(tree, QString::fromUtf16(u"女装/女士精品"));
    QTreeWidgetItem *men = findItem(tree, QString::fromUtf16(u"男装"));
    tree->setFocus();
    tree->setCurrentItem(women);
    w.setTitle(idle());

    // Opening a category whose children are pending asks for them, with the click's status text.
    QTest::keyClick(tree, Qt::Key_Right);
    QVERIFY(women->isExpanded());
    QCOMPARE(w.title(), clickStatus());
    QTRY_COMPARE(women->childCount(), 2);
    QTRY_COMPARE(w.title(), product());
    QCOMPARE(NodeOf(women)->childrenPending, 0);
    // One key press, one request. The same count is taken again after the closing and reopening
    // below, and must not have grown.
    QCOMPARE(w.server.count(childRequests("16")), 1);

    // Closing asks for nothing; opening a loaded category only opens it.
    w.setTitle(idle());
    QTest::keyClick(tree, Qt::Key_Left);
    QVERIFY(!women->isExpanded());
    QTest::keyClick(tree, Qt::Key_Plus);
    QVERIFY(women->isExpanded());
    QTest::keyClick(tree, Qt::Key_Minus);
    QVERIFY(!women->isExpanded());
    // Up and down move without opening; a category without sub-categories has nothing to open.
    QTest::keyClick(tree, Qt::Key_Down);
    // Down reaches 男装 directly because 女装/女士精品 was closed just before; with it open, the next row
    // would be its first child.
    QCOMPARE(tree->currentItem(), men);
    QTest::keyClick(tree, Qt::Key_Right);
    QVERIFY(!men->isExpanded());
    QCOMPARE(w.title(), idle());
    QCOMPARE(w.server.count(childRequests("16")), 1);
    // The two targets are the top level at the start, parent_cid=0, and the one request for 16.
    // This total also catches a request for 男装, which the count for 16 alone would miss.
    QCOMPARE(w.server.categoryTargets().size(), 2);

    // The other key that opens, on a category still pending, asks too.
    QTreeWidgetItem *other = findItem(tree, QString::fromUtf16(u"未知类目"));
    tree->setCurrentItem(other);
    QTest::keyClick(tree, Qt::Key_Plus);
    QCOMPARE(w.title(), clickStatus());
    QTRY_COMPARE(other->childCount(), 1);
    QCOMPARE(w.server.count(childRequests("777")), 1);

    // The Paipai tree alike, with its own category files.
    w.clickMarketTab(1);
    CMyTreeCtrl *paipai = w.tree(Marketplace::Paipai);
    // The Paipai tree is filled by the first switch to its tab, so the test must wait for its
    // three items, the root and two categories, before it can look one up.
    QTRY_COMPARE(paipai->topLevelItemCount(), 3);
    QTreeWidgetItem *paipaiWomen = findItem(paipai, QString::fromUtf16(u"女装"));
    paipai->setFocus();
    paipai->setCurrentItem(paipaiWomen);
    QTest::keyClick(paipai, Qt::Key_Right);
    QCOMPARE(w.title(), clickStatus());
    QTRY_COMPARE(paipaiWomen->childCount(), 1);
    QCOMPARE(w.server.count(QStringLiteral("/paipai/xmldata/20000\\.xml")), 1);
}

// A click anywhere in the row except on the button leaves the children alone: nothing is opened
// and nothing is asked for. What such a click does to the listings is covered by the next test.
void TestCategoryTree::labelClickRequestsNoCategories()
{
    Panel w(standardCatalogue);
    QVERIFY(w.open());
    CMyTreeCtrl *tree = w.tree(Marketplace::Taobao);
    QTreeWidgetItem *women = findItem(tree, QString::fromUtf16(u"女装/女士精品"));
    QList<QPair<QTreeWidgetItem *, bool>> clicks;
    // nmClick passes the item and whether the button was hit. Recording both shows that all three
    // points are reported as the row of 女装/女士精品, and not just that no request followed.
    connect(tree, &CMyTreeCtrl::nmClick, this, [&](QTreeWidgetItem *item, bool button) {
        clicks.append({item, button});
    });
    w.setTitle(idle());
    // Label, icon, the space right of the label: all are the row, none is the button.
    const QRect r = tree->visualItemRect(women);
    for (const QPoint p :
         {labelPoint(tree, women), QPoint(r.left() + 8, r.center().y()), QPoint(r.right() - 3, r.center().y())})
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, p);
    QCOMPARE(clicks.size(), 3);
    for (const auto &c : clicks) {
        QCOMPARE(c.first, women);
        QVERIFY(!c.second);
    }
    QVERIFY(!women->isExpanded());
    QCOMPARE(w.title(), idle());
    QCOMPARE(NodeOf(women)->childrenPending, 1);
}

// Each category has at most one listing when opened by label: the first click adds a tab at the
// end, later ones select the existing tab. With all goods at 0, 男装 gets 1 and 女装/女士精品 gets 2, and
// these positions hold to the end.
void TestCategoryTree::labelClickOpensOrBringsBackListing()
{
    Panel w(standardCatalogue);
    QVERIFY(w.open());
    CMyTreeCtrl *tree = w.tree(Marketplace::Taobao);
    ListingTabs &tabs = w.tabs();
    QTreeWidgetItem *root = tree->topLevelItem(0);
    QTreeWidgetItem *women = findItem(tree, QString::fromUtf16(u"女装/女士精品"));
    QTreeWidgetItem *men = findItem(tree, QString::fromUtf16(u"男装"));
    CWebTabCtrl *strip = tabs.strip();
    // The first listing tab of the start: all goods.
    QCOMPARE(tabs.count(), 1);
    QCOMPARE(tabs.tabAt(0)->origin(), (ListingOrigin {Marketplace::Taobao, root}));
    QVERIFY2(tabs.tabAt(0)->address().contains(
                 QLatin1String("/taobao/tbk_items.php?sort=commissionVolume_desc&keyword=&cid=0&page_no=1&timestamp=")),
             qPrintable(tabs.tabAt(0)->address()));

    auto clickLabel = [&](QTreeWidgetItem *item) {
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, labelPoint(tree, item));
    };
    clickLabel(men);
    QCOMPARE(tabs.count(), 2);
    QCOMPARE(strip->currentIndex(), 1);
    QCOMPARE(tabs.tabAt(1)->origin(), (ListingOrigin {Marketplace::Taobao, men}));
    // Compared as a prefix, because the value after timestamp= changes with each run. The cid of
    // 30 comes from the clicked category, where the first tab has 0.
    QVERIFY(tabs.tabAt(1)->address().startsWith(
        w.settings->serverUrl()
        + QLatin1String("/taobao/tbk_items.php?sort=commissionVolume_desc&keyword=&cid=30&page_no=1&timestamp=")));
    clickLabel(women);
    QCOMPARE(tabs.count(), 3);
    QCOMPARE(strip->currentIndex(), 2);

    // Open listings come back instead of opening again.
    clickLabel(men);
    // An unchanged count together with the index going back from 2 to 1 shows that the existing
    // tab was selected and no second listing of 男装 was opened.
    QCOMPARE(tabs.count(), 3);
    QCOMPARE(strip->currentIndex(), 1);
    clickLabel(root);
    QCOMPARE(tabs.count(), 3);
    QCOMPARE(strip->currentIndex(), 0);
    // A category of the other tree never matches a Taobao listing.
    QCOMPARE(tabs.findListing({Marketplace::Paipai, men}), -1);
}

void TestCategoryTree::spaceOpensListingAsALabelClick()
{
    Panel w(standardCatalogue);
    QVERIFY(w.open());
    ListingTabs &tabs = w.tabs();
    // Both trees are tested in one window, so tabs from the first round are still there in the
    // second. That is why counts are taken relative to "before": 1 grows to 2 for Taobao, then 2
    // to 3 for Paipai.
    for (const Marketplace market : {Marketplace::Taobao, Marketplace::Paipai}) {
        if (market == Marketplace::Paipai) {
            w.clickMarketTab(1);
            QTRY_COMPARE(w.tree(market)->topLevelItemCount(), 3);
        }
        CMyTreeCtrl *tree = w.tree(market);
        const QString name = market == Marketplace::Taobao ? QString::fromUtf16(u"男装") : QString::fromUtf16(u"数码");
        QTreeWidgetItem *item = findItem(tree, name);
        tree->setFocus();
        tree->setCurrentItem(item);
        const int before = tabs.count();
        // Its listing opens in a new tab, and comes back on the next press instead of opening again.
        QTest::keyClick(tree, Qt::Key_Space);
        QCOMPARE(tabs.count(), before + 1);
        QCOMPARE(tabs.current()->origin(), (ListingOrigin {market, item}));
        // (The first tab brings its own category back as the current item.)
        tabs.SelectBrowserTab(0);
        // Selecting the first tab has moved the current item, and Space acts on the current item.
        // Without setting it again, the key press would concern another category.
        tree->setCurrentItem(item);
        QTest::keyClick(tree, Qt::Key_Space);
        QCOMPARE(tabs.count(), before + 1);
        QCOMPARE(tabs.current()->origin(), (ListingOrigin {market, item}));
        // Space with a modifier is no click.
        tabs.SelectBrowserTab(0);
        tree->setCurrentItem(item);
        QTest::keyClick(tree, Qt::Key_Space, Qt::ControlModifier);
        // Had Ctrl+Space counted as a click, the open listing would have come forward. The tab
        // count would not have shown it, since a listing brought back adds no tab.
        QCOMPARE(tabs.strip()->currentIndex(), 0);
    }
}

// Tests the lookup alone, without window or server. Where several tabs have the same origin, the
// highest index wins: a is at 0 and 2, so the answer is 2. Marketplace and item must both match,
// and -1 means there is no such tab.
void TestCategoryTree::rightMostListingTab()
{
    QWidget host;
    auto *strip = new CWebTabCtrl(&host);
    CMyTreeCtrl taobao;
    auto *a = new QTreeWidgetItem(&taobao, QStringList {QStringLiteral("a")});
    auto *b = new QTreeWidgetItem(&taobao, QStringList {QStringLiteral("b")});
    auto *c = new QTreeWidgetItem(&taobao, QStringList {QStringLiteral("c")});
    // Declared after the tree, so it is destroyed first: the tabs hold pointers to the tree's
    // items in their origins, and the items die with the tree.
    ListingTabs tabs(strip, &host);
    auto addTab = [&](Marketplace market, QTreeWidgetItem *item) {
        tabs.OpenBlankListingTab(QString(), QStringLiteral("t"), {market, item}, false);
    };
    addTab(Marketplace::Taobao, a); // 0
    addTab(Marketplace::Taobao, b); // 1
    addTab(Marketplace::Taobao, a); // 2
    addTab(Marketplace::Paipai, a); // 3: the same item pointer, but another tree
    addTab(Marketplace::None, nullptr); // 4: a listing of no category
    QCOMPARE(tabs.findListing({Marketplace::Taobao, a}), 2);
    QCOMPARE(tabs.findListing({Marketplace::Taobao, b}), 1);
    QCOMPARE(tabs.findListing({Marketplace::Paipai, a}), 3);
    QCOMPARE(tabs.findListing({Marketplace::Taobao, c}), -1);
    QCOMPARE(tabs.findListing({Marketplace::Paipai, b}), -1);
    // An origin without a category is looked up like any other: None with a null item finds tab 4
    // and is not treated as "nothing to find".
    QCOMPARE(tabs.findListing({Marketplace::None, nullptr}), 4);
}

// The Paipai top level is loaded on demand, by the first switch to its tab, and once per window.
// Later switches just show the tree again.
void TestCategoryTree::paipaiFirstSwitchOnly()
{
    Panel w(standardCatalogue);
    QVERIFY(w.open());
    CMyTreeCtrl *tree = w.tree(Marketplace::Paipai);
    QVERIFY(!w.panel().paipaiTopLevelRequested());
    QCOMPARE(tree->topLevelItemCount(), 0);

    w.clickMarketTab(1);
    QVERIFY(w.panel().paipaiTopLevelRequested());
    QCOMPARE(w.title(), topStatus());
    // The root item is there at once and selected, so that a Paipai search has its category.
    QCOMPARE(childTexts(tree, nullptr), QStringList {QString::fromUtf16(u"所有商品")});
    QCOMPARE(tree->currentItem(), tree->topLevelItem(0));
    QCOMPARE(NodeOf(tree->topLevelItem(0))->cid, QStringLiteral("0"));
    QCOMPARE(NodeOf(tree->topLevelItem(0))->childrenPending, 0);
    QTRY_COMPARE(w.title(), product());
    QCOMPARE(childTexts(tree, nullptr),
             (QStringList {QString::fromUtf16(u"所有商品"), QString::fromUtf16(u"女装"), QString::fromUtf16(u"数码")}));
    QCOMPARE(w.server.count(QStringLiteral("/paipai/xmldata/0\\.xml")), 1);

    for (int i = 0; i < 3; ++i) {
        w.clickMarketTab(0);
        w.clickMarketTab(1);
    }
    // Read without waiting after three rounds of switching: a repeated request would have put the
    // top-level status text in the title.
    QCOMPARE(w.title(), product());
    QCOMPARE(tree->topLevelItemCount(), 3);

    // A Paipai category's file, no timestamp; the click status text.
    QTreeWidgetItem *women = findItem(tree, QString::fromUtf16(u"女装"));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, buttonPoint(tree, women));
    QCOMPARE(w.title(), clickStatus());
    QTRY_COMPARE(women->childCount(), 1);
    QTRY_COMPARE(w.title(), product());
    QCOMPARE(w.server.count(QStringLiteral("/paipai/xmldata/20000\\.xml")), 1);
    // Counted again after the file for 20000 has been served. By now a further request for 0.xml
    // from the repeated switches would have had time to arrive.
    QCOMPARE(w.server.count(QStringLiteral("/paipai/xmldata/0\\.xml")), 1);
    // No pictures in the Paipai tree; the picture index is kept all the same.
    for (QTreeWidgetItem *item : {tree->topLevelItem(0), women, women->child(0)})
        QVERIFY(item->icon(0).isNull());
    // The index is passed from parent to child although nothing is drawn, so the absence of
    // pictures must not be taken to mean that the nodes have no index.
    QCOMPARE(NodeOf(women->child(0))->iconIndex, NodeOf(women)->iconIndex);
}

// "again" is true for rows that leave the tree without categories. The rule is stricter than for a
// sub-category: there an answer without categories settles the matter, here the top level may
// still be asked for again.
void TestCategoryTree::topLevelAskedAgainFromRoot_data()
{
    QTest::addColumn<bool>("paipai");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<bool>("again");

    const QByteArray categories = CategoryScripts::answer({{QStringLiteral("1"), false, QStringLiteral("a")}});
    const QByteArray none = CategoryScripts::answer({});
    QTest::newRow("Taobao, failed transfer") << false << categories << true << true;
    QTest::newRow("Taobao, no categories") << false << none << false << true;
    QTest::newRow("Taobao, empty answer") << false << QByteArray() << false << true;
    QTest::newRow("Taobao, categories") << false << categories << false << false;
    QTest::newRow("Paipai, failed transfer") << true << categories << true << true;
    QTest::newRow("Paipai, categories") << true << categories << false << false;
}

// Loads the top level with the row's answer, then repairs the script and clicks the root. For rows
// with again set, a third step checks that the click stops asking once the categories are in.
void TestCategoryTree::topLevelAskedAgainFromRoot()
{
    QFETCH(bool, paipai);
    QFETCH(QByteArray, body);
    QFETCH(bool, cut);
    QFETCH(bool, again);
    const Marketplace market = paipai ? Marketplace::Paipai : Marketplace::Taobao;
    const QString topRequests = paipai ? QStringLiteral("/paipai/xmldata/0\\.xml") : childRequests("0");
    // Used twice: before the window starts, to plant the row's answer, and later on the running
    // server, to replace it with a good one. It always writes id 0, for the marketplace of the
    // row.
    auto script = [&](CategoryScripts &s, const QByteArray &answerBody, bool cutShort) {
        LoopbackServer::Response r;
        r.contentType = "text/xml";
        r.body = answerBody;
        r.mode = cutShort ? LoopbackServer::Response::Mode::CloseMidBody : LoopbackServer::Response::Mode::Normal;
        if (paipai)
            s.setPaipai(QStringLiteral("0"), r);
        else
            s.setTaobao(QStringLiteral("0"), r);
    };
    Panel w([&](CategoryScripts &s) {
        standardCatalogue(s);
        script(s, body, cut);
    });
    QVERIFY(w.open());
    if (paipai) {
        w.clickMarketTab(1);
        QTRY_COMPARE(w.server.count(topRequests), 1);
        // An ended transfer is not enough, as received entries may still be waiting for insertion
        // into the tree. Both counts have to be zero before topLevelReceived() and the items are
        // read.
        QTRY_VERIFY(w.panel().requestsInFlight() == 0 && CategoryInsertionsPending(w.tree(market)) == 0);
    }
    CMyTreeCtrl *tree = w.tree(market);
    QTreeWidgetItem *root = tree->topLevelItem(0);
    QCOMPARE(root->text(0), QString::fromUtf16(u"所有商品"));
    QCOMPARE(w.panel().topLevelReceived(market), !again);
    QCOMPARE(w.server.count(topRequests), 1);

    // The server is back with its categories: a click on "所有商品" asks again only when the
    // tree got none, and still brings its listing forward.
    script(w.server, CategoryScripts::answer({{QStringLiteral("2"), false, QStringLiteral("b")}}), false);
    // In rows that ask no more this is 2, the root and "a". It must stay 2 even though the server
    // would now answer with "b".
    const int shownBefore = tree->topLevelItemCount();
    w.setTitle(idle());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, labelPoint(tree, root));
    // Holds for every row: asking again is an addition to the root's normal click and does not
    // replace the listing.
    QCOMPARE(w.tabs().current()->origin(), (ListingOrigin {market, root}));
    if (!again) {
        QVERIFY(w.title() != topStatus());
        QCOMPARE(w.panel().requestsInFlight(), 0);
        QCOMPARE(tree->topLevelItemCount(), shownBefore);
        return;
    }
    QCOMPARE(w.title(), topStatus());
    // The root is listed once. A second load that added its own root item would show 所有商品 twice.
    QTRY_COMPARE(childTexts(tree, nullptr), (QStringList {QString::fromUtf16(u"所有商品"), QStringLiteral("b")}));
    QTRY_COMPARE(w.title(), product());
    QCOMPARE(w.server.count(topRequests), 2);
    QVERIFY(w.panel().topLevelReceived(market));
    // Once the categories are in, the root is a listing again and nothing more.
    w.setTitle(idle());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, labelPoint(tree, root));
    QCOMPARE(w.panel().requestsInFlight(), 0);
    QCOMPARE(tree->topLevelItemCount(), 2);
}

// Eleven controls apply to Taobao alone and five to both marketplaces. Switching to Paipai may
// disable the eleven but must not change their values, so that the user's choices are still there
// on the way back.
void TestCategoryTree::filtersFollowMarketplace()
{
    Window w(standardCatalogue);
    QVERIFY(w.open());
    CQVRDlg &d = *w.dlg;
    const QList<ControlId> taobaoOnly {ControlId::CreditFrom,     ControlId::CreditTo,     ControlId::AutoSend,
                                       ControlId::Guarantee,      ControlId::Mall,         ControlId::CashCoupon,
                                       ControlId::CashOnDelivery, ControlId::RealDescribe, ControlId::SevenDaysReturn,
                                       ControlId::VipCard,        ControlId::Overseas};
    const QList<ControlId> shared {ControlId::Keyword, ControlId::Location, ControlId::SortOrder, ControlId::LowPrice,
                                   ControlId::HighPrice};
    d.control<QComboBox>(ControlId::CreditFrom)->setCurrentIndex(3);
    d.control<QComboBox>(ControlId::CreditTo)->setCurrentIndex(11);
    for (ControlId id : {ControlId::AutoSend, ControlId::CashOnDelivery, ControlId::Overseas})
        d.control<QCheckBox>(id)->setChecked(true);

    // Joins the two combo box indexes and the nine check boxes into one string. In
    // "3,11,1,0,0,0,1,0,0,0,1" the first two are the credit range, and the ones after them are
    // AutoSend, CashOnDelivery and Overseas.
    auto state = [&] {
        QStringList s;
        s << QString::number(d.control<QComboBox>(ControlId::CreditFrom)->currentIndex())
          << QString::number(d.control<QComboBox>(ControlId::CreditTo)->currentIndex());
        for (ControlId id : {ControlId::AutoSend, ControlId::Guarantee, ControlId::Mall, ControlId::CashCoupon,
                             ControlId::CashOnDelivery, ControlId::RealDescribe, ControlId::SevenDaysReturn,
                             ControlId::VipCard, ControlId::Overseas})
            s << QString::number(d.control<QCheckBox>(id)->isChecked());
        return s.join(QLatin1Char(','));
    };
    const QString before = state();
    QCOMPARE(before, QStringLiteral("3,11,1,0,0,0,1,0,0,0,1"));

    w.clickMarketTab(1);
    QCOMPARE(d.categories().marketTabs()->currentIndex(), 1);
    for (ControlId id : taobaoOnly)
        QVERIFY2(!d.control(id)->isEnabled(), qPrintable(QString::number(ToInt(id))));
    for (ControlId id : shared)
        QVERIFY2(d.control(id)->isEnabled(), qPrintable(QString::number(ToInt(id))));
    // isHidden() reports whether the widget itself was hidden, whatever the state of its parents,
    // so it tells the two trees apart even when the window is not on screen.
    QVERIFY(w.tree(Marketplace::Taobao)->isHidden() && !w.tree(Marketplace::Paipai)->isHidden());
    QVERIFY(d.control(ControlId::TaobaoSearch)->isHidden() && !d.control(ControlId::PaipaiSearch)->isHidden());
    QCOMPARE(state(), before);

    w.clickMarketTab(0);
    QCOMPARE(d.categories().marketTabs()->currentIndex(), 0);
    for (ControlId id : taobaoOnly + shared)
        QVERIFY2(d.control(id)->isEnabled(), qPrintable(QString::number(ToInt(id))));
    QVERIFY(!w.tree(Marketplace::Taobao)->isHidden() && w.tree(Marketplace::Paipai)->isHidden());
    QVERIFY(!d.control(ControlId::TaobaoSearch)->isHidden() && d.control(ControlId::PaipaiSearch)->isHidden());
    QCOMPARE(state(), before);
}

// ShowListingOrigin() has to move everything that depends on the marketplace together: tab, tree,
// search button and filters, and then the current item.
void TestCategoryTree::listingOriginBroughtBack()
{
    Window w(standardCatalogue);
    QVERIFY(w.open());
    CQVRDlg &d = *w.dlg;
    // Loads the Paipai tree so that 数码 exists, then goes back to Taobao. Starting from the other
    // tab makes the first ShowListingOrigin() call really switch.
    w.clickMarketTab(1);
    QTRY_COMPARE(w.tree(Marketplace::Paipai)->topLevelItemCount(), 3);
    w.clickMarketTab(0);
    QTreeWidgetItem *digital = findItem(w.tree(Marketplace::Paipai), QString::fromUtf16(u"数码"));
    QTreeWidgetItem *men = findItem(w.tree(Marketplace::Taobao), QString::fromUtf16(u"男装"));
    QVERIFY(digital && men);

    d.categories().ShowListingOrigin(Marketplace::Paipai, digital);
    QCOMPARE(d.categories().marketTabs()->currentIndex(), 1);
    QVERIFY(w.tree(Marketplace::Taobao)->isHidden() && !w.tree(Marketplace::Paipai)->isHidden());
    QVERIFY(d.control(ControlId::TaobaoSearch)->isHidden() && !d.control(ControlId::PaipaiSearch)->isHidden());
    QVERIFY(!d.control(ControlId::CreditFrom)->isEnabled());
    QCOMPARE(w.tree(Marketplace::Paipai)->currentItem(), digital);

    d.categories().ShowListingOrigin(Marketplace::Taobao, men);
    QCOMPARE(d.categories().marketTabs()->currentIndex(), 0);
    QVERIFY(!w.tree(Marketplace::Taobao)->isHidden() && w.tree(Marketplace::Paipai)->isHidden());
    QVERIFY(d.control(ControlId::CreditFrom)->isEnabled());
    QCOMPARE(w.tree(Marketplace::Taobao)->currentItem(), men);

    // A listing without an originating item brings its tree back and leaves the selection.
    d.categories().ShowListingOrigin(Marketplace::Paipai, nullptr);
    QCOMPARE(d.categories().marketTabs()->currentIndex(), 1);
    // 数码 is still current from the first call. A null item must leave it so and not clear the
    // selection.
    QCOMPARE(w.tree(Marketplace::Paipai)->currentItem(), digital);
}

void TestCategoryTree::everyNodeReleasedOnce()
{
    // liveCount() is not tied to one window, so only the difference from this starting value is
    // compared.
    const int before = CategoryItem::liveCount();
    {
        Window w(standardCatalogue);
        QVERIFY(w.open());
        CMyTreeCtrl *tree = w.tree(Marketplace::Taobao);
        // Order matters: 半身裙 is loaded by opening 女装/女士精品. Each turn waits for its children, so
        // the next name can be found and all nodes are present when they are counted.
        for (const char16_t *name : {u"女装/女士精品", u"半身裙", u"未知类目"}) {
            QTreeWidgetItem *item = findItem(tree, QString::fromUtf16(name));
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, buttonPoint(tree, item));
            QTRY_VERIFY(item->childCount() > 0);
        }
        w.clickMarketTab(1);
        QTRY_COMPARE(w.tree(Marketplace::Paipai)->topLevelItemCount(), 3);
        QTreeWidgetItem *women = findItem(w.tree(Marketplace::Paipai), QString::fromUtf16(u"女装"));
        QTest::mouseClick(w.tree(Marketplace::Paipai)->viewport(), Qt::LeftButton, {},
                          buttonPoint(w.tree(Marketplace::Paipai), women));
        QTRY_COMPARE(women->childCount(), 1);
        // Waits for the last load to be over, so that no node is still to be created when the live
        // ones are counted. The window is then destroyed at the end of this block, before the
        // final comparison.
        QTRY_COMPARE(w.title(), product());
        // Taobao: root + 3 + 2 + 1 + 1; Paipai: root + 2 + 1.
        QCOMPARE(CategoryItem::liveCount() - before, 8 + 4);
    }
    // Under AddressSanitizer a second release would stop the test, a missing one is a leak.
    QCOMPARE(CategoryItem::liveCount(), before);
}

// Q_OBJECT is used in a source file here, so the moc output must be included at the end; without
// it the test slots would have no meta-object to be found through.
int main(int argc, char **argv)
{
    return RunWindowTest<TestCategoryTree>(argc, argv);
}

#include "tst_category_tree.moc"
