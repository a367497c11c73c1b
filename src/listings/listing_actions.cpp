// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "listings/listing_actions.h"

#include "browser/listing_tabs.h"
#include "browser/tab_lifecycle.h"
#include "categories/category_item.h"
#include "categories/category_panel.h"
#include "listings/paipai_fetch.h"
#include "listings/search_queries.h"
#include "net/request_paths.h"
#include "net/request_text.h"
#include "net/result_turns.h"
#include "net/server_settings.h"
#include "net/worker_hub.h"
#include "text/window_titles.h"

#include <QPointer>
#include <QTreeWidgetItem>

namespace {
QString loadingTitle()
{
    return QString::fromUtf16(u"正在载入数据,请稍候...");
}
} // namespace

ListingActions::ListingActions(ListingTabs &tabs, CategoryPanel &categories, ServerSettings &settings, WorkerHub &hub,
                               ResultTurns &turns)
    : m_tabs(tabs)
    , m_categories(categories)
    , m_settings(settings)
    , m_hub(hub)
    , m_turns(turns)
{
    // A page state change redraws the pager only. The category tree is left alone here because the
    // listing's origin has not changed, only its position.
    connect(&m_tabs, &ListingTabs::currentPageStateChanged, this,
            [this](ListingTab *tab) { Q_EMIT pagerChanged(tab->pageState()); });
    connect(&m_tabs, &ListingTabs::currentChanged, this, [this](ListingTab *tab) {
        Q_EMIT pagerChanged(tab->pageState());
        // The marketplace tab, its tree and the tab's category follow the tab.
        m_categories.ShowListingOrigin(tab->origin().market, tab->origin().item);
    });
}

// Lists under category id "0", where showCategoryListing puts the node's own cid. It does not look
// for a tab already open from rootItem, so each call asks for another one. rootItem must not be
// null.
void ListingActions::openTopLevelListing(QTreeWidgetItem *rootItem)
{
    m_tabs.OpenListingTab(m_settings.serverUrl()
                              + FormatPath(RequestPaths::taobaoCategoryListing, {u"0", 1, MakeTimestamp()}),
                          rootItem->text(0), {Marketplace::Taobao, rootItem});
}

void ListingActions::showCategoryListing(Marketplace market, QTreeWidgetItem *item)
{
    const CategoryNode *node = NodeOf(item);
    if (!node)
        return;
    const int open = m_tabs.findListing({market, item});
    if (open >= 0) {
        m_tabs.SelectBrowserTab(open);
        // A Paipai listing whose last fetch failed shows no goods: the click that brings it back
        // is the retry its title asked for.
        ListingTab *tab = m_tabs.tabAt(open);
        if (tab && tab->fetchFailed()) {
            tab->setFetchFailed(false);
            Q_EMIT statusText(loadingTitle());
            startPaipaiFetch(tab, tab->address());
        } else if (tab && market == Marketplace::Taobao && tab->showsLoadError()) {
            // A Taobao listing the network did not deliver shows the engine's error page; the
            // click asks for that page again.
            tab->reloadFailed();
        }
        return;
    }
    if (market == Marketplace::Taobao) {
        m_tabs.OpenListingTab(m_settings.serverUrl()
                                  + FormatPath(RequestPaths::taobaoCategoryListing, {node->cid, 1, MakeTimestamp()}),
                              item->text(0), {market, item});
    } else if (market == Marketplace::Paipai) {
        openPaipaiTab(PaipaiCategoryPath(node->cid, MakeTimestamp()), item->text(0), item, true);
    }
}

// Unlike showCategoryListing, a search does not look for an open tab of the same item: the filters
// may differ, so each search gets its own request.
void ListingActions::searchTaobao(const TaobaoSearchFilters &filters, QTreeWidgetItem *item)
{
    if (!NodeOf(item))
        return;
    m_tabs.OpenListingTab(m_settings.serverUrl() + TaobaoSearchPath(filters, MakeTimestamp()),
                          ListingCaption(filters.keyword, item->text(0)), {Marketplace::Taobao, item});
}

void ListingActions::searchPaipai(const PaipaiSearchFilters &filters, QTreeWidgetItem *item)
{
    if (!NodeOf(item))
        return;
    openPaipaiTab(PaipaiSearchPath(filters, MakeTimestamp()), ListingCaption(filters.keyword, item->text(0)), item,
                  false);
}

void ListingActions::openPaipaiTab(const QString &query, const QString &caption, QTreeWidgetItem *item,
                                   bool withLoadingPage)
{
    // Sent before the tab is opened, so that a text reported by a failed opening is not replaced
    // by the loading text.
    Q_EMIT statusText(loadingTitle());
    ListingTab *tab = m_tabs.OpenBlankListingTab(query, caption, {Marketplace::Paipai, item}, withLoadingPage);
    if (!tab)
        return; // no free slot: the title says so
    tab->lockScripts();
    startPaipaiFetch(tab, query);
}

// Carries out a pager action on the current tab. PlanListing decides from the tab's state alone;
// the steps below only apply its plan.
void ListingActions::apply(const ListingAction &action)
{
    ListingTab *tab = m_tabs.current();
    if (!tab)
        return;
    const ListingPlan plan = PlanListing(tab->origin().market, tab->shownAddress(), tab->address(), tab->pageState(),
                                         action, MakeTimestamp());
    // Stops the running load first, so that it cannot also halt the navigation or fetch started
    // below.
    if (plan.stop)
        tab->stop();
    // Page and address are stored before the load starts, so the tab already describes the new
    // page while it is loading. A plan of Nothing keeps both as they were.
    if (plan.kind != ListingPlan::Nothing) {
        tab->setPage(plan.page);
        tab->setAddress(plan.address);
    }
    if (plan.kind == ListingPlan::Navigate) {
        tab->navigate(plan.address);
    } else if (plan.kind == ListingPlan::Fetch) {
        Q_EMIT statusText(loadingTitle());
        startPaipaiFetch(tab, plan.address);
    }
    // Sent even when the plan changed nothing, so the pager shows the tab's real state again.
    Q_EMIT pagerChanged(tab->pageState());
}

void ListingActions::startPaipaiFetch(ListingTab *tab, const QString &query)
{
    const std::uint64_t serial = tab ? tab->serial() : 0;
    const std::uint64_t fetch = tab ? tab->beginFetch() : 0;
    if (tab)
        m_tabs.lives().fetchStarted(tab->view());
    QPointer<ListingActions> self(this);
    auto onPage = [self, serial, fetch](std::unique_ptr<QByteArray> page, bool fetched) {
        if (self)
            self->OnPaipaiPage(std::move(page), fetched, serial, fetch);
    };
    const ServerSettings *settings = &m_settings;
    // The worker makes the page: it gets its own copy of the addresses the page links to.
    auto pageSettings = std::make_shared<const ResultPageSettings>(m_pageSettings);
    WorkerHub *hub = &m_hub;
    hub->start([query, settings, pageSettings, hub, onPage] {
        PaipaiFetchThread(query, *settings, *pageSettings, *hub, onPage);
    });
}

void ListingActions::OnPaipaiPage(std::unique_ptr<QByteArray> page, bool fetched, std::uint64_t serial,
                                  std::uint64_t fetch)
{
    // std::function needs a copyable callable: the page rides in a shared holder.
    auto held = std::make_shared<std::unique_ptr<QByteArray>>(std::move(page));
    QPointer<ListingActions> self(this);
    m_turns.queue([self, held, fetched, serial, fetch] {
        if (!self)
            return;
        bool failureShown = false;
        // Only into the tab the request was made for: a closed tab's slot may hold a newer tab.
        // Looked up when the page is written, as the tab may have gone while it waited.
        if (ListingTab *tab = self->m_tabs.findBySerial(serial); tab && *held) {
            // Answers of one tab may come in any order: one that a later page turn or re-sort
            // has overtaken would show another page than the pager.
            const bool latest = tab->isLatestFetch(fetch);
            if (latest) {
                tab->lockScripts();
                tab->writeHtml(**held);
                tab->setFetchFailed(!fetched);
                failureShown = !fetched;
            }
            self->m_tabs.lives().fetchEnded(tab->view(), latest);
        }
        held->reset();
        // The page of a failed fetch finds no goods; the title says that nothing was read.
        Q_EMIT self->statusText(failureShown ? ReadFailedTitle() : ProductTitle());
    });
}
