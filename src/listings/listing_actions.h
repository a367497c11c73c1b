// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "listings/listing_navigator.h"
#include "listings/marketplace.h"
#include "listings/result_page.h"

#include <QObject>
#include <QString>

#include <memory>

class CategoryPanel;
class ListingTab;
class ListingTabs;
class QTreeWidgetItem;
class ResultTurns;
class ServerSettings;
class WorkerHub;
struct PaipaiSearchFilters;
struct TaobaoSearchFilters;

// What the listings do in the window: the listing of a category, the searches of both marketplaces,
// page turns and re-sorts of the current tab, and the Paipai pages fetched for a tab. The decisions
// come from the core (search_queries, listing_navigator, result_page); this part applies them to
// the listing tabs.
class ListingActions final : public QObject
{
    Q_OBJECT
public:
    // Everything given outlives this part.
    ListingActions(ListingTabs &tabs, CategoryPanel &categories, ServerSettings &settings, WorkerHub &hub,
                   ResultTurns &turns);

    // The addresses inside Paipai result pages (the build's, unless a test points them elsewhere).
    void setResultPageSettings(const ResultPageSettings &pageSettings) { m_pageSettings = pageSettings; }
    const ResultPageSettings &resultPageSettings() const { return m_pageSettings; }

    // The start-up's first listing: the Taobao root item and its listing tab.
    void openTopLevelListing(QTreeWidgetItem *rootItem);
    // The listing of a category: its open tab comes forward (a Paipai tab whose last fetch failed
    // fetches again), or a new tab opens.
    void showCategoryListing(Marketplace market, QTreeWidgetItem *item);
    void searchTaobao(const TaobaoSearchFilters &filters, QTreeWidgetItem *item);
    void searchPaipai(const PaipaiSearchFilters &filters, QTreeWidgetItem *item);
    // A page turn (a page number from 1, or a PageTarget) or re-sort of the current tab.
    void apply(const ListingAction &action);
    // Fetches a Paipai query and writes its page into tab, if the tab is still open then.
    void startPaipaiFetch(ListingTab *tab, const QString &query);
    // A Paipai page for the tab of an opening, from the tab's fetch numbered fetch (fetched: the
    // answer was read); the page goes in a turn of its own.
    void OnPaipaiPage(std::unique_ptr<QByteArray> page, bool fetched, std::uint64_t serial, std::uint64_t fetch);

Q_SIGNALS:
    // The current tab's page state changed, or another tab became current: the pager follows.
    void pagerChanged(const PageState &state);
    void statusText(const QString &text);

private:
    void openPaipaiTab(const QString &query, const QString &caption, QTreeWidgetItem *item, bool withLoadingPage);

    ListingTabs &m_tabs;
    CategoryPanel &m_categories;
    ServerSettings &m_settings;
    WorkerHub &m_hub;
    ResultTurns &m_turns;
    ResultPageSettings m_pageSettings = ResultPageSettings::fromBuild();
};
