// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "browser/listing_tab.h"

#include "app/accessible_names.h"
#include "browser/browser_texts.h"
#include "browser/explorer.h"
#include "browser/tab_strip_geometry.h"

#include <QProgressBar>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineSettings>

#include <utility>

namespace {
// Main-window pixels; the browser covers the strip's page area below its row of tabs.
const QRect kBrowserRect = EdgeRect {255, 73, 942, 604}.toQRect();
const QRect kProgressRect = EdgeRect {255, 610, 355, 625}.toQRect();
// Object names of a slot's browser and progress bar, as the window's template numbers them.
constexpr int kBrowserIdBase = 8000;
constexpr int kProgressIdBase = 9000;
} // namespace

ListingTab::ListingTab(QWidget *host, int slot, std::uint64_t serial, const ListingOrigin &origin,
                       const QString &address)
    : m_view(new CExplorer(host))
    , m_progress(new QProgressBar(host))
    , m_slot(slot)
    , m_serial(serial)
    , m_origin(origin)
    , m_address(address)
{
    m_progress->setObjectName(QString::number(kProgressIdBase + slot));
    m_progress->setGeometry(kProgressRect);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progress->setAccessibleName(LoadProgressName());
    m_progress->show();

    m_view->setObjectName(QString::number(kBrowserIdBase + slot));
    m_view->setGeometry(kBrowserRect);
    connect(m_view, &QWebEngineView::loadStarted, this, [this] { OnProgressChange(0, 100); });
    connect(m_view, &QWebEngineView::loadProgress, this, [this](int p) { OnProgressChange(p, 100); });
    // The engine's last progress is not the end of loading; its finish is.
    connect(m_view, &QWebEngineView::loadFinished, this, [this](bool) { OnProgressChange(-1, 100); });
    connect(m_view, &QWebEngineView::titleChanged, this, &ListingTab::OnTitleChange);
    // Only the network's failures show an error page; a navigation the tab's rules cancelled or
    // a stop ends in the engine's own domain and leaves the page as it was.
    connect(m_view->page(), &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        using Info = QWebEngineLoadingInfo;
        if (info.status() == Info::LoadFailedStatus
            && (info.errorDomain() == Info::ConnectionErrorDomain || info.errorDomain() == Info::HttpErrorDomain
                || info.errorDomain() == Info::DnsErrorDomain))
            m_failedUrl = info.url();
        else if (info.status() == Info::LoadSucceededStatus && !info.isErrorPage())
            m_failedUrl.clear();
    });
    m_view->show();
    m_view->raise();
}

ListingTab::~ListingTab()
{
    delete m_progress;
    delete m_view;
}

CExplorer *ListingTab::view() const
{
    return m_view;
}

QProgressBar *ListingTab::progressBar() const
{
    return m_progress;
}

QString ListingTab::shownAddress() const
{
    return m_view->page()->url().toString(QUrl::FullyEncoded);
}

void ListingTab::setShown(bool shown)
{
    m_view->setVisible(shown);
    m_progress->setVisible(shown);
}

void ListingTab::navigate(const QString &address)
{
    m_view->navigateListing(address);
}

void ListingTab::reloadFailed()
{
    if (!showsLoadError())
        return;
    // Sent as the program's own listing request, as when the tab first asked for it.
    m_view->navigateListing(std::exchange(m_failedUrl, QUrl()).toString(QUrl::FullyEncoded));
}

void ListingTab::loadBlank()
{
    m_view->loadBlank();
}

void ListingTab::writeHtml(const QByteArray &html)
{
    m_view->writeHtml(html);
}

void ListingTab::stop()
{
    m_view->stop();
}

void ListingTab::lockScripts()
{
    // Result pages are made from a third party's answer: no script of theirs may run in them.
    // The hidden counter then shows its <noscript> picture, which counts the view as well.
    // A change of the setting is sent to the engine; a page already locked is left alone.
    QWebEngineSettings *pageSettings = m_view->page()->settings();
    if (pageSettings->testAttribute(QWebEngineSettings::JavascriptEnabled))
        pageSettings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
}

void ListingTab::OnProgressChange(int progress, int progressMax)
{
    m_progress->setValue(ProgressPosition(progress, progressMax));
}

void ListingTab::OnTitleChange(const QString &title)
{
    // Only the first titled page counts; page turns then keep the count.
    if (m_state.count != 0)
        return;
    const std::optional<PageState> state = PageStateFromTitle(title);
    if (!state)
        return;
    m_state = *state;
    Q_EMIT pageStateChanged(this);
}
