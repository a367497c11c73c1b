// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "app/qvr_dlg.h"
#include "browser/explorer.h"
#include "browser/listing_tabs.h"
#include "bundled_server.h"
#include "categories/category_panel.h"
#include "categories/my_tree_ctrl.h"
#include "listings/listing_actions.h"
#include "net/server_settings.h"
#include "net/worker_hub.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <memory>

inline QString hostOf(quint16 port)
{
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

// The settings of a window that talks to the bundled server.
inline ServerSettings BundledServerSettings(const BundledServer &srv)
{
    return ServerSettings(hostOf(srv.primaryPort()), hostOf(srv.backupPort()), hostOf(srv.paipaiPort()));
}

// The whole main window started as the program starts it, against the bundled server: the one
// fixture of the end-to-end tests (start-up, searches, paging). The Paipai endpoint is the bundled
// server's unless a scripted one is given; the result pages link to the server's media port.
struct BundledWindow
{
    explicit BundledWindow(BundledServer &srv, const QString &paipaiHost = {})
        : settings(hostOf(srv.primaryPort()), hostOf(srv.backupPort()),
                   paipaiHost.isEmpty() ? hostOf(srv.paipaiPort()) : paipaiHost)
        , dlg(std::make_unique<CQVRDlg>(settings, hub))
    {
        const QString media = hostOf(srv.mediaPort());
        dlg->listings().setResultPageSettings(
            {media, media, media, QStringLiteral("http://%1/counter/stat.js").arg(media),
             QStringLiteral("http://%1/counter/").arg(media), QStringLiteral("http://%1/counter/stat.gif").arg(media)});
        dlg->show();
    }
    ~BundledWindow()
    {
        dlg.reset();
        hub.shutdown();
    }
    ListingTabs &tabs() const { return dlg->listingTabs(); }
    CMyTreeCtrl *tree(Marketplace market) const { return dlg->categories().tree(market); }
    // Start-up is over: the first tab is there and the top-level categories have arrived.
    bool started()
    {
        return QTest::qWaitFor(
            [this] { return tabs().count() == 1 && tree(Marketplace::Taobao)->topLevelItemCount() > 1; }, 30000);
    }
    bool showPaipai()
    {
        dlg->categories().marketTabs()->setCurrentIndex(1);
        dlg->OnTcnSelchangeMarketTab();
        return QTest::qWaitFor([this] { return tree(Marketplace::Paipai)->topLevelItemCount() > 1; }, 30000);
    }
    ListingTab *currentTab() const { return tabs().current(); }
    CExplorer *current() const { return currentTab() ? currentTab()->view() : nullptr; }
    ListingTab *tab(int slot) const
    {
        for (int i = 0; i < tabs().count(); ++i)
            if (tabs().tabAt(i)->slot() == slot)
                return tabs().tabAt(i);
        return nullptr;
    }
    CExplorer *browser(int slot) const { return tab(slot) ? tab(slot)->view() : nullptr; }
    int page(int slot) const { return tab(slot)->pageState().page; }
    int count(int slot) const { return tab(slot)->pageState().count; }
    bool enabled(ControlId id) const { return dlg->control(id)->isEnabled(); }
    QComboBox *pageList() const { return dlg->control<QComboBox>(ControlId::PageList); }
    void click(ControlId id) { dlg->control<QPushButton>(id)->click(); }
    // A Paipai tab of its own for a category item (a written page), made current; its slot.
    int openPaipai(const QString &caption, QTreeWidgetItem *item, bool withLoadingPage)
    {
        ListingTab *t = tabs().OpenBlankListingTab(QStringLiteral("/xml?PageNum=1"), caption,
                                                   {Marketplace::Paipai, item}, withLoadingPage);
        return t ? t->slot() : -1;
    }

    ServerSettings settings;
    WorkerHub hub;
    std::unique_ptr<CQVRDlg> dlg;
};
