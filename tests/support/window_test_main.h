// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "app/qvr_app.h"
#include "browser/browser_setup.h"

#include <QApplication>
#include <QTest>

// The process of a window test prepared as the program prepares its own, before any application
// object; without a display the test runs offscreen.
inline void PrepareWindowTestProcess()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PrepareBrowserEngine();
}

// Runs a window test in such a process, its application object made with the program's engine
// switches and prepared as the program prepares its own. Anything a test must do before the
// engine is prepared comes before the call.
template<typename Test>
int RunWindowTest(int argc, char **argv)
{
    PrepareWindowTestProcess();
    BrowserEngineArguments engineArguments(argc, argv);
    QApplication app(engineArguments.argc(), engineArguments.argv());
    CQVRApp::PrepareApplication(app);
    Test test;
    return QTest::qExec(&test, argc, argv);
}
