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
    // The engine switches travel in the application's arguments (BrowserEngineArguments).
    // The scheme of the pages the program writes into its browsers.
    WrittenPages::registerScheme();
}

QByteArrayList BrowserEngineFlags()
{
    // One renderer for all tabs of a site instead of one per tab: every listing comes from the
    // vendor server, so the engine's default would start a renderer per listing tab. A tab
    // opened by a click loads as fast either way (bench/memory); tabs opened all at once load
    // one after another in the one renderer, a little slower.
    return {QByteArrayLiteral("--process-per-site")};
}

BrowserEngineArguments::BrowserEngineArguments(int argc, char **argv, const QByteArrayList &flags)
{
    for (int i = 0; i < argc; ++i)
        m_storage << QByteArray(argv[i]);
    if (!flags.isEmpty()) {
        m_storage << QByteArrayLiteral("--webEngineArgs");
        m_storage << flags;
    }
    for (QByteArray &a : m_storage)
        m_argv.push_back(a.data());
    m_argv.push_back(nullptr);
    m_argc = static_cast<int>(m_storage.size());
}
