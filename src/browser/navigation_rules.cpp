// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "browser/navigation_rules.h"

bool IsOutsideScheme(const QString &url)
{
    return url.startsWith(u"http:") || url.startsWith(u"https:") || url.startsWith(u"tencent:");
}

NavigationRoute RouteNavigation(const QString &url, NavigationOrigin origin)
{
    if (url.contains(u"tbk_items.php"))
        return NavigationRoute::Stay;
    if (url == u"about:blank")
        return NavigationRoute::Stay;
    if (url.contains(u"chongzhi"))
        return NavigationRoute::Stay;
    if (origin == NavigationOrigin::User && IsOutsideScheme(url))
        return NavigationRoute::OpenOutside;
    return NavigationRoute::Cancel;
}
