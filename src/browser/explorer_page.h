// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "browser/navigation_rules.h"

#include <QDeadlineTimer>
#include <QUrl>
#include <QWebEnginePage>

class ListingRefererInterceptor;

// The page of a listing tab. It decides every navigation by the routing rules, puts the vendor
// Referer on the listing navigations the program itself starts, and shows none of the engine's
// own dialogs.
class CExplorerPage : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit CExplorerPage(QWebEngineProfile *profile, QObject *parent = nullptr);
    ~CExplorerPage() override;

    // The next top-level request the program starts carries the vendor Referer; nothing else does.
    void armListingReferer();
    void disarmListingReferer();
    // Loads a page the program wrote: accepted as ours, without routing.
    void loadWritten(const QUrl &url);
    const QUrl &writtenUrl() const { return m_writtenUrl; }

    // A click or an Enter key reached this page's view: the next navigation it starts, soon
    // after, is the user's.
    void noteUserInput();

    // Routes a navigation of this page or of a window it asked for; returns whether it may
    // proceed where it was headed.
    bool route(const QUrl &url, NavigationType type, bool isMainFrame, bool newWindow);

Q_SIGNALS:
    // Every routing decision, for whoever watches the tab.
    void navigationRouted(const QUrl &url, NavigationRoute route, bool newWindow);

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
    bool takeUserGesture();

    ListingRefererInterceptor *m_interceptor = nullptr;
    QUrl m_writtenUrl;
    QDeadlineTimer m_userGesture{0};
};
