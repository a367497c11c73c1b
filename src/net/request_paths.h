// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

// The paths and queries the program asks the vendor servers for, as FormatPath templates.
namespace RequestPaths {
// The sub-categories of a Taobao category: its id, a timestamp.
inline constexpr char16_t taobaoCategories[] = u"/taobao/tb_itemcats.php?parent_cid=%s&timestamp=%s";
// The first listing of a Taobao category: its id, the page, a timestamp.
inline constexpr char16_t taobaoCategoryListing[]
    = u"/taobao/tbk_items.php?sort=commissionVolume_desc&keyword=&cid=%s&page_no=%d&timestamp=%s";
// A Taobao search on the vendor server.
inline constexpr char16_t taobaoSearch[]
    = u"/taobao/tbk_items.php?cid=%s&area=%s&sort=%s&keyword=%s&auto_send=%s&is_guarantee=%s"
      u"&mall_item=%s&cash_ondelivery=%s&real_describe=%s&sevendays_return=%s&overseas_item=%s"
      u"&vip_card=%s&cash_coupon=%s&start_price=%s&end_price=%s&start_credit=%s&end_credit=%s"
      u"&page_no=%d&timestamp=%s";
// The static file of a Paipai category's sub-categories.
inline constexpr char16_t paipaiCategories[] = u"/paipai/xmldata/%s.xml";
// A Paipai search on the Paipai search host.
inline constexpr char16_t paipaiSearch[]
    = u"/xml?ac=1&cluster=1&NewProp=&Property=&sClassid=%s&OrderStyle=%s&PageSize=39&Address=%s"
      u"&SaleType=&Degree2=&AuthType=&BeginPrice=%s&EndPrice=%s&KeyWord=%s&OnlineState=2&PayType1="
      u"&PageNum=%s&t=%s";
// The server's program version, and the program itself.
inline constexpr char16_t version[] = u"/taobao/version.php";
inline constexpr char16_t update[] = u"/taobao/qvr.exe";
} // namespace RequestPaths
