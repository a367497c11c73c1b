// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "listings/listing_navigator.h"

#include "listings/search_queries.h"

#include <optional>

// Turns a page turn or re-sort of a listing tab into a plan, without touching the tab itself. The
// pager functions work out the target page and rewrite the address; the caller carries out the
// returned plan.
ListingPlan PlanListing(Marketplace market, const QString &browserAddress, const QString &storedQuery,
                        const PageState &state, const ListingAction &action, const QString &timestamp)
{
    if (market == Marketplace::None)
        return {};
    ListingPlan plan;
    plan.stop = true;
    const bool taobao = market == Marketplace::Taobao;
    std::optional<QString> address;
    // A re-sort keeps this value, matching the page 1 that the sort rewrites put into the address.
    int page = 1;
    if (action.kind == ListingAction::Page) {
        page = TargetPage(action.value, state);
        address = taobao ? RewriteTaobaoPage(browserAddress, page, timestamp)
                         : RewritePaipaiPage(storedQuery, page, timestamp);
    } else {
        address = taobao ? RewriteTaobaoSort(browserAddress, SortKey(action.value), timestamp)
                         : RewritePaipaiSort(storedQuery, OrderStyleCode(action.value), timestamp);
    }
    if (!address)
        return plan;
    plan.kind = taobao ? ListingPlan::Navigate : ListingPlan::Fetch;
    plan.address = *address;
    plan.page = page;
    return plan;
}
