// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "app/qvr_app.h"

#include "app/qvr_dlg.h"
#include "browser/browser_setup.h"
#include "net/server_settings.h"
#include "net/worker_hub.h"

#include <QApplication>

#include <curl/curl.h>

#include <memory>

int CQVRApp::InitInstance(int &argc, char **argv)
{
    curl_global_init(CURL_GLOBAL_ALL);
    PrepareBrowserEngine(); // before the application object exists
    BrowserEngineArguments engineArguments(argc, argv);
    {
        QApplication app(engineArguments.argc(), engineArguments.argv());
        QApplication::setApplicationName(QStringLiteral("quelvar"));
        QApplication::setQuitOnLastWindowClosed(false);

        ServerSettings settings = ServerSettings::fromBuild();
        WorkerHub hub;
        {
            auto dlg = std::make_unique<CQVRDlg>(settings, hub);
            dlg->exec();
        }
        // No worker may outlive the window's thread: transfers are aborted and every worker is
        // joined before the settings and the application go.
        hub.shutdown();
    }
    curl_global_cleanup();
    return 0;
}
