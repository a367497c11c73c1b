// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "browser/explorer.h"

#include "browser/browser_log.h"
#include "browser/explorer_page.h"
#include "browser/navigation_rules.h"
#include "browser/written_pages.h"

#include <QContextMenuEvent>
#include <QWebEngineProfile>

CExplorer::CExplorer(QWidget *parent)
    : QWebEngineView(parent)
    , m_page(new CExplorerPage(QWebEngineProfile::defaultProfile(), this))
{
    setPage(m_page);
    // No browser page ever opens a context menu.
    setContextMenuPolicy(Qt::NoContextMenu);
    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (!ok && WrittenPages::isWrittenPage(m_page->url()))
            qCWarning(lcBrowser) << "a written page failed to load in browser" << objectName();
    });
}

CExplorer::~CExplorer()
{
    // The page is this view's child, so it still exists while the destructor body runs.
    WrittenPages::forProfile(m_page->profile())->release(m_page->writtenUrl());
}

void CExplorer::navigateListing(const QString &address)
{
    // Armed before the load, because the interceptor marks the first typed main-frame web request
    // it sees.
    m_page->armListingReferer();
    m_page->load(ListingUrl(address));
}

void CExplorer::loadBlank()
{
    // The interceptor skips about:blank, so an arming left over would mark a later typed request
    // instead.
    m_page->disarmListingReferer();
    m_page->load(QUrl(QStringLiteral("about:blank")));
}

void CExplorer::writeHtml(const QByteArray &html)
{
    // The text ends at its first zero byte, as a zero-terminated text does.
    const qsizetype end = html.indexOf('\0');
    WrittenPages *pages = WrittenPages::forProfile(m_page->profile());
    // Read before loadWritten() overwrites it; otherwise the release below would name the page
    // just stored.
    const QUrl previous = m_page->writtenUrl();
    // With no zero byte, end is -1 and everything is stored; "ab\0cd" stores "ab".
    m_page->loadWritten(pages->store(end < 0 ? html : html.left(end)));
    pages->release(previous);
}

void CExplorer::contextMenuEvent(QContextMenuEvent *event)
{
    // Accepted so that Qt does not pass the event on to the parent widget.
    event->accept();
}
