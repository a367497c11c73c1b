// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

// The fixtures of the fault tests: the scripted vendor with a sound answer for every request a
// test leaves unscripted, the answer builders the hostile scripts start from, and the main
// window wired to the vendor.
#include "app/qvr_dlg.h"
#include "browser/listing_tabs.h"
#include "categories/category_panel.h"
#include "listings/listing_actions.h"
#include "categories/category_item.h"
#include "categories/my_tree_ctrl.h"
#include "scripted_vendor.h"
#include "net/server_settings.h"
#include "net/worker_hub.h"
#include "text/gbk.h"

#include <QFile>
#include <QTabBar>
#include <QTest>

#include <memory>

namespace faulttest {

inline QString zh(const char16_t *s)
{
    return QString::fromUtf16(s);
}

inline QString productTitle()
{
    return zh(u"Quelvar网购助手");
}
inline QString failureTitle()
{
    return zh(u"数据读取失败，请重试");
}
inline QString notFoundText()
{
    return zh(u"抱歉，未找到您要搜索的商品。");
}

using Kind = ScriptedVendor::Kind;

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
            out += "<item_cat><cid>" + c.cid + "</cid><is_parent>false</is_parent><name>" + c.name
                + "</name></item_cat>";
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

// The sound answer of each kind, for requests a test leaves unscripted: the version the
// program has, one category, an empty listing page, a one-record result.
inline LoopbackServer::Response soundAnswer(Kind kind)
{
    LoopbackServer::Response r;
    switch (kind) {
    case Kind::Version:
        return ScriptedVendor::versionAnswer("1.0.2");
    case Kind::TaobaoCategories:
    case Kind::PaipaiCategories:
        r.contentType = "text/xml";
        r.body = categoryAnswer({{"16", zh(u"女装").toUtf8()}});
        return r;
    case Kind::PaipaiSearch:
        r.contentType = "text/xml; charset=GBK";
        r.body = paipaiAnswer({"rec-1"});
        return r;
    case Kind::Listing:
        r.body = "<html><head><title>1/40</title></head><body>listing</body></html>";
        return r;
    case Kind::UpdateFile:
    case Kind::UpdateSignature:
    case Kind::Other:
        break;
    }
    return ScriptedVendor::notFound();
}

// The scripted vendor of the fault tests: every request a test does not script gets the sound
// answer of its kind, so each test scripts only the hostile answer it is about.
struct HostileVendor : ScriptedVendor
{
    HostileVendor()
        : ScriptedVendor(soundAnswer)
    { }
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
inline qint64 residentNowMb()
{
    return residentMb("VmRSS:");
}
inline qint64 peakResidentMb()
{
    return residentMb("VmHWM:");
}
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
    { }
    // The primary server apart; the vendor is the fallback and the Paipai endpoint.
    Window(const QString &primaryHost, HostileVendor &vendor)
        : settings(primaryHost, vendor.host(), vendor.host())
        , dlg(std::make_unique<CQVRDlg>(settings, hub))
    {
        const QString none = QStringLiteral("127.0.0.1:1");
        dlg->listings().setResultPageSettings({none, none, none, QStringLiteral("http://127.0.0.1:1/stat.js"),
                                               QStringLiteral("http://127.0.0.1:1/"),
                                               QStringLiteral("http://127.0.0.1:1/stat.gif")});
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
