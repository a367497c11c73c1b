// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "browser/browser_setup.h"

#include "browser/written_pages.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <unistd.h>

namespace {
constexpr char kGlIntegration[] = "QT_XCB_GL_INTEGRATION";
bool g_glIntegrationOurs = false;

// Undoes the variable once the application object is made, so that programs started from ours
// get the environment we were given. The display connection chose its GL integration for good
// when the engine's start-up routine made its context inside the application's constructor; the
// start-up routines run before the constructor returns (ours first, so it queues the undoing
// for the event loop's first turn).
void RestoreGlIntegration()
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            if (g_glIntegrationOurs)
                qunsetenv(kGlIntegration);
            g_glIntegrationOurs = false;
        },
        Qt::QueuedConnection);
}
} // namespace

void UseSoftwareDrawing()
{
    // The views draw through the engine's software compositor into plain images, and nothing in
    // the process uses GL. Listing pages are static; under a software GL (no GPU) every view's
    // own context cost ~5 MB and 5–10 ms of the window thread to make, and the GL driver kept
    // ~30 MB resident. The engine's start-up routine still makes a shared context while the
    // application object is made: with no GL integration on the display connection that finds
    // no driver to load. The variable is only ours until then (RestoreGlIntegration).
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, false);
    if (!qEnvironmentVariableIsSet(kGlIntegration)) {
        qputenv(kGlIntegration, QByteArrayLiteral("none"));
        g_glIntegrationOurs = true;
        qAddPreRoutine(RestoreGlIntegration);
    }
}

void PrepareBrowserEngine()
{
    // The engine's sandbox refuses to run as root; a normal user keeps it.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", QByteArrayLiteral("1"));
    UseSoftwareDrawing();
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
    // The engine takes the language of its own pages from the process's locale otherwise, and
    // the program's interface is Chinese whatever that is.
    return {QByteArrayLiteral("--process-per-site"), QByteArrayLiteral("--lang=") + kBrowserLanguage};
}

void PrepareBrowserProfile(QWebEngineProfile *profile)
{
    const QString language = QString::fromLatin1(kBrowserLanguage);
    if (profile->httpAcceptLanguage() != language)
        profile->setHttpAcceptLanguage(language);
    // Left on, the engine asks the vendor for /favicon.ico after every listing.
    QWebEngineSettings *settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    settings->setAttribute(QWebEngineSettings::TouchIconsEnabled, false);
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
