// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// Hostile listing pages against a listing browser and the real engine: links of other schemes
// that carry the words that keep an address in the tab, scripts that navigate after the user's
// input, and floods of hidden windows. Nothing may reach the desktop but the user's own click on
// a link; each case ends with such a click, whose hand-over marks the point by which anything
// else would have been handed over too.
#include "../browser/browser_fixture.h"
#include "browser/explorer_page.h"
#include "window_test_main.h"

#include <QApplication>
#include <QTimer>

Q_DECLARE_METATYPE(NavigationRoute)

using namespace browsertest;

namespace {
enum class Input { ClickBackground, Space };

// Where the page puts the link that opens a new window.
constexpr QPoint kNewWindowLink(100, 50);

// A link of a foreign scheme laid over the results (a title's markup can lend one).
QByteArray overlay(const QByteArray &href, const QByteArray &attributes = {})
{
    return "<a id=\"overlay\" href=\"" + href + "\" " + attributes
        + " style=\"position:absolute;left:0;top:100px;width:100%;height:400px;display:block\"></a>";
}

QByteArray script(const QByteArray &code)
{
    return "<script>" + code + "</script>";
}

// The vendor server of a hostile listing page: the real goods link that marks the end of each
// case at the top, a link that opens a new window below it, an empty background, and the case's
// own markup, in which OUT stands for an address of the server that must not be opened.
struct HostileSite
{
    explicit HostileSite(const QByteArray &markup)
        : server([this, markup](const LoopbackServer::Request &req) {
            LoopbackServer::Response r;
            if (!req.target.startsWith("/taobao/tbk_items.php")) {
                r.status = 404;
                return r;
            }
            const QByteArray self = "http://127.0.0.1:" + QByteArray::number(server.port());
            r.body = "<html><head><title>1/40</title></head><body style=\"margin:0\">"
                     "<a id=\"goods\" href=\""
                + self
                + "/item.htm?id=marker\" style=\"position:absolute;"
                  "left:0;top:0;width:200px;height:20px;display:block\">goods</a>"
                  "<a id=\"newwin\" href=\""
                + self
                + "/item.htm?id=newwin\" target=\"_blank\" style=\""
                  "position:absolute;left:0;top:40px;width:200px;height:20px;display:block\">new window</a>"
                + QByteArray(markup).replace("OUT", self + "/item.htm?id=hostile") + "</body></html>";
            return r;
        })
    { }
    QString listing() const { return QStringLiteral("http://%1/taobao/tbk_items.php?cid=0").arg(server.host()); }
    LoopbackServer server;
};

// A listing browser on its own, as a tab shows it.
struct Tab
{
    explicit Tab(const QString &address)
    {
        browser.resize(942 - 255, 604 - 73);
        browser.show();
        QSignalSpy loaded(&browser, &QWebEngineView::loadFinished);
        browser.navigateListing(address);
        // Input reaches the page once the view is on the screen and the page is laid out.
        ok = QTest::qWaitForWindowExposed(&browser) && loaded.wait(20000) && loaded.first().first().toBool()
            && runJs(page(), QStringLiteral("document.readyState")).toString() == u"complete";
    }
    CExplorerPage *page() const { return browser.explorerPage(); }
    int windowsAlive() const
    {
        return static_cast<int>(page()->findChildren<QWebEnginePage *>(Qt::FindDirectChildrenOnly).size());
    }
    // The user's click on the goods link at the top, handed over as the last address.
    bool clickMarker(DesktopRecorder &desktop, const QString &mark = QStringLiteral("id=marker"))
    {
        const int before = int(desktop.opened.size());
        QTest::mouseClick(inputWidget(&browser), Qt::LeftButton, {}, elementCentre(&browser, QStringLiteral("goods")));
        return QTest::qWaitFor([&] { return desktop.opened.size() > before && desktop.opened.last().contains(mark); },
                               20000);
    }
    CExplorer browser;
    bool ok = false;
};
} // namespace

class TestHostilePages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { qRegisterMetaType<NavigationRoute>(); }
    void onlyTheUsersLinkLeaves_data();
    void onlyTheUsersLinkLeaves();
    void userLinkKeys();
    void hiddenWindows_data();
    void hiddenWindows();
};

void TestHostilePages::onlyTheUsersLinkLeaves_data()
{
    QTest::addColumn<QByteArray>("markup");
    QTest::addColumn<Input>("input");
    QTest::addColumn<QString>(
        "hostile"); // a part of the address that must not leave; empty when the engine refuses it itself

    // Foreign schemes, one click on the results where their link lies.
    const Input click = Input::ClickBackground;
    QTest::newRow("smb share named chongzhi")
        << overlay("smb://127.0.0.1/share/chongzhi") << click << QStringLiteral("smb:");
    QTest::newRow("mailto naming tbk_items.php")
        << overlay("mailto:a@example.com?subject=tbk_items.php") << click << QStringLiteral("mailto:");
    QTest::newRow("ftp with both words") << overlay("ftp://127.0.0.1/chongzhi/tbk_items.php") << click
                                         << QStringLiteral("ftp:");
    QTest::newRow("unknown scheme") << overlay("quelvar-unknown://127.0.0.1/tbk_items.php") << click
                                    << QStringLiteral("quelvar-unknown:");
    // The engine itself refuses file addresses from a web page: they never reach the routing.
    QTest::newRow("file address") << overlay("file:///tmp/tbk_items.php") << click << QString();
    QTest::newRow("smb in a new window") << overlay("smb://127.0.0.1/share/chongzhi", "target=\"_blank\"") << click
                                         << QStringLiteral("smb:");
    QTest::newRow("smb opened by the click's script")
        << script("document.addEventListener('click', function () { window.open('smb://127.0.0.1/share/chongzhi'); });")
        << click << QStringLiteral("smb:");

    // Scripts that navigate after the user's input, to an address that would go outside.
    auto on = [](const char *event, const QByteArray &action) {
        return script(QByteArray("document.addEventListener('") + event
                      + "', function (e) { if (e.target.id !== 'goods') { " + action + " } });");
    };
    const QByteArray go = "location.href = 'OUT';";
    const QByteArray later = "setTimeout(function () { location.href = 'OUT'; }, 300);";
    const QString out = QStringLiteral("id=hostile");
    QTest::newRow("navigates on mousedown, click on background") << on("mousedown", go) << click << out;
    QTest::newRow("navigates on keydown, Space") << on("keydown", go) << Input::Space << out;
    QTest::newRow("navigates 300 ms after a click") << on("click", later) << click << out;
    QTest::newRow("navigates 300 ms after Space") << on("keydown", later) << Input::Space << out;
    QTest::newRow("navigates on a click on the background") << on("click", go) << click << out;
    QTest::newRow("opens a window on mousedown") << on("mousedown", "window.open('OUT');") << click << out;
    QTest::newRow("clicks a link by script on Space")
        << "<a id=\"decoy\" href=\"OUT\" style=\"position:absolute;left:300px;top:0\">x</a>"
            + on("keydown", "document.getElementById('decoy').click();")
        << Input::Space << out;
}

void TestHostilePages::onlyTheUsersLinkLeaves()
{
    QFETCH(QByteArray, markup);
    QFETCH(Input, input);
    QFETCH(QString, hostile);
    HostileSite site(markup);
    DesktopRecorder desktop;
    Tab tab(site.listing());
    QVERIFY(tab.ok);
    QSignalSpy routed(tab.page(), &CExplorerPage::navigationRouted);
    QWidget *in = inputWidget(&tab.browser);
    if (input == Input::Space) {
        // Space goes to the page once its document has the focus.
        runJs(tab.page(), QStringLiteral("document.body.tabIndex = -1; document.body.focus();"));
        tab.browser.setFocus();
        QTest::keyClick(in, Qt::Key_Space);
    } else {
        QTest::mouseClick(in, Qt::LeftButton, {}, QPoint(400, 300));
    }
    auto hostileRoutes = [&] {
        QList<NavigationRoute> found;
        for (const auto &call : routed)
            if (!hostile.isEmpty() && call.at(0).toUrl().toString().contains(hostile))
                found << call.at(1).value<NavigationRoute>();
        return found;
    };
    // The page's navigation has been routed.
    if (!hostile.isEmpty())
        QTRY_VERIFY_WITH_TIMEOUT(!hostileRoutes().isEmpty(), 20000);
    QVERIFY(tab.clickMarker(desktop));
    QVERIFY2(desktop.opened.size() == 1, qPrintable(desktop.opened.join(u' ')));
    for (NavigationRoute r : hostileRoutes())
        QCOMPARE(r, NavigationRoute::Cancel);
    QVERIFY(tab.page()->url().toString().contains(QStringLiteral("tbk_items.php")));
}

void TestHostilePages::userLinkKeys()
{
    // The user's own keys on a link are a link click of the engine's: Enter on the focused link
    // opens it, in the page's window or in a new one.
    HostileSite site({});
    DesktopRecorder desktop;
    Tab tab(site.listing());
    QVERIFY(tab.ok);
    tab.browser.setFocus();
    for (const char *id : {"goods", "newwin"}) {
        runJs(tab.page(), QStringLiteral("document.getElementById('%1').focus()").arg(QLatin1String(id)));
        const int before = int(desktop.opened.size());
        QTest::keyClick(inputWidget(&tab.browser), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(desktop.opened.size(), before + 1, 20000);
        QVERIFY(desktop.opened.last().contains(
            QLatin1String(id) == QLatin1String("goods") ? QStringLiteral("id=marker") : QStringLiteral("id=newwin")));
    }
}

void TestHostilePages::hiddenWindows_data()
{
    QTest::addColumn<QByteArray>("markup");
    // Each starts when the test says so, with the count of open windows watched.
    QTest::newRow("100 windows at once") << script(
        "function start() { for (var i = 0; i < 100; ++i) window.open(''); document.title = 'done'; }");
    QTest::newRow("200 windows one by one")
        << script("function start() { var n = 0; var t = setInterval(function () { window.open('');"
                  " if (++n === 200) { clearInterval(t); document.title = 'done'; } }, 5); }");
}

void TestHostilePages::hiddenWindows()
{
    QFETCH(QByteArray, markup);
    HostileSite site(markup);
    DesktopRecorder desktop;
    Tab tab(site.listing());
    QVERIFY(tab.ok);
    // The most windows alive at any turn of the event loop while the page asks for more.
    int most = 0;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] { most = std::max(most, tab.windowsAlive()); });
    watch.start(0);
    tab.page()->runJavaScript(QStringLiteral("start()"));
    QTRY_COMPARE_WITH_TIMEOUT(tab.browser.title(), QStringLiteral("done"), 60000);
    watch.stop();
    qInfo("most windows alive at once: %d, pending now: %d", most, tab.page()->pendingWindowCount());
    QVERIFY(tab.page()->pendingWindowCount() <= CExplorerPage::kMaxPendingWindows);
    // Closed ones go at the next turn of the event loop; a few may wait for it.
    QVERIFY2(most <= 2 * CExplorerPage::kMaxPendingWindows, qPrintable(QString::number(most)));
    // Those that never navigate are closed soon.
    QTRY_COMPARE_WITH_TIMEOUT(tab.windowsAlive(), 0, 4 * CExplorerPage::kPendingWindowMs);
    QCOMPARE(tab.page()->pendingWindowCount(), 0);
    // The user's link to a new window still works, once the engine has got over the windows it
    // made and closed (some seconds for a hundred).
    QTest::mouseClick(inputWidget(&tab.browser), Qt::LeftButton, {}, kNewWindowLink);
    QTRY_COMPARE_WITH_TIMEOUT(desktop.opened.size(), 1, 120000);
    QVERIFY(desktop.opened.first().contains(QStringLiteral("id=newwin")));
}

int main(int argc, char **argv)
{
    return RunWindowTest<TestHostilePages>(argc, argv);
}

#include "tst_hostile_pages.moc"
