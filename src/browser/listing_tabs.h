// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "browser/listing_tab.h"
#include "browser/tab_slots.h"
#include "browser/tab_strip_mouse.h"

#include <QObject>

#include <memory>
#include <vector>

class CWebTabCtrl;
class QWidget;
class TabLifecycle;

// The listing tabs of the window: one ListingTab per tab of the strip, in the strip's order. It
// opens, selects and closes them, applies the strip's mouse rules to the window's input, and relays
// what the current tab does, so that the window connects once.
class ListingTabs final : public QObject
{
    Q_OBJECT
public:
    // The tabs' browsers are made on host, the window the strip lies on; both outlive this part.
    ListingTabs(CWebTabCtrl *strip, QWidget *host);
    ~ListingTabs() override;

    CWebTabCtrl *strip() const { return m_strip; }
    int count() const { return static_cast<int>(m_tabs.size()); }
    ListingTab *tabAt(int index) const;
    ListingTab *current() const;
    int indexOf(const ListingTab *tab) const;
    // The open tab of an opening, or null when it has been closed.
    ListingTab *findBySerial(std::uint64_t serial) const;
    // The right-most tab opened from origin, or -1: of several listings of one category the
    // newest wins.
    int findListing(const ListingOrigin &origin) const;
    const TabSlots &slotTable() const { return m_slots; }
    const TabStripMouseRules &mouseRules() const { return m_mouseRules; }
    // What becomes of the pages of the tabs behind the current one.
    TabLifecycle &lives() const { return *m_lives; }

    // A new tab loading the listing at address, made current.
    ListingTab *OpenListingTab(const QString &address, const QString &caption, const ListingOrigin &origin);
    // A new tab for a page the program writes (query: what it is made from), made current. With
    // withLoadingPage it shows the loading page until then.
    ListingTab *OpenBlankListingTab(const QString &query, const QString &caption, const ListingOrigin &origin,
                                    bool withLoadingPage);
    void SelectBrowserTab(int index);
    // The last tab never closes.
    void CloseBrowserTab(int index);
    // Every tab goes, with its browser (the window's teardown).
    void closeAll();

    // The strip's notices: before the current tab changes by a click, and after.
    void OnTcnSelchangingBrowserTab();
    void OnTcnSelchangeBrowserTab();

Q_SIGNALS:
    // Another tab became current and is shown (also after a close).
    void currentChanged(ListingTab *tab);
    // The current tab learnt its page and page count.
    void currentPageStateChanged(ListingTab *tab);
    // A text for the window's title (all slots in use, a link no browser took).
    void statusText(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The tab in a free slot (null: none free, the status says so and nothing changes).
    ListingTab *openTab(const QString &caption, int picture, const ListingOrigin &origin, const QString &address);
    void showCurrent(bool shown);
    void activateCurrent();

    CWebTabCtrl *m_strip;
    QWidget *m_host;
    TabSlots m_slots;
    TabStripMouseRules m_mouseRules;
    std::vector<std::unique_ptr<ListingTab>> m_tabs;
    TabLifecycle *m_lives;
};
