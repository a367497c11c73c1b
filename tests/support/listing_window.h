// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

// The main window of the listing tests, started as the program starts it against the bundled
// vendor server, and a gate that holds a scripted server's answers.
#include "app/qvr_dlg.h"
#include "browser/explorer.h"
#include "browser/web_tab_ctrl.h"
#include "bundled_server.h"
#include "categories/my_tree_ctrl.h"
#include "net/server_settings.h"
#include "net/worker_hub.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace listingtest {
inline QString hostOf(quint16 port)
{
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

// A door that holds answers of the scripted server until the test opens it; it opens by itself
// when it goes, so that the server never waits on a test that has already failed.
struct Gate
{
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    void wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return open; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
    ~Gate() { release(); }
};

// The main window started as the program starts it, against the bundled server. The Paipai
// endpoint is the bundled server's unless a scripted one is given.
struct Window
{
    explicit Window(BundledServer &srv, const QString &paipaiHost = {})
        : settings(hostOf(srv.primaryPort()), hostOf(srv.backupPort()),
                   paipaiHost.isEmpty() ? hostOf(srv.paipaiPort()) : paipaiHost)
        , dlg(std::make_unique<CQVRDlg>(settings, hub))
    {
        const QString media = hostOf(srv.mediaPort());
        dlg->m_resultPageSettings = {media,
                                     media,
                                     media,
                                     QStringLiteral("http://%1/counter/stat.js").arg(media),
                                     QStringLiteral("http://%1/counter/").arg(media),
                                     QStringLiteral("http://%1/counter/stat.gif").arg(media)};
        dlg->show();
    }
    ~Window()
    {
        dlg.reset();
        hub.shutdown();
    }
    // Start-up is over: the first tab is there and the top-level categories have arrived.
    bool started()
    {
        return QTest::qWaitFor([this] { return dlg->m_tabBrowser->count() == 1 && dlg->m_treeTaobao->topLevelItemCount() > 1; },
                               30000);
    }
    bool showPaipai()
    {
        dlg->m_tabMarket->setCurrentIndex(1);
        dlg->OnTcnSelchangeMarketTab();
        return QTest::qWaitFor([this] { return dlg->m_treePaipai->topLevelItemCount() > 1; }, 30000);
    }
    CExplorer *current() const { return dlg->CurrentExplorer(); }
    int page(int slot) const { return dlg->currentPage[static_cast<size_t>(slot)]; }
    int count(int slot) const { return dlg->pageCount[static_cast<size_t>(slot)]; }
    bool enabled(int id) const { return dlg->control(id)->isEnabled(); }
    QComboBox *pageList() const { return dlg->m_comboPage; }
    void click(int id) { dlg->control<QPushButton>(id)->click(); }

    ServerSettings settings;
    WorkerHub hub;
    std::unique_ptr<CQVRDlg> dlg;
};

} // namespace listingtest
