// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "app/qvr_dlg.h"
#include "browser/browser_setup.h"
#include "browser/explorer.h"
#include "browser/web_tab_ctrl.h"
#include "categories/category_item.h"
#include "categories/listing_origin.h"
#include "categories/my_tree_ctrl.h"
#include "category_server.h"
#include "net/server_settings.h"
#include "net/worker_hub.h"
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

namespace {
using Cat = CategoryServer::Category;

QString product() { return QString::fromUtf16(u"Quelvar网购助手"); }
QString topStatus() { return QString::fromUtf16(u"正在读取类目数据,请稍候..."); }
QString clickStatus() { return QString::fromUtf16(u"正在读取类目数据，请稍候..."); }
QString failure() { return QString::fromUtf16(u"数据读取失败，请重试"); }

// A title no handler writes: while it stays, no request was started and no answer handled.
QString idle() { return QStringLiteral("idle"); }

QImage iconImage(const QIcon &icon)
{
    return icon.isNull() ? QImage() : icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

QTreeWidgetItem *findItem(QTreeWidget *tree, const QString &text)
{
    const QList<QTreeWidgetItem *> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

QStringList childTexts(QTreeWidget *tree, QTreeWidgetItem *parent)
{
    QStringList out;
    const int n = parent ? parent->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < n; ++i)
        out << (parent ? parent->child(i) : tree->topLevelItem(i))->text(0);
    return out;
}

// The centre of an item's expand button and of its label, in viewport coordinates.
QPoint buttonPoint(QTreeWidget *tree, QTreeWidgetItem *item)
{
    const QRect r = tree->visualItemRect(item);
    return QPoint(r.left() - tree->indentation() / 2, r.center().y());
}
QPoint labelPoint(QTreeWidget *tree, QTreeWidgetItem *item)
{
    const QRect r = tree->visualItemRect(item);
    return QPoint(r.left() + 30, r.center().y());
}

// The targets of the requests for a Taobao category's children.
QString childRequests(const char *cid)
{
    return QStringLiteral("/taobao/tb_itemcats\\.php\\?parent_cid=%1&timestamp=\\d+").arg(QLatin1String(cid));
}

// How much of an item's expand button is drawn: the pixels of the cell left of the item that
// stand out from the row's own background there.
int buttonInk(CMyTreeCtrl *tree, QTreeWidgetItem *item)
{
    const QImage image = tree->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal dpr = image.devicePixelRatio();
    const QRect r = tree->visualItemRect(item).translated(tree->viewport()->pos());
    const QRect cell(r.left() - tree->indentation(), r.top(), tree->indentation(), r.height());
    const QColor back = image.pixelColor(QPointF(QPointF(cell.left() + 1, cell.top() + 1) * dpr).toPoint());
    int ink = 0;
    for (int y = int(cell.top() * dpr); y < int((cell.bottom() + 1) * dpr); ++y) {
        for (int x = int(cell.left() * dpr); x < int((cell.right() + 1) * dpr); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int d = std::abs(c.red() - back.red()) + std::abs(c.green() - back.green()) + std::abs(c.blue() - back.blue());
            ink += d > 120 ? 1 : 0;
        }
    }
    return ink;
}

// The main window on a scripted vendor server, with the top-level Taobao categories loaded.
struct Window
{
    Window() = default;
    explicit Window(const std::function<void(CategoryServer &)> &script) { script(server); }
    // The window before the version answer has been handled.
    void create()
    {
        settings = std::make_unique<ServerSettings>(server.host(), server.host(), server.host());
        dlg = std::make_unique<CQVRDlg>(*settings, hub);
    }
    // The window shown, with the top level of the Taobao tree answered.
    bool open()
    {
        create();
        dlg->show();
        if (!QTest::qWaitForWindowExposed(dlg.get()))
            return false;
        return QTest::qWaitFor([this] { return dlg->windowTitle() == product() || dlg->windowTitle() == failure(); });
    }
    ~Window()
    {
        dlg.reset();
        hub.shutdown();
    }
    void clickMarketTab(int index)
    {
        QTest::mouseClick(dlg->m_tabMarket, Qt::LeftButton, {}, dlg->m_tabMarket->tabRect(index).center());
    }
    CategoryServer server;
    std::unique_ptr<ServerSettings> settings;
    WorkerHub hub;
    std::unique_ptr<CQVRDlg> dlg;
};

void standardCatalogue(CategoryServer &s)
{
    s.setTaobao(QStringLiteral("0"), {{QStringLiteral("16"), true, QString::fromUtf16(u"女装/女士精品")},
                                      {QStringLiteral("30"), false, QString::fromUtf16(u"男装")},
                                      {QStringLiteral("777"), true, QString::fromUtf16(u"未知类目")}});
    s.setTaobao(QStringLiteral("16"), {{QStringLiteral("1623"), true, QString::fromUtf16(u"半身裙")},
                                       {QStringLiteral("162104"), false, QString::fromUtf16(u"衬衫")}});
    s.setTaobao(QStringLiteral("1623"), {{QStringLiteral("162301"), false, QString::fromUtf16(u"长裙")}});
    s.setTaobao(QStringLiteral("777"), {{QStringLiteral("77701"), false, QString::fromUtf16(u"其他")}});
    s.setPaipai(QStringLiteral("0"), {{QStringLiteral("20000"), true, QString::fromUtf16(u"女装")},
                                      {QStringLiteral("30000"), false, QString::fromUtf16(u"数码")}});
    s.setPaipai(QStringLiteral("20000"), {{QStringLiteral("20001"), false, QString::fromUtf16(u"连衣裙")}});
}

} // namespace

class TestCategoryTree : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void topLevelAfterVersionAnswer();
    void expandButtonLoadsChildren();
    void iconsFromTableAndInherited();
    void childrenPending_data();
    void childrenPending();
    void twoClicksBeforeTheAnswer();
    void doubleClickNeverRequests();
    void arrowKeysAskAsTheButton();
    void labelClickRequestsNoCategories();
    void labelClickOpensOrBringsBackListing();
    void rightMostListingTab();
    void paipaiFirstSwitchOnly();
    void filtersFollowMarketplace();
    void listingOriginBroughtBack();
    void everyNodeReleasedOnce();
    void treeLook();
    void selectionColours_data();
    void selectionColours();
};

void TestCategoryTree::topLevelAfterVersionAnswer()
{
    Window w([](CategoryServer &s) {
        standardCatalogue(s);
        LoopbackServer::Response r;
        r.body = CategoryServer::answer({{QStringLiteral("16"), true, QString::fromUtf16(u"女装/女士精品")}});
        r.delayMs = 300; // long enough to see the status text in the title
        s.setTaobao(QStringLiteral("0"), r);
    });
    w.create();
    CMyTreeCtrl *tree = w.dlg->m_treeTaobao;
    QTRY_COMPARE(w.dlg->windowTitle(), topStatus());
    // The root item is there and selected before the answer.
    QCOMPARE(childTexts(tree, nullptr), QStringList{QString::fromUtf16(u"所有商品")});
    QTreeWidgetItem *root = tree->topLevelItem(0);
    QCOMPARE(tree->currentItem(), root);
    QVERIFY(root->isSelected());
    const CategoryNode *node = NodeOf(root);
    QVERIFY(node);
    QCOMPARE(node->isParent, 0);
    QCOMPARE(node->childrenPending, 0);
    QCOMPARE(node->cid, QStringLiteral("0"));
    QCOMPARE(node->iconIndex, 0);
    QCOMPARE(root->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
    QCOMPARE(iconImage(root->icon(0)), w.dlg->m_imgTree[0].pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32));

    QTRY_COMPARE(w.dlg->windowTitle(), product());
    QCOMPARE(childTexts(tree, nullptr), (QStringList{QString::fromUtf16(u"所有商品"), QString::fromUtf16(u"女装/女士精品")}));
    const QStringList targets = w.server.categoryTargets();
    QVERIFY2(targets.size() == 1, qPrintable(targets.join(QLatin1Char(' '))));
    QVERIFY2(QRegularExpression(QStringLiteral("^/taobao/tb_itemcats\\.php\\?parent_cid=0&timestamp=\\d+$"))
                 .match(targets[0]).hasMatch(),
             qPrintable(targets[0]));
    // The Paipai tree is not touched by the start.
    QCOMPARE(w.dlg->m_treePaipai->topLevelItemCount(), 0);
}

void TestCategoryTree::expandButtonLoadsChildren()
{
    Window w([](CategoryServer &s) {
        standardCatalogue(s);
        LoopbackServer::Response r;
        r.body = CategoryServer::answer({{QStringLiteral("1623"), true, QString::fromUtf16(u"半身裙")}});
        r.delayMs = 300;
        s.setTaobao(QStringLiteral("16"), r);
    });
    QVERIFY(w.open());
    CMyTreeCtrl *tree = w.dlg->m_treeTaobao;
    QTreeWidgetItem *women = findItem(tree, QString::fromUtf16(u"女装/女士精品"));
    QVERIFY(women);
    QCOMPARE(women->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    QCOMPARE(NodeOf(women)->childrenPending, 1);

    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, buttonPoint(tree, women));
    // The view's own button area: it opened the item itself.
    QVERIFY(women->isExpanded());
    QCOMPARE(w.dlg->windowTitle(), clickStatus());
    QTRY_COMPARE(w.dlg->windowTitle(), product());
    QCOMPARE(childTexts(tree, women), QStringList{QString::fromUtf16(u"半身裙")});
    QVERIFY(women->isExpanded());
    QCOMPARE(NodeOf(women)->childrenPending, 0);
    QCOMPARE(w.server.count(QStringLiteral("/taobao/tb_itemcats\\.php\\?parent_cid=16&timestamp=\\d+")), 1);

    // Loaded: the button only closes and opens the item.
    w.dlg->setWindowTitle(idle());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, buttonPoint(tree, women));
    QVERIFY(!women->isExpanded());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, buttonPoint(tree, women));
    QVERIFY(women->isExpanded());
    QCOMPARE(w.dlg->windowTitle(), idle());

    // A category without sub-categories has no button to click.
    QTreeWidgetItem *men = findItem(tree, QString::fromUtf16(u"男装"));
    bool onButton = true;
    QCOMPARE(tree->hitTest(buttonPoint(tree, men), &onButton), men);
    QVERIFY(!onButton);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, buttonPoint(tree, men));
    QCOMPARE(w.dlg->windowTitle(), idle());
    // Below the last item nothing is hit.
    QVERIFY(!tree->hitTest(QPoint(40, tree->viewport()->height() - 2), &onButton));
}

void TestCategoryTree::iconsFromTableAndInherited()
{
    Window w(standardCatalogue);
    QVERIFY(w.open());
    CMyTreeCtrl *tree = w.dlg->m_treeTaobao;
    auto open = [&](const QString &name) {
        QTreeWidgetItem *item = findItem(tree, name);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, buttonPoint(tree, item));
        return QTest::qWaitFor([&] { return item->childCount() > 0 && w.dlg->windowTitle() == product(); });
    };
    QVERIFY(open(QString::fromUtf16(u"女装/女士精品")));
    QVERIFY(open(QString::fromUtf16(u"半身裙")));
    QVERIFY(open(QString::fromUtf16(u"未知类目")));

    const struct { const char16_t *name; int icon; } expected[] = {
        {u"女装/女士精品", 52}, {u"男装", 56}, {u"未知类目", 0}, {u"半身裙", 52}, {u"衬衫", 52}, {u"长裙", 52}, {u"其他", 0},
    };
    for (const auto &e : expected) {
        QTreeWidgetItem *item = findItem(tree, QString::fromUtf16(e.name));
        QVERIFY(item);
        QCOMPARE(NodeOf(item)->iconIndex, e.icon);
        QCOMPARE(iconImage(item->icon(0)), w.dlg->m_imgTree[e.icon].pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32));
    }
    // Pictures of different categories really differ, so the comparisons above mean something.
    QVERIFY(w.dlg->m_imgTree[52].pixmap(16, 16).toImage() != w.dlg->m_imgTree[56].pixmap(16, 16).toImage());
    QVERIFY(w.dlg->m_imgTree[52].pixmap(16, 16).toImage() != w.dlg->m_imgTree[0].pixmap(16, 16).toImage());
}

void TestCategoryTree::childrenPending_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<int>("pending");
    QTest::addColumn<int>("children");
    QTest::addColumn<QString>("title");

    QTest::newRow("categories") << CategoryServer::answer({{QStringLiteral("1"), false, QStringLiteral("a")}}) << false << 0 << 1
                                << product();
    QTest::newRow("no categories") << QByteArray("<itemcats_get_response/>") << false << 0 << 0 << product();
    QTest::newRow("not XML") << QByteArray("Internal Server Error") << false << 0 << 0 << product();
    QTest::newRow("empty answer") << QByteArray() << false << 1 << 0 << product();
    QTest::newRow("failed transfer") << CategoryServer::answer({{QStringLiteral("1"), false, QStringLiteral("a")}}) << true
                                     << 1 << 0 << failure();
}

void TestCategoryTree::childrenPending()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, cut);
    QFETCH(int, pending);
    QFETCH(int, children);
    QFETCH(QString, title);
    Window w([&](CategoryServer &s) {
        standardCatalogue(s);
        LoopbackServer::Response r;
        r.body = body;
        r.mode = cut ? LoopbackServer::Response::Mode::CloseMidBody : LoopbackServer::Response::Mode::Normal;
        s.setTaobao(QStringLiteral("16"), r);
    });
    QVERIFY(w.open());
    CMyTreeCtrl *tree = w.dlg->m_treeTaobao;
    QTreeWidgetItem *women = findItem(tree, QString::fromUtf16(u"女装/女士精品"));
    const QString requests = QStringLiteral("/taobao/tb_itemcats\\.php\\?parent_cid=16&timestamp=\\d+");

    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, buttonPoint(tree, women));
    QCOMPARE(w.dlg->windowTitle(), clickStatus());
    QTRY_COMPARE(w.dlg->windowTitle(), title);
    QCOMPARE(NodeOf(women)->childrenPending, pending);
    QCOMPARE(women->childCount(), children);
    // The button stays whatever came back.
    QCOMPARE(women->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    QCOMPARE(w.server.count(requests), 1);

    // The next click on the button asks again exactly when the children are still pending.
    w.dlg->setWindowTitle(idle());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, buttonPoint(tree, women));
    if (pending) {
        QCOMPARE(w.dlg->windowTitle(), clickStatus());
        QTRY_COMPARE(w.server.count(requests), 2);
        QTRY_COMPARE(w.dlg->windowTitle(), title);
    } else {
        QCOMPARE(w.dlg->windowTitle(), idle());
    }
}

void TestCategoryTree::twoClicksBeforeTheAnswer()
{
    Window w(standardCatalogue);
    QVERIFY(w.open());
    w.server.setTaobao(QStringLiteral("16"),
                       {{QStringLiteral("1623"), false, QStringLiteral("a")}, {QStringLiteral("1624"), false, QStringLiteral("b")}},
                       400);
    CMyTreeCtrl *tree = w.dlg->m_treeTaobao;
    QTreeWidgetItem *women = findItem(tree, QString::fromUtf16(u"女装/女士精品"));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, buttonPoint(tree, women));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, buttonPoint(tree, women));
    QCOMPARE(women->childCount(), 0); // neither answer is in yet
    QTRY_COMPARE(women->childCount(), 4);
    QCOMPARE(childTexts(tree, women), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b")}));
    QCOMPARE(w.server.count(QStringLiteral("/taobao/tb_itemcats\\.php\\?parent_cid=16&timestamp=\\d+")), 2);
    QTRY_COMPARE(w.dlg->windowTitle(), product());
}

void TestCategoryTree::doubleClickNeverRequests()
{
    Window w(standardCatalogue);
    QVERIFY(w.open());
    CMyTreeCtrl *tree = w.dlg->m_treeTaobao;
    QTreeWidgetItem *women = findItem(tree, QString::fromUtf16(u"女装/女士精品"));
    QTreeWidgetItem *men = findItem(tree, QString::fromUtf16(u"男装"));
    w.dlg->setWindowTitle(idle());
    QVERIFY(buttonInk(tree, women) > 6);
    QCOMPARE(buttonInk(tree, men), 0);

    // A double click on the label opens the item without asking for its children; it is one
    // click, not two.
    int clicks = 0;
    connect(tree, &CMyTreeCtrl::nmClick, this, [&clicks] { ++clicks; });
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, labelPoint(tree, women));
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, labelPoint(tree, women));
    QVERIFY(women->isExpanded());
    QCOMPARE(clicks, 1);
    QCOMPARE(w.dlg->windowTitle(), idle());
    QCOMPARE(NodeOf(women)->childrenPending, 1);
    // Its children are still to come, so its button stays, selected or not.
    QVERIFY(buttonInk(tree, women) > 6);
    tree->setCurrentItem(men);
    QVERIFY(buttonInk(tree, women) > 6);

    // The button still asks for them.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, buttonPoint(tree, women));
    QCOMPARE(w.dlg->windowTitle(), clickStatus());
    QTRY_COMPARE(women->childCount(), 2);
    QVERIFY(women->isExpanded());
    QCOMPARE(w.server.count(childRequests("16")), 1);
}

void TestCategoryTree::arrowKeysAskAsTheButton()
{
    Window w(standardCatalogue);
    QVERIFY(w.open());
    CMyTreeCtrl *tree = w.dlg->m_treeTaobao;
    QTreeWidgetItem *women = findItem(tree, QString::fromUtf16(u"女装/女士精品"));
    QTreeWidgetItem *men = findItem(tree, QString::fromUtf16(u"男装"));
    tree->setFocus();
    tree->setCurrentItem(women);
    w.dlg->setWindowTitle(idle());

    // Opening a category whose children are pending asks for them, with the click's status text.
    QTest::keyClick(tree, Qt::Key_Right);
    QVERIFY(women->isExpanded());
    QCOMPARE(w.dlg->windowTitle(), clickStatus());
    QTRY_COMPARE(women->childCount(), 2);
    QTRY_COMPARE(w.dlg->windowTitle(), product());
    QCOMPARE(NodeOf(women)->childrenPending, 0);
    QCOMPARE(w.server.count(childRequests("16")), 1);

    // Closing asks for nothing; opening a loaded category only opens it.
    w.dlg->setWindowTitle(idle());
    QTest::keyClick(tree, Qt::Key_Left);
    QVERIFY(!women->isExpanded());
    QTest::keyClick(tree, Qt::Key_Plus);
    QVERIFY(women->isExpanded());
    QTest::keyClick(tree, Qt::Key_Minus);
    QVERIFY(!women->isExpanded());
    // Up and down move without opening; a category without sub-categories has nothing to open.
    QTest::keyClick(tree, Qt::Key_Down);
    QCOMPARE(tree->currentItem(), men);
    QTest::keyClick(tree, Qt::Key_Right);
    QVERIFY(!men->isExpanded());
    QCOMPARE(w.dlg->windowTitle(), idle());
    QCOMPARE(w.server.count(childRequests("16")), 1);
    QCOMPARE(w.server.categoryTargets().size(), 2);

    // The other key that opens, on a category still pending, asks too.
    QTreeWidgetItem *other = findItem(tree, QString::fromUtf16(u"未知类目"));
    tree->setCurrentItem(other);
    QTest::keyClick(tree, Qt::Key_Plus);
    QCOMPARE(w.dlg->windowTitle(), clickStatus());
    QTRY_COMPARE(other->childCount(), 1);
    QCOMPARE(w.server.count(childRequests("777")), 1);

    // The Paipai tree alike, with its own category files.
    w.clickMarketTab(1);
    CMyTreeCtrl *paipai = w.dlg->m_treePaipai;
    QTRY_COMPARE(paipai->topLevelItemCount(), 3);
    QTreeWidgetItem *paipaiWomen = findItem(paipai, QString::fromUtf16(u"女装"));
    paipai->setFocus();
    paipai->setCurrentItem(paipaiWomen);
    QTest::keyClick(paipai, Qt::Key_Right);
    QCOMPARE(w.dlg->windowTitle(), clickStatus());
    QTRY_COMPARE(paipaiWomen->childCount(), 1);
    QCOMPARE(w.server.count(QStringLiteral("/paipai/xmldata/20000\\.xml")), 1);
}

void TestCategoryTree::labelClickRequestsNoCategories()
{
    Window w(standardCatalogue);
    QVERIFY(w.open());
    CMyTreeCtrl *tree = w.dlg->m_treeTaobao;
    QTreeWidgetItem *women = findItem(tree, QString::fromUtf16(u"女装/女士精品"));
    QList<QPair<QTreeWidgetItem *, bool>> clicks;
    connect(tree, &CMyTreeCtrl::nmClick, this, [&](QTreeWidgetItem *item, bool button) { clicks.append({item, button}); });
    w.dlg->setWindowTitle(idle());
    // Label, icon, the space right of the label: all are the row, none is the button.
    const QRect r = tree->visualItemRect(women);
    for (const QPoint p : {labelPoint(tree, women), QPoint(r.left() + 8, r.center().y()), QPoint(r.right() - 3, r.center().y())})
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, p);
    QCOMPARE(clicks.size(), 3);
    for (const auto &c : clicks) {
        QCOMPARE(c.first, women);
        QVERIFY(!c.second);
    }
    QVERIFY(!women->isExpanded());
    QCOMPARE(w.dlg->windowTitle(), idle());
    QCOMPARE(NodeOf(women)->childrenPending, 1);
}

void TestCategoryTree::labelClickOpensOrBringsBackListing()
{
    Window w(standardCatalogue);
    QVERIFY(w.open());
    CMyTreeCtrl *tree = w.dlg->m_treeTaobao;
    CWebTabCtrl *tabs = w.dlg->m_tabBrowser;
    QTreeWidgetItem *root = tree->topLevelItem(0);
    QTreeWidgetItem *women = findItem(tree, QString::fromUtf16(u"女装/女士精品"));
    QTreeWidgetItem *men = findItem(tree, QString::fromUtf16(u"男装"));
    // The first listing tab of the start: all goods.
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(tabs->explorerAt(0)->tree, tree);
    QCOMPARE(tabs->explorerAt(0)->treeItem, root);
    QVERIFY2(tabs->explorerAt(0)->url.contains(QLatin1String("/taobao/tbk_items.php?sort=commissionVolume_desc&keyword=&cid=0&page_no=1&timestamp=")),
             qPrintable(tabs->explorerAt(0)->url));

    auto clickLabel = [&](QTreeWidgetItem *item) {
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, labelPoint(tree, item));
    };
    clickLabel(men);
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(tabs->explorerAt(1)->treeItem, men);
    QCOMPARE(tabs->explorerAt(1)->tree, tree);
    QVERIFY(tabs->explorerAt(1)->url.startsWith(w.settings->serverUrl() + QLatin1String("/taobao/tbk_items.php?sort=commissionVolume_desc&keyword=&cid=30&page_no=1&timestamp=")));
    clickLabel(women);
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->currentIndex(), 2);

    // Open listings come back instead of opening again.
    clickLabel(men);
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->currentIndex(), 1);
    clickLabel(root);
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->currentIndex(), 0);
    // A category of the other tree never matches a Taobao listing.
    QCOMPARE(FindListingTab(tabs, w.dlg->m_treePaipai, men), -1);
}

void TestCategoryTree::rightMostListingTab()
{
    CWebTabCtrl tabs;
    CMyTreeCtrl taobao, paipai;
    auto *a = new QTreeWidgetItem(&taobao, QStringList{QStringLiteral("a")});
    auto *b = new QTreeWidgetItem(&taobao, QStringList{QStringLiteral("b")});
    auto *c = new QTreeWidgetItem(&taobao, QStringList{QStringLiteral("c")});
    std::vector<std::unique_ptr<CExplorer>> browsers;
    auto addTab = [&](CMyTreeCtrl *tree, QTreeWidgetItem *item) {
        const int i = tabs.addTab(QStringLiteral("t"));
        if (!tree)
            return;
        browsers.push_back(std::make_unique<CExplorer>());
        browsers.back()->tree = tree;
        browsers.back()->treeItem = item;
        tabs.setTabData(i, QVariant::fromValue(browsers.back().get()));
    };
    addTab(&taobao, a); // 0
    addTab(&taobao, b); // 1
    addTab(&taobao, a); // 2
    addTab(&paipai, a); // 3: the same item pointer, but another tree
    addTab(nullptr, nullptr); // 4: a tab without a browser record
    QCOMPARE(FindListingTab(&tabs, &taobao, a), 2);
    QCOMPARE(FindListingTab(&tabs, &taobao, b), 1);
    QCOMPARE(FindListingTab(&tabs, &paipai, a), 3);
    QCOMPARE(FindListingTab(&tabs, &taobao, c), -1);
    QCOMPARE(FindListingTab(&tabs, &paipai, b), -1);
}

void TestCategoryTree::paipaiFirstSwitchOnly()
{
    Window w(standardCatalogue);
    QVERIFY(w.open());
    CMyTreeCtrl *tree = w.dlg->m_treePaipai;
    QCOMPARE(w.dlg->m_paipaiRootRequested, 0);
    QCOMPARE(tree->topLevelItemCount(), 0);

    w.clickMarketTab(1);
    QCOMPARE(w.dlg->m_paipaiRootRequested, 1);
    QCOMPARE(w.dlg->windowTitle(), topStatus());
    // The root item is there at once and selected, so that a Paipai search has its category.
    QCOMPARE(childTexts(tree, nullptr), QStringList{QString::fromUtf16(u"所有商品")});
    QCOMPARE(tree->currentItem(), tree->topLevelItem(0));
    QCOMPARE(NodeOf(tree->topLevelItem(0))->cid, QStringLiteral("0"));
    QCOMPARE(NodeOf(tree->topLevelItem(0))->childrenPending, 0);
    QTRY_COMPARE(w.dlg->windowTitle(), product());
    QCOMPARE(childTexts(tree, nullptr),
             (QStringList{QString::fromUtf16(u"所有商品"), QString::fromUtf16(u"女装"), QString::fromUtf16(u"数码")}));
    QCOMPARE(w.server.count(QStringLiteral("/paipai/xmldata/0\\.xml")), 1);

    for (int i = 0; i < 3; ++i) {
        w.clickMarketTab(0);
        w.clickMarketTab(1);
    }
    QCOMPARE(w.dlg->windowTitle(), product());
    QCOMPARE(tree->topLevelItemCount(), 3);

    // A Paipai category's file, no timestamp; the click status text.
    QTreeWidgetItem *women = findItem(tree, QString::fromUtf16(u"女装"));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, buttonPoint(tree, women));
    QCOMPARE(w.dlg->windowTitle(), clickStatus());
    QTRY_COMPARE(women->childCount(), 1);
    QTRY_COMPARE(w.dlg->windowTitle(), product());
    QCOMPARE(w.server.count(QStringLiteral("/paipai/xmldata/20000\\.xml")), 1);
    QCOMPARE(w.server.count(QStringLiteral("/paipai/xmldata/0\\.xml")), 1);
    // No pictures in the Paipai tree; the picture index is kept all the same.
    for (QTreeWidgetItem *item : {tree->topLevelItem(0), women, women->child(0)})
        QVERIFY(item->icon(0).isNull());
    QCOMPARE(NodeOf(women->child(0))->iconIndex, NodeOf(women)->iconIndex);
}

void TestCategoryTree::filtersFollowMarketplace()
{
    Window w(standardCatalogue);
    QVERIFY(w.open());
    CQVRDlg &d = *w.dlg;
    const QList<int> taobaoOnly{1021, 1022, 1019, 1020, 1029, 1030, 1031, 1032, 1033, 1034, 1035};
    const QList<int> shared{1012, 1016, 1018, 1025, 1026};
    d.control<QComboBox>(1021)->setCurrentIndex(3);
    d.control<QComboBox>(1022)->setCurrentIndex(11);
    for (int id : {1019, 1031, 1035})
        d.control<QCheckBox>(id)->setChecked(true);

    auto state = [&] {
        QStringList s;
        s << QString::number(d.control<QComboBox>(1021)->currentIndex()) << QString::number(d.control<QComboBox>(1022)->currentIndex());
        for (int id : {1019, 1020, 1029, 1030, 1031, 1032, 1033, 1034, 1035})
            s << QString::number(d.control<QCheckBox>(id)->isChecked());
        return s.join(QLatin1Char(','));
    };
    const QString before = state();
    QCOMPARE(before, QStringLiteral("3,11,1,0,0,0,1,0,0,0,1"));

    w.clickMarketTab(1);
    QCOMPARE(d.m_tabMarket->currentIndex(), 1);
    for (int id : taobaoOnly)
        QVERIFY2(!d.control(id)->isEnabled(), qPrintable(QString::number(id)));
    for (int id : shared)
        QVERIFY2(d.control(id)->isEnabled(), qPrintable(QString::number(id)));
    QVERIFY(d.m_treeTaobao->isHidden() && !d.m_treePaipai->isHidden());
    QVERIFY(d.control(1003)->isHidden() && !d.control(1004)->isHidden());
    QCOMPARE(state(), before);

    w.clickMarketTab(0);
    QCOMPARE(d.m_tabMarket->currentIndex(), 0);
    for (int id : taobaoOnly + shared)
        QVERIFY2(d.control(id)->isEnabled(), qPrintable(QString::number(id)));
    QVERIFY(!d.m_treeTaobao->isHidden() && d.m_treePaipai->isHidden());
    QVERIFY(!d.control(1003)->isHidden() && d.control(1004)->isHidden());
    QCOMPARE(state(), before);
}

void TestCategoryTree::listingOriginBroughtBack()
{
    Window w(standardCatalogue);
    QVERIFY(w.open());
    CQVRDlg &d = *w.dlg;
    w.clickMarketTab(1);
    QTRY_COMPARE(d.m_treePaipai->topLevelItemCount(), 3);
    w.clickMarketTab(0);
    QTreeWidgetItem *digital = findItem(d.m_treePaipai, QString::fromUtf16(u"数码"));
    QTreeWidgetItem *men = findItem(d.m_treeTaobao, QString::fromUtf16(u"男装"));
    QVERIFY(digital && men);

    d.ShowListingOrigin(d.m_treePaipai, digital);
    QCOMPARE(d.m_tabMarket->currentIndex(), 1);
    QVERIFY(d.m_treeTaobao->isHidden() && !d.m_treePaipai->isHidden());
    QVERIFY(d.control(1003)->isHidden() && !d.control(1004)->isHidden());
    QVERIFY(!d.control(1021)->isEnabled());
    QCOMPARE(d.m_treePaipai->currentItem(), digital);

    d.ShowListingOrigin(d.m_treeTaobao, men);
    QCOMPARE(d.m_tabMarket->currentIndex(), 0);
    QVERIFY(!d.m_treeTaobao->isHidden() && d.m_treePaipai->isHidden());
    QVERIFY(d.control(1021)->isEnabled());
    QCOMPARE(d.m_treeTaobao->currentItem(), men);

    // A listing without an originating item brings its tree back and leaves the selection.
    d.ShowListingOrigin(d.m_treePaipai, nullptr);
    QCOMPARE(d.m_tabMarket->currentIndex(), 1);
    QCOMPARE(d.m_treePaipai->currentItem(), digital);
}

void TestCategoryTree::everyNodeReleasedOnce()
{
    const int before = CategoryItem::liveCount();
    {
        Window w(standardCatalogue);
        QVERIFY(w.open());
        CMyTreeCtrl *tree = w.dlg->m_treeTaobao;
        for (const char16_t *name : {u"女装/女士精品", u"半身裙", u"未知类目"}) {
            QTreeWidgetItem *item = findItem(tree, QString::fromUtf16(name));
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, buttonPoint(tree, item));
            QTRY_VERIFY(item->childCount() > 0);
        }
        w.clickMarketTab(1);
        QTRY_COMPARE(w.dlg->m_treePaipai->topLevelItemCount(), 3);
        QTreeWidgetItem *women = findItem(w.dlg->m_treePaipai, QString::fromUtf16(u"女装"));
        QTest::mouseClick(w.dlg->m_treePaipai->viewport(), Qt::LeftButton, {}, buttonPoint(w.dlg->m_treePaipai, women));
        QTRY_COMPARE(women->childCount(), 1);
        QTRY_COMPARE(w.dlg->windowTitle(), product());
        // Taobao: root + 3 + 2 + 1 + 1; Paipai: root + 2 + 1.
        QCOMPARE(CategoryItem::liveCount() - before, 8 + 4);
    }
    // Under AddressSanitizer a second release would stop the test, a missing one is a leak.
    QCOMPARE(CategoryItem::liveCount(), before);
}

void TestCategoryTree::treeLook()
{
    CMyTreeCtrl tree;
    tree.resize(120, 200);
    auto *shortItem = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("a")});
    auto *longItem = new QTreeWidgetItem(&tree, QStringList{QString(200, QLatin1Char('W'))});
    auto *child = new QTreeWidgetItem(longItem, QStringList{QStringLiteral("c")});
    tree.expandAll();
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    for (QTreeWidgetItem *item : {shortItem, longItem, child})
        QCOMPARE(tree.visualItemRect(item).height(), CMyTreeCtrl::kItemHeight);
    QVERIFY(tree.isHeaderHidden());
    QVERIFY(tree.rootIsDecorated());
    QCOMPARE(tree.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The long name is cut at the tree's edge: the column is no wider than the viewport.
    QCOMPARE(tree.header()->sectionSize(0), tree.viewport()->width());
    QCOMPARE(tree.horizontalScrollBar()->maximum(), 0);
    QCOMPARE(tree.textElideMode(), Qt::ElideNone);
}

void TestCategoryTree::selectionColours_data()
{
    QTest::addColumn<bool>("skin");
    QTest::addColumn<bool>("focus");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("open");
    QTest::newRow("focused") << false << true << true << false;
    QTest::newRow("without focus") << false << false << true << false;
    QTest::newRow("skin, focused") << true << true << true << false;
    QTest::newRow("skin, without focus") << true << false << true << false;
    // Opened before its children came: the view alone would drop the button.
    QTest::newRow("skin, opened without children") << true << true << true << true;
    QTest::newRow("disabled") << false << false << false << false;
    QTest::newRow("skin, disabled") << true << false << false << false;
}

void TestCategoryTree::selectionColours()
{
    QFETCH(bool, skin);
    QFETCH(bool, focus);
    QFETCH(bool, enabled);
    QFETCH(bool, open);
    if (skin) {
        QFile sheet(QStringLiteral(":/res/skin.qss"));
        QVERIFY(sheet.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    }
    auto restore = qScopeGuard([] { qApp->setStyleSheet(QString()); });

    QWidget window;
    window.resize(200, 120);
    auto *other = new QLineEdit(&window);
    other->setGeometry(0, 100, 200, 20);
    auto *tree = new CMyTreeCtrl(&window);
    tree->setGeometry(0, 0, 200, 100);
    auto *unselected = new QTreeWidgetItem(tree, QStringList{QString::fromUtf16(u"男装男装")});
    auto *selected = new QTreeWidgetItem(tree, QStringList{QString::fromUtf16(u"女装女装")});
    selected->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    tree->setCurrentItem(selected);
    selected->setExpanded(open);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    (focus ? static_cast<QWidget *>(tree) : other)->setFocus();
    QTRY_COMPARE(tree->hasFocus(), focus);
    tree->setEnabled(enabled);

    const QImage image = tree->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal dpr = image.devicePixelRatio();
    auto pixels = [&](QTreeWidgetItem *item, bool wholeRow) {
        QRect r = tree->visualItemRect(item).translated(tree->viewport()->pos());
        if (wholeRow)
            r.setLeft(tree->viewport()->pos().x());
        QList<QRgb> out;
        for (int y = r.top() + 1; y < r.bottom(); ++y)
            for (int x = r.left(); x < r.right(); ++x)
                out << image.pixel(int(x * dpr), int(y * dpr));
        return out;
    };
    const QRgb blue = CMyTreeCtrl::selectedBackColor().rgb();
    const QList<QRgb> sel = pixels(selected, true);
    const QList<QRgb> unsel = pixels(unselected, true);
    QVERIFY(!unsel.contains(blue));
    if (enabled) {
        // Dark blue behind the whole row (the button's cell included), white text on it.
        const qsizetype blueCount = sel.count(blue);
        const qsizetype whiteCount = std::count_if(sel.begin(), sel.end(), [](QRgb c) {
            return qRed(c) >= 0xe0 && qGreen(c) >= 0xe0 && qBlue(c) >= 0xe0;
        });
        QVERIFY2(blueCount > sel.size() * 6 / 10, qPrintable(QStringLiteral("%1 of %2").arg(blueCount).arg(sel.size())));
        QVERIFY2(whiteCount > 10, qPrintable(QString::number(whiteCount)));
        const QRect label = tree->visualItemRect(selected).translated(tree->viewport()->pos());
        QCOMPARE(image.pixel(int((label.right() - 3) * dpr), int(label.center().y() * dpr)), blue);
        QCOMPARE(image.pixel(int((tree->viewport()->pos().x() + 2) * dpr), int(label.center().y() * dpr)), blue);
        // The expand button stays visible on the selection, in its text colour.
        const int indent = tree->indentation();
        int buttonWhite = 0;
        for (int y = label.top(); y <= label.bottom(); ++y)
            for (int x = label.left() - indent; x < label.left(); ++x) {
                const QRgb c = image.pixel(int(x * dpr), int(y * dpr));
                buttonWhite += qRed(c) >= 0xe0 && qGreen(c) >= 0xe0 && qBlue(c) >= 0xe0 ? 1 : 0;
            }
        QVERIFY2(buttonWhite >= 6, qPrintable(QString::number(buttonWhite)));
    } else {
        QVERIFY(!sel.contains(blue));
    }
}

int main(int argc, char **argv)
{
    return RunWindowTest<TestCategoryTree>(argc, argv);
}

#include "tst_category_tree.moc"
