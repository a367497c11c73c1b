// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "app/qvr_dlg.h"
#include "net/request_text.h"
#include "net/server_settings.h"
#include "net/worker_hub.h"
#include "update/version_check.h"

#include <QLabel>
#include <QPushButton>

void CQVRDlg::StartVersionCheck()
{
    QPointer<CQVRDlg> window(this);
    ServerSettings *settings = &m_settings;
    WorkerHub *hub = &m_hub;
    hub->start([window, settings, hub] {
        const VersionStatus status = RunVersionCheck(*settings);
        hub->deliver([window, status] {
            if (window)
                window->OnVersionResult(status);
        });
    });
}

void CQVRDlg::SetVersionLabel(const QString &text)
{
    control<QLabel>(ControlId::VersionLabel)->setText(text);
}

void CQVRDlg::OnVersionResult(int status)
{
    const QString label = VersionLabelText(status);
    if (!label.isEmpty())
        SetVersionLabel(label);
    if (status == UpdateAvailable)
        control<QPushButton>(ControlId::Update)->show();

    // Start-up goes on whatever the answer: the Taobao root item, the first listing tab and
    // the top-level categories.
    LoadTaobaoTopLevel();
}
