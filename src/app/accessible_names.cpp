// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "app/accessible_names.h"

QString AccessibleControlName(ControlId id)
{
    struct Entry
    {
        ControlId id;
        const char16_t *name;
    };
    // The credit and price pairs share one label each ("信用", "价格"); each end is named.
    static const Entry names[] = {
        {ControlId::TaobaoTree, u"淘宝网分类"},
        {ControlId::PaipaiTree, u"拍拍网分类"},
        {ControlId::MarketTabs, u"购物网站"},
        {ControlId::PageList, u"页码"},
        {ControlId::Keyword, u"关键字"},
        {ControlId::Location, u"地区"},
        {ControlId::SortOrder, u"排序"},
        {ControlId::CreditFrom, u"信用 下限"},
        {ControlId::CreditTo, u"信用 上限"},
        {ControlId::LowPrice, u"价格 下限"},
        {ControlId::HighPrice, u"价格 上限"},
        {ControlId::BrowserTabs, u"网页标签"},
        // The static text before the link says what it leads to; the link itself shows an address.
        {ControlId::VendorLink, u"Quelvar导航"},
    };
    for (const Entry &e : names) {
        if (e.id == id)
            return QString::fromUtf16(e.name);
    }
    return {};
}

QString CreditLevelText(int index)
{
    static const char16_t *const groups[] = {u"心", u"钻", u"冠", u"金冠"};
    if (index < 0 || index >= 20)
        return {};
    return QString::number(index % 5 + 1) + QString::fromUtf16(groups[index / 5]);
}

QString CloseTabName()
{
    return QString::fromUtf16(u"关闭标签");
}

QString LoadProgressName()
{
    return QString::fromUtf16(u"加载进度");
}
