// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quelvar::server {

enum class Marketplace { Taobao = 1, Paipai = 2 };

// The nine option flags of a Taobao search, one bit each in a goods record.
enum GoodsFlag : unsigned {
    FlagAutoSend = 1u << 0,
    FlagGuarantee = 1u << 1,
    FlagMall = 1u << 2,
    FlagCashOnDelivery = 1u << 3,
    FlagRealDescribe = 1u << 4,
    FlagSevenDaysReturn = 1u << 5,
    FlagOverseas = 1u << 6,
    FlagVipCard = 1u << 7,
    FlagCashCoupon = 1u << 8,
};
constexpr unsigned AllGoodsFlags = (1u << 9) - 1;

enum class SortOrder {
    CatalogueOrder, // by goods id; Paipai's default order
    CommissionVolumeDesc,
    CommissionRateDesc,
    CommissionNumDesc,
    PriceAsc,
    PriceDesc,
    CreditDesc,
    SalesDesc,
};

struct CategoryEntry
{
    std::string cid;
    std::string name;
    bool isParent = false;
};

struct Seller
{
    std::int64_t number = 0; // also the seller's chat number
    std::string nick;
    std::string province;
    std::string city; // empty when only the province is known
    int creditLevel = 1; // 1..20: five hearts, diamonds, crowns, golden crowns
    bool online = false;
};

struct Goods
{
    std::int64_t id = 0;
    Marketplace market = Marketplace::Taobao;
    std::string cid;
    std::string title;
    std::int64_t priceCents = 0;
    std::int64_t freightCents = 0;
    unsigned flags = 0;
    std::int64_t sales = 0;
    int commissionRatePermille = 0;
    std::int64_t commissionNum = 0;
    std::int64_t commissionVolumeCents = 0;
    Seller seller; // on writing only `number` is used
};

struct GoodsQuery
{
    Marketplace market = Marketplace::Taobao;
    std::string cid; // empty or "0": every category; otherwise the whole subtree
    std::vector<std::string> areas; // empty: any location; else province or city is one of them
    std::string keyword; // empty: any title; else a substring of the title
    unsigned requiredFlags = 0;
    std::optional<std::int64_t> minPriceCents, maxPriceCents;
    std::optional<int> minCredit, maxCredit;
    SortOrder sort = SortOrder::CommissionVolumeDesc;
    std::int64_t page = 1; // from 1
    int pageSize = 39;
};

struct GoodsPage
{
    std::int64_t total = 0; // matching goods of the whole listing
    std::vector<Goods> items; // the requested page of them
};

struct ViewCount
{
    std::string day; // YYYY-MM-DD, UTC
    std::string source; // what was loaded: "script", "image"
    std::int64_t count = 0;
};

// A storage failure; the HTTP layer turns it into a 5xx answer.
class CatalogueError : public std::runtime_error
{
public:
    CatalogueError(const std::string &what, bool busy)
        : std::runtime_error(what)
        , m_busy(busy)
    { }
    bool busy() const { return m_busy; }

private:
    bool m_busy;
};

// Everything the handlers read or write. The SQLite file is one implementation; a server
// that outgrows one machine puts another store behind the same calls. All calls are safe to
// make from several threads at once.
class Catalogue
{
public:
    virtual ~Catalogue() = default;

    // Children of a category in display order; nullopt when the id is unknown. "0" is the root.
    virtual std::optional<std::vector<CategoryEntry>> children(Marketplace market, const std::string &cid) = 0;
    virtual GoodsPage search(const GoodsQuery &query) = 0;
    virtual std::optional<Goods> goods(std::int64_t id) = 0;
    virtual std::optional<Seller> seller(std::int64_t number) = 0;
    virtual std::vector<Goods> sellerGoods(std::int64_t number, int limit) = 0;
    // Counts one page view loaded through `source`; returns the total of that source today.
    virtual std::int64_t countView(const std::string &source) = 0;
    virtual std::vector<ViewCount> viewCounts() = 0;
};

} // namespace quelvar::server
