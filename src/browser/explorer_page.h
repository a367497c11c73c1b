// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "browser/navigation_rules.h"

#include <QList>
#include <QUrl>
#include <QWebEnginePage>

#include <memory>

class ListingRefererInterceptor;

// The page of a listing tab. It decides every navigation by the routing rules, puts the vendor
// Referer on the listing navigations the program itself starts, and shows none of the engine's
// own dialogs.
class CExplorerPage : public QWebEnginePage
{
    Q_OBJECT
public:
    // A window the page asks for lives until its first navigation has been routed, at most this
    // long; of such windows at most this many are kept per tab, the oldest closed for a new one.
    // A link's new window makes its first navigation within milliseconds.
    static constexpr int kPendingWindowMs = 2000;
    static constexpr int kMaxPendingWindows = 4;
    // How long after the user's click on a link its navigation is still taken as that click's.
    static constexpr int kLinkClickMs = 3000;

    explicit CExplorerPage(QWebEngineProfile *profile, QObject *parent = nullptr);
    ~CExplorerPage() override;

    // The next top-level request the program starts carries the vendor Referer, and so does every
    // later top-level request of that same address (a reload, the error page's button); nothing
    // else does.
    void armListingReferer();
    void disarmListingReferer();
    // Loads a page the program wrote: accepted as ours, without routing.
    void loadWritten(const QUrl &url);
    const QUrl &writtenUrl() const { return m_writtenUrl; }

    // Routes a navigation of this page or of a window it asked for; returns whether it may
    // proceed where it was headed. An address that would leave the program goes out only once
    // the page has confirmed that the user's own click on a link with that address started it.
    bool route(const QUrl &url, NavigationType type, bool isMainFrame, bool newWindow);

    // Windows asked for by the page that have not made their first navigation yet.
    int pendingWindowCount() const { return static_cast<int>(m_pendingWindows.size()); }
    // Closes such a window: after its first navigation, when it waited too long, or to make room.
    void closePendingWindow(QWebEnginePage *window);

Q_SIGNALS:
    // Every routing decision, for whoever watches the tab.
    void navigationRouted(const QUrl &url, NavigationRoute route, bool newWindow);
    // A link the user followed out could not be handed to the system's browser.
    void openOutsideFailed(const QUrl &url);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                          QString *result) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                            const QStringList &acceptedMimeTypes) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber,
                                  const QString &sourceID) override;

private:
    void openIfUserClicked(const QUrl &url, bool newWindow);

    ListingRefererInterceptor *m_interceptor = nullptr;
    QUrl m_writtenUrl;
    QList<QWebEnginePage *> m_pendingWindows;
    // Answers of the page's scripts may come after the page is gone; they check this first.
    std::shared_ptr<char> m_alive = std::make_shared<char>();
};
