// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "browser/explorer_page.h"

#include "browser/browser_log.h"
#include "browser/browser_texts.h"
#include "browser/system_browser.h"
#include "browser/written_pages.h"

#include <QAuthenticator>
#include <QWebEngineCertificateError>
#include <QWebEngineUrlRequestInterceptor>

#include <atomic>

namespace {
// How long after a click or Enter key a navigation still counts as the user's. The engine
// reports a script navigation without any click as a link click, so the view's own input is
// what tells them apart.
constexpr int kUserGestureMs = 2000;
} // namespace

// Puts the vendor Referer on the program's own top-level listing requests. The engine drops a
// Referer given with the request itself, and an interceptor sees every request of the page
// (pictures, clicks), so it is armed for exactly one typed main-frame request.
class ListingRefererInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void arm() { m_armed.store(true); }
    void disarm() { m_armed.store(false); }

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame
            || info.navigationType() != QWebEngineUrlRequestInfo::NavigationTypeTyped)
            return;
        const QString scheme = info.requestUrl().scheme();
        if (scheme != u"http" && scheme != u"https")
            return;
        if (m_armed.exchange(false))
            info.setHttpHeader(QByteArrayLiteral("Referer"), ListingReferer());
    }

private:
    std::atomic<bool> m_armed{false};
};

namespace {
// The page handed to a link or script that asks for a new window. It never shows anything:
// its first navigation is routed as the opener's own and then it goes.
class NewWindowCatcher : public QWebEnginePage
{
public:
    NewWindowCatcher(QWebEngineProfile *profile, CExplorerPage *opener)
        : QWebEnginePage(profile, opener)
        , m_opener(opener)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (isMainFrame && !m_done) {
            m_done = true;
            if (m_opener->route(url, type, isMainFrame, true))
                m_opener->load(url); // a listing page asked for in a new window stays in the tab
            deleteLater();
        }
        return false;
    }
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }
    void javaScriptAlert(const QUrl &, const QString &) override {}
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
    setUrlRequestInterceptor(m_interceptor);
    // Silent: no dialog of the engine's own. An empty authenticator cancels the request at once
    // (left alone, the engine asks again some thirty times); a bad certificate ends the load.
    connect(this, &QWebEnginePage::authenticationRequired, this,
            [](const QUrl &, QAuthenticator *auth) { *auth = QAuthenticator(); });
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
            [](const QUrl &, QAuthenticator *auth, const QString &) { *auth = QAuthenticator(); });
    connect(this, &QWebEnginePage::certificateError, this,
            [](const QWebEngineCertificateError &error) {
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

void CExplorerPage::noteUserInput()
{
    m_userGesture.setRemainingTime(kUserGestureMs);
}

bool CExplorerPage::takeUserGesture()
{
    const bool live = !m_userGesture.hasExpired();
    m_userGesture = QDeadlineTimer(0);
    return live;
}

bool CExplorerPage::route(const QUrl &url, NavigationType type, bool isMainFrame, bool newWindow)
{
    // Only a link click or a form the user sent may leave the program; a frame, a redirect,
    // a meta refresh or a script on its own is at most cancelled.
    const bool userKind = type == NavigationTypeLinkClicked || type == NavigationTypeFormSubmitted;
    const bool byUser = userKind && isMainFrame && takeUserGesture();
    const QString text = url.toString(QUrl::FullyEncoded);
    const NavigationRoute r = RouteNavigation(text, byUser ? NavigationOrigin::User : NavigationOrigin::Page);
    Q_EMIT navigationRouted(url, r, newWindow);
    switch (r) {
    case NavigationRoute::Stay:
        return true;
    case NavigationRoute::OpenOutside:
        OpenInSystemBrowser(text);
        return false;
    case NavigationRoute::Cancel:
        return false;
    }
    return false;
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
    return route(url, type, isMainFrame, false);
}

QWebEnginePage *CExplorerPage::createWindow(WebWindowType)
{
    return new NewWindowCatcher(profile(), this);
}

void CExplorerPage::javaScriptAlert(const QUrl &, const QString &) {}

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
