// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "fixture_catalogue.h"

#include "catalogue_builder.h"

using namespace quelvar::server;

// Fills one CatalogueBuilder with a fixed set of categories, sellers and goods and reports the
// outcome as a bool. Categories and sellers go in first, then ten goods from a table, then 44
// generated ones, and finish() decides the result. A std::exception thrown on the way ends in
// false with its text in `error`. The server tests compare exact totals and id orders, so a number
// changed here changes what they must expect.
bool writeFixtureCatalogue(const std::string &path, std::string *error)
{
    try {
        CatalogueBuilder b(path);
        const auto T = Marketplace::Taobao;
        const auto P = Marketplace::Paipai;
        b.addCategory(T, "16", "0", "女装");
        b.addCategory(T, "1601", "16", "连衣裙");
        b.addCategory(T, "160101", "1601", "新品连衣裙");
        b.addCategory(T, "160102", "1601", "精选连衣裙");
        b.addCategory(T, "1602", "16", "T恤");
        b.addCategory(T, "30", "0", "男装");
        b.addCategory(T, "3001", "30", "衬衫");
        b.addCategory(P, "3100", "0", "女装女鞋");
        b.addCategory(P, "310010", "3100", "连衣裙");
        b.addCategory(P, "310011", "3100", "高跟鞋");
        b.addCategory(P, "3200", "0", "男装");
        b.addCategory(P, "320010", "3200", "夹克");

        // The credits 3, 8, 13 and 18 all differ, so an order by credit leaves ties only between
        // goods of one seller, such as goods 1 and 5 of seller 100.
        b.addSeller({100, "杭州小铺", "浙江", "杭州", 3, true});
        b.addSeller({200, "上海之家", "上海", "", 8, false});
        b.addSeller({300, "广州数码", "广东", "广州", 13, true});
        b.addSeller({400, "东京代购", "日本", "", 18, false});

        struct Row
        {
            std::int64_t id;
            Marketplace market;
            const char *cid;
            const char *title;
            std::int64_t price;
            std::int64_t seller;
            unsigned flags;
            std::int64_t sales;
            int rate;
            std::int64_t num;
            std::int64_t volume;
        };
        // Goods 1-5 rank differently by volume (3,1,2,5,4), rate (5,3,1,2,4) and num (4,2,3,1,5),
        // so sorting by the wrong column shows in the tests. Titles carry ABC and abc, a percent
        // sign and both quotes for the keyword tests.
        const Row rows[] = {
            {1, T, "160101", "红色连衣裙 ABC款", 19900, 100, FlagAutoSend | FlagGuarantee, 50, 100, 10, 5000},
            {2, T, "160101", "蓝色连衣裙 abc款", 5990, 200, FlagMall, 300, 50, 40, 3000},
            {3, T, "160102", "白色连衣裙 100%纯棉", 12000, 300, FlagCashOnDelivery, 10, 200, 30, 9000},
            {4, T, "1602", "黑色T恤 'quote\"", 3500, 400, FlagOverseas | FlagVipCard, 800, 20, 80, 1000},
            {5, T, "1602", "白色T恤 特价", 1550, 100, FlagRealDescribe | FlagSevenDaysReturn, 120, 300, 5, 2000},
            {6, T, "3001", "格子衬衫", 8800, 200, FlagCashCoupon | FlagAutoSend, 0, 150, 0, 0},
            {7, P, "310010", "特价红色连衣裙", 9900, 100, 0, 5, 0, 0, 0},
            {8, P, "310011", "特价高跟鞋", 15000, 300, 0, 50, 0, 0, 0},
            {9, P, "320010", "夹克", 30000, 400, 0, 20, 0, 0, 0},
            {10, P, "310010", "连衣裙 长款", 4500, 200, 0, 500, 0, 0, 0},
        };
        for (const Row &r : rows) {
            Goods g;
            g.id = r.id;
            g.market = r.market;
            g.cid = r.cid;
            g.title = r.title;
            g.priceCents = r.price;
            g.freightCents = 1000;
            g.seller.number = r.seller;
            g.flags = r.flags;
            g.sales = r.sales;
            g.commissionRatePermille = r.rate;
            g.commissionNum = r.num;
            g.commissionVolumeCents = r.volume;
            b.addGoods(g);
        }
        // With these, 3001 holds 45 goods and Taobao 50, more than one page of 39. Prices run from
        // 30000 to 30043, above every Taobao price in the table.
        for (int n = 0; n < 44; ++n) {
            Goods g;
            g.id = 11 + n;
            g.market = T;
            g.cid = "3001";
            g.title = "衬衫 款" + std::to_string(n);
            g.priceCents = 30000 + n;
            g.seller.number = 300;
            b.addGoods(g);
        }
        return b.finish(error);
    } catch (const std::exception &e) {
        // A caller that needs no reason may pass null.
        if (error)
            *error = e.what();
        return false;
    }
}
