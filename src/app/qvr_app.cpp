// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "app/qvr_app.h"

#include "app/early_start.h"
#include "app/qvr_dlg.h"
#include "net/server_settings.h"
#include "net/worker_hub.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <curl/curl.h>

#include <algorithm>
#include <memory>

BrowserEngineArguments CQVRApp::ApplicationArguments(int argc, char **argv)
{
    return BrowserEngineArguments(std::min(argc, 1), argv);
}

void CQVRApp::PrepareApplication(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("quelvar"));
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's catalogues of the widgets and of the browser views; a missing one leaves its texts
    // in English.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char *catalogue : {"qtbase_zh_CN", "qtwebengine_zh_CN"}) {
        auto *translator = new QTranslator(&app);
        if (translator->load(QLatin1String(catalogue), folder))
            QApplication::installTranslator(translator);
        else
            delete translator;
    }
}

int CQVRApp::InitInstance(int &argc, char **argv)
{
    curl_global_init(CURL_GLOBAL_ALL);
    PrepareBrowserEngine(); // before the application object exists
    BrowserEngineArguments engineArguments = ApplicationArguments(argc, argv);
    {
        QApplication app(engineArguments.argc(), engineArguments.argv());
        PrepareApplication(app);
        StartBeforeWindow();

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
