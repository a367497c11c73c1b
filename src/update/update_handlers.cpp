// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "app/qvr_dlg.h"
#include "browser/system_browser.h"
#include "build_settings.h"
#include "net/server_settings.h"
#include "net/worker_hub.h"
#include "update/update_download.h"
#include "update/update_paths.h"
#include "update/update_signature.h"

#include <chrono>

namespace {
constexpr std::chrono::milliseconds kCleanupDelay{5000};
} // namespace

void CQVRDlg::OnBnClickedUpdate()
{
    // The button stays enabled; a press while a download runs would write into the same T.
    switch (DecideUpdatePress(SelfUpdateBuild(), m_updateRunning)) {
    case UpdatePress::Ignore:
        return;
    case UpdatePress::OpenVendorSite:
        OpenInSystemBrowser(QStringLiteral(QUELVAR_VENDOR_SITE_URL));
        return;
    case UpdatePress::Download:
        break;
    }
    m_updateRunning = true;
    QPointer<CQVRDlg> window(this);
    WorkerHub *hub = &m_hub;
    const QString program = RunningProgramPath();
    const QString serverUrl = m_settings.serverUrl();
    hub->start([window, hub, program, serverUrl] {
        UpdateHooks hooks;
        hooks.setLabel = [window, hub](const QString &text) {
            bool shown = false;
            hub->deliver([window, text, &shown] {
                if (window) {
                    window->SetVersionLabel(text);
                    shown = true;
                }
            });
            return shown;
        };
        hooks.startProgram = StartProgram;
        hooks.closeWindow = [window, hub] {
            hub->deliver([window] {
                if (window)
                    window->close();
            });
        };
        if (UpdateDownloadThread(program, serverUrl, VendorPublicKey(), hooks) != 0) {
            hub->deliver([window] {
                if (window)
                    window->m_updateRunning = false;
            });
        }
    });
}

void CQVRDlg::StartStartupCleanup()
{
    if (!SelfUpdateBuild())
        return; // nothing beside a packaged program is ours to remove
    WorkerHub *hub = &m_hub;
    const QString program = RunningProgramPath();
    hub->start([hub, program] {
        // Wakes early when the program closes, which then does not wait for the clean-up.
        if (hub->sleepFor(kCleanupDelay))
            RemoveUpdateLeftover(program);
    });
}
