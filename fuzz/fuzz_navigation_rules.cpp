// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "browser/navigation_rules.h"
#include "fuzz_support.h"

// An address a listing tab is about to go to: any link, frame or redirect of a vendor page.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString url = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const NavigationRoute user = RouteNavigation(url, NavigationOrigin::User);
    const NavigationRoute page = RouteNavigation(url, NavigationOrigin::Page);

    // Nothing leaves the program without a click, and a click sends out only the three schemes.
    FUZZ_CHECK(page != NavigationRoute::OpenOutside);
    if (user == NavigationRoute::OpenOutside)
        FUZZ_CHECK(IsOutsideScheme(url));
    // Who started it changes only whether a cancelled address goes outside.
    FUZZ_CHECK((user == NavigationRoute::Stay) == (page == NavigationRoute::Stay));
    if (user == NavigationRoute::Cancel)
        FUZZ_CHECK(page == NavigationRoute::Cancel);
    if (user != NavigationRoute::Stay)
        FUZZ_CHECK((user == NavigationRoute::OpenOutside) == IsOutsideScheme(url));

    // A web address with a marker stays wherever the marker sits, and keeps staying with more
    // after it (a listing's query grows with every page turn); a word in any other scheme never
    // lets it through.
    const bool marked = url.contains(u"tbk_items.php") || url.contains(u"chongzhi");
    if ((IsWebScheme(url) && marked) || url == u"about:blank")
        FUZZ_CHECK(user == NavigationRoute::Stay);
    if (!IsWebScheme(url) && url != u"about:blank")
        FUZZ_CHECK(user != NavigationRoute::Stay);
    if (marked) {
        FUZZ_CHECK(RouteNavigation(QStringLiteral("http://mirror.example/?") + url, NavigationOrigin::Page)
                   == NavigationRoute::Stay);
        FUZZ_CHECK(RouteNavigation(QStringLiteral("x") + url, NavigationOrigin::Page) == NavigationRoute::Cancel);
        if (IsWebScheme(url))
            FUZZ_CHECK(RouteNavigation(url + QStringLiteral("&page_no=2"), NavigationOrigin::Page)
                       == NavigationRoute::Stay);
    }
    // The rules read the text as it is: no other case of a scheme goes outside.
    if (!url.startsWith(u"http:") && !url.startsWith(u"https:") && !url.startsWith(u"tencent:"))
        FUZZ_CHECK(user != NavigationRoute::OpenOutside);
    return 0;
}
