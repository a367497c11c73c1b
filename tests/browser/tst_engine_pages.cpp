// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// What the browser engine itself does in a listing tab, against the bundled vendor server: its
// own pages are in Simplified Chinese whatever the user's locale, a reload reaches the vendor
// with the mark the first load carried, and no page icon is ever asked for.
#include "browser/browser_setup.h"
#include "browser/explorer.h"
#include "browser/explorer_page.h"
#include "browser_fixture.h"
#include "bundled_server.h"
#include "window_test_main.h"

#include <QApplication>
#include <QTcpServer>

using namespace browsertest;

namespace {
// A loopback port nothing listens on now, for a server started later.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QString listingAddress(quint16 port, int page)
{
    return QStringLiteral("http://127.0.0.1:%1/taobao/tbk_items.php?sort=commissionVolume_desc&keyword=&cid=0"
                          "&page_no=%2&timestamp=1")
        .arg(port)
        .arg(page);
}

QString pageText(QWebEnginePage *page)
{
    return runJs(page, QStringLiteral("document.body ? document.body.innerText : ''")).toString();
}

// The server's log lines of the requests whose target starts with the path.
QStringList requestLines(const BundledServer &srv, const QString &path)
{
    QStringList out;
    for (const QString &line : srv.log().split(u'\n'))
        if (line.contains(u' ' + path))
            out << line;
    return out;
}

// The notice the vendor's listing page shows when the request lacked the program's mark.
const QString kMissingMark = QString::fromUtf16(u"此请求没有带上");
const QString kMarked = QStringLiteral("referer=\"http://quelvar/\"");

struct Tab
{
    Tab()
    {
        browser.resize(687, 531);
        browser.show();
        exposed = QTest::qWaitForWindowExposed(&browser);
    }
    // Sends the browser to a listing and waits for the end of that load; its success.
    bool load(const QString &address)
    {
        QSignalSpy loaded(&browser, &QWebEngineView::loadFinished);
        browser.navigateListing(address);
        return loaded.wait(20000) && loaded.last().first().toBool();
    }
    CExplorer browser;
    bool exposed = false;
};
} // namespace

class TestEnginePages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void errorPageAndReloads();
    void noPageIcons();
};

void TestEnginePages::errorPageAndReloads()
{
    // The listing's server is not up yet: the engine shows its error page.
    const quint16 port = freePort();
    QVERIFY(port != 0);
    Tab tab;
    QVERIFY(tab.exposed);
    QVERIFY(!tab.load(listingAddress(port, 1)));
    // In the interface's language, with the user's locale English.
    QTRY_VERIFY_WITH_TIMEOUT(pageText(tab.browser.page()).contains(QString::fromUtf16(u"重新加载")), 20000);
    QVERIFY2(!pageText(tab.browser.page()).contains(QStringLiteral("Reload")),
             qPrintable(pageText(tab.browser.page())));

    // The server comes up, and the error page's own button loads the listing again: with the
    // program's mark, as the first try had it.
    BundledServer srv({"--primary-port", qPrintable(QString::number(port))});
    QVERIFY2(srv.start(), qPrintable(srv.failure()));
    const QPoint button = elementCentre(&tab.browser, QStringLiteral("reload-button"));
    QVERIFY(button.x() >= 0);
    QTest::mouseClick(inputWidget(&tab.browser), Qt::LeftButton, {}, button);
    QTRY_VERIFY_WITH_TIMEOUT(tab.browser.title().contains(u'/'), 20000);
    QStringList lines = requestLines(srv, QStringLiteral("/taobao/tbk_items.php"));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(kMarked), qPrintable(lines[0]));
    QVERIFY(!pageText(tab.browser.page()).contains(kMissingMark));

    // The engine's own reload carries it too.
    QSignalSpy loaded(&tab.browser, &QWebEngineView::loadFinished);
    tab.browser.page()->triggerAction(QWebEnginePage::Reload);
    QVERIFY(loaded.wait(20000));
    QTRY_COMPARE_WITH_TIMEOUT(requestLines(srv, QStringLiteral("/taobao/tbk_items.php")).size(), 2, 10000);
    lines = requestLines(srv, QStringLiteral("/taobao/tbk_items.php"));
    QVERIFY2(lines[1].contains(kMarked), qPrintable(lines[1]));
    QVERIFY(!pageText(tab.browser.page()).contains(kMissingMark));
}

void TestEnginePages::noPageIcons()
{
    BundledServer srv;
    QVERIFY2(srv.start(), qPrintable(srv.failure()));
    Tab tab;
    QVERIFY(tab.exposed);
    // Two listings one after the other: whatever the engine asks for after the first has reached
    // the server by the time the second has loaded.
    QVERIFY(tab.load(listingAddress(srv.primaryPort(), 1)));
    QVERIFY(tab.load(listingAddress(srv.primaryPort(), 2)));
    QTRY_COMPARE_WITH_TIMEOUT(requestLines(srv, QStringLiteral("/taobao/tbk_items.php")).size(), 2, 10000);
    QCOMPARE(requestLines(srv, QStringLiteral("/favicon.ico")), QStringList {});
    QCOMPARE(tab.browser.page()->iconUrl(), QUrl());
}

int main(int argc, char **argv)
{
    // A user whose locale is English: the engine would take its own pages' language from it.
    qputenv("LANG", "en_US.UTF-8");
    qputenv("LC_ALL", "en_US.UTF-8");
    qputenv("LANGUAGE", "en_US");
    return RunWindowTest<TestEnginePages>(argc, argv);
}

#include "tst_engine_pages.moc"
