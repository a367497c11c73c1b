// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "browser/browser_texts.h"
#include "browser/navigation_rules.h"
#include "browser/tab_strip_geometry.h"

#include <QStringDecoder>
#include <QTest>

#include <set>

// Checks the browser's decision and layout functions as plain values in, values out: where a
// navigation goes, how a tab's gradient, close box, caption and picture are placed, what the
// progress bar shows and what the fixed texts contain. A slot ending in _data fills a table, and
// QtTest runs the slot of the same name once per row, with QFETCH reading the columns back by
// name. The fetched type must match the column's type, and the custom ones need the registrations
// here. Slots share no state, so their order does not matter.
Q_DECLARE_METATYPE(NavigationRoute)
Q_DECLARE_METATYPE(NavigationOrigin)
Q_DECLARE_METATYPE(Rgb)
Q_DECLARE_METATYPE(EdgeRect)

class TestBrowserRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void routing_data();
    void routing();
    void listingUrl_data();
    void listingUrl();
    void gradient_data();
    void gradient();
    void closeBox_data();
    void closeBox();
    void closeMark();
    void captionAndPicture_data();
    void captionAndPicture();
    void progress_data();
    void progress();
    void texts();
};

void TestBrowserRules::routing_data()
{
    // The address travels as text, not as a QUrl, which would put the scheme in lower case and
    // make the HTTP and About rows test nothing.
    QTest::addColumn<QString>("url");
    QTest::addColumn<NavigationOrigin>("origin");
    QTest::addColumn<NavigationRoute>("route");
    const auto U = NavigationOrigin::User, P = NavigationOrigin::Page;
    const auto stay = NavigationRoute::Stay, cancel = NavigationRoute::Cancel, out = NavigationRoute::OpenOutside;
    const QString listing = QStringLiteral("http://127.0.0.1:8660/taobao/tbk_items.php?cid=0&page_no=2&timestamp=957");
    QTest::newRow("listing page, clicked") << listing << U << stay;
    QTest::newRow("listing page, by the page") << listing << P << stay;
    QTest::newRow("listing on another host") << QStringLiteral("https://other.example/x/tbk_items.php") << U << stay;
    QTest::newRow("about:blank") << QStringLiteral("about:blank") << P << stay;
    // Only the whole text about:blank is recognised. A capital letter or a trailing #x makes it an
    // address of an unlisted scheme, dropped even on a click.
    QTest::newRow("About:blank, clicked") << QStringLiteral("About:blank") << U << cancel;
    QTest::newRow("about:blank with more") << QStringLiteral("about:blank#x") << U << cancel;
    QTest::newRow("chongzhi anywhere") << QStringLiteral("http://pay.example/chongzhi/index.html") << U << stay;
    // The two words are matched with their case. Chongzhi misses the stay rule and then counts as
    // an ordinary clicked web address, so it leaves the tab instead of being cancelled.
    QTest::newRow("Chongzhi other case") << QStringLiteral("http://pay.example/Chongzhi") << U << out;
    QTest::newRow("TBK_items other case") << QStringLiteral("http://127.0.0.1:8660/TBK_items.php") << U << out;
    QTest::newRow("http goods page, clicked") << QStringLiteral("http://item.example/item.htm?id=1") << U << out;
    QTest::newRow("https, form sent") << QStringLiteral("https://shop.example/") << U << out;
    QTest::newRow("tencent chat link") << QStringLiteral("tencent://message/?uin=10000&Site=x&Menu=yes") << U << out;
    QTest::newRow("HTTP upper-case scheme") << QStringLiteral("HTTP://item.example/") << U << cancel;
    QTest::newRow("file address") << QStringLiteral("file:///etc/passwd") << U << cancel;
    QTest::newRow("javascript address") << QStringLiteral("javascript:alert(1)") << U << cancel;
    QTest::newRow("local path") << QStringLiteral("/tmp/x.html") << U << cancel;
    QTest::newRow("empty URL") << QString() << U << cancel;
    QTest::newRow("http in a frame") << QStringLiteral("http://ads.example/frame.html") << P << cancel;
    QTest::newRow("http new window without click") << QStringLiteral("http://popup.example/") << P << cancel;
    QTest::newRow("script navigation without click") << QStringLiteral("http://item.example/") << P << cancel;
    QTest::newRow("tencent without click") << QStringLiteral("tencent://message/?uin=1") << P << cancel;
    // The listing and top-up words keep only web addresses in the tab; any other scheme is
    // dropped, clicked or not, and never handed to the desktop.
    QTest::newRow("smb share named chongzhi, clicked")
        << QStringLiteral("smb://127.0.0.1/share/chongzhi") << U << cancel;
    QTest::newRow("smb share named chongzhi, by the page")
        << QStringLiteral("smb://127.0.0.1/share/chongzhi") << P << cancel;
    QTest::newRow("mailto with tbk_items.php, clicked")
        << QStringLiteral("mailto:a@example.com?subject=tbk_items.php") << U << cancel;
    QTest::newRow("file address with tbk_items.php") << QStringLiteral("file:///tmp/tbk_items.php") << U << cancel;
    QTest::newRow("ftp address with chongzhi") << QStringLiteral("ftp://127.0.0.1/chongzhi") << U << cancel;
    QTest::newRow("javascript with tbk_items.php") << QStringLiteral("javascript:'tbk_items.php'") << P << cancel;
    QTest::newRow("data address with chongzhi") << QStringLiteral("data:text/html,chongzhi") << P << cancel;
    QTest::newRow("tencent with tbk_items.php, by the page")
        << QStringLiteral("tencent://tbk_items.php") << P << cancel;
    QTest::newRow("tencent with tbk_items.php, clicked") << QStringLiteral("tencent://tbk_items.php") << U << out;
    QTest::newRow("https listing by the page") << QStringLiteral("https://127.0.0.1/taobao/tbk_items.php") << P << stay;
    QTest::newRow("https top-up by the page") << QStringLiteral("https://pay.example/chongzhi") << P << stay;
    QTest::newRow("ssh address, clicked") << QStringLiteral("ssh://127.0.0.1/") << U << cancel;
    // Beginning with http is not enough: the scheme must match to its end, or the tbk_items.php in
    // this address would keep it in the tab.
    QTest::newRow("httpx look-alike scheme") << QStringLiteral("httpx://item.example/tbk_items.php") << U << cancel;
}

void TestBrowserRules::routing()
{
    QFETCH(QString, url);
    QFETCH(NavigationOrigin, origin);
    QFETCH(NavigationRoute, route);
    QCOMPARE(RouteNavigation(url, origin), route);
}

void TestBrowserRules::listingUrl_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("query");
    const QString base = QStringLiteral("http://127.0.0.1:8660/taobao/tbk_items.php?");
    QTest::newRow("plain") << base + QStringLiteral("cid=0&keyword=&page_no=1")
                           << QStringLiteral("cid=0&keyword=&page_no=1");
    QTest::newRow("typed hash") << base + QStringLiteral("keyword=a#b&page_no=2&timestamp=957")
                                << QStringLiteral("keyword=a%23b&page_no=2&timestamp=957");
    QTest::newRow("two hashes") << base + QStringLiteral("keyword=#&end_price=#9&page_no=1")
                                << QStringLiteral("keyword=%23&end_price=%239&page_no=1");
    QTest::newRow("escape kept") << base + QStringLiteral("keyword=%E6%B1%9F&page_no=1")
                                 << QStringLiteral("keyword=%E6%B1%9F&page_no=1");
}

void TestBrowserRules::listingUrl()
{
    QFETCH(QString, address);
    QFETCH(QString, query);
    const QUrl url = ListingUrl(address);
    QVERIFY(!url.hasFragment());
    QCOMPARE(url.query(QUrl::FullyEncoded), query);
    QCOMPARE(url.path(), QStringLiteral("/taobao/tbk_items.php"));
}

// Rows run from white at the top edge to the tab's colour at index height / 2, then back. An odd
// height ends on 255 again, but an even one has no partner for its first row: with 22 rows the
// second half starts at 240 on row 11 and stops at 253.
void TestBrowserRules::gradient_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<Rgb>("colour");
    QTest::addColumn<QList<int>>("red");
    QTest::addColumn<QList<int>>("green");
    // Half of 19 is 9 and the step is (240-255)*256/9 = -426 in 1/256 units. Row 1 is 255 -
    // 426/256 = 253.3, stored as 253, and row 3 is 250.008, stored as 250. Row 9 holds the full
    // 240.
    const QList<int> grey19 {255, 253, 251, 250, 248, 246, 245, 243, 241, 240,
                             241, 243, 245, 246, 248, 250, 251, 253, 255};
    QTest::newRow("tab of 20 (inner 19)") << 19 << StripColours::tab << grey19 << grey19;
    // The current tab's green is already 255, so its step is 0 and only red and blue change.
    QList<int> green(19, 255);
    QTest::newRow("current tab, inner 19") << 19 << StripColours::currentTab << grey19 << green;
    // 24 high grown by 2 on each side, inner 22: half 11, step (240-255)*256/11 = -349.
    QTest::newRow("current tab grown, inner 22")
        << 22 << StripColours::currentTab << QList<int> {255, 253, 252, 250, 249, 248, 246, 245, 244, 242, 241,
                                                         240, 241, 242, 244, 245, 246, 248, 249, 250, 252, 253}
        << QList<int>(22, 255);
    // Half of 1 is 0, which leaves no distance to divide the colour change by, so no rows are
    // expected.
    QTest::newRow("height 1 fills nothing") << 1 << StripColours::tab << QList<int> {} << QList<int> {};
    QTest::newRow("height 0 fills nothing") << 0 << StripColours::tab << QList<int> {} << QList<int> {};
    QTest::newRow("height 3") << 3 << Rgb {0, 255, 0} << QList<int> {255, 0, 255} << QList<int> {255, 255, 255};
}

void TestBrowserRules::gradient()
{
    QFETCH(int, height);
    QFETCH(Rgb, colour);
    QFETCH(QList<int>, red);
    QFETCH(QList<int>, green);
    const std::vector<Rgb> rows = TabGradientRows(height, colour);
    QList<int> gotRed, gotGreen;
    for (const Rgb &c : rows) {
        gotRed << c.red;
        gotGreen << c.green;
        // A mismatch leaves the slot at once, before the whole lists are compared.
        QCOMPARE(c.blue, c.red); // every colour here has equal red and blue
    }
    QCOMPARE(gotRed, red);
    QCOMPARE(gotGreen, green);
}

// Right and bottom edges are exclusive, so the 13 by 13 box ends at pixel (120, 15). Its sides are
// the item's right less 14 and less 1, and its top plus 1 and plus 14.
void TestBrowserRules::closeBox_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("inside");
    // Item rectangle (2, 2)-(122, 22): box (108, 3)-(121, 16).
    QTest::newRow("top-left corner") << QPoint(108, 3) << true;
    QTest::newRow("last pixel inside") << QPoint(120, 15) << true;
    QTest::newRow("right edge") << QPoint(121, 10) << false;
    QTest::newRow("bottom edge") << QPoint(110, 16) << false;
    QTest::newRow("left of it") << QPoint(107, 10) << false;
    QTest::newRow("above it") << QPoint(110, 2) << false;
}

void TestBrowserRules::closeBox()
{
    QFETCH(QPoint, point);
    QFETCH(bool, inside);
    const EdgeRect box = CloseBox(EdgeRect {2, 2, 122, 22});
    // The extra parentheses keep the preprocessor from splitting the braced values at their commas
    // into more macro arguments.
    QCOMPARE(box, (EdgeRect {108, 3, 121, 16}));
    QCOMPARE(box.contains(point), inside);
}

void TestBrowserRules::closeMark()
{
    // Written out pixel by pixel from the strokes' end points, second points left out.
    const int R = 122, T = 2;
    // Three strokes fall to the right, then three to the left, each a long one of 6 pixels between
    // or beside strokes of 5. The order of strokes and of pixels within a stroke both count, since
    // the lists are compared index by index.
    const std::vector<std::vector<QPoint>> expected = {
        {{R - 9, T + 5}, {R - 8, T + 6}, {R - 7, T + 7}, {R - 6, T + 8}, {R - 5, T + 9}},
        {{R - 10, T + 5}, {R - 9, T + 6}, {R - 8, T + 7}, {R - 7, T + 8}, {R - 6, T + 9}, {R - 5, T + 10}},
        {{R - 10, T + 6}, {R - 9, T + 7}, {R - 8, T + 8}, {R - 7, T + 9}, {R - 6, T + 10}},
        {{R - 6, T + 5}, {R - 7, T + 6}, {R - 8, T + 7}, {R - 9, T + 8}, {R - 10, T + 9}},
        {{R - 5, T + 5}, {R - 6, T + 6}, {R - 7, T + 7}, {R - 8, T + 8}, {R - 9, T + 9}, {R - 10, T + 10}},
        {{R - 5, T + 6}, {R - 6, T + 7}, {R - 7, T + 8}, {R - 8, T + 9}, {R - 9, T + 10}},
    };
    const auto lines = CloseMarkLines(R, T);
    for (size_t i = 0; i < lines.size(); ++i)
        QCOMPARE(LinePixels(lines[i]), expected[i]);
    // The whole mark lies inside the close box.
    const EdgeRect box = CloseBox(EdgeRect {2, 2, R, 22});
    for (const auto &line : expected)
        for (const QPoint &p : line)
            QVERIFY(box.contains(p));
    // A line to its own start point draws nothing.
    QVERIFY(LinePixels({{3, 3}, {3, 3}}).empty());
}

// The caption starts 20 right of the item and 2 below its top; the current tab gives up 10 at the
// right, 242 to 232, and its picture sits 2 further left.
void TestBrowserRules::captionAndPicture_data()
{
    QTest::addColumn<bool>("current");
    QTest::addColumn<int>("pictureHeight");
    QTest::addColumn<EdgeRect>("caption");
    QTest::addColumn<QPoint>("picture");
    QTest::newRow("other tab") << false << 16 << EdgeRect {142, 4, 242, 22} << QPoint(126, 4);
    QTest::newRow("current tab") << true << 16 << EdgeRect {142, 4, 232, 22} << QPoint(124, 4);
    // The picture's half height is truncated before it is taken from the item's middle: 12 - 15/2
    // = 12 - 7 = 5. Halving the spare height of 5 instead would give 4.
    QTest::newRow("odd picture height") << false << 15 << EdgeRect {142, 4, 242, 22} << QPoint(126, 5);
}

void TestBrowserRules::captionAndPicture()
{
    QFETCH(bool, current);
    QFETCH(int, pictureHeight);
    QFETCH(EdgeRect, caption);
    QFETCH(QPoint, picture);
    const EdgeRect item {122, 2, 242, 22};
    QCOMPARE(CaptionRect(item, current), caption);
    QCOMPARE(PicturePosition(item, current, pictureHeight), picture);
}

// The position is progress * 100 / progressMax, truncated towards zero, with -1 and a maximum of 0
// answered by 0 before any division.
void TestBrowserRules::progress_data()
{
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("progressMax");
    QTest::addColumn<int>("position");
    QTest::newRow("50 of 200") << 50 << 200 << 25;
    QTest::newRow("199 of 200 truncates") << 199 << 200 << 99;
    QTest::newRow("end of loading") << -1 << 100 << 0;
    QTest::newRow("no maximum") << 30 << 0 << 0;
    QTest::newRow("engine start") << 0 << 100 << 0;
    QTest::newRow("engine 100") << 100 << 100 << 100;
    // Both values fit an int, but 2000000000 * 100 does not, so the product needs a wider type.
    QTest::newRow("large, no overflow") << 2000000000 << 2000000000 << 100;
    // Only -1 is special. Other negative values are scaled like the rest and not clamped to 0.
    QTest::newRow("negative other than -1") << -50 << 100 << -50;
}

void TestBrowserRules::progress()
{
    QFETCH(int, progress);
    QFETCH(int, progressMax);
    QFETCH(int, position);
    QCOMPARE(ProgressPosition(progress, progressMax), position);
}

void TestBrowserRules::texts()
{
    QCOMPARE(ListingHeaders(), QStringLiteral("\r\nReferer:quelvar\r\n\r\n"));
    QCOMPARE(ListingReferer(), QByteArray("http://quelvar/"));
    QStringDecoder gbk("GB2312");
    // Whether this codec exists depends on how Qt was built, so a missing one fails here and not
    // as a garbled text below.
    QVERIFY(gbk.isValid());
    // Decoding happens on the conversion to QString, so hasError() has an answer only after this
    // line.
    const QString loading = gbk.decode(LoadingPage());
    QVERIFY(!gbk.hasError());
    QCOMPARE(
        loading,
        QString::fromUtf16(u"<div style=\"margin-top:100px;text-align:center;\"><p>正在加载页面，请稍候...</p></div>"));
    QVERIFY(!LoadingPage().contains("charset"));
}

// Runs without an application object, so nothing tested here may need widgets, a screen or an
// event loop.
QTEST_APPLESS_MAIN(TestBrowserRules)
#include "tst_browser_rules.moc"
