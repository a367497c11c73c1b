// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "listings/search_queries.h"

#include "net/request_paths.h"
#include "net/request_text.h"
#include "net/server_settings.h"

namespace {
// Turns the choices and texts of a search window into request paths. The path builders first map
// list positions, ticks and the location to the words the query uses, then hand everything to
// FormatPath. That function fills its template by position alone, so the order of each value list
// must match the placeholders in RequestPaths. Nothing here changes shared state, and no index can
// reach outside a table.
const char16_t kAllAreas[] = u"所有地区";
const char16_t kBargain[] = u"特价";
} // namespace

QString AreaParam(const QString &location)
{
    struct Group
    {
        const char16_t *name;
        const char16_t *places;
    };
    static const Group groups[] = {
        {kAllAreas, u""},
        {u"江浙沪", u"江苏,浙江,上海"},
        {u"珠三角", u"广州,深圳,中山,珠海,佛山,东莞,惠州"},
        {u"港澳台", u"香港,澳门,台湾"},
        {u"海外",
         u"美国,英国,法国,瑞士,澳洲,新西兰,加拿大,奥地利,韩国,日本,德国,意大利,西班牙,俄罗斯,泰国,印度,荷兰,"
         u"新加坡,其它国家"},
    };
    // Only a whole name matches: "珠三角" becomes its seven cities, while "广州" is in no name column
    // and passes through below.
    for (const Group &g : groups) {
        if (location == QStringView(g.name))
            return QString::fromUtf16(g.places);
    }
    return location;
}

QString SortKey(int index)
{
    // The cases follow the order of the sort list; -1 and 5 both end in the default.
    switch (index) {
    case 0:
        return QStringLiteral("commissionVolume_desc");
    case 1:
        return QStringLiteral("price_asc");
    case 2:
        return QStringLiteral("price_desc");
    case 3:
        return QStringLiteral("credit_desc");
    case 4:
        return QStringLiteral("commissionNum_desc");
    default:
        return QStringLiteral("commissionRate_desc");
    }
}

QString CreditLevelName(int index)
{
    static const char *const groups[] = {"heart", "diamond", "crown", "goldencrown"};
    // Must come before the division below: -1 or 20 becomes 0, which keeps index / 5 within the
    // four names.
    if (index < 0 || index >= 20)
        index = 0;
    // Five levels to a name: 7 gives 7 % 5 + 1 = 3 and 7 / 5 = 1, so "3diamond"; 19 gives
    // "5goldencrown".
    return QString::number(index % 5 + 1) + QLatin1String(groups[index / 5]);
}

QString CheckFlagText(bool checked)
{
    return checked ? QStringLiteral("true") : QStringLiteral("false");
}

QString TaobaoSearchPath(const TaobaoSearchFilters &f, const QString &timestamp)
{
    // Nineteen values for nineteen placeholders; one left out would shift all later ones and leave
    // the timestamp empty. The flags go through CheckFlagText because a bare bool would convert to
    // PathArg's int and go out as 1 or 0.
    return FormatPath(RequestPaths::taobaoSearch,
                      {f.cid, AreaParam(f.location), SortKey(f.sortIndex), f.keyword, CheckFlagText(f.autoSend),
                       CheckFlagText(f.guarantee), CheckFlagText(f.mallItem), CheckFlagText(f.cashOnDelivery),
                       CheckFlagText(f.realDescribe), CheckFlagText(f.sevenDaysReturn), CheckFlagText(f.overseasItem),
                       CheckFlagText(f.vipCard), CheckFlagText(f.cashCoupon), f.lowPrice, f.highPrice,
                       CreditLevelName(f.creditFrom), CreditLevelName(f.creditTo), 1, timestamp});
}

QString ListingCaption(const QString &keyword, const QString &categoryName)
{
    return keyword.isEmpty() ? categoryName : keyword;
}

QString OrderStyleCode(int index)
{
    // Position 0 has no case of its own and shares "80" with -1.
    switch (index) {
    case 1:
        return QStringLiteral("6");
    case 2:
        return QStringLiteral("7");
    case 3:
        return QStringLiteral("9");
    case 4:
        return QStringLiteral("24");
    default:
        return QStringLiteral("80");
    }
}

QString PaipaiSearchPath(const PaipaiSearchFilters &f, const QString &timestamp)
{
    // Unlike AreaParam, region group names are not expanded here.
    const QString address = f.location == QStringView(kAllAreas) ? QString() : f.location;
    const QString keyword = f.cid == u"0" && f.keyword.isEmpty() ? QString::fromUtf16(kBargain) : f.keyword;
    return FormatPath(RequestPaths::paipaiSearch,
                      {f.cid, OrderStyleCode(f.sortIndex), address, f.lowPrice, f.highPrice, keyword, u"1", timestamp});
}

QString PaipaiCategoryPath(const QString &cid, const QString &timestamp)
{
    const QString keyword = cid == u"0" ? QString::fromUtf16(kBargain) : QString();
    // The empty strings hold the places of address and prices, so that the keyword lands in
    // KeyWord.
    return FormatPath(RequestPaths::paipaiSearch,
                      {cid, u"80", QString(), QString(), QString(), keyword, u"1", timestamp});
}
