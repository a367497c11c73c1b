// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "browser/system_browser.h"

#include <QDesktopServices>

#include <utility>

namespace {
SystemBrowserOpener &opener()
{
    static SystemBrowserOpener current;
    return current;
}
} // namespace

void OpenInSystemBrowser(const QString &url)
{
    // The desktop service starts the handler with the address as a single argument.
    const QUrl target(url);
    if (opener())
        opener()(target);
    else
        QDesktopServices::openUrl(target);
}

SystemBrowserOpener SetSystemBrowserOpener(SystemBrowserOpener next)
{
    return std::exchange(opener(), std::move(next));
}
