// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

// The main window as the program starts it, against the bundled vendor server on free ports.
#include "app/qvr_dlg.h"
#include "browser/explorer.h"
#include "browser/web_tab_ctrl.h"
#include "bundled_server.h"
#include "categories/my_tree_ctrl.h"
#include "net/request_text.h"
#include "net/server_settings.h"
#include "net/worker_hub.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace a11ytest {
inline QString zh(const char16_t *s)
{
    return QString::fromUtf16(s);
}

inline QString hostOf(quint16 port)
{
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

struct StartedWindow
{
    explicit StartedWindow(BundledServer &srv)
        : settings(hostOf(srv.primaryPort()), hostOf(srv.backupPort()), hostOf(srv.paipaiPort()))
        , dlg(std::make_unique<CQVRDlg>(settings, hub))
    {
        dlg->show();
    }
    ~StartedWindow()
    {
        dlg.reset();
        hub.shutdown();
    }
    // Start-up is over: the first tab has loaded and the top-level categories have arrived.
    bool started()
    {
        return QTest::qWaitFor([this] { return dlg->m_tabBrowser->count() == 1 && dlg->m_treeTaobao->topLevelItemCount() > 1; },
                               30000)
            && QTest::qWaitFor([this] { return dlg->CurrentExplorer() && dlg->CurrentExplorer()->title().contains(u'/'); },
                               30000);
    }
    // Opens one more listing tab of all goods under the caption and waits for its page.
    bool openTab(const QString &caption)
    {
        dlg->OpenListingTab(settings.serverUrl() + FormatPath(ServerSettings::catListingPath, {u"0", 1, MakeTimestamp()}),
                            caption, nullptr, dlg->m_treeTaobao);
        CExplorer *b = dlg->CurrentExplorer();
        return b && dlg->m_tabBrowser->tabText(dlg->m_tabBrowser->currentIndex()) == caption
            && QTest::qWaitFor([b] { return b->title().contains(u'/'); }, 30000);
    }
    CWebTabCtrl *strip() const { return dlg->m_tabBrowser; }

    ServerSettings settings;
    WorkerHub hub;
    std::unique_ptr<CQVRDlg> dlg;
};
} // namespace a11ytest
