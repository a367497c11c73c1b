// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "browser/browser_setup.h"

class QApplication;

// The application: runs the main window modally for the whole run.
class CQVRApp
{
public:
    // Runs the whole program; returns the process exit code.
    int InitInstance(int &argc, char **argv);

    // The arguments the application object is made with: the program's name and the engine
    // switches the program chooses itself. The program reads no command line, so none of Qt's
    // own options (-platform, -style, -stylesheet, -reverse, ...) given to it has any effect.
    static BrowserEngineArguments ApplicationArguments(int argc, char **argv);

    // What the application object gets before any window exists: the program's name, and Qt's
    // own texts (standard menus, tool tips, accessible names) in Simplified Chinese, as the
    // interface is, whatever the user's locale.
    static void PrepareApplication(QApplication &app);
};
