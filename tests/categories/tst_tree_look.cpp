// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// How a category tree looks: its rows and columns, and the selection's colours with and without
// the skin, the focus and the tree enabled.
#include "categories/my_tree_ctrl.h"
#include "window_test_main.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>

#include <algorithm>

// The first test asks a shown tree for its geometry; the second grabs the tree as an image and
// judges it by counting pixel colours, once for each row of its data table. Both wait for the
// window to be exposed before they look. Items and child widgets belong to their parents, so
// nothing is deleted by hand.
class TestTreeLook : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void treeLook();
    void selectionColours_data();
    void selectionColours();
};

void TestTreeLook::treeLook()
{
    CMyTreeCtrl tree;
    tree.resize(120, 200);
    auto *shortItem = new QTreeWidgetItem(&tree, QStringList {QStringLiteral("a")});
    // Two hundred W's are far wider than the 120-pixel tree, so a column that grew with its
    // contents would fail the width and scroll checks below.
    auto *longItem = new QTreeWidgetItem(&tree, QStringList {QString(200, QLatin1Char('W'))});
    auto *child = new QTreeWidgetItem(longItem, QStringList {QStringLiteral("c")});
    // The child needs an open parent: an item under a collapsed one has an empty visual rectangle,
    // and its height would be 0.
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
    // The policy above only hides the bar. A maximum of 0 also rules out scrolling sideways
    // without it.
    QCOMPARE(tree.horizontalScrollBar()->maximum(), 0);
    QCOMPARE(tree.textElideMode(), Qt::ElideNone);
}

void TestTreeLook::selectionColours_data()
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
    // The disabled rows leave the focus on the line edit, as a disabled widget cannot hold it.
    QTest::newRow("disabled") << false << false << false << false;
    QTest::newRow("skin, disabled") << true << false << false << false;
}

void TestTreeLook::selectionColours()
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
    // A failed check returns from the function at once, so a guard has to clear the
    // application-wide sheet or the skin would leak into the next row. Declared before the window,
    // it runs after the window is gone.
    auto restore = qScopeGuard([] { qApp->setStyleSheet(QString()); });

    QWidget window;
    window.resize(200, 120);
    // Takes the focus in the rows without it, so that the window stays active while the tree is
    // unfocused. It lies below the tree.
    auto *other = new QLineEdit(&window);
    other->setGeometry(0, 100, 200, 20);
    auto *tree = new CMyTreeCtrl(&window);
    tree->setGeometry(0, 0, 200, 100);
    auto *unselected = new QTreeWidgetItem(tree, QStringList {QString::fromUtf16(u"男装男装")});
    auto *selected = new QTreeWidgetItem(tree, QStringList {QString::fromUtf16(u"女装女装")});
    // The item has no children, so the policy is what asks for an expand button.
    selected->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    tree->setCurrentItem(selected);
    selected->setExpanded(open);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    (focus ? static_cast<QWidget *>(tree) : other)->setFocus();
    // Focus comes with window activation, which goes through the event loop, hence the retrying
    // comparison. It must settle before the grab.
    QTRY_COMPARE(tree->hasFocus(), focus);
    tree->setEnabled(enabled);

    // RGB32 pixels read back as opaque, so they can be compared for equality with QColor::rgb().
    const QImage image = tree->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal dpr = image.devicePixelRatio();
    // Item rectangles are in viewport coordinates but the image covers the whole tree, hence the
    // shift by the viewport's position. Coordinates are logical and scaled on reading: at a ratio
    // of 2, the point (10, 5) reads pixel (20, 10). The outermost lines at top, bottom and right
    // are left out.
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
        const qsizetype whiteCount = std::count_if(
            sel.begin(), sel.end(), [](QRgb c) { return qRed(c) >= 0xe0 && qGreen(c) >= 0xe0 && qBlue(c) >= 0xe0; });
        // Multiplying before dividing keeps the integer share exact: of 3600 samples more than
        // 2160 must be blue. The rest is room for the text and the button.
        QVERIFY2(blueCount > sel.size() * 6 / 10,
                 qPrintable(QStringLiteral("%1 of %2").arg(blueCount).arg(sel.size())));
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
    return RunWindowTest<TestTreeLook>(argc, argv);
}

#include "tst_tree_look.moc"
