// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "browser/browser_setup.h"

#include <QByteArray>

#include <unistd.h>

void PrepareBrowserEngine()
{
    // The engine's sandbox refuses to run as root; a normal user keeps it.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", QByteArrayLiteral("1"));
}
