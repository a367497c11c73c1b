// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "browser/browser_setup.h"

#include "browser/written_pages.h"

#include <QByteArray>

#include <unistd.h>

void PrepareBrowserEngine()
{
    // The engine's sandbox refuses to run as root; a normal user keeps it.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", QByteArrayLiteral("1"));
    // Engine switches go here (QTWEBENGINE_CHROMIUM_FLAGS, read when the engine starts). The
    // process model is the engine's default: one renderer per tab.
    // The scheme of the pages the program writes into its browsers.
    WrittenPages::registerScheme();
}
