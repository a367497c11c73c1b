// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "app/control_catalog.h"

#include <cmath>

// Describes the main window's layout as data: a table of controls with place, text and flags, plus
// the entries of its location and sort lists. Coordinates are in dialog units, which
// DialogUnitsToPixels scales by 1.5. FindControlSpec searches the table by id. The lists are built
// on first use, do not change and last until the program ends, so references and pointers into
// them stay valid.
QRect DialogUnitsToPixels(int x, int y, int width, int height)
{
    auto px = [](int dlu) { return static_cast<int>(std::lround(dlu * 1.5)); };
    // Convert the edges, not the sizes, so neighbours that touch in dialog units touch in pixels.
    const int left = px(x), top = px(y);
    // For x 1 and width 1 the edges fall on 2 and 3, so the width is 1 pixel. Rounding the width
    // by itself would give 2 and overlap a neighbour that starts at 2 units.
    return QRect(left, top, px(x + width) - left, px(y + height) - top);
}

QSize MainWindowClientSize()
{
    return DialogUnitsToPixels(0, 0, kMainWindowWidthDlu, kMainWindowHeightDlu).size();
}

const std::vector<ControlSpec> &MainWindowControls()
{
    using K = ControlKind;
    using C = ControlId;
    // TaobaoTree and PaipaiTree share one rectangle, as do TaobaoSearch and PaipaiSearch, and in
    // each pair one row has true and the other false; to keep them in one place, move both rows
    // together. Both trees end at the lower edge of MarketTabs: 14 + 389 = 1 + 402 = 403.
    static const std::vector<ControlSpec> controls = {
        {C::TaobaoTree, K::Tree, u"", 2, 14, 166, 389, true, Bordered},
        {C::PaipaiTree, K::Tree, u"", 2, 14, 166, 389, false, Bordered},
        {C::MarketTabs, K::Tab, u"", 2, 1, 166, 402, true, HotTrack},
        {C::TaobaoSearch, K::PushButton, u"搜搜淘宝", 603, 2, 25, 30, true, DefaultButton | MultiLine},
        {C::None, K::Static, u"Quelvar导航:", 3, 409, 45, 8, true, NoFlag},
        {C::VendorLink, K::Static, u"", 47, 409, 81, 8, true, NoFlag}, // text: the vendor site URL
        {C::FirstPage, K::PushButton, u"首页", 472, 406, 21, 14, true, FlatButton},
        {C::PrevPage, K::PushButton, u"上一页", 497, 406, 29, 14, true, FlatButton},
        {C::PageList, K::Combo, u"", 528, 406, 44, 75, true, DropDownList},
        {C::NextPage, K::PushButton, u"下一页", 573, 406, 29, 14, true, FlatButton},
        {C::LastPage, K::PushButton, u"尾页", 607, 406, 21, 14, true, FlatButton},
        {C::Keyword, K::Edit, u"", 200, 2, 73, 14, true, Bordered},
        {C::None, K::Static, u"关键字", 173, 5, 25, 8, true, NoFlag},
        {C::None, K::Static, u"信用", 279, 5, 17, 8, true, NoFlag},
        {C::None, K::Static, u"价格", 454, 5, 17, 8, true, NoFlag},
        {C::Location, K::Combo, u"", 553, 2, 48, 30, true, DropDownEdit},
        {C::SortOrder, K::Combo, u"", 553, 18, 48, 30, true, DropDownList},
        {C::AutoSend, K::CheckBox, u"自动发货", 456, 21, 48, 10, true, NoFlag},
        {C::Guarantee, K::CheckBox, u"消保", 276, 21, 32, 10, true, NoFlag},
        {C::CreditFrom, K::ComboEx, u"", 298, 2, 74, 172, true, DropDownList},
        {C::CreditTo, K::ComboEx, u"", 375, 2, 74, 172, true, DropDownList},
        {C::LowPrice, K::Edit, u"", 473, 2, 31, 14, true, Bordered},
        {C::HighPrice, K::Edit, u"", 518, 2, 30, 14, true, Bordered},
        {C::None, K::Static, u"至", 507, 5, 8, 9, true, NoFlag},
        {C::Mall, K::CheckBox, u"商城", 242, 21, 32, 10, true, NoFlag},
        {C::CashCoupon, K::CheckBox, u"抵价券", 173, 21, 40, 10, true, NoFlag},
        {C::CashOnDelivery, K::CheckBox, u"货到付款", 406, 21, 48, 10, true, NoFlag},
        {C::RealDescribe, K::CheckBox, u"如实描述", 356, 21, 48, 10, true, NoFlag},
        {C::SevenDaysReturn, K::CheckBox, u"7天退换", 310, 21, 44, 10, true, NoFlag},
        {C::VipCard, K::CheckBox, u"VIP", 214, 21, 28, 10, true, NoFlag},
        {C::Overseas, K::CheckBox, u"海外商品", 505, 21, 48, 10, true, NoFlag},
        {C::VersionLabel, K::Static, u"当前版本 V1.0.2", 281, 410, 132, 8, true, NoFlag},
        {C::Update, K::PushButton, u"更新程序", 413, 406, 39, 14, false, FlatButton},
        {C::BrowserTabs, K::Tab, u"", 169, 35, 459, 368, true, FixedWidthTabs},
        {C::PaipaiSearch, K::PushButton, u"搜搜拍拍", 603, 2, 25, 30, false, DefaultButton | MultiLine},
    };
    return controls;
}

const ControlSpec *FindControlSpec(ControlId id)
{
    // Ids other than None occur once. None stands on five labels, so a search for it gives the
    // first, the label before VendorLink. An id without a row gives nullptr, which the caller has
    // to check.
    for (const ControlSpec &c : MainWindowControls())
        if (c.id == id)
            return &c;
    return nullptr;
}

const QStringList &LocationEntries()
{
    // The literals join into one string before the split, so the comma that ends each piece is
    // needed: without it two names would merge into one entry. 江浙沪, 珠三角, 港澳台 and 海外 are spelled
    // like the groups in server/terms.cpp.
    static const QStringList entries = QString::fromUtf16(u"所有地区,江浙沪,珠三角,港澳台,海外,北京,上海,广州,深圳,"
                                                          u"杭州,温州,宁波,南京,苏州,济南,青岛,大连,无锡,合肥,天津,"
                                                          u"长沙,武汉,郑州,石家庄,成都,重庆,西安,昆明,南宁,福州,厦门,"
                                                          u"南昌,东莞,沈阳,长春,哈尔滨,安徽,福建,甘肃,广东,"
                                                          u"广西,贵州,海南,河北,河南,湖北,湖南,江苏,黑龙江,江西,吉林,"
                                                          u"辽宁,内蒙古,宁夏,青海,山东,山西,陕西,四川,西藏,"
                                                          u"新疆,云南,浙江,香港,澳门,台湾")
                                           .split(u',');
    return entries;
}

const QStringList &SortOrderEntries()
{
    // These are the same five orders that sortFromOrderStyle in server/terms.cpp tells apart.
    static const QStringList entries
        = QString::fromUtf16(u"默认排序,价格低到高,价格高到低,信用高到低,销量高到低").split(u',');
    return entries;
}

const std::vector<ControlId> &TaobaoOnlyFilterIds()
{
    using C = ControlId;
    // Holds the two credit ends and the nine check boxes; keyword, location, price and sort order
    // are left out.
    static const std::vector<ControlId> ids
        = {C::CreditFrom,     C::CreditTo,     C::AutoSend,        C::Guarantee, C::Mall,    C::CashCoupon,
           C::CashOnDelivery, C::RealDescribe, C::SevenDaysReturn, C::VipCard,   C::Overseas};
    return ids;
}
