// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// The main window's side of the tab strip: which tab is current, closing tabs, and the mouse
// rules that close them.
#include "app/qvr_dlg.h"
#include "browser/explorer.h"
#include "browser/tab_lifecycle.h"
#include "browser/web_tab_ctrl.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QProgressBar>

void CQVRDlg::ShowCurrentBrowser(bool show)
{
    CExplorer *instance = CurrentExplorer();
    if (!instance)
        return;
    instance->setVisible(show);
    if (QProgressBar *bar = m_progress[static_cast<size_t>(instance->slot)])
        bar->setVisible(show);
}

void CQVRDlg::ActivateCurrentTab()
{
    ShowCurrentBrowser(true);
    CExplorer *instance = CurrentExplorer();
    if (!instance)
        return;
    TabLifecycle::of(this)->tabShown(instance);
    RefreshPager(instance->slot);
    // The marketplace tab, its tree and the tab's category follow the tab.
    ShowListingOrigin(instance->tree, instance->treeItem);
}

void CQVRDlg::SelectBrowserTab(int index)
{
    if (index < 0 || index >= m_tabBrowser->count())
        return;
    ShowCurrentBrowser(false);
    m_tabBrowser->setCurrentIndex(index);
    ActivateCurrentTab();
}

void CQVRDlg::CloseBrowserTab(int index)
{
    const int next = index == 0 ? 0 : index - 1;
    // The last tab never closes.
    if (m_tabBrowser->count() < 2 || index < 0 || index >= m_tabBrowser->count())
        return;
    CExplorer *instance = m_tabBrowser->explorerAt(index);
    m_tabBrowser->setTabData(index, QVariant());
    if (instance) {
        const auto s = static_cast<size_t>(instance->slot);
        delete m_progress[s];
        m_progress[s] = nullptr;
        delete instance;
        m_browsers[s] = nullptr;
        m_slotSerial[s] = 0;
    }
    m_tabBrowser->removeTab(index);
    m_tabBrowser->setCurrentIndex(next);
    ActivateCurrentTab();
    m_tabBrowser->update();
}

void CQVRDlg::OnTcnSelchangingBrowserTab()
{
    ShowCurrentBrowser(false);
}

void CQVRDlg::OnTcnSelchangeBrowserTab()
{
    ActivateCurrentTab();
}

bool CQVRDlg::PreTranslateBrowserInput(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType() || static_cast<QWidget *>(watched)->window() != this || m_destroyed)
        return false;
    // An event a child ignores travels on to its parents and passes here once more; decide it once.
    static const QEvent *lastEvent = nullptr;
    static QEvent::Type lastType = QEvent::None;
    static quint64 lastStamp = 0;
    const quint64 stamp = static_cast<QInputEvent *>(event)->timestamp();
    if (event == lastEvent && event->type() == lastType && stamp == lastStamp)
        return false;
    lastEvent = event;
    lastType = event->type();
    lastStamp = stamp;

    const QPoint origin = m_tabBrowser->mapToGlobal(QPoint(0, 0));
    const EdgeRect strip = EdgeRect::fromQRect(m_tabBrowser->rect()).moved(origin);
    const int c = m_tabBrowser->currentIndex();
    const EdgeRect item = c >= 0 ? m_tabBrowser->itemRect(c).moved(origin) : EdgeRect{};
    const EdgeRect closeBox = c >= 0 ? CloseBox(m_tabBrowser->itemRect(c)).moved(origin) : EdgeRect{};

    if (event->type() == QEvent::ContextMenu)
        return strip.contains(static_cast<QContextMenuEvent *>(event)->globalPos());

    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint p = mouse->globalPosition().toPoint();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::LeftButton && c >= 0 && closeBox.contains(p))
            m_closeBoxPressed = 1;
        return false;
    case QEvent::MouseButtonRelease:
        if (mouse->button() == Qt::LeftButton) {
            const bool close = m_closeBoxPressed == 1 && c >= 0 && closeBox.contains(p);
            m_closeBoxPressed = 0;
            if (close)
                CloseBrowserTab(c);
            return false;
        }
        // No browser gets a right-button release, so none opens its context menu.
        return mouse->button() == Qt::RightButton && strip.contains(p);
    case QEvent::MouseButtonDblClick:
        if (mouse->button() == Qt::LeftButton && c >= 0 && item.contains(p))
            CloseBrowserTab(c);
        return false;
    default:
        return false;
    }
}
