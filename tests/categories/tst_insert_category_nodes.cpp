// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// Category answers into a tree: a large one goes in slice by slice over turns of the event loop,
// in order, behind the answers before it; a tree that goes away takes what was still waiting.
#include "categories/category_item.h"
#include "categories/insert_category_nodes.h"
#include "categories/my_tree_ctrl.h"
#include "window_test_main.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {
QByteArray answer(const QByteArray &prefix, int count)
{
    QByteArray xml = "<itemcats_get_response><item_cats>";
    for (int i = 0; i < count; ++i)
        xml += "<item_cat><cid>" + prefix + QByteArray::number(i) + "</cid><is_parent>true</is_parent><name>" + prefix +
               QByteArray::number(i) + "</name></item_cat>";
    return xml + "</item_cats></itemcats_get_response>";
}

QStringList cids(QTreeWidgetItem *parent)
{
    QStringList out;
    for (int i = 0; i < parent->childCount(); ++i)
        out << NodeOf(parent->child(i))->cid;
    return out;
}

QStringList expected(const QString &prefix, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << prefix + QString::number(i);
    return out;
}
} // namespace

class TestInsertCategoryNodes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void largeAnswerGoesInOverTurns();
    void answersKeepTheirOrder();
    void treeGoneWithSlicesWaiting();
};

void TestInsertCategoryNodes::largeAnswerGoesInOverTurns()
{
    CMyTreeCtrl tree;
    tree.show();
    const QByteArray big = answer("c", 2300);
    InsertCategoryNodes(big.constData(), &tree, nullptr);
    // The first slice is there at once, the rest follows without blocking the window.
    QCOMPARE(tree.topLevelItemCount(), 500);
    QTRY_COMPARE(tree.topLevelItemCount(), 2300);
    QCOMPARE(cids(tree.invisibleRootItem()), expected(QStringLiteral("c"), 2300));
}

void TestInsertCategoryNodes::answersKeepTheirOrder()
{
    CMyTreeCtrl tree;
    auto *parent = new CategoryItem(QStringLiteral("p"), CategoryNode{1, 1, QStringLiteral("p"), 7});
    tree.addTopLevelItem(parent);
    const QByteArray first = answer("a", 1200);
    const QByteArray second = answer("b", 3);
    InsertCategoryNodes(first.constData(), &tree, parent);
    InsertCategoryNodes(second.constData(), &tree, parent);
    // Both answers mark the parent loaded at once; the second's categories come after the first's.
    QCOMPARE(parent->node.childrenPending, 0);
    QTRY_COMPARE(parent->childCount(), 1203);
    QCOMPARE(cids(parent), expected(QStringLiteral("a"), 1200) + expected(QStringLiteral("b"), 3));
    QCOMPARE(NodeOf(parent->child(1202))->iconIndex, 7);
}

void TestInsertCategoryNodes::treeGoneWithSlicesWaiting()
{
    const int before = CategoryItem::liveCount();
    {
        auto tree = std::make_unique<CMyTreeCtrl>();
        const QByteArray big = answer("c", 5000);
        InsertCategoryNodes(big.constData(), tree.get(), nullptr);
        QCOMPARE(tree->topLevelItemCount(), 500);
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
    return RunWindowTest<TestInsertCategoryNodes>(argc, argv);
}
#include "tst_insert_category_nodes.moc"
