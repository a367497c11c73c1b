// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "app/accessible_names.h"

QString AccessibleControlName(int id)
{
    struct Entry
    {
        int id;
        const char16_t *name;
    };
    // The credit and price pairs share one label each ("信用", "价格"); each end is named.
    static const Entry names[] = {
        {1000, u"淘宝网分类"},
        {1001, u"拍拍网分类"},
        {1028, u"购物网站"},
        {1008, u"页码"},
        {1012, u"关键字"},
        {1016, u"地区"},
        {1018, u"排序"},
        {1021, u"信用 下限"},
        {1022, u"信用 上限"},
        {1025, u"价格 下限"},
        {1026, u"价格 上限"},
        {1040, u"网页标签"},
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
