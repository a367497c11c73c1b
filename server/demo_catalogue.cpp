// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "demo_catalogue.h"

#include "catalogue_builder.h"
#include "terms.h"

#include <algorithm>
#include <array>
#include <functional>
#include <cstdint>
#include <vector>

namespace quelvar::server {

namespace {

// splitmix64: small, fast and the same on every platform (std's distributions are not).
class Random
{
public:
    // The seed is the whole state: equal seeds give equal sequences. Adding or removing a draw
    // anywhere shifts the values of the draws after it and so changes the demo data.
    explicit Random(std::uint64_t seed)
        : m_state(seed)
    { }
    std::uint64_t next()
    {
        // The state moves by a fixed step with unsigned wrap-around; the mixing below shapes the
        // result and is not fed back.
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Both ends are included: range(2, 4) adds next() % 3 to 2. `hi` must not be below `lo`, since
    // hi = lo - 1 would divide by zero.
    std::int64_t range(std::int64_t lo, std::int64_t hi)
    {
        return lo + static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(hi - lo + 1));
    }
    bool chance(int percent) { return static_cast<int>(next() % 100) < percent; }
    template<class T, std::size_t N>
    const T &pick(const std::array<T, N> &a)
    {
        return a[next() % N];
    }

private:
    std::uint64_t m_state;
};

// An empty name between two bars is kept, one at the end is dropped: "a||b" gives three entries,
// "a|" gives one. Splitting by bytes is sound because "|" never occurs inside a multi-byte UTF-8
// character.
std::vector<std::string> splitNames(const char *list)
{
    std::vector<std::string> out;
    std::string cur;
    for (const char *p = list; *p; ++p) {
        if (*p == '|') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(*p);
        }
    }
    if (!cur.empty())
        out.push_back(cur);
    return out;
}

struct Leaf
{
    Marketplace market;
    std::string cid;
    std::string noun; // the goods word that titles of this leaf carry
    // Position of the leaf's top category in its marketplace's list; it sets the price floor of
    // the goods.
    int topIndex;
};

// `addSubtree` indexes this by grandchild number, so a category may have at most four
// grandchildren.
const std::array<const char *, 4> variantPrefixes = {"新品", "精选", "特惠", "经典"};

// Adds children (and for every other child three grandchildren) below `topCid`; collects leaves.
void addSubtree(CatalogueBuilder &b, Marketplace market, const std::string &topCid, const char *childList, int topIndex,
                const std::function<std::string()> &nextId, std::vector<Leaf> &leaves)
{
    const auto names = splitNames(childList);
    for (std::size_t j = 0; j < names.size(); ++j) {
        const std::string childCid = nextId();
        b.addCategory(market, childCid, topCid, names[j]);
        // Five names split at positions 0, 2 and 4. In Paipai, with two grandchildren each, that
        // makes six leaves, plus the two unsplit children: eight per top category.
        if (j % 2 == 0) {
            const int grandchildren = market == Marketplace::Taobao ? 3 : 2;
            for (int k = 0; k < grandchildren; ++k) {
                const std::string leafCid = nextId();
                b.addCategory(market, leafCid, childCid,
                              std::string(variantPrefixes[static_cast<std::size_t>(k)]) + names[j]);
                leaves.push_back({market, leafCid, names[j], topIndex});
            }
        } else {
            // A child that is not split is itself a leaf and receives goods directly.
            leaves.push_back({market, childCid, names[j], topIndex});
        }
    }
}

struct PaipaiTop
{
    const char *name;
    const char *children;
};

const std::array<PaipaiTop, 12> paipaiTops = {{
    {"女装女鞋", "连衣裙|T恤|高跟鞋|外套|靴子"},
    {"男装男鞋", "夹克|衬衫|休闲鞋|牛仔裤|皮鞋"},
    {"箱包配饰", "女包|钱包|皮带|围巾|太阳镜"},
    {"手机数码", "智能手机|移动电源|耳机|数码相机|存储卡"},
    {"电脑办公", "笔记本电脑|显示器|键盘|鼠标|打印机"},
    {"家用电器", "电饭煲|电风扇|吸尘器|电视|空调"},
    {"美容护肤", "面霜|面膜|口红|香水|洗面奶"},
    {"母婴用品", "婴儿奶粉|纸尿裤|童装外套|积木|婴儿车"},
    {"食品保健", "坚果|饼干|咖啡|枸杞|大米"},
    {"家居家纺", "四件套|枕头|收纳盒|炒锅|装饰画"},
    {"运动户外", "跑步机|瑜伽垫|帐篷|登山包|运动套装"},
    {"珠宝手表", "黄金|银饰|项链|机械表|石英表"},
}};

const std::array<const char *, 10> openings
    = {"2024新款", "正品", "包邮", "热卖", "限时折扣", "厂家直销", "韩版", "欧美风", "日系", "爆款"};
const std::array<const char *, 15> adjectives = {"时尚", "简约", "经典", "加厚",   "轻薄",   "百搭", "原装", "进口",
                                                 "高档", "实用", "迷你", "大容量", "多功能", "复古", "创意"};
const std::array<const char *, 10> colours
    = {"红色", "黑色", "白色", "蓝色", "粉色", "灰色", "绿色", "金色", "银色", "咖啡色"};
const std::array<const char *, 8> endings
    = {"送礼佳品", "家用", "男女通用", "限量版", "升级款", "专柜同款", "特惠装", "一件代发"};
const std::array<const char *, 16> nickHeads = {"阳光", "快乐", "星辰", "小鱼", "大熊", "云朵", "蓝天", "金牛",
                                                "紫竹", "清风", "明月", "晨曦", "飞扬", "暖暖", "木子", "橙子"};
const std::array<const char *, 10> nickTrades
    = {"数码", "服饰", "家居", "美妆", "母婴", "食品", "运动", "精品", "生活", "潮流"};
const std::array<const char *, 7> nickTails = {"小铺", "专营店", "旗舰店", "工作室", "杂货铺", "折扣店", "之家"};
// In cents; zero stands twice, so about a quarter of the goods ship free.
const std::array<std::int64_t, 8> freights = {0, 0, 500, 800, 1000, 1200, 1500, 2000};

// The adjective, noun and ending are always present, the rest depends on chance. An opening is
// drawn only when the first test fails, so about 51% of Taobao titles get one (60% of the
// remaining 85%).
std::string makeTitle(Random &r, const Leaf &leaf)
{
    std::string t;
    // Many titles carry "特价": the program's Paipai listing of all goods searches for it.
    if (r.chance(leaf.market == Marketplace::Paipai ? 45 : 15))
        t += "特价";
    else if (r.chance(60))
        t += r.pick(openings);
    t += r.pick(adjectives);
    if (r.chance(70))
        t += r.pick(colours);
    t += leaf.noun;
    t += ' ';
    t += r.pick(endings);
    if (r.chance(40))
        t += " QV-" + std::to_string(r.range(100, 999));
    return t;
}

} // namespace

// The word is also stored in the catalogue and compared at the next start, so changing it makes
// existing demo catalogues look like another size.
const char *demoSizeName(DemoSize size)
{
    return size == DemoSize::Small ? "small" : "full";
}

// Categories come first because they yield the leaves, then sellers, then goods, which need both.
// Any standard exception on the way becomes false with its text; `error` may be null.
bool buildDemoCatalogue(const std::string &path, DemoSize size, std::string *error)
{
    try {
        CatalogueBuilder b(path);
        b.setMeta("demo_size", demoSizeName(size));
        // Each size has its own seed, so the small catalogue is not a subset of the full one.
        Random r(size == DemoSize::Small ? 0x51A11ull : 0xF011ull);

        std::vector<Leaf> leaves;
        // Runs on across all top categories, which keeps the Taobao ids distinct.
        std::int64_t taobaoNext = 60000001;
        const auto &tops = taobaoTopCategories();
        for (std::size_t i = 0; i < tops.size(); ++i) {
            b.addCategory(Marketplace::Taobao, tops[i].cid, "0", tops[i].name);
            addSubtree(
                b, Marketplace::Taobao, tops[i].cid, tops[i].children, static_cast<int>(i),
                [&taobaoNext] { return std::to_string(taobaoNext++); }, leaves);
        }
        std::int64_t paipaiNext = 0;
        for (std::size_t i = 0; i < paipaiTops.size(); ++i) {
            const std::string top = std::to_string((31 + i) * 100);
            b.addCategory(Marketplace::Paipai, top, "0", paipaiTops[i].name);
            // Restarting is fine here because the top id is the prefix: below "3100" the eleven
            // ids run from "310010" to "310020".
            paipaiNext = 0;
            addSubtree(
                b, Marketplace::Paipai, top, paipaiTops[i].children, static_cast<int>(i),
                [&top, &paipaiNext] { return top + std::to_string(10 + paipaiNext++); }, leaves);
        }

        const int sellerCount = size == DemoSize::Small ? 200 : 1000;
        const auto &locations = sellerLocations();
        std::vector<Seller> sellers;
        for (int i = 0; i < sellerCount; ++i) {
            Seller s;
            s.number = 100001 + i * 13;
            // Counts like mixed digits: the head changes with each seller, the trade every 16, the
            // tail every 160. Seller 17 gets head 1, trade 1, tail 0.
            s.nick = std::string(nickHeads[static_cast<std::size_t>(i) % nickHeads.size()])
                + nickTrades[static_cast<std::size_t>(i / 16) % nickTrades.size()]
                + nickTails[static_cast<std::size_t>(i / 160) % nickTails.size()];
            // 16 * 10 * 7 = 1120 names exist before they repeat; from there on the number keeps
            // them distinct. Both present seller counts stay below.
            if (i >= 1120)
                s.nick += std::to_string(i);
            const auto &loc = locations[r.next() % locations.size()];
            s.province = loc.province;
            s.city = loc.city;
            const std::uint64_t u = r.next() % 1000;
            // `u` of 0 to 223 gives level 1, 500 gives 6 and 999 gives 20, so the level stays
            // within 1 to 20.
            s.creditLevel = 1 + static_cast<int>(u * u * 20 / 1000000); // most sellers have few hearts
            s.online = r.chance(65);
            b.addSeller(s);
            sellers.push_back(s);
        }

        const std::vector<std::string> overseas = expandArea("海外");
        for (const Leaf &leaf : leaves) {
            const int count = size == DemoSize::Small ? static_cast<int>(r.range(2, 4))
                : leaf.market == Marketplace::Taobao  ? static_cast<int>(r.range(20, 42))
                                                      : static_cast<int>(r.range(55, 85));
            // Spreads price floors over 5 to 204 yuan: index 0 gives 5, index 1 gives 42, index 6
            // wraps to 27.
            const std::int64_t minYuan = 5 + (leaf.topIndex * 37) % 200;
            for (int n = 0; n < count; ++n) {
                Goods g;
                g.market = leaf.market;
                g.cid = leaf.cid;
                g.title = makeTitle(r, leaf);
                const Seller &s = sellers[r.next() % sellers.size()];
                g.seller.number = s.number;
                g.priceCents = r.range(minYuan, minYuan * 20) * 100 + (r.chance(50) ? 0 : 90);
                g.freightCents = freights[r.next() % freights.size()];
                // Entry f is the percentage for flag bit f, so the order matters.
                const std::array<int, 9> percent = {40, 60, 15, 20, 50, 45, 5, 10, 12};
                for (std::size_t f = 0; f < percent.size(); ++f)
                    if (r.chance(percent[f]))
                        g.flags |= 1u << f;
                // The overseas flag follows from the seller's province, so it agrees with a search
                // by location.
                if (std::find(overseas.begin(), overseas.end(), s.province) != overseas.end())
                    g.flags |= FlagOverseas;
                const std::int64_t u = r.range(0, 999);
                // `u` up to 58 gives no sales, 100 gives 5, 500 gives 625 and 999 gives 4985.
                g.sales = u * u * u / 200000; // a long tail of goods that hardly sell
                g.commissionRatePermille = static_cast<int>(r.range(5, 300));
                g.commissionNum = g.sales * r.range(20, 80) / 100;
                // Dividing last keeps the cents: 10 sales at 9990 cents and 50 permille make 4995.
                g.commissionVolumeCents = g.commissionNum * g.priceCents * g.commissionRatePermille / 1000;
                b.addGoods(g);
            }
        }
        return b.finish(error);
    } catch (const std::exception &e) {
        if (error)
            *error = e.what();
        return false;
    }
}

} // namespace quelvar::server
