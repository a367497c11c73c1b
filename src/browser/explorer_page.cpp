// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "browser/explorer_page.h"

#include "browser/browser_log.h"
#include "browser/browser_setup.h"
#include "browser/browser_texts.h"
#include "browser/system_browser.h"
#include "browser/written_pages.h"

#include <QAuthenticator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QTimer>
#include <QWebEngineCertificateError>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestInterceptor>

// Puts the vendor Referer on the program's own top-level listing requests. The engine drops a
// Referer given with the request itself, and an interceptor sees every request of the page
// (pictures, clicks), so it is armed for one typed main-frame request, and then marks only
// top-level requests of the address that request went to: the engine's reload and the error
// page's button, which would otherwise reach the vendor without the mark.
class ListingRefererInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void arm()
    {
        QMutexLocker lock(&m_mutex);
        m_armed = true;
    }
    void disarm()
    {
        QMutexLocker lock(&m_mutex);
        m_armed = false;
        m_listing.clear();
    }

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
            return;
        const QUrl url = info.requestUrl();
        if (url.scheme() != u"http" && url.scheme() != u"https")
            return;
        QMutexLocker lock(&m_mutex);
        if (m_armed && info.navigationType() == QWebEngineUrlRequestInfo::NavigationTypeTyped) {
            m_armed = false;
            // The address as the engine writes it, to compare its later requests with.
            m_listing = url;
        } else if (m_listing.isEmpty() || url != m_listing) {
            return;
        }
        info.setHttpHeader(QByteArrayLiteral("Referer"), ListingReferer());
    }

private:
    QMutex m_mutex;
    bool m_armed = false;
    QUrl m_listing;
};

namespace {
// The script world, apart from the page's own scripts, in which the page's link clicks are
// noted. The page can neither see nor change what is noted there.
constexpr quint32 kLinkClickWorld = QWebEngineScript::ApplicationWorld;

// Notes the user's own clicks on links of the main frame: the link's address as the click
// reached the window, and again once the page's own handlers have run (a page may rewrite a
// link as it is clicked). Events a script makes are not trusted and are passed over; a click
// elsewhere forgets the link clicked before.
QWebEngineScript linkClickRecorder()
{
    QWebEngineScript script;
    script.setName(QStringLiteral("quelvar-link-clicks"));
    script.setWorldId(kLinkClickWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(QStringLiteral(R"JS((function () {
  function link(e) {
    return e.target instanceof Element ? e.target.closest('a[href],area[href]') : null;
  }
  function pressed(e) {
    return e.isTrusted && (e.type === 'click' || e.button === 1);
  }
  function note(e) {
    if (!pressed(e))
      return;
    var a = link(e);
    window.__quelvarLinkClick = a ? { at: performance.now(), link: a, hrefs: [String(a.href)] } : null;
  }
  function settle(e) {
    var c = window.__quelvarLinkClick;
    if (pressed(e) && c && c.link === link(e))
      c.hrefs.push(String(c.link.href));
  }
  ['click', 'auxclick'].forEach(function (type) {
    window.addEventListener(type, note, true);
    window.addEventListener(type, settle, false);
  });
})();)JS"));
    return script;
}

// A script that answers true, and forgets the click, when the last click noted was the user's
// on a link to the address, not long ago.
QString takeLinkClickScript(const QUrl &url)
{
    const QByteArray address
        = QJsonDocument(QJsonArray {url.toString(QUrl::FullyEncoded)}).toJson(QJsonDocument::Compact);
    return QStringLiteral(R"JS((function (address) {
  var c = window.__quelvarLinkClick;
  if (!c || performance.now() - c.at > %1)
    return false;
  try {
    address = new URL(address).href;
  } catch (e) {
    return false;
  }
  if (c.hrefs.indexOf(address) < 0)
    return false;
  window.__quelvarLinkClick = null;
  return true;
})(%2[0]))JS")
        .arg(CExplorerPage::kLinkClickMs)
        .arg(QString::fromUtf8(address));
}

// The page handed to a link or script that asks for a new window. It never shows anything:
// its first navigation is routed as the opener's own and then it goes; the opener closes it
// too when that navigation does not come soon.
class NewWindowCatcher : public QWebEnginePage
{
public:
    NewWindowCatcher(QWebEngineProfile *profile, CExplorerPage *opener)
        : QWebEnginePage(profile, opener)
        , m_opener(opener)
    { }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (isMainFrame && !m_done) {
            m_done = true;
            if (m_opener->route(url, type, isMainFrame, true))
                m_opener->load(url); // a listing page asked for in a new window stays in the tab
            m_opener->closePendingWindow(this);
        }
        return false;
    }
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }
    void javaScriptAlert(const QUrl &, const QString &) override { }
    bool javaScriptConfirm(const QUrl &, const QString &) override { return true; }
    bool javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *) override { return false; }

private:
    CExplorerPage *m_opener;
    bool m_done = false;
};
} // namespace

CExplorerPage::CExplorerPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
    , m_interceptor(new ListingRefererInterceptor(this))
{
    PrepareBrowserProfile(profile);
    setUrlRequestInterceptor(m_interceptor);
    scripts().insert(linkClickRecorder());
    // Silent: no dialog of the engine's own. An empty authenticator cancels the request at once
    // (left alone, the engine asks again some thirty times); a bad certificate ends the load.
    connect(this, &QWebEnginePage::authenticationRequired, this,
            [](const QUrl &, QAuthenticator *auth) { *auth = QAuthenticator(); });
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
            [](const QUrl &, QAuthenticator *auth, const QString &) { *auth = QAuthenticator(); });
    connect(this, &QWebEnginePage::certificateError, this, [](const QWebEngineCertificateError &error) {
        QWebEngineCertificateError e = error;
        e.rejectCertificate();
    });
}

CExplorerPage::~CExplorerPage()
{
    setUrlRequestInterceptor(nullptr);
}

void CExplorerPage::armListingReferer()
{
    m_interceptor->arm();
}

void CExplorerPage::disarmListingReferer()
{
    m_interceptor->disarm();
}

void CExplorerPage::loadWritten(const QUrl &url)
{
    m_interceptor->disarm();
    m_writtenUrl = url;
    load(url);
}

bool CExplorerPage::route(const QUrl &url, NavigationType type, bool isMainFrame, bool newWindow)
{
    // Only the engine's navigation for a click on a link of the main frame may be the user's; a
    // frame, a redirect, a meta refresh, a form or a reload is the page's own.
    const bool linkClick = type == NavigationTypeLinkClicked && isMainFrame;
    const QString text = url.toString(QUrl::FullyEncoded);
    const NavigationRoute r = RouteNavigation(text, linkClick ? NavigationOrigin::User : NavigationOrigin::Page);
    if (r == NavigationRoute::OpenOutside) {
        // The engine reports a script's navigation as a link click too, whatever input came
        // before it; the page's own record of the user's clicks tells them apart.
        openIfUserClicked(url, newWindow);
        return false;
    }
    Q_EMIT navigationRouted(url, r, newWindow);
    return r == NavigationRoute::Stay;
}

void CExplorerPage::openIfUserClicked(const QUrl &url, bool newWindow)
{
    const std::weak_ptr<char> alive = m_alive;
    runJavaScript(takeLinkClickScript(url), kLinkClickWorld, [this, alive, url, newWindow](const QVariant &clicked) {
        if (alive.expired())
            return;
        const bool byUser = clicked.typeId() == QMetaType::Bool && clicked.toBool();
        Q_EMIT navigationRouted(url, byUser ? NavigationRoute::OpenOutside : NavigationRoute::Cancel, newWindow);
        if (byUser && !OpenInSystemBrowser(url.toString(QUrl::FullyEncoded)))
            Q_EMIT openOutsideFailed(url);
    });
}

bool CExplorerPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // Our own write: a typed, top-level load of the address we gave it. A page cannot start a
    // typed navigation itself.
    if (type == NavigationTypeTyped && isMainFrame && WrittenPages::isWrittenPage(url) && url == m_writtenUrl)
        return true;
    // The same page loaded again, as a discarded page is when its tab comes back.
    if (type == NavigationTypeReload && isMainFrame && WrittenPages::isWrittenPage(url) && url == m_writtenUrl)
        return true;
    // Whatever is accepted here the engine goes on with, and an address of a scheme it cannot
    // show it hands to the desktop itself: only web addresses and the empty page are ever
    // accepted (the routing rules let nothing else stay).
    return route(url, type, isMainFrame, false);
}

QWebEnginePage *CExplorerPage::createWindow(WebWindowType)
{
    // A page can ask for windows without end, and each costs the engine a page of its own.
    while (m_pendingWindows.size() >= kMaxPendingWindows)
        closePendingWindow(m_pendingWindows.constFirst());
    auto *window = new NewWindowCatcher(profile(), this);
    m_pendingWindows.append(window);
    QTimer::singleShot(kPendingWindowMs, window, [this, window] { closePendingWindow(window); });
    return window;
}

void CExplorerPage::closePendingWindow(QWebEnginePage *window)
{
    if (m_pendingWindows.removeOne(window))
        window->deleteLater();
}

void CExplorerPage::javaScriptAlert(const QUrl &, const QString &) { }

bool CExplorerPage::javaScriptConfirm(const QUrl &, const QString &)
{
    // A leave-page question arrives here too: leaving goes ahead.
    return true;
}

bool CExplorerPage::javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *)
{
    return false;
}

QStringList CExplorerPage::chooseFiles(FileSelectionMode, const QStringList &, const QStringList &)
{
    return {};
}

void CExplorerPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int lineNumber,
                                             const QString &sourceID)
{
    // Script errors of listing pages are the pages' own affair; kept out of sight, as the tabs
    // never showed them.
    qCDebug(lcBrowser) << "page script:" << sourceID << lineNumber << message;
}
