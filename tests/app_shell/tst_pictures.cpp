// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// The program's pictures on a screen of device pixel ratio 2 (the whole test runs scaled): each
// is drawn from its picture at twice the resolution, not enlarged from the normal one.
#include "app/pictures.h"
#include "browser/tab_strip_geometry.h"
#include "browser/tab_strip.h"
#include "categories/category_item.h"
#include "categories/my_tree_ctrl.h"
#include "window_test_main.h"

#include <QTest>

namespace {
struct Strip
{
    const char *resource;
    int width, height, count;
    QColor transparent;
};

const Strip kStrips[] = {
    {":/res/categories.png", 16, 16, 83, {}},
    {":/res/credit.png", 88, 16, 20, {}},
    {":/res/tabs.png", 16, 16, 2, QColor(Qt::magenta)},
};

// Cell k of the strip drawn at twice the resolution, as the screen shows it.
QImage sharpCell(const Strip &s, int k, QImage::Format format = QImage::Format_RGB32)
{
    const QImage strip(DoubleResolutionName(QLatin1String(s.resource)));
    return strip.copy(k * s.width * 2, 0, s.width * 2, s.height * 2).convertToFormat(format);
}

// Pixels as a pixmap holds them, so that pictures with partly transparent pixels compare.
QImage premultiplied(const QImage &image)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(1.0);
    return out;
}

// The same cell enlarged from the normal strip: what a screen would show without the second one.
QImage enlargedCell(const Strip &s, int k)
{
    const QImage strip {QLatin1String(s.resource)};
    return strip.copy(k * s.width, 0, s.width, s.height)
        .scaled(s.width * 2, s.height * 2)
        .convertToFormat(QImage::Format_RGB32);
}

// A part of a grabbed widget, in the grab's own pixels.
QImage grabbed(QWidget *w, const QRect &logical)
{
    const QImage image = w->grab().toImage();
    const qreal dpr = image.devicePixelRatio();
    return image.copy(QRect((QPointF(logical.topLeft()) * dpr).toPoint(), (QSizeF(logical.size()) * dpr).toSize()))
        .convertToFormat(QImage::Format_RGB32);
}

// Pixels over a background: the picture's transparent parts differ from the strip's black, so
// only the opaque ones are compared.
bool sameOpaquePixels(const QImage &shown, const QImage &picture, const QImage &alphaOf, int *compared)
{
    *compared = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            if (qAlpha(alphaOf.pixel(x, y)) != 255)
                continue;
            ++*compared;
            if (shown.pixel(x, y) != picture.pixel(x, y))
                return false;
        }
    return true;
}
} // namespace

class TestPictures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void screenIsScaled();
    void stripsComeTwice_data();
    void stripsComeTwice();
    void treeDrawsTheSharpPicture();
    void tabStripDrawsTheSharpPicture();
    void mainIconComesTwice();
};

void TestPictures::screenIsScaled()
{
    QWidget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.devicePixelRatioF(), 2.0);
}

void TestPictures::stripsComeTwice_data()
{
    QTest::addColumn<int>("strip");
    for (int i = 0; i < int(std::size(kStrips)); ++i)
        QTest::newRow(kStrips[i].resource) << i;
}

void TestPictures::stripsComeTwice()
{
    QFETCH(int, strip);
    const Strip &s = kStrips[strip];
    const QList<QIcon> icons = CutPictureStrip(QLatin1String(s.resource), s.width, s.height, s.transparent);
    QCOMPARE(icons.size(), s.count);
    bool anyDiffersFromEnlarged = false;
    for (int k = 0; k < s.count; ++k) {
        const QPixmap normal = icons[k].pixmap(QSize(s.width, s.height), 1.0);
        QCOMPARE(normal.size(), QSize(s.width, s.height));
        const QPixmap sharp = icons[k].pixmap(QSize(s.width, s.height), 2.0);
        QCOMPARE(sharp.size(), QSize(s.width * 2, s.height * 2));
        QCOMPARE(sharp.devicePixelRatio(), 2.0);
        if (!s.transparent.isValid())
            QCOMPARE(premultiplied(sharp.toImage()), premultiplied(sharpCell(s, k, QImage::Format_ARGB32)));
        anyDiffersFromEnlarged |= sharpCell(s, k) != enlargedCell(s, k);
    }
    QVERIFY(anyDiffersFromEnlarged);
}

void TestPictures::treeDrawsTheSharpPicture()
{
    const Strip &s = kStrips[0];
    CMyTreeCtrl tree;
    tree.resize(160, 100);
    tree.setImages(CutPictureStrip(QLatin1String(s.resource), 16, 16));
    CategoryNode node;
    node.cid = QStringLiteral("16");
    node.iconIndex = 52;
    auto *item = new CategoryItem(QString::fromUtf16(u"女装/女士精品"), node);
    tree.addTopLevelItem(item);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));

    const QRect row = tree.visualItemRect(item).translated(tree.viewport()->pos());
    // The picture's place in the row: where the whole sharp picture is found.
    const QImage picture = sharpCell(s, 52);
    const QImage alpha = QImage(DoubleResolutionName(QLatin1String(s.resource))).copy(52 * 32, 0, 32, 32);
    bool found = false;
    int compared = 0;
    for (int dx = 0; dx < 12 && !found; ++dx)
        for (int dy = 0; dy <= row.height() - 16 && !found; ++dy)
            found = sameOpaquePixels(grabbed(&tree, QRect(row.left() + dx, row.top() + dy, 16, 16)), picture, alpha,
                                     &compared);
    QVERIFY2(found, "the row shows the picture drawn at twice the resolution");
    QVERIFY(compared > 100);
}

void TestPictures::tabStripDrawsTheSharpPicture()
{
    const Strip &s = kStrips[2];
    CWebTabCtrl strip;
    strip.resize(688, 552);
    strip.setTabImages(CutPictureStrip(QLatin1String(s.resource), 16, 16, s.transparent));
    strip.addTab(QStringLiteral("A"));
    strip.addTab(QStringLiteral("B"));
    strip.setTabPicture(1, 1);
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    for (int tab : {0, 1}) {
        const bool current = tab == strip.currentIndex();
        const QPoint at = PicturePosition(strip.itemRect(tab), current, 16);
        const QImage shown = grabbed(&strip, QRect(at, QSize(16, 16)));
        const QImage picture = sharpCell(s, tab);
        // Magenta is the strip's transparent colour; every other pixel is the picture's own.
        int compared = 0, same = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                if (QColor(picture.pixel(x, y)) == QColor(Qt::magenta))
                    continue;
                ++compared;
                same += shown.pixel(x, y) == picture.pixel(x, y) ? 1 : 0;
            }
        QVERIFY(compared > 100);
        QCOMPARE(same, compared);
    }
}

void TestPictures::mainIconComesTwice()
{
    const QIcon icon = MainIcon();
    for (int size : {16, 32, 48, 256}) {
        const QImage sharp = icon.pixmap(QSize(size, size), 2.0).toImage();
        QCOMPARE(sharp.size(), QSize(size * 2, size * 2));
        const QImage file = premultiplied(QImage(QStringLiteral(":/res/quelvar-%1@2x.png").arg(size)));
        QVERIFY2(premultiplied(sharp) == file,
                 qPrintable(QStringLiteral("size %1: %2 %3").arg(size).arg(sharp.format()).arg(file.format())));
    }
}

int main(int argc, char **argv)
{
    // Every window of this test is on a screen of device pixel ratio 2.
    qputenv("QT_SCALE_FACTOR", "2");
    return RunWindowTest<TestPictures>(argc, argv);
}

#include "tst_pictures.moc"
