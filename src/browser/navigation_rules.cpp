// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "browser/navigation_rules.h"

// Sorts an address by case-sensitive text tests alone; the first test that matches decides, so
// their order matters.
bool IsWebScheme(const QString &url)
{
    return url.startsWith(u"http:") || url.startsWith(u"https:");
}

bool IsOutsideScheme(const QString &url)
{
    return IsWebScheme(url) || url.startsWith(u"tencent:");
}

NavigationRoute RouteNavigation(const QString &url, NavigationOrigin origin)
{
    const bool web = IsWebScheme(url);
    if (web && url.contains(u"tbk_items.php"))
        return NavigationRoute::Stay;
    if (url == u"about:blank")
        return NavigationRoute::Stay;
    if (web && url.contains(u"chongzhi"))
        return NavigationRoute::Stay;
    // Reached only when no Stay test matched: an https link the user followed goes outside, while
    // the same address from a redirect falls through to Cancel.
    if (origin == NavigationOrigin::User && IsOutsideScheme(url))
        return NavigationRoute::OpenOutside;
    return NavigationRoute::Cancel;
}

QUrl ListingUrl(const QString &address)
{
    return QUrl(QString(address).replace(u'#', QLatin1String("%23")));
}
