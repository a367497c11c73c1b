// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// The browser slots of the main window: opening listing tabs, the operations other parts perform
// on a slot's browser, and the browser events.
#include "app/qvr_dlg.h"
#include "browser/browser_texts.h"
#include "browser/explorer.h"
#include "browser/tab_input_rules.h"
#include "browser/web_tab_ctrl.h"

#include <QProgressBar>

namespace {
// Main-window pixels; the browser covers the strip's page area below its row of tabs.
const QRect kBrowserRect = EdgeRect{255, 73, 942, 604}.toQRect();
const QRect kProgressRect = EdgeRect{255, 610, 355, 625}.toQRect();

bool validSlot(int slot)
{
    return slot >= 0 && slot < kBrowserSlots;
}
} // namespace

int CQVRDlg::FindFreeSlot() const
{
    for (int s = 0; s < kBrowserSlots; ++s) {
        if (!m_browsers[static_cast<size_t>(s)])
            return s;
    }
    return -1;
}

CExplorer *CQVRDlg::CurrentExplorer() const
{
    const int c = m_tabBrowser->currentIndex();
    return c < 0 ? nullptr : m_tabBrowser->explorerAt(c);
}

int CQVRDlg::OpenBrowserSlot(const QString &caption, int picture, QTreeWidgetItem *treeItem, CMyTreeCtrl *tree,
                             const QString &url)
{
    const int s = FindFreeSlot();
    if (s < 0) {
        // A tab is never made without a slot.
        setWindowTitle(AllSlotsInUseText());
        return -1;
    }
    if (!m_browserInputRules)
        m_browserInputRules = new TabInputRules(this);
    const auto slot = static_cast<size_t>(s);
    currentPage[slot] = 0;
    pageCount[slot] = 0;
    m_slotSerial[slot] = m_nextSerial++;

    const int n = m_tabBrowser->count();
    auto *browser = new CExplorer(this);
    auto *progress = new QProgressBar(this);
    m_browsers[slot] = browser;
    m_progress[slot] = progress;
    // The tab is appended while it is not the current one, so no tab change is announced.
    m_tabBrowser->insertTab(n, caption);
    m_tabBrowser->setTabData(n, QVariant::fromValue(browser));
    m_tabBrowser->setTabPicture(n, picture);

    progress->setObjectName(QString::number(9000 + s));
    progress->setGeometry(kProgressRect);
    progress->setRange(0, 100);
    progress->setValue(0);
    progress->setTextVisible(false);
    progress->show();

    browser->slot = s;
    browser->setObjectName(QString::number(8000 + s));
    browser->setGeometry(kBrowserRect);
    browser->treeItem = treeItem;
    browser->tree = tree;
    browser->url = url;
    connect(browser, &QWebEngineView::loadStarted, this, [this, s] { OnProgressChange(s, 0, 100); });
    connect(browser, &QWebEngineView::loadProgress, this, [this, s](int p) { OnProgressChange(s, p, 100); });
    // The engine's last progress is not the end of loading; its finish is.
    connect(browser, &QWebEngineView::loadFinished, this, [this, s](bool) { OnProgressChange(s, -1, 100); });
    connect(browser, &QWebEngineView::titleChanged, this, [this, s](const QString &t) { OnTitleChange(s, t); });
    browser->show();
    browser->raise();
    return s;
}

void CQVRDlg::OpenListingTab(const QString &url, const QString &caption, QTreeWidgetItem *treeItem, CMyTreeCtrl *tree)
{
    const int s = OpenBrowserSlot(caption, 0, treeItem, tree, url);
    if (s < 0)
        return;
    NavigateListing(s, url);
    SelectBrowserTab(m_tabBrowser->count() - 1);
    m_tabBrowser->update();
}

int CQVRDlg::OpenBlankListingTab(const QString &query, const QString &caption, QTreeWidgetItem *treeItem,
                                 CMyTreeCtrl *tree, bool withLoadingPage)
{
    const int s = OpenBrowserSlot(caption, 1, treeItem, tree, query);
    if (s < 0)
        return -1;
    // The engine finishes the empty page later; a page written now still wins, as the last
    // load always does.
    m_browsers[static_cast<size_t>(s)]->loadBlank();
    if (withLoadingPage)
        WriteHtmlToBrowser(s, LoadingPage());
    SelectBrowserTab(m_tabBrowser->count() - 1);
    m_tabBrowser->update();
    return s;
}

void CQVRDlg::NavigateListing(int slot, const QString &url)
{
    if (validSlot(slot) && m_browsers[static_cast<size_t>(slot)])
        m_browsers[static_cast<size_t>(slot)]->navigateListing(url);
}

void CQVRDlg::StopBrowser(int slot)
{
    if (validSlot(slot) && m_browsers[static_cast<size_t>(slot)])
        m_browsers[static_cast<size_t>(slot)]->stop();
}

QString CQVRDlg::GetBrowserUrl(int slot) const
{
    if (!validSlot(slot) || !m_browsers[static_cast<size_t>(slot)])
        return {};
    // Encoded, so that a rewritten address keeps its escapes through every page turn.
    return m_browsers[static_cast<size_t>(slot)]->page()->url().toString(QUrl::FullyEncoded);
}

void CQVRDlg::WriteHtmlToBrowser(int slot, const QByteArray &html)
{
    // A slot whose tab was closed meanwhile has no browser: the page is dropped.
    if (validSlot(slot) && m_browsers[static_cast<size_t>(slot)])
        m_browsers[static_cast<size_t>(slot)]->writeHtml(html);
}

void CQVRDlg::OnProgressChange(int slot, int progress, int progressMax)
{
    if (validSlot(slot) && m_progress[static_cast<size_t>(slot)])
        m_progress[static_cast<size_t>(slot)]->setValue(ProgressPosition(progress, progressMax));
}

void CQVRDlg::OnTitleChange(int slot, const QString &title)
{
    OnListingTitle(slot, title);
}
