// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// Pixel tests of the browser tab strip, on its rendered picture.
#include "browser/tab_strip_geometry.h"
#include "browser/tab_strip.h"
#include "window_test_main.h"

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <set>

namespace {
// A strip of the main window's size with three tabs, B current; two pictures, solid blue and
// solid magenta-free yellow, so they are told apart from everything else drawn.
struct Strip
{
    Strip()
    {
        QPixmap blue(16, 16), yellow(16, 16);
        blue.fill(QColor(0, 0, 255));
        yellow.fill(QColor(255, 255, 0));
        strip.setTabImages({blue, yellow});
        strip.resize(688, 552);
        for (const char16_t *caption : {u"A", u"B", u"C"})
            strip.addTab(QString::fromUtf16(caption));
        strip.setTabPicture(2, 1);
        strip.setCurrentIndex(1);
    }
    QImage image()
    {
        QImage img = strip.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Compare in logical pixels.
        if (img.devicePixelRatio() != 1.0)
            img = img.scaled(strip.size());
        return img;
    }
    CWebTabCtrl strip;
};

Rgb at(const QImage &img, int x, int y)
{
    const QRgb c = img.pixel(x, y);
    return {qRed(c), qGreen(c), qBlue(c)};
}

bool isDark(Rgb c)
{
    return c.red < 128 && c.green < 128 && c.blue < 128;
}
} // namespace

namespace QTest {
template<>
char *toString(const Rgb &c)
{
    return qstrdup(
        (QByteArray::number(c.red) + ',' + QByteArray::number(c.green) + ',' + QByteArray::number(c.blue)).constData());
}
} // namespace QTest

class TestWebTabCtrl : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void itemRects();
    void gradientRows_data();
    void gradientRows();
    void framesAndBackground();
    void closeMarkPixels();
    void pictures();
    void longCaptionEndsInEllipsis();
    void cutCaptionInToolTip();
    void clickChangesTabWithNotifications();
};

void TestWebTabCtrl::itemRects()
{
    Strip s;
    for (int i = 0; i < 3; ++i)
        QCOMPARE(s.strip.itemRect(i), (EdgeRect {2 + 120 * i, 2, 122 + 120 * i, 22}));
    QCOMPARE(s.strip.itemAt({2, 2}), 0);
    QCOMPARE(s.strip.itemAt({122, 21}), 1);
    QCOMPARE(s.strip.itemAt({362, 10}), -1);
    QCOMPARE(s.strip.itemAt({10, 22}), -1);
}

void TestWebTabCtrl::gradientRows_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("top");
    QTest::addColumn<QList<int>>("red");
    QTest::addColumn<QList<int>>("green");
    const QList<int> grey {255, 253, 251, 250, 248, 246, 245, 243, 241, 240,
                           241, 243, 245, 246, 248, 250, 251, 253, 255};
    // Tab A is not current: frame (2,2)-(122,23), inside it 19 rows from y 3.
    QTest::newRow("tab A, not current") << 0 << 3 << grey << grey;
    // B is current: grown to (120,0)-(244,24), inside it 22 rows from y 1, green 255 throughout.
    QTest::newRow("tab B, current") << 1 << 1 << QList<int> {255, 253, 252, 250, 249, 248, 246, 245, 244, 242, 241,
                                                             240, 241, 242, 244, 245, 246, 248, 249, 250, 252, 253}
                                    << QList<int>(22, 255);
}

void TestWebTabCtrl::gradientRows()
{
    QFETCH(int, tab);
    QFETCH(int, top);
    QFETCH(QList<int>, red);
    QFETCH(QList<int>, green);
    Strip s;
    const QImage img = s.image();
    // A column between the picture and the caption, clear of text and of the close mark.
    const int x = s.strip.itemRect(tab).left + 21;
    QList<int> gotRed, gotGreen;
    for (int i = 0; i < red.size(); ++i) {
        const Rgb c = at(img, x, top + i);
        gotRed << c.red;
        gotGreen << c.green;
        QCOMPARE(c.blue, c.red);
    }
    QCOMPARE(gotRed, red);
    QCOMPARE(gotGreen, green);
}

void TestWebTabCtrl::framesAndBackground()
{
    Strip s;
    const QImage img = s.image();
    const Rgb frame {192, 192, 192}, background {240, 240, 240};
    // Page area: the client rectangle from y 19 down.
    QCOMPARE(at(img, 500, 19), frame);
    QCOMPARE(at(img, 0, 300), frame);
    QCOMPARE(at(img, 687, 300), frame);
    QCOMPARE(at(img, 500, 551), frame);
    QCOMPARE(at(img, 500, 18), background);
    QCOMPARE(at(img, 300, 300), background);
    // Tab A (not current): frame (2,2)-(122,23) exclusive, so its last column is 121 and its
    // last row 22; the current B overlaps A's right edge.
    QCOMPARE(at(img, 60, 2), frame);
    QCOMPARE(at(img, 2, 10), frame);
    QCOMPARE(at(img, 60, 22), frame);
    QCOMPARE(at(img, 1, 10), background);
    QCOMPARE(at(img, 60, 1), background);
    // Tab C: its left column 242 is under the grown B; its right edge is column 361.
    QCOMPARE(at(img, 361, 10), frame);
    QCOMPARE(at(img, 362, 10), background);
    // Current B grown by 2: frame (120,0)-(244,24).
    QCOMPARE(at(img, 180, 0), frame);
    QCOMPARE(at(img, 120, 12), frame);
    QCOMPARE(at(img, 243, 12), frame);
    QCOMPARE(at(img, 180, 23), frame);
    QCOMPARE(at(img, 244, 12).green, 240); // C's gradient starts right of it
}

void TestWebTabCtrl::closeMarkPixels()
{
    Strip s;
    const QImage img = s.image();
    // B's item rectangle is (122,2)-(242,22): R = 242, T = 2. The six strokes, second points
    // left out, written out pixel by pixel.
    const int R = 242, T = 2;
    std::set<std::pair<int, int>> mark;
    auto stroke = [&](int x, int y, int dx, int n) {
        for (int k = 0; k < n; ++k)
            mark.insert({x + dx * k, y + k});
    };
    stroke(R - 9, T + 5, 1, 5);
    stroke(R - 10, T + 5, 1, 6);
    stroke(R - 10, T + 6, 1, 5);
    stroke(R - 6, T + 5, -1, 5);
    stroke(R - 5, T + 5, -1, 6);
    stroke(R - 5, T + 6, -1, 5);
    const Rgb red {227, 23, 13};
    const EdgeRect box = CloseBox(s.strip.itemRect(1));
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            const bool expected = mark.count({x, y}) > 0;
            if ((at(img, x, y) == red) != expected)
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 %3").arg(x).arg(y).arg(expected ? u"not red" : u"red")));
        }
    }
    // The end points themselves stay unpainted.
    QVERIFY(!(at(img, R - 4, T + 10) == red));
    QVERIFY(!(at(img, R - 4, T + 11) == red));
    QVERIFY(!(at(img, R - 11, T + 11) == red));
    // Only the current tab has a mark.
    const EdgeRect otherBox = CloseBox(s.strip.itemRect(0));
    for (int y = otherBox.top; y < otherBox.bottom; ++y)
        for (int x = otherBox.left; x < otherBox.right; ++x)
            QVERIFY(!(at(img, x, y) == red));
}

void TestWebTabCtrl::pictures()
{
    Strip s;
    const QImage img = s.image();
    const Rgb blue {0, 0, 255}, yellow {255, 255, 0};
    // Not current: x = left + 4, y = (22 - 2) / 2 + 2 - 8 = 4.
    QCOMPARE(at(img, 6, 4), blue);
    QCOMPARE(at(img, 21, 19), blue);
    QVERIFY(!(at(img, 5, 4) == blue));
    QVERIFY(!(at(img, 6, 3) == blue));
    // Current: x = left + 2.
    QCOMPARE(at(img, 124, 4), blue);
    QVERIFY(!(at(img, 123, 4) == blue));
    // Tab C shows picture 1.
    QCOMPARE(at(img, 246, 4), yellow);
}

void TestWebTabCtrl::longCaptionEndsInEllipsis()
{
    Strip s;
    const QString longCaption = QString::fromUtf16(u"女装/女士精品 连衣裙 半身裙 T恤 衬衫 毛衣 外套 风衣");
    s.strip.setTabText(1, longCaption);
    s.strip.setTabText(0, longCaption);
    const QString shown = s.strip.displayedCaption(1);
    QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
    // The current tab keeps 10 more pixels free on the right than another tab.
    QVERIFY(s.strip.displayedCaption(0).size() >= shown.size());
    const QImage img = s.image();
    // No caption ink right of the current caption's rectangle (right - 10), outside the mark.
    const EdgeRect text = CaptionRect(s.strip.itemRect(1), true);
    const EdgeRect box = CloseBox(s.strip.itemRect(1));
    bool inkInside = false;
    for (int y = text.top; y < text.bottom; ++y) {
        for (int x = text.left; x < s.strip.itemRect(1).right; ++x) {
            if (!isDark(at(img, x, y)))
                continue;
            if (x >= text.right && !box.contains({x, y}))
                QFAIL(qPrintable(QStringLiteral("caption ink at %1,%2").arg(x).arg(y)));
            inkInside = true;
        }
    }
    QVERIFY(inkInside);
    // A caption that fits is drawn whole.
    s.strip.setTabText(1, QStringLiteral("B"));
    QCOMPARE(s.strip.displayedCaption(1), QStringLiteral("B"));
}

void TestWebTabCtrl::cutCaptionInToolTip()
{
    Strip s;
    const QString longCaption = QString::fromUtf16(u"超长的中文关键字测试一下标签页会不会被截断显示");
    s.strip.setTabText(2, longCaption);
    s.strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.strip));
    auto hover = [&](int index) {
        const QPoint at = s.strip.itemRect(index).toQRect().center();
        QHelpEvent help(QEvent::ToolTip, at, s.strip.mapToGlobal(at));
        QApplication::sendEvent(&s.strip, &help);
    };
    // The cut caption shows whole over its tab; a caption drawn whole needs none.
    hover(2);
    QTRY_COMPARE(QToolTip::text(), longCaption);
    hover(0);
    QTRY_VERIFY(QToolTip::text().isEmpty());
    hover(2);
    QTRY_COMPARE(QToolTip::text(), longCaption);
    // Below the row of tabs, over the page area: none.
    const QPoint below(20, s.strip.height() - 20);
    QHelpEvent help(QEvent::ToolTip, below, s.strip.mapToGlobal(below));
    QApplication::sendEvent(&s.strip, &help);
    QTRY_VERIFY(QToolTip::text().isEmpty());
}

void TestWebTabCtrl::clickChangesTabWithNotifications()
{
    Strip s;
    s.strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.strip));
    QList<int> order;
    connect(&s.strip, &CWebTabCtrl::selChanging, this, [&] { order << -1 - s.strip.currentIndex(); });
    connect(&s.strip, &CWebTabCtrl::selChange, this, [&] { order << s.strip.currentIndex(); });
    QTest::mouseClick(&s.strip, Qt::LeftButton, {}, QPoint(300, 10)); // tab C
    QCOMPARE(order, (QList<int> {-2, 2}));
    order.clear();
    QTest::mouseClick(&s.strip, Qt::LeftButton, {}, QPoint(300, 10)); // already current
    QTest::mouseClick(&s.strip, Qt::LeftButton, {}, QPoint(500, 10)); // no tab there
    QTest::mouseClick(&s.strip, Qt::LeftButton, {}, QPoint(500, 300)); // page area
    QCOMPARE(order, QList<int> {});
    // A program's change is not announced.
    s.strip.setCurrentIndex(0);
    QCOMPARE(order, QList<int> {});
}

int main(int argc, char **argv)
{
    return RunWindowTest<TestWebTabCtrl>(argc, argv);
}

#include "tst_web_tab_ctrl.moc"
