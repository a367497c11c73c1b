// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "catalogue.h"
#include "text.h"

#include <string>
#include <vector>

namespace quelvar::server {

// Addresses on the media port (pictures, goods and shop pages, icons), as result pages and
// answers link them.
class MediaLinks
{
public:
    explicit MediaLinks(std::string base)
        : m_base(std::move(base))
    { } // "http://host:port"
    const std::string &base() const { return m_base; }
    std::string thumbnail(std::int64_t goodsId) const; // 160x160
    std::string paipaiPicture(std::int64_t goodsId) const; // the form the program shrinks to 160x160
    std::string largePicture(std::int64_t goodsId) const;
    std::string goodsPage(std::int64_t goodsId) const;
    std::string shopPage(std::int64_t sellerNumber) const;
    std::string sellerCredit(int level) const; // ".../seller<level>.gif"
    std::string creditIcon(int level) const; // ".../credit_s<level+10>.gif"
    std::string onlineStatus(std::int64_t sellerNumber) const;

private:
    std::string m_base;
};

std::string categoryAnswerXml(const std::vector<CategoryEntry> &children);

struct ListingView
{
    GoodsQuery query;
    GoodsPage page;
    const RawQuery *raw = nullptr; // the request's own query, for the pager links
    bool marked = false; // the request carried the program's Referer
    std::string referer; // as received, when not marked
};
std::string listingPageHtml(const ListingView &view, const MediaLinks &links);

std::string paipaiAnswerXml(const GoodsPage &page, const MediaLinks &links); // UTF-8; GBK on the wire

std::string goodsPageHtml(const Goods &goods, const MediaLinks &links);
std::string shopPageHtml(const Seller &seller, const std::vector<Goods> &goods, const MediaLinks &links);
std::string counterHomeHtml(const std::vector<ViewCount> &counts);
std::string homePageHtml();

std::string sellerLocationText(const Seller &seller);

} // namespace quelvar::server
