// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QString>

#include <atomic>
#include <memory>

// The vendor server the program currently talks to. Replaced as a whole so that a reader on
// any thread sees either the old or the new pair, never a mix.
struct ServerPair
{
    QString host; // host[:port], no scheme
    QString url;  // "http://" + host, no trailing slash
};

class ServerSettings
{
public:
    // Hosts may carry a port ("127.0.0.1:8660"); without one it is 80.
    ServerSettings(const QString &primaryHost, const QString &backupHost, const QString &paipaiSearchHost);

    // The hosts compiled into the program (build settings).
    static ServerSettings fromBuild();

    QString serverHost() const { return current()->host; }
    QString serverUrl() const { return current()->url; }
    std::shared_ptr<const ServerPair> current() const { return std::atomic_load(&m_current); }

    const QString backupHost;
    const QString backupUrl;
    const QString paipaiSearchHost;

    // The one switch of the run: the fallback server becomes current, for good.
    void switchToBackup();

    static constexpr char16_t catQueryPath[] = u"/taobao/tb_itemcats.php?parent_cid=%s&timestamp=%s";
    static constexpr char16_t catListingPath[] =
        u"/taobao/tbk_items.php?sort=commissionVolume_desc&keyword=&cid=%s&page_no=%d&timestamp=%s";
    static constexpr char16_t searchListingPath[] =
        u"/taobao/tbk_items.php?cid=%s&area=%s&sort=%s&keyword=%s&auto_send=%s&is_guarantee=%s"
        u"&mall_item=%s&cash_ondelivery=%s&real_describe=%s&sevendays_return=%s&overseas_item=%s"
        u"&vip_card=%s&cash_coupon=%s&start_price=%s&end_price=%s&start_credit=%s&end_credit=%s"
        u"&page_no=%d&timestamp=%s";
    static constexpr char16_t paipaiCatPath[] = u"/paipai/xmldata/%s.xml";
    static constexpr char16_t paipaiSearchPath[] =
        u"/xml?ac=1&cluster=1&NewProp=&Property=&sClassid=%s&OrderStyle=%s&PageSize=39&Address=%s"
        u"&SaleType=&Degree2=&AuthType=&BeginPrice=%s&EndPrice=%s&KeyWord=%s&OnlineState=2&PayType1="
        u"&PageNum=%s&t=%s";
    static constexpr char16_t versionPath[] = u"/taobao/version.php";
    static constexpr char16_t updatePath[] = u"/taobao/qvr.exe";

private:
    std::shared_ptr<const ServerPair> m_current;
};
