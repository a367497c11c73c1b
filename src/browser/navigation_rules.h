// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QString>

// What happens to a navigation a listing tab is about to make.
enum class NavigationRoute {
    Stay,        // proceeds in the tab
    Cancel,      // the tab keeps its page
    OpenOutside, // cancelled here and handed to the system's browser
};

// Who started a navigation. Only a user's click or form may send an address out of the program;
// frames, redirects, meta refreshes and scripts running without a click never do.
enum class NavigationOrigin { User, Page };

// The four routing rules, tested in order on the address text (case-sensitive):
// a vendor listing page, the empty page and the top-up pages stay; everything else is cancelled,
// and an http, https or tencent address the user followed opens in the system's browser.
NavigationRoute RouteNavigation(const QString &url, NavigationOrigin origin);

// True for the schemes rule 4 hands to the system (http, https, tencent; case-sensitive, as
// every other test of the rules).
bool IsOutsideScheme(const QString &url);
