// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// Read categories into a tree: a large answer goes in slice by slice over turns of the event
// loop, complete and in order; an answer for another category goes in beside it, a second one
// for the same category behind it; closing or opening the category meanwhile, and a tree that
// goes away with slices waiting, lose nothing and keep nothing. The same for an answer's text
// through InsertCategoryNodes.
#include "categories/category_icons.h"
#include "categories/category_item.h"
#include "categories/insert_category_entries.h"
#include "categories/insert_category_nodes.h"
#include "categories/my_tree_ctrl.h"
#include "turn_counter.h"
#include "window_test_main.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {
// Several slices, a few hundred milliseconds under the sanitizers.
constexpr int kLarge = int(kCategorySlice) * 5 + 123;

QByteArray answer(const QByteArray &prefix, int count)
{
    QByteArray xml = "<itemcats_get_response><item_cats>";
    for (int i = 0; i < count; ++i)
        xml += "<item_cat><cid>" + prefix + QByteArray::number(i) + "</cid><is_parent>true</is_parent><name>" + prefix
            + QByteArray::number(i) + "</name></item_cat>";
    return xml + "</item_cats></itemcats_get_response>";
}

std::vector<CategoryEntry> entries(const QString &prefix, int count)
{
    std::vector<CategoryEntry> out;
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        out.push_back({prefix + QString::number(i), i % 2, prefix + QStringLiteral("-") + QString::number(i)});
    return out;
}

QStringList expected(const QString &prefix, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << prefix + QString::number(i);
    return out;
}

// The cids under parent (null: the top level), in the tree's order.
QStringList cids(QTreeWidget *tree, QTreeWidgetItem *parent)
{
    QTreeWidgetItem *p = parent ? parent : tree->invisibleRootItem();
    QStringList out;
    for (int i = 0; i < p->childCount(); ++i) {
        const CategoryNode *node = NodeOf(p->child(i));
        out << (node ? node->cid : QStringLiteral("(no node)"));
    }
    return out;
}

CategoryItem *addParent(CMyTreeCtrl &tree, const QString &cid, int iconIndex)
{
    auto *item = new CategoryItem(cid, CategoryNode {1, 1, cid, iconIndex});
    tree.decorateItem(item);
    tree.addTopLevelItem(item);
    return item;
}
} // namespace

class TestInsertCategoryEntries : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void largeAnswerOverTurns_data();
    void largeAnswerOverTurns();
    void smallAnswerAtOnce();
    void emptyAnswerMarksLoaded();
    void otherParentGoesBeside();
    void sameParentWaitsItsTurn();
    void parentClosedAndOpenedMidway();
    void treeGoneWithSlicesWaiting();
    // The same through InsertCategoryNodes, from the answer's text.
    void textAnswerGoesInOverTurns();
    void textAnswersKeepTheirOrder();
    void textTreeGoneWithSlicesWaiting();
};

void TestInsertCategoryEntries::largeAnswerOverTurns_data()
{
    QTest::addColumn<bool>("topLevel");
    QTest::addColumn<bool>("openBefore");
    QTest::newRow("top level") << true << false;
    QTest::newRow("under a closed category") << false << false;
    QTest::newRow("under an open category") << false << true;
}

void TestInsertCategoryEntries::largeAnswerOverTurns()
{
    QFETCH(bool, topLevel);
    QFETCH(bool, openBefore);
    CMyTreeCtrl tree;
    tree.resize(200, 400);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    CategoryItem *first = addParent(tree, QStringLiteral("first"), 0);
    CategoryItem *parent = topLevel ? nullptr : addParent(tree, QStringLiteral("p"), 9);
    if (parent && openBefore)
        parent->setExpanded(true); // as a click on its button does before the answer
    int done = 0;
    TurnCounter turns([&] { return CategoryInsertionsPending(&tree) > 0; });
    InsertCategoryEntries(entries(QStringLiteral("c"), kLarge), true, &tree, parent, [&] { ++done; });
    if (parent)
        QCOMPARE(parent->node.childrenPending, 0);
    // The answer's turn ends with a part of it at most: the rest takes turns of its own.
    QCOMPARE(CategoryInsertionsPending(&tree), 1);
    QVERIFY(cids(&tree, parent).size() < kLarge);
    QCOMPARE(done, 0);
    QTRY_COMPARE(done, 1);
    QCOMPARE(CategoryInsertionsPending(&tree), 0);
    QVERIFY2(turns.turnsDuring >= 2, qPrintable(QString::number(turns.turnsDuring)));
    QStringList all = expected(QStringLiteral("c"), kLarge);
    if (topLevel)
        all.prepend(QStringLiteral("first"));
    QCOMPARE(cids(&tree, parent), all);
    QTreeWidgetItem *last = parent ? parent->child(kLarge - 1) : tree.topLevelItem(kLarge);
    const CategoryNode *node = NodeOf(last);
    QCOMPARE(last->text(0), QStringLiteral("c-%1").arg(kLarge - 1));
    QCOMPARE(node->isParent, (kLarge - 1) % 2);
    QCOMPARE(node->childrenPending, 1);
    QCOMPARE(node->iconIndex, parent ? 9 : TopLevelIconIndex(node->cid));
    if (parent)
        QCOMPARE(parent->isExpanded(), openBefore);
    QCOMPARE(tree.topLevelItem(0), first);
}

void TestInsertCategoryEntries::smallAnswerAtOnce()
{
    CMyTreeCtrl tree;
    CategoryItem *parent = addParent(tree, QStringLiteral("p"), 4);
    int done = 0;
    InsertCategoryEntries(entries(QStringLiteral("s"), int(kCategorySlice)), true, &tree, parent, [&] { ++done; });
    QCOMPARE(done, 1);
    QCOMPARE(CategoryInsertionsPending(&tree), 0);
    QCOMPARE(cids(&tree, parent), expected(QStringLiteral("s"), int(kCategorySlice)));
}

void TestInsertCategoryEntries::emptyAnswerMarksLoaded()
{
    CMyTreeCtrl tree;
    CategoryItem *parent = addParent(tree, QStringLiteral("p"), 0);
    int done = 0;
    InsertCategoryEntries({}, true, &tree, parent, [&] { ++done; });
    QCOMPARE(done, 1);
    QCOMPARE(parent->node.childrenPending, 0);
    QCOMPARE(parent->childCount(), 0);
}

void TestInsertCategoryEntries::otherParentGoesBeside()
{
    CMyTreeCtrl tree;
    tree.show();
    CategoryItem *big = addParent(tree, QStringLiteral("big"), 0);
    CategoryItem *other = addParent(tree, QStringLiteral("other"), 0);
    int bigDone = 0, otherDone = 0;
    InsertCategoryEntries(entries(QStringLiteral("b"), kLarge), true, &tree, big, [&] { ++bigDone; });
    InsertCategoryEntries(entries(QStringLiteral("o"), 3), true, &tree, other, [&] { ++otherDone; });
    // The small answer is in while the large one is still going in.
    QCOMPARE(otherDone, 1);
    QCOMPARE(cids(&tree, other), expected(QStringLiteral("o"), 3));
    QCOMPARE(bigDone, 0);
    // And a large one for another category shares the turns.
    CategoryItem *third = addParent(tree, QStringLiteral("third"), 0);
    int thirdDone = 0;
    InsertCategoryEntries(entries(QStringLiteral("t"), kLarge), true, &tree, third, [&] { ++thirdDone; });
    QTRY_VERIFY(bigDone == 1 && thirdDone == 1);
    QCOMPARE(cids(&tree, big), expected(QStringLiteral("b"), kLarge));
    QCOMPARE(cids(&tree, third), expected(QStringLiteral("t"), kLarge));
}

void TestInsertCategoryEntries::sameParentWaitsItsTurn()
{
    CMyTreeCtrl tree;
    tree.show();
    CategoryItem *parent = addParent(tree, QStringLiteral("p"), 0);
    QStringList order;
    InsertCategoryEntries(entries(QStringLiteral("a"), kLarge), true, &tree, parent,
                          [&] { order << QStringLiteral("a"); });
    InsertCategoryEntries(entries(QStringLiteral("b"), 3), true, &tree, parent, [&] { order << QStringLiteral("b"); });
    // The second answer waits for the first to end, small as it is.
    QVERIFY(order.isEmpty());
    QCOMPARE(CategoryInsertionsPending(&tree), 2);
    QTRY_COMPARE(CategoryInsertionsPending(&tree), 0);
    QCOMPARE(order, QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    QCOMPARE(cids(&tree, parent), expected(QStringLiteral("a"), kLarge) + expected(QStringLiteral("b"), 3));
}

void TestInsertCategoryEntries::parentClosedAndOpenedMidway()
{
    CMyTreeCtrl tree;
    tree.resize(200, 400);
    tree.show();
    CategoryItem *parent = addParent(tree, QStringLiteral("p"), 0);
    int done = 0;
    InsertCategoryEntries(entries(QStringLiteral("c"), kLarge), true, &tree, parent, [&] { ++done; });
    // The user opens and closes the category while its categories go in.
    int toggles = 0;
    QTimer toggle;
    QObject::connect(&toggle, &QTimer::timeout, &tree, [&] {
        if (done)
            return;
        parent->setExpanded(!parent->isExpanded());
        ++toggles;
    });
    toggle.start(0);
    QTRY_COMPARE(done, 1);
    QVERIFY(toggles >= 1);
    QCOMPARE(cids(&tree, parent), expected(QStringLiteral("c"), kLarge));
}

void TestInsertCategoryEntries::treeGoneWithSlicesWaiting()
{
    const int before = CategoryItem::liveCount();
    int done = 0;
    {
        auto tree = std::make_unique<CMyTreeCtrl>();
        tree->show();
        CategoryItem *parent = addParent(*tree, QStringLiteral("p"), 0);
        InsertCategoryEntries(entries(QStringLiteral("c"), kLarge), true, tree.get(), parent, [&] { ++done; });
        InsertCategoryEntries(entries(QStringLiteral("t"), kLarge), true, tree.get(), nullptr, [&] { ++done; });
        QCOMPARE(CategoryInsertionsPending(tree.get()), 2);
    }
    // Every item went with the tree, those made for it and not yet in it too, and no slice runs
    // into the tree that is gone: a marker posted after the next slice was due arrives first.
    QCOMPARE(CategoryItem::liveCount(), before);
    bool marker = false;
    QTimer::singleShot(0, this, [&marker] { marker = true; });
    QTRY_VERIFY(marker);
    QCOMPARE(CategoryItem::liveCount(), before);
    QCOMPARE(done, 0);
}

void TestInsertCategoryEntries::textAnswerGoesInOverTurns()
{
    CMyTreeCtrl tree;
    tree.show();
    const int n = int(kCategorySlice) + 300;
    const QByteArray big = answer("c", n);
    InsertCategoryNodes(big.constData(), &tree, nullptr);
    // The top level is made off the tree over turns, without blocking the window, and attached
    // when complete.
    QCOMPARE(tree.topLevelItemCount(), 0);
    QCOMPARE(CategoryInsertionsPending(&tree), 1);
    QTRY_COMPARE(tree.topLevelItemCount(), n);
    QCOMPARE(cids(&tree, nullptr), expected(QStringLiteral("c"), n));
}

void TestInsertCategoryEntries::textAnswersKeepTheirOrder()
{
    CMyTreeCtrl tree;
    auto *parent = new CategoryItem(QStringLiteral("p"), CategoryNode {1, 1, QStringLiteral("p"), 7});
    tree.addTopLevelItem(parent);
    const int n = int(kCategorySlice) + 200;
    const QByteArray first = answer("a", n);
    const QByteArray second = answer("b", 3);
    InsertCategoryNodes(first.constData(), &tree, parent);
    InsertCategoryNodes(second.constData(), &tree, parent);
    // Both answers mark the parent loaded at once; the first slice is in, and the second's
    // categories come after the first's.
    QCOMPARE(parent->node.childrenPending, 0);
    QCOMPARE(parent->childCount(), int(kCategorySlice));
    QTRY_COMPARE(parent->childCount(), n + 3);
    QCOMPARE(cids(&tree, parent), expected(QStringLiteral("a"), n) + expected(QStringLiteral("b"), 3));
    QCOMPARE(NodeOf(parent->child(n + 2))->iconIndex, 7);
}

void TestInsertCategoryEntries::textTreeGoneWithSlicesWaiting()
{
    const int before = CategoryItem::liveCount();
    {
        auto tree = std::make_unique<CMyTreeCtrl>();
        const QByteArray big = answer("c", int(kCategorySlice) * 2 + 500);
        InsertCategoryNodes(big.constData(), tree.get(), nullptr);
        QCOMPARE(CategoryInsertionsPending(tree.get()), 1);
    }
    // Nothing of the answer is left, and no slice runs into the tree that is gone: a marker
    // posted after the next slice was due arrives, and still no item was made.
    QCOMPARE(CategoryItem::liveCount(), before);
    bool marker = false;
    QTimer::singleShot(0, this, [&marker] { marker = true; });
    QTRY_VERIFY(marker);
    QCOMPARE(CategoryItem::liveCount(), before);
}

// The program's process set-up: without it a display's GL driver module leaks under ASan.
int main(int argc, char **argv)
{
    return RunWindowTest<TestInsertCategoryEntries>(argc, argv);
}
#include "tst_insert_category_entries.moc"
