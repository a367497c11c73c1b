// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// The main window against a server whose category answers are large: tens of thousands of
// categories for the top level or under one category. They are read on the worker and go into
// the tree over turns of the event loop, complete and in order, while the window goes on
// serving: its timers tick, another category's answer goes in, the user may click the category
// again, a second answer for it follows the first, and the window may close meanwhile.
//
// The stall this removes is measured by bench/stall.
#include "categories/insert_category_entries.h"
#include "hostile_vendor.h"
#include "turn_counter.h"
#include "window_test_main.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

using namespace faulttest;

namespace {
// About 4 MB on the wire: some 30 slices, a few seconds under the sanitizers.
constexpr int kBig = 60000;

QString topLevelStatus()
{
    return zh(u"正在读取类目数据,请稍候...");
}
QString expandStatus()
{
    return zh(u"正在读取类目数据，请稍候...");
}

QByteArray targetFor(const char *parentCid)
{
    return QByteArray("/taobao/tb_itemcats.php?parent_cid=") + parentCid + '&';
}

QList<Cat> numbered(const QByteArray &prefix, int count)
{
    QList<Cat> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out.append({prefix + QByteArray::number(i), zh(u"分类").toUtf8() + QByteArray::number(i)});
    return out;
}

QStringList numberedCids(const QString &prefix, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << prefix + QString::number(i);
    return out;
}

LoopbackServer::Response xml(const QByteArray &body)
{
    LoopbackServer::Response r;
    r.contentType = "text/xml";
    r.body = body;
    return r;
}

// Waits until an answer is going into tree, looking at every turn of the event loop: a waiting
// that looks every so often could miss the whole insertion.
bool goingIn(CMyTreeCtrl *tree)
{
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (CategoryInsertionsPending(tree) > 0)
            loop.quit();
    });
    look.start(0);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    return CategoryInsertionsPending(tree) > 0;
}

QStringList childCids(QTreeWidgetItem *parent)
{
    QStringList out;
    for (int i = 0; i < parent->childCount(); ++i)
        out << NodeOf(parent->child(i))->cid;
    return out;
}
} // namespace

class TestBigCategoryAnswers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void bigTopLevel();
    void bigUnderCategory();
    void closedWhileGoingIn_data();
    void closedWhileGoingIn();
};

void TestBigCategoryAnswers::bigTopLevel()
{
    HostileVendor vendor;
    vendor.script(targetFor("0"), xml(categoryAnswer(numbered("t", kBig))));
    const int liveBefore = CategoryItem::liveCount();
    {
        Window w(vendor);
        CMyTreeCtrl *tree = w.dlg->categories().tree(Marketplace::Taobao);
        TurnCounter turns([&] { return CategoryInsertionsPending(tree) > 0; });
        QVERIFY(w.started());
        QTRY_VERIFY_WITH_TIMEOUT(w.dlg->windowTitle() != topLevelStatus(), 120000);
        QCOMPARE(w.dlg->windowTitle(), productTitle());
        QCOMPARE(w.topLevelCids(tree), numberedCids(QStringLiteral("t"), kBig));
        QCOMPARE(tree->topLevelItem(kBig)->text(0), zh(u"分类") + QString::number(kBig - 1));
        // The window thread's loop turned between the slices.
        QVERIFY2(turns.turnsDuring >= 2, qPrintable(QString::number(turns.turnsDuring)));
        qInfo("%d turns while the categories went in", turns.turnsDuring);
        // The tree works: a category click opens its listing.
        w.dlg->OnNMClickTaobaoTree(tree->topLevelItem(kBig), false);
        QCOMPARE(w.dlg->listingTabs().count(), 2);
    }
    QCOMPARE(CategoryItem::liveCount(), liveBefore);
}

void TestBigCategoryAnswers::bigUnderCategory()
{
    HostileVendor vendor;
    vendor.script(targetFor("0"), xml(categoryAnswer({{"16", "big"}, {"30", "small"}})));
    vendor.script(targetFor("16"), xml(categoryAnswer(numbered("b", kBig))));
    vendor.script(targetFor("30"), xml(categoryAnswer(numbered("s", 3))));
    const int liveBefore = CategoryItem::liveCount();
    {
        Window w(vendor);
        QVERIFY(w.started());
        QTRY_COMPARE(w.dlg->windowTitle(), productTitle());
        CMyTreeCtrl *tree = w.dlg->categories().tree(Marketplace::Taobao);
        QTreeWidgetItem *big = tree->topLevelItem(1);
        QTreeWidgetItem *small = tree->topLevelItem(2);
        TurnCounter turns([&] { return CategoryInsertionsPending(tree) > 0; });
        NodeOf(big)->isParent = 1;
        NodeOf(small)->isParent = 1;
        w.dlg->OnNMClickTaobaoTree(big, true);
        QCOMPARE(w.dlg->windowTitle(), expandStatus());
        QVERIFY(goingIn(tree));
        // The status stays until the last category is in.
        QCOMPARE(w.dlg->windowTitle(), expandStatus());
        // Meanwhile: the category clicked again asks nothing (its answer is there), another
        // category's answer goes in, and a second answer for the category follows the first.
        w.dlg->OnNMClickTaobaoTree(big, true);
        w.dlg->OnNMClickTaobaoTree(small, true);
        vendor.script(targetFor("16"), xml(categoryAnswer(numbered("again", 2))));
        w.dlg->categories().requestCategories(Marketplace::Taobao, big, expandStatus());
        QTRY_COMPARE_WITH_TIMEOUT(childCids(small), numberedCids(QStringLiteral("s"), 3), 60000);
        QVERIFY(small->isExpanded());
        QTRY_VERIFY_WITH_TIMEOUT(big->childCount() == kBig + 2 && CategoryInsertionsPending(tree) == 0, 120000);
        QCOMPARE(childCids(big), numberedCids(QStringLiteral("b"), kBig) + numberedCids(QStringLiteral("again"), 2));
        QVERIFY(big->isExpanded());
        QCOMPARE(NodeOf(big)->childrenPending, 0);
        QCOMPARE(vendor.count(targetFor("16")), 2);
        QCOMPARE(w.dlg->windowTitle(), productTitle());
        QVERIFY2(turns.turnsDuring >= 2, qPrintable(QString::number(turns.turnsDuring)));
        qInfo("%d turns while the categories went in", turns.turnsDuring);
    }
    QCOMPARE(CategoryItem::liveCount(), liveBefore);
}

void TestBigCategoryAnswers::closedWhileGoingIn_data()
{
    QTest::addColumn<QByteArray>("parent");
    QTest::newRow("top level") << QByteArray("0");
    QTest::newRow("under a category") << QByteArray("16");
}

void TestBigCategoryAnswers::closedWhileGoingIn()
{
    QFETCH(QByteArray, parent);
    HostileVendor vendor;
    if (parent != "0")
        vendor.script(targetFor("0"), xml(categoryAnswer({{"16", "big"}})));
    vendor.script(targetFor(parent.constData()), xml(categoryAnswer(numbered("c", kBig))));
    const int liveBefore = CategoryItem::liveCount();
    {
        Window w(vendor);
        QVERIFY(w.started());
        CMyTreeCtrl *tree = w.dlg->categories().tree(Marketplace::Taobao);
        if (parent != "0") {
            QTRY_COMPARE(w.dlg->windowTitle(), productTitle());
            QTreeWidgetItem *item = tree->topLevelItem(1);
            NodeOf(item)->isParent = 1;
            w.dlg->OnNMClickTaobaoTree(item, true);
        }
        QVERIFY(goingIn(tree));
        // Closed with slices waiting: nothing more goes in, nothing is left behind.
        w.close();
    }
    QCOMPARE(CategoryItem::liveCount(), liveBefore);
    bool marker = false;
    QTimer::singleShot(0, this, [&marker] { marker = true; });
    QTRY_VERIFY(marker);
    QCOMPARE(CategoryItem::liveCount(), liveBefore);
}

int main(int argc, char **argv)
{
    return RunWindowTest<TestBigCategoryAnswers>(argc, argv);
}
#include "tst_big_category_answers.moc"
