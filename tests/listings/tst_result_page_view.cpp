// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// A composed result page in a browser of the program: its pictures and the counter picture
// load, and no script of any kind runs, with the engine's scripts off (as the window sets them)
// and on (the page's own policy alone).
#include "browser/explorer.h"
#include "listings/result_page.h"
#include "loopback_server.h"
#include "window_test_main.h"

#include <QTest>
#include <QWebEngineSettings>

namespace {
const QByteArray kGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
                      "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
                      43);

LoopbackServer::Response serve(const LoopbackServer::Request &req)
{
    LoopbackServer::Response r;
    if (req.target.endsWith(".js")) {
        r.contentType = "text/javascript";
        r.body = "document.title = 'counter script ran';";
    } else if (req.target.endsWith(".gif") || req.target.endsWith(".jpg") || req.target.startsWith("/pa?")) {
        r.contentType = "image/gif";
        r.body = kGif;
    } else {
        r.status = 404;
    }
    return r;
}
} // namespace

class TestResultPageView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void picturesLoadNoScriptRuns_data();
    void picturesLoadNoScriptRuns();
};

void TestResultPageView::picturesLoadNoScriptRuns_data()
{
    QTest::addColumn<bool>("scripts");
    QTest::newRow("engine's scripts off") << false;
    QTest::newRow("engine's scripts on: the policy alone") << true;
}

void TestResultPageView::picturesLoadNoScriptRuns()
{
    QFETCH(bool, scripts);
    LoopbackServer server(serve);
    const QString host = server.host();
    const QString url = QStringLiteral("http://") + host;
    const ResultPageSettings settings {host,
                                       host,
                                       host,
                                       url + QStringLiteral("/counter/stat.js"),
                                       url + QStringLiteral("/counter/"),
                                       url + QStringLiteral("/counter/stat.gif")};
    PaipaiItem item;
    item.text = QStringLiteral("<span class=\"h\">x</span><img src=\"%1/evil-title.gif\">").arg(url);
    item.img = url + QStringLiteral("/pic/1.160x160.jpg");
    item.link = url + QStringLiteral("/item/1");
    item.shoplink = QStringLiteral("10001");
    item.creditIcon = QStringLiteral("13");
    // Scripts straight in the content, past the writer's reduction of the values: the page's
    // policy must stop them on its own.
    const QString content = RenderItem(item, settings)
        + QStringLiteral("<script>document.title = 'inline script ran';</script>"
                         "<img src=\"x\" onerror=\"document.title = 'handler ran'\">");
    QByteArray page = ComposeResultPage(content, settings);
    // A picture after the counter's script in the page: its request comes after the one the
    // script would have made.
    page.replace("</body>", "<img src=\"" + url.toUtf8() + "/marker.gif\"></body>");

    CExplorer view;
    view.resize(800, 600);
    view.page()->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, scripts);
    view.show();
    view.writeHtml(page);

    auto requested = [&server](const char *path) {
        for (const LoopbackServer::Request &r : server.requests()) {
            if (r.target == path || r.target.startsWith(path))
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(requested("/marker.gif"), 20000);
    QTRY_VERIFY(requested("/pic/1.160x160.jpg"));
    QTRY_VERIFY(requested("/module/icon/credit/credit_s13.gif"));
    QTRY_VERIFY(requested("/pa?p=1:10001:16"));
    // With scripts off the hidden counter counts through its picture.
    if (!scripts)
        QTRY_VERIFY(requested("/counter/stat.gif"));
    QTRY_COMPARE(view.title(), QStringLiteral("1/4000"));
    QVERIFY(!requested("/counter/stat.js"));
    QVERIFY(!requested("/evil-title.gif"));
}

int main(int argc, char **argv)
{
    return RunWindowTest<TestResultPageView>(argc, argv);
}
#include "tst_result_page_view.moc"
