// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

// The fixtures of the fault tests: one scripted server on 127.0.0.1 that stands in for the
// vendor server and the Paipai search endpoint at once, with an answer scripted per kind of
// request, and the main window wired to it.
#include "app/qvr_dlg.h"
#include "browser/listing_tabs.h"
#include "categories/category_panel.h"
#include "listings/listing_actions.h"
#include "categories/category_item.h"
#include "categories/my_tree_ctrl.h"
#include "loopback_server.h"
#include "net/server_settings.h"
#include "net/worker_hub.h"
#include "text/gbk.h"

#include <QFile>
#include <QMap>
#include <QTabBar>
#include <QTest>

#include <memory>
#include <mutex>

namespace faulttest {

inline QString zh(const char16_t *s)
{
    return QString::fromUtf16(s);
}

inline QString productTitle() { return zh(u"Quelvar网购助手"); }
inline QString failureTitle() { return zh(u"数据读取失败，请重试"); }
inline QString notFoundText() { return zh(u"抱歉，未找到您要搜索的商品。"); }

// The kinds of request the window makes; each has its own scripted answer.
enum class Kind { Version, TaobaoCategories, PaipaiCategories, PaipaiSearch, Listing, UpdateFile, UpdateSignature, Other };

inline Kind kindOf(const QByteArray &target)
{
    if (target.startsWith("/taobao/version.php"))
        return Kind::Version;
    if (target.startsWith("/taobao/tb_itemcats.php"))
        return Kind::TaobaoCategories;
    if (target.startsWith("/paipai/xmldata/"))
        return Kind::PaipaiCategories;
    if (target.startsWith("/xml?"))
        return Kind::PaipaiSearch;
    if (target.startsWith("/taobao/tbk_items.php"))
        return Kind::Listing;
    if (target == "/taobao/qvr.exe")
        return Kind::UpdateFile;
    if (target == "/taobao/qvr.exe.sig")
        return Kind::UpdateSignature;
    return Kind::Other;
}

// A category answer of the Taobao shape, in UTF-8, with `inside` put between the categories
// (padding, broken bytes) as it is.
struct Cat
{
    QByteArray cid;
    QByteArray name; // bytes as they go on the wire
};
inline QByteArray categoryAnswer(const QList<Cat> &before, const QByteArray &inside = {}, const QList<Cat> &after = {})
{
    auto items = [](const QList<Cat> &cats) {
        QByteArray out;
        for (const Cat &c : cats)
            out += "<item_cat><cid>" + c.cid + "</cid><is_parent>false</is_parent><name>" + c.name + "</name></item_cat>";
        return out;
    };
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><itemcats_get_response><item_cats>" + items(before) + inside
        + items(after) + "</item_cats></itemcats_get_response>";
}

// One Paipai record whose title carries a marker the test finds in the written page.
inline QByteArray paipaiRecord(const QByteArray &titleBytes)
{
    return "<record><text>" + titleBytes
        + "</text><img>http://127.0.0.1:1/a.jpg.2.jpg</img><imgL>x</imgL><link>http://127.0.0.1:1/item</link>"
          "<commid>1</commid><nick>n</nick><shoplink>2</shoplink><credit>seller3.gif</credit>"
          "<expressprice>10</expressprice><money>99</money><addr>a</addr></record>";
}

inline QByteArray paipaiAnswer(const QList<QByteArray> &before, const QByteArray &inside = {},
                               const QList<QByteArray> &after = {})
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<list><total>4000</total>";
    for (const QByteArray &t : before)
        out += paipaiRecord(t);
    out += inside;
    for (const QByteArray &t : after)
        out += paipaiRecord(t);
    return out + "</list>";
}

// `size` bytes of padding inside an element no reader looks for.
inline QByteArray padding(qsizetype size)
{
    QByteArray pad = "<pad>";
    pad += QByteArray(size - 11, 'x');
    pad += "</pad>";
    return pad;
}

inline QByteArray utf16le(const QString &text, bool bom)
{
    QByteArray out = bom ? QByteArray("\xFF\xFE", 2) : QByteArray();
    out += QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return out;
}

// The scripted server. Requests without a script get a small sound answer of their kind:
// the version the program has, one category, an empty listing page, a one-record result.
class HostileVendor
{
public:
    HostileVendor()
        : m_server([this](const LoopbackServer::Request &req) { return respond(req); })
    {
    }

    void script(Kind kind, LoopbackServer::Response r)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_scripts[int(kind)] = std::make_shared<LoopbackServer::Response>(std::move(r));
    }

    // An answer for the requests whose target begins with prefix, before the script of their kind.
    void script(const QByteArray &prefix, LoopbackServer::Response r)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_targetScripts[prefix] = std::make_shared<LoopbackServer::Response>(std::move(r));
    }

    QString host() const { return m_server.host(); }
    int count(const QByteArray &prefix) const
    {
        int n = 0;
        for (const LoopbackServer::Request &r : m_server.requests())
            n += r.target.startsWith(prefix) ? 1 : 0;
        return n;
    }
    int count(Kind kind) const
    {
        int n = 0;
        for (const LoopbackServer::Request &r : m_server.requests())
            n += kindOf(r.target) == kind ? 1 : 0;
        return n;
    }
    int requestCount() const { return m_server.requestCount(); }

    static LoopbackServer::Response defaultAnswer(Kind kind)
    {
        LoopbackServer::Response r;
        switch (kind) {
        case Kind::Version:
            r.contentType = "text/plain";
            r.body = utf16le(QStringLiteral("qvrver=1.0.2"), false);
            break;
        case Kind::TaobaoCategories:
        case Kind::PaipaiCategories:
            r.contentType = "text/xml";
            r.body = categoryAnswer({{"16", zh(u"女装").toUtf8()}});
            break;
        case Kind::PaipaiSearch:
            r.contentType = "text/xml; charset=GBK";
            r.body = paipaiAnswer({"rec-1"});
            break;
        case Kind::Listing:
            r.body = "<html><head><title>1/40</title></head><body>listing</body></html>";
            break;
        case Kind::UpdateFile:
        case Kind::UpdateSignature:
        case Kind::Other:
            r.status = 404;
            r.body = "<html><head><title>404</title></head></html>";
            break;
        }
        return r;
    }

private:
    LoopbackServer::Response respond(const LoopbackServer::Request &req)
    {
        const Kind kind = kindOf(req.target);
        std::shared_ptr<LoopbackServer::Response> scripted;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (auto it = m_targetScripts.cbegin(); it != m_targetScripts.cend() && !scripted; ++it)
                if (req.target.startsWith(it.key()))
                    scripted = it.value();
            if (!scripted)
                scripted = m_scripts.value(int(kind));
        }
        return scripted ? *scripted : defaultAnswer(kind);
    }

    mutable std::mutex m_mutex;
    QMap<int, std::shared_ptr<LoopbackServer::Response>> m_scripts;
    QMap<QByteArray, std::shared_ptr<LoopbackServer::Response>> m_targetScripts;
    LoopbackServer m_server; // last: its threads end before the scripts go
};

// Resident memory of this process in MB: now (VmRSS) or at its peak (VmHWM).
inline qint64 residentMb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong() / 1024;
    }
    return -1;
}
inline qint64 residentNowMb() { return residentMb("VmRSS:"); }
inline qint64 peakResidentMb() { return residentMb("VmHWM:"); }
// Starts the peak afresh from the current size.
inline void resetPeakResident()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// The main window on the scripted server, shown, with its own worker hub, torn down as the
// program does: the window first, then the hub that aborts and joins what still runs.
struct Window
{
    explicit Window(HostileVendor &vendor)
        : Window(vendor.host(), vendor)
    {
    }
    // The primary server apart; the vendor is the fallback and the Paipai endpoint.
    Window(const QString &primaryHost, HostileVendor &vendor)
        : settings(primaryHost, vendor.host(), vendor.host())
        , dlg(std::make_unique<CQVRDlg>(settings, hub))
    {
        const QString none = QStringLiteral("127.0.0.1:1");
        dlg->listings().setResultPageSettings({none, none, none, QStringLiteral("http://127.0.0.1:1/stat.js"),
                                     QStringLiteral("http://127.0.0.1:1/"), QStringLiteral("http://127.0.0.1:1/stat.gif")});
        dlg->show();
    }
    ~Window() { close(); }
    void close()
    {
        if (dlg) {
            dlg->close();
            dlg.reset();
        }
        hub.shutdown();
    }
    // The start-up went on after the version answer: the first tab and the top-level request.
    bool started()
    {
        return QTest::qWaitFor([this] { return dlg->listingTabs().count() == 1; }, 30000);
    }
    // The top-level items after "所有商品", as cids.
    QStringList topLevelCids(CMyTreeCtrl *tree) const
    {
        QStringList out;
        for (int i = 1; i < tree->topLevelItemCount(); ++i) {
            const CategoryNode *node = NodeOf(tree->topLevelItem(i));
            out << (node ? node->cid : QStringLiteral("(no node)"));
        }
        return out;
    }
    QStringList topLevelNames(CMyTreeCtrl *tree) const
    {
        QStringList out;
        for (int i = 1; i < tree->topLevelItemCount(); ++i)
            out << tree->topLevelItem(i)->text(0);
        return out;
    }
    void showPaipai()
    {
        dlg->categories().marketTabs()->setCurrentIndex(1);
        dlg->OnTcnSelchangeMarketTab();
    }

    WorkerHub hub;
    ServerSettings settings;
    std::unique_ptr<CQVRDlg> dlg;
};

} // namespace faulttest
