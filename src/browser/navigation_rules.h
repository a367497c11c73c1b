// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QString>
#include <QUrl>

// What happens to a navigation a listing tab is about to make.
enum class NavigationRoute {
    Stay, // proceeds in the tab
    Cancel, // the tab keeps its page
    OpenOutside, // cancelled here and handed to the system's browser
};

// Who started a navigation. Only the user's own click on a link may send an address out of the
// program; frames, redirects, meta refreshes and scripts never do, whatever input came before.
enum class NavigationOrigin { User, Page };

// The four routing rules, tested in order on the address text (case-sensitive):
// a vendor listing page, the empty page and the top-up pages stay; everything else is cancelled,
// and an http, https or tencent address the user followed opens in the system's browser. The
// listing and top-up tests look at web addresses only: any other scheme is never let through
// because of a word somewhere in it.
NavigationRoute RouteNavigation(const QString &url, NavigationOrigin origin);

// True for the web schemes, http and https (case-sensitive, as every other test of the rules).
bool IsWebScheme(const QString &url);
// True for the schemes rule 4 hands to the system: the web schemes and tencent. No other scheme
// ever leaves the program.
bool IsOutsideScheme(const QString &url);

// The address a listing tab loads. The program's listing addresses carry no fragment, so a "#" in
// one was typed into a filter: it stays in the query (as "%23"), with the parameters after it,
// instead of cutting them off as a fragment the server never sees.
QUrl ListingUrl(const QString &address);
