// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// Where the navigations of a listing tab go, end to end with the real browser engine: the vendor
// Referer on the wire, links that stay, links handed to the desktop, and pages that try to leave
// without a click.
#include "browser/browser_setup.h"
#include "browser/browser_texts.h"
#include "browser/explorer_page.h"
#include "browser/system_browser.h"
#include "browser_fixture.h"
#include "window_test_main.h"

#include <QApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QWebEngineSettings>

Q_DECLARE_METATYPE(NavigationRoute)

using namespace browsertest;

class TestBrowserRouting : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void refererOnlyOnListingNavigations();
    void routing_data();
    void routing();
    void pagesWithoutAClick_data();
    void pagesWithoutAClick();
    void writtenPageLinks_data();
    void writtenPageLinks();
    void linkNoBrowserTook_data();
    void linkNoBrowserTook();
};

void TestBrowserRouting::refererOnlyOnListingNavigations()
{
    ListingHost w;
    const int s = w.openListing(QStringLiteral("0"), QStringLiteral("A"));
    QCOMPARE(s, 0);
    CExplorer *b = w.browser(s);
    // A click inside the listing onto its next page: no vendor Referer.
    QSignalSpy done(b, &QWebEngineView::loadFinished);
    QTest::mouseClick(inputWidget(b), Qt::LeftButton, {}, elementCentre(b, QStringLiteral("listing2")));
    QVERIFY(done.wait(20000));
    auto pages = w.vendor.requestsFor("/taobao/tbk_items.php");
    QCOMPARE(pages.size(), 2);
    QVERIFY(pages[1].target.contains("page_no=2"));
    QVERIFY(pages[1].header("Referer") != ListingReferer());
    // A listing navigation (a page turn of the listing state) carries it again, exactly once.
    done.clear();
    const QString next
        = w.listingUrl(QStringLiteral("0")).replace(QStringLiteral("page_no=1"), QStringLiteral("page_no=3"));
    w.tab(s)->navigate(next);
    QVERIFY(done.wait(20000));
    pages = w.vendor.requestsFor("/taobao/tbk_items.php");
    QCOMPARE(pages.size(), 3);
    QVERIFY(pages[2].target.contains("page_no=3"));
    QCOMPARE(pages[2].header("Referer"), ListingReferer());
    for (const auto &pic : w.vendor.requestsFor("/pic.png"))
        QVERIFY(pic.header("Referer") != ListingReferer());
}

void TestBrowserRouting::routing_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QString>("pageAfter"); // a part of the address the tab shows afterwards
    QTest::newRow("listing page link stays")
        << QStringLiteral("listing2") << QStringList {} << QStringLiteral("page_no=2");
    QTest::newRow("goods page opens outside")
        << QStringLiteral("goods") << QStringList {QStringLiteral("/item.htm?id=7")} << QStringLiteral("cid=0");
    QTest::newRow("https opens outside") << QStringLiteral("https")
                                         << QStringList {QStringLiteral("https://127.0.0.1:1/shop")}
                                         << QStringLiteral("cid=0");
    QTest::newRow("tencent chat opens outside")
        << QStringLiteral("tencent") << QStringList {QStringLiteral("tencent://message/?uin=10000&Site=qvr&Menu=yes")}
        << QStringLiteral("cid=0");
    QTest::newRow("new-window link opens outside")
        << QStringLiteral("newwin") << QStringList {QStringLiteral("/item.htm?id=8")} << QStringLiteral("cid=0");
    QTest::newRow("chongzhi stays") << QStringLiteral("chongzhi") << QStringList {}
                                    << QStringLiteral("/chongzhi/pay.html");
    QTest::newRow("about:blank stays") << QStringLiteral("blank") << QStringList {} << QStringLiteral("about:blank");
    // The engine writes the scheme in lower case before any hook sees the address.
    QTest::newRow("About:blank is the empty page")
        << QStringLiteral("Blank") << QStringList {} << QStringLiteral("about:blank");
    QTest::newRow("file address goes nowhere") << QStringLiteral("file") << QStringList {} << QStringLiteral("cid=0");
    QTest::newRow("javascript address goes nowhere")
        << QStringLiteral("js") << QStringList {} << QStringLiteral("cid=0");
    // Other schemes go nowhere, whatever words they carry; the engine hands none of them to the
    // desktop on its own either.
    QTest::newRow("smb share named chongzhi goes nowhere")
        << QStringLiteral("smb") << QStringList {} << QStringLiteral("cid=0");
    QTest::newRow("mailto naming tbk_items.php goes nowhere")
        << QStringLiteral("mailto") << QStringList {} << QStringLiteral("cid=0");
}

void TestBrowserRouting::routing()
{
    QFETCH(QString, element);
    QFETCH(QStringList, opened);
    QFETCH(QString, pageAfter);
    ListingHost w;
    DesktopRecorder desktop;
    const int s = w.openListing(QStringLiteral("0"), QStringLiteral("A"));
    QVERIFY(s >= 0);
    CExplorer *b = w.browser(s);
    QSignalSpy urlChanged(b, &QWebEngineView::urlChanged);
    QTest::mouseClick(inputWidget(b), Qt::LeftButton, {}, elementCentre(b, element));
    if (pageAfter != u"cid=0") {
        QTRY_VERIFY_WITH_TIMEOUT(b->page()->url().toString().contains(pageAfter), 20000);
    } else {
        // The same page still shows; a second click on the goods link, routed after the first,
        // marks the point where the first one has been dealt with.
        QTest::qWait(50);
        QTest::mouseClick(inputWidget(b), Qt::LeftButton, {}, elementCentre(b, QStringLiteral("goods")));
        opened << QStringLiteral("/item.htm?id=7");
        QTRY_COMPARE_WITH_TIMEOUT(desktop.opened.size(), opened.size(), 20000);
        QVERIFY(b->page()->url().toString().contains(pageAfter));
        QCOMPARE(urlChanged.count(), 0);
    }
    QCOMPARE(desktop.opened.size(), opened.size());
    for (int i = 0; i < opened.size(); ++i)
        QVERIFY2(desktop.opened[i].contains(opened[i]), qPrintable(desktop.opened.join(u' ')));
    QCOMPARE(w.strip()->count(), 1);
}

void TestBrowserRouting::pagesWithoutAClick_data()
{
    QTest::addColumn<QByteArray>("variant");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("newWindow");
    QTest::newRow("a frame") << QByteArray("frame") << QStringLiteral("/ad.html") << false;
    QTest::newRow("script navigation without click")
        << QByteArray("script") << QStringLiteral("item.htm?id=script") << false;
    QTest::newRow("new window without click") << QByteArray("popup") << QStringLiteral("item.htm?id=popup") << true;
    QTest::newRow("meta refresh") << QByteArray("refresh") << QStringLiteral("item.htm?id=refresh") << false;
}

void TestBrowserRouting::pagesWithoutAClick()
{
    QFETCH(QByteArray, variant);
    QFETCH(QString, address);
    QFETCH(bool, newWindow);
    qRegisterMetaType<NavigationRoute>();
    ListingHost w;
    DesktopRecorder desktop;
    w.openTaobao(w.listingUrl(QString::fromLatin1(variant)), QStringLiteral("A"));
    CExplorer *b = w.tabs->current()->view();
    QSignalSpy routed(b->explorerPage(), &CExplorerPage::navigationRouted);
    auto find = [&] {
        for (const auto &call : routed)
            if (call.at(0).toUrl().toString().contains(address))
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(find(), 20000);
    for (const auto &call : routed) {
        if (!call.at(0).toUrl().toString().contains(address))
            continue;
        QCOMPARE(call.at(1).value<NavigationRoute>(), NavigationRoute::Cancel);
        QCOMPARE(call.at(2).toBool(), newWindow);
    }
    QCOMPARE(desktop.opened, QStringList {});
    QVERIFY(b->page()->url().toString().contains(QStringLiteral("tbk_items.php")));
}

void TestBrowserRouting::writtenPageLinks_data()
{
    QTest::addColumn<bool>("pageScripts");
    QTest::newRow("page scripts on") << true;
    // Result pages run no script of their own.
    QTest::newRow("page scripts off") << false;
}

void TestBrowserRouting::writtenPageLinks()
{
    // A page the program wrote (a Paipai result): the user's clicks on its goods and chat links
    // go out as on a served page.
    QFETCH(bool, pageScripts);
    DesktopRecorder desktop;
    CExplorer b;
    b.page()->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, pageScripts);
    b.resize(687, 531);
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    QSignalSpy loaded(&b, &QWebEngineView::loadFinished);
    // With the result pages' policy: no script of the page, no frame, no form.
    b.writeHtml("<html><head><meta charset=\"GB2312\"><title>1/40</title><meta http-equiv=\"Content-Security-Policy\" "
                "content=\"default-src 'none'; img-src http: https:; style-src 'unsafe-inline'; base-uri 'none'; "
                "form-action 'none'\"></head><body style=\"margin:0\">"
                "<a id=\"goods\" href=\"http://127.0.0.1:1/item?id=3\" style=\"position:absolute;left:0;top:0;"
                "width:200px;height:20px;display:block\">goods</a>"
                "<a id=\"chat\" href=\"tencent://message/?uin=3&amp;Site=qvr&amp;Menu=yes\" style=\"position:absolute;"
                "left:0;top:40px;width:200px;height:20px;display:block\">chat</a></body></html>");
    QVERIFY(loaded.wait(20000));
    const QStringList expected {QStringLiteral("http://127.0.0.1:1/item?id=3"),
                                QStringLiteral("tencent://message/?uin=3&Site=qvr&Menu=yes")};
    // Where the two links lie (no script of the page can tell, with its scripts off).
    const QList<QPoint> links {{100, 10}, {100, 50}};
    for (int i = 0; i < links.size(); ++i) {
        QTest::mouseClick(inputWidget(&b), Qt::LeftButton, {}, links[i]);
        QTRY_COMPARE_WITH_TIMEOUT(desktop.opened.size(), i + 1, 20000);
    }
    QCOMPARE(desktop.opened, expected);
}

void TestBrowserRouting::linkNoBrowserTook_data()
{
    QTest::addColumn<bool>("taken");
    QTest::newRow("a browser takes the link") << true;
    QTest::newRow("no browser on the desktop") << false;
}

void TestBrowserRouting::linkNoBrowserTook()
{
    QFETCH(bool, taken);
    ListingHost w;
    QStringList handed;
    const SystemBrowserOpener before = SetSystemBrowserOpener([&](const QUrl &url) {
        handed << url.toString(QUrl::FullyEncoded);
        return taken;
    });
    const auto restore = qScopeGuard([before] { SetSystemBrowserOpener(before); });
    const int s = w.openListing(QStringLiteral("0"), QStringLiteral("A"));
    QVERIFY(s >= 0);
    CExplorer *b = w.browser(s);
    QSignalSpy status(w.tabs.get(), &ListingTabs::statusText);
    QTest::mouseClick(inputWidget(b), Qt::LeftButton, {}, elementCentre(b, QStringLiteral("goods")));
    QTRY_COMPARE_WITH_TIMEOUT(handed.size(), 1, 20000);
    QVERIFY2(handed[0].contains(QStringLiteral("/item.htm?id=7")), qPrintable(handed[0]));
    // A link nothing took is not lost in silence: the title says so; the tab keeps its page.
    QCOMPARE(status.count(), taken ? 0 : 1);
    if (!taken)
        QCOMPARE(status.at(0).at(0).toString(), SystemBrowserFailedText());
    QVERIFY(b->page()->url().toString().contains(QStringLiteral("cid=0")));
    QCOMPARE(w.strip()->count(), 1);
}

int main(int argc, char **argv)
{
    return RunWindowTest<TestBrowserRouting>(argc, argv);
}

#include "tst_browser_routing.moc"
