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

bool OpenInSystemBrowser(const QString &url)
{
    // The desktop service starts the handler with the address as a single argument.
    const QUrl target(url);
    if (opener())
        return opener()(target);
    return QDesktopServices::openUrl(target);
}

QString SystemBrowserFailedText()
{
    return QString::fromUtf16(u"无法打开系统浏览器，请检查默认浏览器设置");
}

SystemBrowserOpener SetSystemBrowserOpener(SystemBrowserOpener next)
{
    return std::exchange(opener(), std::move(next));
}
