// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

// The fixtures of the browser tests: the scripted vendor, its listing page holding one link per
// routing case, a recorder of everything handed to the desktop, and the listing tabs on a
// window of their own, wired to the server.
#include "app/control_catalog.h"
#include "app/pictures.h"
#include "browser/explorer.h"
#include "browser/listing_tabs.h"
#include "browser/tab_strip.h"
#include "browser/tab_strip_geometry.h"
#include "scripted_vendor.h"
#include "net/request_paths.h"
#include "net/request_text.h"
#include "net/server_settings.h"
#include "net/worker_hub.h"

#include <QDesktopServices>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTest>

#include <memory>

namespace browsertest {
inline QByteArray gbk(const QString &text)
{
    QStringEncoder enc("GBK");
    return enc.encode(text);
}

// The listing page of the scripted server: one element per routing case, each a 200 x 20 block
// at a known place, and a picture from the same server.
inline QByteArray listingPage(quint16 port, const QByteArray &variant)
{
    const QByteArray self = "http://127.0.0.1:" + QByteArray::number(port);
    QByteArray extra;
    if (variant == "frame")
        extra = "<iframe src=\"" + self + "/ad.html\" style=\"position:absolute;left:300px;top:0\"></iframe>";
    else if (variant == "script")
        extra = "<script>setTimeout(function(){location.href='" + self + "/item.htm?id=script'},10)</script>";
    else if (variant == "popup")
        extra = "<script>setTimeout(function(){window.open('" + self + "/item.htm?id=popup')},10)</script>";
    else if (variant == "refresh")
        extra = "<meta http-equiv=\"refresh\" content=\"0;url=" + self + "/item.htm?id=refresh\">";
    else if (variant == "dialogs")
        extra = "<script>alert('a'); var p = prompt('p', 'x');"
                "document.title = (confirm('c') ? 'confirmed' : 'refused') + (p === null ? ' no prompt' : ' prompt');"
                "</script>";
    else if (variant == "mouse")
        extra = "<script>var log = [];"
                "['mousedown','mouseup','contextmenu'].forEach(function(t){document.addEventListener(t,function(e){"
                "log.push(t + e.button); document.title = log.join(' ');});});</script>";
    QByteArray links;
    const QList<QPair<QByteArray, QByteArray>> anchors = {
        {"listing2", "/taobao/tbk_items.php?cid=0&page_no=2&timestamp=1"},
        {"goods", self + "/item.htm?id=7"},
        {"https", "https://127.0.0.1:1/shop"},
        {"tencent", "tencent://message/?uin=10000&Site=qvr&Menu=yes"},
        {"file", "file:///etc/hostname"},
        {"js", "javascript:void(document.title='js ran')"},
        {"blank", "about:blank"},
        {"Blank", "About:blank"},
        {"chongzhi", "/chongzhi/pay.html"},
        {"newwin", self + "/item.htm?id=8\" target=\"_blank"},
        {"smb", "smb://127.0.0.1/share/chongzhi"},
        {"mailto", "mailto:a@example.com?subject=tbk_items.php"},
    };
    int top = 0;
    for (const auto &a : anchors) {
        links += "<a id=\"" + a.first + "\" href=\"" + a.second + "\" style=\"position:absolute;left:0;top:"
            + QByteArray::number(top) + "px;width:200px;height:20px;display:block\">" + a.first + "</a>\n";
        top += 30;
    }
    return "<html><head><title>1/4000</title>" + extra + "</head><body>" + links
        + "<img src=\"/pic.png\" style=\"position:absolute;left:0;top:" + QByteArray::number(top + 10)
        + "px\"></body></html>";
}

// The vendor of these tests: the listing of a cid is the page of that variant ("slow" trickles
// a long page, "auth" asks for a password), beside it a picture and the pay pages. Without the
// version answer the start-up never goes on to open its first tab, so a test opens every tab
// itself.
inline void scriptListingPages(ScriptedVendor &vendor, bool answerVersion)
{
    ScriptedVendor::Response version = ScriptedVendor::versionAnswer("1.0.2");
    if (!answerVersion)
        version.mode = LoopbackServer::Response::Mode::SilentAfterAccept;
    vendor.script(ScriptedVendor::Kind::Version, version);
    vendor.handle(ScriptedVendor::Kind::Listing, [&vendor](const LoopbackServer::Request &req) {
        LoopbackServer::Response r;
        const QByteArray &t = req.target;
        const int at = t.indexOf("cid=");
        const QByteArray variant = t.mid(at + 4, t.indexOf('&', at) - at - 4);
        if (variant == "slow") {
            r.body = "<html><head><title>1/40</title></head><body>" + QByteArray(60000, 'x') + "</body></html>";
            r.chunkSize = 2000;
            r.chunkDelayMs = 80;
        } else if (variant == "auth") {
            r.status = 401;
            r.extraHeaders = {{"WWW-Authenticate", "Basic realm=\"x\""}};
            r.body = "<html><head><title>denied</title></head></html>";
        } else {
            r.body = listingPage(vendor.port(), variant);
        }
        return r;
    });
    LoopbackServer::Response picture;
    picture.contentType = "image/png";
    picture.body = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
    vendor.script("/pic.png", picture);
    LoopbackServer::Response pay;
    pay.body = "<html><head><title>pay</title></head><body>pay</body></html>";
    vendor.script("/chongzhi/", pay);
}

// Every address handed to the desktop, whoever hands it over (the program or the engine itself).
class DesktopRecorder : public QObject
{
    Q_OBJECT
public:
    DesktopRecorder()
    {
        for (const char *scheme : kSchemes)
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~DesktopRecorder() override
    {
        for (const char *scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    static constexpr const char *kSchemes[]
        = {"http", "https", "tencent", "file", "about", "javascript", "smb", "mailto"};
    QStringList opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened << url.toString(QUrl::FullyEncoded); }
};

// The listing tabs on a bare window of the main window's size, their strip where the main window
// has it, against the scripted vendor server.
struct ListingHost
{
    ListingHost()
        : settings(vendor.host(), vendor.host(), QStringLiteral("127.0.0.1:1"))
        , host(std::make_unique<QWidget>())
    {
        scriptListingPages(vendor, false);
        host->setFixedSize(MainWindowClientSize());
        const ControlSpec *place = FindControlSpec(ControlId::BrowserTabs);
        stripWidget = new CWebTabCtrl(host.get());
        stripWidget->setGeometry(DialogUnitsToPixels(place->x, place->y, place->width, place->height));
        stripWidget->setTabImages(CutPictureStrip(QStringLiteral(":/res/tabs.png"), 16, 16, Qt::magenta));
        tabs = std::make_unique<ListingTabs>(stripWidget, host.get());
        host->show();
    }
    ~ListingHost()
    {
        tabs.reset();
        host.reset();
        hub.shutdown();
    }
    QString listingUrl(const QString &cid) const
    {
        return settings.serverUrl() + FormatPath(RequestPaths::taobaoCategoryListing, {cid, 1, MakeTimestamp()});
    }
    CWebTabCtrl *strip() const { return stripWidget; }
    // The open tab in a slot, its browser and progress bar (null: the slot is free).
    ListingTab *tab(int slot) const
    {
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabAt(i)->slot() == slot)
                return tabs->tabAt(i);
        return nullptr;
    }
    CExplorer *browser(int slot) const { return tab(slot) ? tab(slot)->view() : nullptr; }
    QProgressBar *bar(int slot) const { return tab(slot) ? tab(slot)->progressBar() : nullptr; }
    QStringList captions() const
    {
        QStringList out;
        for (int i = 0; i < strip()->count(); ++i)
            out << strip()->tabText(i);
        return out;
    }
    // Opens a Taobao listing tab, made current; its slot, or -1 when none was free.
    int openTaobao(const QString &url, const QString &caption)
    {
        ListingTab *t = tabs->OpenListingTab(url, caption, {Marketplace::Taobao, nullptr});
        return t ? t->slot() : -1;
    }
    // Opens a tab for a written page, made current; its slot, or -1 when none was free.
    int openBlank(const QString &query, const QString &caption, bool withLoadingPage = false)
    {
        ListingTab *t = tabs->OpenBlankListingTab(query, caption, {Marketplace::Paipai, nullptr}, withLoadingPage);
        return t ? t->slot() : -1;
    }
    // Opens a listing tab and waits until its page has loaded.
    int openListing(const QString &cid, const QString &caption)
    {
        ListingTab *t = tabs->OpenListingTab(listingUrl(cid), caption, {Marketplace::Taobao, nullptr});
        if (!t)
            return -1;
        QSignalSpy done(t->view(), &QWebEngineView::loadFinished);
        if (!done.wait(20000))
            return -1;
        return t->slot();
    }
    ScriptedVendor vendor;
    ServerSettings settings;
    WorkerHub hub;
    std::unique_ptr<QWidget> host;
    CWebTabCtrl *stripWidget = nullptr;
    std::unique_ptr<ListingTabs> tabs;
};

inline QVariant runJs(QWebEnginePage *page, const QString &script)
{
    // Shared with the callback: an answer that comes after the wait gave up must not write
    // into this finished frame.
    struct Answer
    {
        QVariant value;
        bool done = false;
    };
    auto answer = std::make_shared<Answer>();
    page->runJavaScript(script, [answer](const QVariant &v) {
        answer->value = v;
        answer->done = true;
    });
    if (!QTest::qWaitFor([&] { return answer->done; }, 10000))
        qWarning("script gave no answer within 10 s: %s", qPrintable(script));
    return answer->value;
}

inline QPoint elementCentre(CExplorer *b, const QString &id)
{
    const QVariantList r = runJs(b->page(),
                                 QStringLiteral("(function(){var r=document.getElementById('%1')"
                                                ".getBoundingClientRect();return [r.left+r.width/2,"
                                                "r.top+r.height/2];})()")
                                     .arg(id))
                               .toList();
    return r.size() == 2 ? QPoint(r[0].toInt(), r[1].toInt()) : QPoint(-1, -1);
}

inline QWidget *inputWidget(CExplorer *b)
{
    return b->focusProxy() ? b->focusProxy() : b;
}

// Presses and releases at a point of the strip, each at its own place.
inline void pressRelease(CWebTabCtrl *strip, QPoint press, QPoint release)
{
    QTest::mousePress(strip, Qt::LeftButton, {}, press);
    QTest::mouseRelease(strip, Qt::LeftButton, {}, release);
}

inline QPoint closeMarkCentre(CWebTabCtrl *strip)
{
    const EdgeRect box = CloseBox(strip->itemRect(strip->currentIndex()));
    return {box.left + 6, box.top + 6};
}
} // namespace browsertest
