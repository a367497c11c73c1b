// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "listings/marketplace.h"
#include "listings/pager.h"

#include <QString>

// What the user asks of the current listing: another page (a page number from 1, or a PageTarget)
// or another sort order (an index of the sort list).
struct ListingAction
{
    enum Kind { Page, Sort };
    Kind kind = Page;
    int value = 0;
    static ListingAction toPage(int target) { return {Page, target}; }
    static ListingAction sortBy(int sortIndex) { return {Sort, sortIndex}; }
};

// How the window carries out an action on a listing tab.
struct ListingPlan
{
    enum Kind {
        Nothing, // the listing stays as it is
        Navigate, // the browser loads address
        Fetch, // the Paipai query address is fetched and its page written
    };
    Kind kind = Nothing;
    bool stop = false; // the tab's loading stops first (also when nothing follows)
    QString address; // the tab's stored address from now on
    int page = 0; // the tab's page from now on
    bool operator==(const ListingPlan &o) const
    {
        return kind == o.kind && stop == o.stop && address == o.address && page == o.page;
    }
};

// The plan for an action on a tab of the given marketplace. A Taobao listing is rewritten from the
// address its browser shows (a link inside it may have moved on), a Paipai one from the query it
// was fetched with. The page turns are not bounded here: the pager's buttons are. An address
// without the marker its rewrite looks for is left alone rather than turned into a broken one.
ListingPlan PlanListing(Marketplace market, const QString &browserAddress, const QString &storedQuery,
                        const PageState &state, const ListingAction &action, const QString &timestamp);
