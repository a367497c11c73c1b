// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

// The accessibility tests' use of the whole window against the bundled server: its first page
// shown, and more listing tabs opened under captions of the test's choosing.
#include "bundled_window.h"
#include "net/request_paths.h"
#include "net/request_text.h"

namespace a11ytest {
inline QString zh(const char16_t *s)
{
    return QString::fromUtf16(s);
}

// A listing page has shown its title, the page number and the page count.
inline bool pageShown(CExplorer *view)
{
    return view && QTest::qWaitFor([view] { return view->title().contains(u'/'); }, 30000);
}

// Start-up is over and the first tab's page is there.
inline bool startedWithPage(BundledWindow &w)
{
    return w.started() && pageShown(w.current());
}

// One more listing tab of all goods under the caption, made current, its page shown.
inline bool openTab(BundledWindow &w, const QString &caption)
{
    const QString address
        = w.settings.serverUrl() + FormatPath(RequestPaths::taobaoCategoryListing, {u"0", 1, MakeTimestamp()});
    ListingTab *tab = w.tabs().OpenListingTab(address, caption, {Marketplace::Taobao, nullptr});
    return tab && w.currentTab() == tab && pageShown(tab->view());
}
} // namespace a11ytest
