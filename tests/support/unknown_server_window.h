// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "app/qvr_dlg.h"
#include "loopback_server.h"
#include "net/server_settings.h"
#include "net/worker_hub.h"

#include <QTest>

#include <memory>

// The main window against a vendor server that knows nothing: the version check fails at once
// and the start-up runs on as it does for any answer (the root category, the first tab).
struct UnknownServerWindow
{
    UnknownServerWindow()
        : server([](const LoopbackServer::Request &) {
            LoopbackServer::Response r;
            r.status = 404;
            return r;
        })
        , settings(server.host(), server.host(), server.host())
        , dlg(std::make_unique<CQVRDlg>(settings, hub))
    { }
    ~UnknownServerWindow()
    {
        dlg.reset();
        hub.shutdown();
    }
    // Shown, and past the version answer, so that nothing changes under a picture.
    bool showSettled()
    {
        dlg->show();
        if (!QTest::qWaitForWindowExposed(dlg.get()))
            return false;
        const QString checking = QString::fromUtf16(u"正在检查网络,请稍候...");
        return QTest::qWaitFor([this, &checking] { return dlg->windowTitle() != checking; });
    }

    LoopbackServer server;
    ServerSettings settings;
    WorkerHub hub;
    std::unique_ptr<CQVRDlg> dlg;
};
