// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "pages.h"

#include "requests.h"
#include "terms.h"

#include <algorithm>

namespace quelvar::server {

// The path is appended to the base with its own leading slash, so a base ending in "/" would give
// a double slash. What comes back is a plain address, not markup: the page builders here pass it
// through markupEscape before it goes into an attribute.
std::string MediaLinks::thumbnail(std::int64_t id) const
{
    return m_base + "/pic/" + std::to_string(id) + ".160x160.jpg";
}
std::string MediaLinks::paipaiPicture(std::int64_t id) const
{
    return m_base + "/pic/" + std::to_string(id) + ".jpg.2.jpg";
}
std::string MediaLinks::largePicture(std::int64_t id) const
{
    return m_base + "/pic/" + std::to_string(id) + ".jpg";
}
std::string MediaLinks::goodsPage(std::int64_t id) const
{
    return m_base + "/item/" + std::to_string(id);
}
// The seller's number stands directly under the base, while a goods page has "/item/" before its
// id; that prefix is what tells the two addresses apart.
std::string MediaLinks::shopPage(std::int64_t number) const
{
    return m_base + "/" + std::to_string(number);
}
std::string MediaLinks::sellerCredit(int level) const
{
    return m_base + "/module/icon/credit/seller" + std::to_string(level) + ".gif";
}
// Same level scale as sellerCredit but other file names, shifted by ten: level 3 gives
// credit_s13.gif here and seller3.gif there.
std::string MediaLinks::creditIcon(int level) const
{
    return m_base + "/module/icon/credit/credit_s" + std::to_string(level + 10) + ".gif";
}
std::string MediaLinks::onlineStatus(std::int64_t number) const
{
    return m_base + "/pa?p=1:" + std::to_string(number) + ":16";
}

// Without a city the province stands alone, with no trailing space. The text is unescaped; callers
// escape it.
std::string sellerLocationText(const Seller &s)
{
    return s.city.empty() ? s.province : s.province + " " + s.city;
}

// An empty list still gives a complete answer with an empty item_cats element. The order of the
// children is kept as given.
std::string categoryAnswerXml(const std::vector<CategoryEntry> &children)
{
    std::string x = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<itemcats_get_response><item_cats>";
    for (const auto &c : children) {
        x += "<item_cat><cid>" + markupEscape(c.cid) + "</cid><is_parent>" + (c.isParent ? "true" : "false")
            + "</is_parent><name>" + markupEscape(c.name) + "</name></item_cat>";
    }
    x += "</item_cats></itemcats_get_response>\n";
    return x;
}

namespace {

// Items float at a fixed size so that rows line up whatever the title length. The pager and the
// empty notice clear the floats; without that they would flow in beside the last items.
const char *listingStyle
    = "body{font:12px sans-serif;color:#404040;margin:0;padding:6px}"
      ".notice{background:#fff3cd;border:1px solid #e0b000;padding:6px;margin-bottom:6px;font-size:14px}"
      ".summary{margin:4px 0 8px}"
      ".item{float:left;width:180px;height:270px;margin:4px;overflow:hidden}"
      ".item .pic{display:block;width:160px;height:160px;border:1px solid #d9d9d9}"
      ".item .title{display:block;height:36px;overflow:hidden;margin-top:4px}"
      ".price{color:#ff2900;font-weight:bold;font-size:14px}"
      "a{color:#0063dc;text-decoration:none}"
      ".pager{clear:both;padding:12px 0;text-align:center}.pager a,.pager b{margin:0 4px}"
      ".empty{clear:both;margin:60px;text-align:center;font-size:14px}";

// Rebuilds the request's own query with another page number, so filters and sorting carry over
// from page to page. With sort=a&page_no=3&timestamp=5 and page 4 it links
// sort=a&page_no=4&timestamp=5. The label goes in unescaped, so it must be ready as markup.
std::string pagerLink(const RawQuery &raw, std::int64_t page, const char *label)
{
    std::string query;
    std::string timestamp;
    for (const auto &[k, v] : raw.pieces()) {
        if (k == "page_no")
            continue;
        // Held back to be appended at the end. If it occurs more than once the last value wins; if
        // it is absent the link carries an empty timestamp.
        if (k == "timestamp") {
            timestamp = v;
            continue;
        }
        query += encodeForUrl(k) + "=" + encodeForUrl(v) + "&";
    }
    // page_no and timestamp last: the program cuts an address at "page_no" and appends both.
    query += "page_no=" + std::to_string(page) + "&timestamp=" + encodeForUrl(timestamp);
    // Values are URL-encoded one by one above, then the whole query is escaped for the attribute,
    // since the "&" separators need that too.
    return "<a href=\"/taobao/tbk_items.php?" + markupEscape(query) + "\">" + label + "</a>";
}

} // namespace

std::string listingPageHtml(const ListingView &v, const MediaLinks &links)
{
    const std::int64_t pageNo = v.query.page;
    // Rounds up: if a page held 40 items, a total of 81 would give 3 pages. A total of 0 gives 0
    // pages, which the summary and the pager below test for.
    const std::int64_t pages = (v.page.total + ItemsPerListingPage - 1) / ItemsPerListingPage;
    // The title is the page number and the total of items, not of pages: page 2 of 81 items reads
    // "2/81".
    std::string h = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + std::to_string(pageNo) + "/"
        + std::to_string(v.page.total) + "</title><style>" + listingStyle + "</style></head><body>\n";
    if (!v.marked) {
        h += "<div class=\"notice\">此请求没有带上 Quelvar 的来源标记 (Referer: quelvar)";
        if (!v.referer.empty())
            h += "，收到的是 " + markupEscape(v.referer);
        h += "。</div>\n";
    }
    h += "<div class=\"summary\">共 " + std::to_string(v.page.total) + " 件商品，第 " + std::to_string(pageNo) + " 页";
    if (pages > 0)
        h += " / 共 " + std::to_string(pages) + " 页";
    h += "</div>\n";
    for (const Goods &g : v.page.items) {
        const std::string goodsUrl = markupEscape(links.goodsPage(g.id));
        h += "<div class=\"item\"><a class=\"pic\" href=\"" + goodsUrl + "\"><img src=\""
            + markupEscape(links.thumbnail(g.id)) + "\" width=\"160\" height=\"160\" alt=\"\"></a>";
        h += "<a class=\"title\" href=\"" + goodsUrl + "\">" + markupEscape(g.title) + "</a>";
        h += "<div><span class=\"price\">￥" + formatCents(g.priceCents) + "</span> 运费:" + formatCents(g.freightCents)
            + "</div>";
        h += "<div class=\"seller\"><a href=\"" + markupEscape(links.shopPage(g.seller.number)) + "\">"
            + markupEscape(g.seller.nick) + "</a> <img src=\"" + markupEscape(links.creditIcon(g.seller.creditLevel))
            + "\" alt=\"" + creditLevelName(g.seller.creditLevel) + "\"></div>";
        h += "<div class=\"location\">" + markupEscape(sellerLocationText(g.seller)) + "</div></div>\n";
    }
    // Two different empty cases: nothing matched at all, or the page lies past the end. In the
    // second, the catalogue's search returns the total without items.
    if (v.page.items.empty())
        h += "<div class=\"empty\">"
            + std::string(v.page.total == 0 ? "抱歉，没有找到符合条件的商品。" : "这一页没有商品了，请回到前面的页。")
            + "</div>\n";

    h += "<div class=\"pager\">";
    // Links need the request's query and at least one page; otherwise the pager stays an empty
    // element.
    if (v.raw && pages > 0) {
        h += pagerLink(*v.raw, 1, "首页");
        // The cap matters past the end: on page 9 of 5 the previous link leads to page 5, not to
        // the equally empty page 8.
        if (pageNo > 1)
            h += pagerLink(*v.raw, std::min(pageNo - 1, pages), "上一页");
        // Up to nine numbers, starting four before the current page: page 10 of 20 shows 6 to 14,
        // page 2 shows 1 to 9. The window is not widened near the end, so page 20 of 20 shows 16
        // to 20. A page past the end is treated as the last for this, and no number is then bold.
        const std::int64_t first = std::max<std::int64_t>(1, std::min(pageNo, pages) - 4);
        const std::int64_t last = std::min(pages, first + 8);
        for (std::int64_t p = first; p <= last; ++p) {
            if (p == pageNo)
                h += "<b>" + std::to_string(p) + "</b>";
            else
                h += pagerLink(*v.raw, p, std::to_string(p).c_str());
        }
        if (pageNo < pages)
            h += pagerLink(*v.raw, pageNo + 1, "下一页");
        h += pagerLink(*v.raw, pages, "尾页");
    }
    h += "</div>\n</body></html>\n";
    return h;
}

std::string paipaiAnswerXml(const GoodsPage &page, const MediaLinks &links)
{
    // The declaration names the encoding of the bytes sent, not of this string, so the text must
    // be converted before it goes out. The total counts all matches, while the records are those
    // of this page.
    std::string x = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<list><total>" + std::to_string(page.total) + "</total>";
    // Escapes the value but not the element name. Pass plain text: a value escaped beforehand
    // would be escaped twice.
    auto field = [&x](const char *name, const std::string &value) {
        x += std::string("<") + name + ">" + markupEscape(value) + "</" + name + ">";
    };
    for (const Goods &g : page.items) {
        x += "\n<record>";
        field("text", g.title);
        field("img", links.paipaiPicture(g.id));
        field("imgL", links.largePicture(g.id));
        field("link", links.goodsPage(g.id));
        field("commid", std::to_string(g.id));
        field("nick", g.seller.nick);
        // The bare seller number, not a shopPage address, whereas link and credit below and above
        // carry full addresses.
        field("shoplink", std::to_string(g.seller.number));
        field("credit", links.sellerCredit(g.seller.creditLevel));
        field("expressprice", formatCents(g.freightCents));
        field("money", formatCents(g.priceCents));
        field("addr", sellerLocationText(g.seller));
        x += "</record>";
    }
    x += "\n</list>\n";
    return x;
}

std::string goodsPageHtml(const Goods &g, const MediaLinks &links)
{
    // Labels of the set bits, in the order of flagParameters(), with the separator before every
    // label but the first. A bit without an entry there is not shown.
    std::string flags;
    for (const auto &f : flagParameters())
        if (g.flags & f.flag)
            flags += std::string(flags.empty() ? "" : " · ") + f.label;
    std::string h = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + markupEscape(g.title)
        + "</title></head><body style=\"font:13px sans-serif;color:#404040\">\n";
    h += "<h1 style=\"font-size:18px\">" + markupEscape(g.title) + "</h1>\n";
    h += "<img src=\"" + markupEscape(links.largePicture(g.id)) + "\" width=\"310\" height=\"310\" alt=\"\">\n";
    h += "<p>价格: <b style=\"color:#ff2900\">￥" + formatCents(g.priceCents)
        + "</b>　运费: " + formatCents(g.freightCents) + "</p>\n";
    // formatCents places the decimal point for hundredths, so the rate is turned into hundredths
    // of a percent: 55 per mille becomes 550, which is 5.5 percent.
    h += "<p>销量: " + std::to_string(g.sales) + "　佣金比率: " + formatCents(g.commissionRatePermille * 10)
        + "%</p>\n";
    if (!flags.empty())
        h += "<p>服务: " + flags + "</p>\n";
    h += "<p>卖家: <a href=\"" + markupEscape(links.shopPage(g.seller.number)) + "\">" + markupEscape(g.seller.nick)
        + "</a> <img src=\"" + markupEscape(links.creditIcon(g.seller.creditLevel)) + "\" alt=\"\"> <img src=\""
        + markupEscape(links.onlineStatus(g.seller.number))
        + "\" alt=\"\">　所在地: " + markupEscape(sellerLocationText(g.seller)) + "</p>\n";
    h += "</body></html>\n";
    return h;
}

// Lists the goods in the order given, without sorting or limiting them; sellerGoods has already
// done both, best sold first. With no goods the list element stays, empty.
std::string shopPageHtml(const Seller &s, const std::vector<Goods> &goods, const MediaLinks &links)
{
    std::string h = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + markupEscape(s.nick)
        + "</title></head><body style=\"font:13px sans-serif;color:#404040\">\n";
    h += "<h1 style=\"font-size:18px\">" + markupEscape(s.nick) + " <img src=\""
        + markupEscape(links.creditIcon(s.creditLevel)) + "\" alt=\"" + creditLevelName(s.creditLevel) + "\"></h1>\n";
    h += "<p>所在地: " + markupEscape(sellerLocationText(s)) + "　" + (s.online ? "在线" : "离线") + "</p>\n<ul>\n";
    for (const Goods &g : goods)
        h += "<li><a href=\"" + markupEscape(links.goodsPage(g.id)) + "\">" + markupEscape(g.title) + "</a> ￥"
            + formatCents(g.priceCents) + "</li>\n";
    h += "</ul>\n</body></html>\n";
    return h;
}

std::string counterHomeHtml(const std::vector<ViewCount> &counts)
{
    // Summed from the same rows the table shows, so the headline and the table agree; no rows give
    // 0.
    std::int64_t total = 0;
    for (const auto &c : counts)
        total += c.count;
    std::string h = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>页面统计</title></head>"
                    "<body style=\"font:13px sans-serif\">\n<h1 style=\"font-size:18px\">结果页浏览统计</h1>\n"
                    "<p>总浏览次数: <b id=\"total\">"
        + std::to_string(total)
        + "</b></p>\n"
          "<table border=\"1\" cellpadding=\"4\"><tr><th>日期</th><th>来源</th><th>次数</th></tr>\n";
    for (const auto &c : counts)
        h += "<tr><td>" + markupEscape(c.day) + "</td><td>" + markupEscape(c.source) + "</td><td>"
            + std::to_string(c.count) + "</td></tr>\n";
    h += "</table>\n</body></html>\n";
    return h;
}

std::string homePageHtml()
{
    // The link is written with "&amp;" by hand because this literal does not pass through
    // markupEscape. It keeps page_no and timestamp last, in the order pagerLink uses.
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Quelvar网购助手</title></head>"
           "<body style=\"font:13px sans-serif\">\n<h1 style=\"font-size:18px\">Quelvar网购助手</h1>\n"
           "<p>这是 Quelvar网购助手的演示服务器：类目、商品列表和程序更新都由它提供。</p>\n"
           "<p><a "
           "href=\"/taobao/"
           "tbk_items.php?sort=commissionVolume_desc&amp;keyword=&amp;cid=0&amp;page_no=1&amp;timestamp=\">"
           "浏览所有商品</a></p>\n</body></html>\n";
}

} // namespace quelvar::server
