// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "browser/listing_tabs.h"

#include "browser/browser_texts.h"
#include "browser/explorer.h"
#include "browser/explorer_page.h"
#include "browser/system_browser.h"
#include "browser/tab_lifecycle.h"
#include "browser/tab_strip.h"

#include <QApplication>

// Keeps the open listing tabs in step with the tab strip: a tab's place in m_tabs is also its
// index in the strip, so opening and closing change both. Opening takes a slot, appends the tab,
// starts its load and then selects it. Selecting hides the current browser, moves the strip's
// index and shows the new one, which currentChanged passes on to TabLifecycle. A change made in
// the strip itself takes the same path through selChanging and selChange. Mouse events pass
// through eventFilter first, which may close the current tab or drop the event.
ListingTabs::ListingTabs(CWebTabCtrl *strip, QWidget *host)
    : m_strip(strip)
    , m_host(host)
    , m_lives(new TabLifecycle(this))
{
    connect(this, &ListingTabs::currentChanged, m_lives, [this](ListingTab *tab) { m_lives->tabShown(tab->view()); });
    connect(m_strip, &CWebTabCtrl::selChanging, this, &ListingTabs::OnTcnSelchangingBrowserTab);
    connect(m_strip, &CWebTabCtrl::selChange, this, &ListingTabs::OnTcnSelchangeBrowserTab);
    // The strip's mouse rules see every input event before any control of the window does.
    qApp->installEventFilter(this);
}

ListingTabs::~ListingTabs()
{
    // The strip must still exist here, because closeAll removes its tabs one by one.
    qApp->removeEventFilter(this);
    closeAll();
}

ListingTab *ListingTabs::tabAt(int index) const
{
    return index >= 0 && index < count() ? m_tabs[static_cast<std::size_t>(index)].get() : nullptr;
}

ListingTab *ListingTabs::current() const
{
    // The strip holds the current index; one out of range gives null, which callers must check.
    return tabAt(m_strip->currentIndex());
}

int ListingTabs::indexOf(const ListingTab *tab) const
{
    for (int i = 0; i < count(); ++i)
        if (tabAt(i) == tab)
            return i;
    return -1;
}

ListingTab *ListingTabs::findBySerial(std::uint64_t serial) const
{
    // Serial 0 matches no tab.
    for (const auto &tab : m_tabs)
        if (serial != 0 && tab->serial() == serial)
            return tab.get();
    return nullptr;
}

int ListingTabs::findListing(const ListingOrigin &origin) const
{
    // Searched from the end, so of several tabs with the same origin the one opened last is found.
    for (int i = count() - 1; i >= 0; --i)
        if (tabAt(i)->origin() == origin)
            return i;
    return -1;
}

ListingTab *ListingTabs::openTab(const QString &caption, int picture, const ListingOrigin &origin,
                                 const QString &address)
{
    const TabSlots::Taken taken = m_slots.take();
    if (taken.slot < 0) {
        // A tab is never made without a slot.
        Q_EMIT statusText(AllSlotsInUseText());
        return nullptr;
    }
    auto tab = std::make_unique<ListingTab>(m_host, taken.slot, taken.serial, origin, address);
    // A link followed out of any tab that no browser took: the title says so, the tab stays.
    connect(tab->view()->explorerPage(), &CExplorerPage::openOutsideFailed, this,
            [this] { Q_EMIT statusText(SystemBrowserFailedText()); });
    connect(tab.get(), &ListingTab::pageStateChanged, this, [this](ListingTab *t) {
        // The pager shows the current tab; a tab behind it shows its state when it comes forward.
        if (t == current())
            Q_EMIT currentPageStateChanged(t);
    });
    ListingTab *opened = tab.get();
    // The tab is appended while it is not the current one, so no tab change is announced.
    m_tabs.push_back(std::move(tab));
    const int n = m_strip->count();
    m_strip->insertTab(n, caption);
    m_strip->setTabPicture(n, picture);
    return opened;
}

ListingTab *ListingTabs::OpenListingTab(const QString &address, const QString &caption, const ListingOrigin &origin)
{
    ListingTab *tab = openTab(caption, 0, origin, address);
    if (!tab)
        return nullptr;
    tab->navigate(address);
    SelectBrowserTab(count() - 1);
    m_strip->update();
    return tab;
}

ListingTab *ListingTabs::OpenBlankListingTab(const QString &query, const QString &caption, const ListingOrigin &origin,
                                             bool withLoadingPage)
{
    // The query is only recorded as the tab's address; nothing here requests it.
    ListingTab *tab = openTab(caption, 1, origin, query);
    if (!tab)
        return nullptr;
    // The engine finishes the empty page later; a page written now still wins, as the last
    // load always does.
    tab->loadBlank();
    if (withLoadingPage)
        tab->writeHtml(LoadingPage());
    SelectBrowserTab(count() - 1);
    m_strip->update();
    return tab;
}

void ListingTabs::showCurrent(bool shown)
{
    if (ListingTab *tab = current())
        tab->setShown(shown);
}

void ListingTabs::activateCurrent()
{
    showCurrent(true);
    if (ListingTab *tab = current())
        Q_EMIT currentChanged(tab);
}

void ListingTabs::SelectBrowserTab(int index)
{
    if (index < 0 || index >= count())
        return;
    // Must come before the index moves: showCurrent acts on the strip's current tab and would
    // otherwise hide the new one.
    showCurrent(false);
    m_strip->setCurrentIndex(index);
    activateCurrent();
}

void ListingTabs::CloseBrowserTab(int index)
{
    // The last remaining tab stays open.
    if (count() < 2 || index < 0 || index >= count())
        return;
    // The left neighbour comes forward: closing index 3 selects 2, while closing 0 selects the tab
    // that moves into 0.
    const int next = index == 0 ? 0 : index - 1;
    std::unique_ptr<ListingTab> closing = std::move(m_tabs[static_cast<std::size_t>(index)]);
    m_tabs.erase(m_tabs.begin() + index);
    m_slots.release(closing->slot());
    closing.reset();
    m_strip->removeTab(index);
    m_strip->setCurrentIndex(next);
    activateCurrent();
    m_strip->update();
}

void ListingTabs::closeAll()
{
    while (!m_tabs.empty()) {
        m_slots.release(m_tabs.back()->slot());
        m_tabs.pop_back();
        // After the pop, count() is the index of the strip's last tab: with three open, two remain
        // and strip index 2 goes.
        m_strip->removeTab(count());
    }
}

void ListingTabs::OnTcnSelchangingBrowserTab()
{
    // Relies on the strip still pointing at the tab being left.
    showCurrent(false);
}

void ListingTabs::OnTcnSelchangeBrowserTab()
{
    activateCurrent();
}

bool ListingTabs::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::ContextMenu:
        break;
    default:
        return false;
    }
    if (!watched->isWidgetType() || static_cast<QWidget *>(watched)->window() != m_strip->window())
        return false;
    // Reached only for mouse and context-menu events of widgets in the strip's own window;
    // returning true keeps the event from its target.
    const StripMouseDecision d = m_mouseRules.decide(StripMouseEventFrom(event), m_strip->globalLayout());
    if (d.closeCurrent)
        CloseBrowserTab(m_strip->currentIndex());
    return d.drop;
}
