// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

// The ids of the main window's controls. The numbers are those of the window's template: they are
// the controls' object names, which scripts and tests find them by.
enum class ControlId : int {
    None = -1, // the static texts that have none
    TaobaoTree = 1000,
    PaipaiTree = 1001,
    TaobaoSearch = 1003,
    PaipaiSearch = 1004,
    VendorLink = 1005,
    FirstPage = 1006,
    PrevPage = 1007,
    PageList = 1008,
    NextPage = 1009,
    LastPage = 1010,
    Keyword = 1012,
    Location = 1016,
    SortOrder = 1018,
    AutoSend = 1019,
    Guarantee = 1020,
    CreditFrom = 1021,
    CreditTo = 1022,
    LowPrice = 1025,
    HighPrice = 1026,
    MarketTabs = 1028,
    Mall = 1029,
    CashCoupon = 1030,
    CashOnDelivery = 1031,
    RealDescribe = 1032,
    SevenDaysReturn = 1033,
    VipCard = 1034,
    Overseas = 1035,
    VersionLabel = 1037,
    Update = 1038,
    BrowserTabs = 1040,
};

constexpr int ToInt(ControlId id)
{
    return static_cast<int>(id);
}
