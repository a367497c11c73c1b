// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QString>

// --- Taobao search ---

// The area parameter of a location: the four region groups become their lists of places,
// "所有地区" no filter; anything else, typed by hand included, goes as it is.
QString AreaParam(const QString &location);
// The sort parameter of a selection of the sort list (-1: none).
QString SortKey(int index);
// The credit bound of a selection of a credit list (-1: none gives the lowest level).
QString CreditLevelName(int index);
// "true" for a ticked box, "false" otherwise.
QString CheckFlagText(bool checked);

// Everything a Taobao search takes from the window, as the controls hold it.
struct TaobaoSearchFilters
{
    QString cid;
    QString location;
    int sortIndex = 0;
    QString keyword;
    // In the order of the query: auto_send, is_guarantee, mall_item, cash_ondelivery,
    // real_describe, sevendays_return, overseas_item, vip_card, cash_coupon.
    bool autoSend = false, guarantee = false, mallItem = false, cashOnDelivery = false, realDescribe = false,
         sevenDaysReturn = false, overseasItem = false, vipCard = false, cashCoupon = false;
    QString lowPrice, highPrice;
    int creditFrom = 0, creditTo = 19;
};

// The listing path of a search, page 1; no value is trimmed, escaped or encoded.
QString TaobaoSearchPath(const TaobaoSearchFilters &f, const QString &timestamp);

// A listing tab's caption: the keyword when there is one, else the category's name.
QString ListingCaption(const QString &keyword, const QString &categoryName);

// --- Paipai search ---

// The OrderStyle value of a selection of the sort list (-1: none).
QString OrderStyleCode(int index);

struct PaipaiSearchFilters
{
    QString cid;
    QString location; // "所有地区" means no location
    int sortIndex = 0;
    QString keyword;
    QString lowPrice, highPrice;
};

// The query of the search button, page 1. The root category with no keyword asks for "特价".
QString PaipaiSearchPath(const PaipaiSearchFilters &f, const QString &timestamp);
// The query of a category click: the category alone, default order, page 1.
QString PaipaiCategoryPath(const QString &cid, const QString &timestamp);
