// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
// The real quelvar-server binary over HTTP on loopback, serving the fixture catalogue: the
// answer of every path, paging totals and pager links, the Referer mark, GBK answers,
// pictures, the counter, the update files and hostile input; on the store of the backend the
// test runs on (test_backend.h), and on PostgreSQL compared byte for byte with the SQLite file.
#include "bundled_server.h"
#include "demo_catalogue.h"
#include "fixture_catalogue.h"
#include "server_test_support.h"
#include "test_backend.h"

#include <httplib.h>
#include <pugixml.hpp>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <iconv.h>

#include <functional>
#include <memory>

using namespace quelvar::server;

namespace {

enum class Port { Primary, Backup, Paipai, Media };

using Reply = ServerReply;

quint16 portOf(const BundledServer &s, Port p)
{
    switch (p) {
    case Port::Primary:
        return s.primaryPort();
    case Port::Backup:
        return s.backupPort();
    case Port::Paipai:
        return s.paipaiPort();
    case Port::Media:
        return s.mediaPort();
    }
    return 0;
}

Reply get(quint16 port, const std::string &target, const httplib::Headers &headers = {})
{
    return serverGet(port, target, headers);
}

std::string gbkToUtf8(const std::string &gbk)
{
    iconv_t cd = iconv_open("UTF-8", "GBK");
    std::string out(gbk.size() * 2 + 16, '\0');
    char *in = const_cast<char *>(gbk.data());
    std::size_t inLeft = gbk.size(), outLeft = out.size();
    char *dst = out.data();
    const std::size_t rc = iconv(cd, &in, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1))
        return "<not GBK>";
    out.resize(out.size() - outLeft);
    return out;
}

QString titleOf(const std::string &html)
{
    static const QRegularExpression re(QStringLiteral("<title>([^<]*)</title>"));
    return re.match(QString::fromStdString(html)).captured(1);
}

// Goods ids in page order, from the title links of the listing's items.
QString listedIds(const std::string &html)
{
    static const QRegularExpression re(QStringLiteral("class=\"title\" href=\"[^\"]*/item/(\\d+)\""));
    QStringList ids;
    auto it = re.globalMatch(QString::fromStdString(html));
    while (it.hasNext())
        ids << it.next().captured(1);
    return ids.join(QLatin1Char(','));
}

int listedCount(const std::string &html)
{
    const QString ids = listedIds(html);
    return ids.isEmpty() ? 0 : static_cast<int>(ids.count(QLatin1Char(',')) + 1);
}

std::string unescapeAmp(std::string s)
{
    for (std::size_t p; (p = s.find("&amp;")) != std::string::npos;)
        s.replace(p, 5, "&");
    return s;
}

// Width and height from a PNG's IHDR or a GIF's logical screen.
QSize pictureSize(const std::string &b)
{
    auto u = [&b](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(b[i])); };
    if (b.size() > 24 && b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0)
        return QSize(int(u(16) << 24 | u(17) << 16 | u(18) << 8 | u(19)),
                     int(u(20) << 24 | u(21) << 16 | u(22) << 8 | u(23)));
    if (b.size() > 10 && b.compare(0, 6, "GIF89a") == 0)
        return QSize(int(u(6) | u(7) << 8), int(u(8) | u(9) << 8));
    return QSize();
}

const char *searchForm
    = "/taobao/tbk_items.php?cid=%1&area=%2&sort=%3&keyword=%4&auto_send=false&is_guarantee=false&mall_item=false"
      "&cash_ondelivery=false&real_describe=false&sevendays_return=false&overseas_item=false&vip_card=false"
      "&cash_coupon=false&start_price=%5&end_price=%6&start_credit=1heart&end_credit=5goldencrown&page_no=%7&timestamp="
      "957";

// Fills %1..%9 of a request format; the values are bytes, put in as they are.
std::string fill(std::string format, const std::vector<std::string> &values)
{
    for (std::size_t i = values.size(); i > 0; --i) {
        const std::string mark = "%" + std::to_string(i);
        for (std::size_t p; (p = format.find(mark)) != std::string::npos;)
            format.replace(p, mark.size(), values[i - 1]);
    }
    return format;
}

std::string search(const char *cid, const char *area, const char *sort, const char *keyword, const char *low,
                   const char *high, const char *page)
{
    return fill(searchForm, {cid, area, sort, keyword, low, high, page});
}

const char *paipaiForm
    = "/xml?ac=1&cluster=1&NewProp=&Property=&sClassid=%1&OrderStyle=%2&PageSize=39&Address=%3&SaleType=&Degree2="
      "&AuthType=&BeginPrice=&EndPrice=&KeyWord=%4&OnlineState=2&PayType1=&PageNum=%5&t=957";

std::string paipai(const char *cid, const char *order, const char *address, const char *keyword, const char *page)
{
    return fill(paipaiForm, {cid, order, address, keyword, page});
}

} // namespace

Q_DECLARE_METATYPE(Port)
Q_DECLARE_METATYPE(std::string)

class TestServerHttp : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    TestBackend m_backend;
    TestBackend::Store m_fixture;
    std::unique_ptr<BundledServer> m_server;

    BundledServer &srv() { return *m_server; }
    QStringList fixtureArgs() const { return m_fixture.args; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(m_backend.failure().empty(), m_backend.failure().c_str());
        qInfo("catalogue store: %s", m_backend.name());
        std::string error;
        QVERIFY2(m_backend.make("fixture", writeFixtureCatalogue, &m_fixture, &error), error.c_str());
        m_server = std::make_unique<BundledServer>(fixtureArgs());
        QVERIFY2(m_server->start(), qPrintable(m_server->failure()));
    }

    void versionAnswer_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("default") << QStringList() << QByteArray("qvrver=1.0.2");
        QTest::newRow("configured") << QStringList {QStringLiteral("--version-answer"), QStringLiteral("1.0.3")}
                                    << QByteArray("qvrver=1.0.3");
    }

    void versionAnswer()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, answer);
        BundledServer s(fixtureArgs() + args);
        QVERIFY2(s.start(), qPrintable(s.failure()));
        QByteArray utf16le;
        for (char c : answer)
            utf16le.append(c).append('\0');
        for (Port p : {Port::Primary, Port::Backup}) {
            const Reply r = get(portOf(s, p), "/taobao/version.php");
            QCOMPARE(r.status, 200);
            QCOMPARE(QByteArray::fromStdString(r.body), utf16le);
        }
    }

    void literalArgumentList()
    {
        BundledServer s({"--version-answer", "2.0.0", "--demo-size", "small"});
        QVERIFY2(s.start(), qPrintable(s.failure()));
        QCOMPARE(QByteArray::fromStdString(get(s.primaryPort(), "/taobao/version.php").body),
                 QByteArray("q\0v\0r\0v\0e\0r\0=\0"
                            "2\0.\0"
                            "0\0.\0"
                            "0\0",
                            24));
    }

    void categoryAnswers_data()
    {
        QTest::addColumn<std::string>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("categories"); // cid:is_parent:name;...
        QTest::newRow("taobao top level") << std::string("/taobao/tb_itemcats.php?parent_cid=0&timestamp=957") << 200
                                          << QStringLiteral("16:true:女装;30:true:男装");
        QTest::newRow("taobao children") << std::string("/taobao/tb_itemcats.php?parent_cid=16&timestamp=1") << 200
                                         << QStringLiteral("1601:true:连衣裙;1602:false:T恤");
        QTest::newRow("taobao leaf") << std::string("/taobao/tb_itemcats.php?parent_cid=1602&timestamp=1") << 200
                                     << QString();
        QTest::newRow("taobao unknown id")
            << std::string("/taobao/tb_itemcats.php?parent_cid=4242&timestamp=1") << 200 << QString();
        QTest::newRow("taobao paipai id")
            << std::string("/taobao/tb_itemcats.php?parent_cid=3100&timestamp=1") << 200 << QString();
        QTest::newRow("taobao hostile id")
            << std::string("/taobao/tb_itemcats.php?parent_cid=%27%20OR%201=1--&timestamp=1") << 200 << QString();
        QTest::newRow("taobao without parent")
            << std::string("/taobao/tb_itemcats.php?timestamp=1") << 400 << QString();
        QTest::newRow("paipai top level")
            << std::string("/paipai/xmldata/0.xml") << 200 << QStringLiteral("3100:true:女装女鞋;3200:true:男装");
        QTest::newRow("paipai children") << std::string("/paipai/xmldata/3100.xml") << 200
                                         << QStringLiteral("310010:false:连衣裙;310011:false:高跟鞋");
        QTest::newRow("paipai leaf") << std::string("/paipai/xmldata/320010.xml") << 200 << QString();
        QTest::newRow("paipai unknown id") << std::string("/paipai/xmldata/77.xml") << 404 << QString();
        QTest::newRow("paipai taobao id") << std::string("/paipai/xmldata/16.xml") << 404 << QString();
        QTest::newRow("paipai path escape")
            << std::string("/paipai/xmldata/..%2F..%2Fetc%2Fpasswd.xml") << 404 << QString();
    }

    void categoryAnswers()
    {
        QFETCH(std::string, path);
        QFETCH(int, status);
        QFETCH(QString, categories);
        const Reply r = get(srv().primaryPort(), path);
        QCOMPARE(r.status, status);
        if (status != 200)
            return;
        QVERIFY2(r.contentType.find("utf-8") != std::string::npos, r.contentType.c_str());
        pugi::xml_document doc;
        QVERIFY(doc.load_buffer(r.body.data(), r.body.size()));
        const auto cats = doc.child("itemcats_get_response").child("item_cats");
        QVERIFY(cats);
        QStringList got;
        for (auto c : cats.children("item_cat"))
            got << QString::fromUtf8(c.child_value("cid")) + QLatin1Char(':')
                    + QString::fromUtf8(c.child_value("is_parent")) + QLatin1Char(':')
                    + QString::fromUtf8(c.child_value("name"));
        QCOMPARE(got.join(QLatin1Char(';')), categories);
    }

    void listing_data()
    {
        QTest::addColumn<std::string>("path");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("ids"); // empty: not checked
        QTest::newRow("category form") << std::string(
            "/taobao/tbk_items.php?sort=commissionVolume_desc&keyword=&cid=16&page_no=1&timestamp=957")
                                       << QStringLiteral("1/5") << 5 << QStringLiteral("3,1,2,5,4");
        QTest::newRow("search form, defaults")
            << search("0", "", "commissionVolume_desc", "", "", "", "1") << QStringLiteral("1/50") << 39 << QString();
        // 江苏,浙江,上海 and 连衣裙, percent-encoded as the program's browser sends them.
        QTest::newRow("search form, filters") << search("0", "%E6%B1%9F%E8%8B%8F,%E6%B5%99%E6%B1%9F,%E4%B8%8A%E6%B5%B7",
                                                        "price_asc", "%E8%BF%9E%E8%A1%A3%E8%A3%99", "", "", "1")
                                              << QStringLiteral("1/2") << 2 << QStringLiteral("2,1");
        QTest::newRow("search form, price range") << search("16", "", "price_desc", "", "50", "150", "1")
                                                  << QStringLiteral("1/2") << 2 << QStringLiteral("3,2");
        QTest::newRow("commissionRate_desc") << search("16", "", "commissionRate_desc", "", "", "", "1")
                                             << QStringLiteral("1/5") << 5 << QStringLiteral("5,3,1,2,4");
        QTest::newRow("last page") << search("0", "", "commissionVolume_desc", "", "", "", "2")
                                   << QStringLiteral("2/50") << 11 << QString();
        QTest::newRow("page past the end")
            << search("0", "", "commissionVolume_desc", "", "", "", "9") << QStringLiteral("9/50") << 0 << QString();
        QTest::newRow("no goods") << search("4242", "", "price_asc", "", "", "", "1") << QStringLiteral("1/0") << 0
                                  << QString();
        QTest::newRow("unparseable numbers")
            << search("16", "", "price_asc", "", "abc", "1,5", "x") << QStringLiteral("1/5") << 5 << QString();
    }

    void listing()
    {
        QFETCH(std::string, path);
        QFETCH(QString, title);
        QFETCH(int, count);
        QFETCH(QString, ids);
        const Reply r = get(srv().primaryPort(), path, {{"Referer", "http://quelvar/"}});
        QCOMPARE(r.status, 200);
        QCOMPARE(QString::fromStdString(r.contentType), QStringLiteral("text/html; charset=utf-8"));
        QVERIFY(r.body.find("<meta charset=\"utf-8\">") != std::string::npos);
        QCOMPARE(titleOf(r.body), title);
        QCOMPARE(listedCount(r.body), count);
        if (!ids.isEmpty())
            QCOMPARE(listedIds(r.body), ids);
    }

    void listingLinksStayOnTheServer()
    {
        const std::string first = search("0", "", "price_asc", "%E8%A1%AC", "", "", "1"); // 衬 (shirts): 45 goods
        const Reply r = get(srv().primaryPort(), first, {{"Referer", "http://quelvar/"}});
        QCOMPARE(titleOf(r.body), QStringLiteral("1/45"));

        // The pager's "next" link: a listing address on the same host, the encoded keyword kept,
        // page_no and timestamp last (the program rewrites addresses from "page_no" on).
        static const QRegularExpression next(QStringLiteral("<a href=\"([^\"]*)\">下一页</a>"));
        const auto m = next.match(QString::fromStdString(r.body));
        QVERIFY(m.hasMatch());
        const std::string href = unescapeAmp(m.captured(1).toStdString());
        QVERIFY2(href.rfind("/taobao/tbk_items.php?", 0) == 0, href.c_str());
        QVERIFY2(href.find("keyword=%E8%A1%AC&") != std::string::npos, href.c_str());
        const std::string tail = "&page_no=2&timestamp=957";
        QVERIFY2(href.size() > tail.size() && href.compare(href.size() - tail.size(), tail.size(), tail) == 0,
                 href.c_str());
        const Reply second = get(srv().primaryPort(), href, {{"Referer", "http://quelvar/"}});
        QCOMPARE(titleOf(second.body), QStringLiteral("2/45"));
        QCOMPARE(listedCount(second.body), 6);

        // Goods and shop links point at the media port, and the pages are there.
        const std::string media = "http://127.0.0.1:" + std::to_string(srv().mediaPort());
        static const QRegularExpression goods(QStringLiteral("class=\"title\" href=\"([^\"]*)\">([^<]*)</a>"));
        const auto g = goods.match(QString::fromStdString(r.body));
        QVERIFY(g.hasMatch());
        const std::string goodsUrl = g.captured(1).toStdString();
        QVERIFY2(goodsUrl.rfind(media + "/item/", 0) == 0, goodsUrl.c_str());
        const Reply goodsPage = get(srv().mediaPort(), goodsUrl.substr(media.size()));
        QCOMPARE(goodsPage.status, 200);
        QVERIFY(goodsPage.body.find(g.captured(2).toStdString()) != std::string::npos);
        QVERIFY(r.body.find("<a href=\"" + media + "/300\">广州数码</a>") != std::string::npos);
        const Reply shop = get(srv().mediaPort(), "/300");
        QCOMPARE(shop.status, 200);
        QVERIFY(shop.body.find("广州数码") != std::string::npos);
        QVERIFY(shop.body.find("白色连衣裙 100%纯棉") != std::string::npos);
        QCOMPARE(get(srv().mediaPort(), "/555").status, 404);
        QCOMPARE(get(srv().mediaPort(), "/item/999").status, 404);
    }

    // Behind a load balancer the links name the balancer: its host and its media port.
    void linksNameThePublicMediaService_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("media"); // %PORT%: the server's own media port
        QTest::newRow("own port") << QStringList() << QStringLiteral("http://127.0.0.1:%PORT%");
        QTest::newRow("public host") << QStringList {QStringLiteral("--public-host"), QStringLiteral("shop.example")}
                                     << QStringLiteral("http://shop.example:%PORT%");
        QTest::newRow("public host and port")
            << QStringList {QStringLiteral("--public-host"), QStringLiteral("127.0.0.1"),
                            QStringLiteral("--public-media-port"), QStringLiteral("18663")}
            << QStringLiteral("http://127.0.0.1:18663");
    }

    void linksNameThePublicMediaService()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, media);
        BundledServer s(fixtureArgs() + args);
        QVERIFY2(s.start(), qPrintable(s.failure()));
        const std::string base = media.replace(QStringLiteral("%PORT%"), QString::number(s.mediaPort())).toStdString();
        const Reply listing
            = get(s.primaryPort(), search("16", "", "price_asc", "", "", "", "1"), {{"Referer", "http://quelvar/"}});
        QVERIFY2(listing.body.find("href=\"" + base + "/item/5\"") != std::string::npos, listing.body.c_str());
        QVERIFY(listing.body.find("<a href=\"" + base + "/100\">") != std::string::npos);
        const Reply answer = get(s.paipaiPort(), paipai("0", "80", "", "", "1"));
        QVERIFY(gbkToUtf8(answer.body).find("<link>" + base + "/item/7</link>") != std::string::npos);
    }

    void refererMark_data()
    {
        QTest::addColumn<std::string>("referer"); // "-": no header at all
        QTest::addColumn<bool>("notice");
        QTest::newRow("missing") << std::string("-") << true;
        QTest::newRow("program mark") << std::string("quelvar") << false;
        QTest::newRow("browser engine form") << std::string("http://quelvar/") << false;
        QTest::newRow("another site") << std::string("http://elsewhere.example/") << true;
        QTest::newRow("our own listing page (a pager click)")
            << std::string("http://127.0.0.1:%PORT%/taobao/tbk_items.php?cid=0&page_no=1") << false;
        QTest::newRow("another server's listing page")
            << std::string("http://elsewhere.example/taobao/tbk_items.php?cid=0") << true;
        QTest::newRow("our server, another page") << std::string("http://127.0.0.1:%PORT%/item/1") << true;
        QTest::newRow("markup") << std::string("<script>x</script>") << true;
    }

    void refererMark()
    {
        QFETCH(std::string, referer);
        QFETCH(bool, notice);
        const std::string portMark = "%PORT%";
        if (const auto at = referer.find(portMark); at != std::string::npos)
            referer.replace(at, portMark.size(), std::to_string(srv().primaryPort()));
        httplib::Headers h;
        if (referer != "-")
            h.emplace("Referer", referer);
        const std::string path = "/taobao/tbk_items.php?sort=commissionVolume_desc&keyword=&cid=30&page_no=1&timestamp="
            + std::string(QTest::currentDataTag());
        const Reply r
            = get(srv().primaryPort(),
                  QString::fromStdString(path).replace(QLatin1Char(' '), QStringLiteral("%20")).toStdString(), h);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body.find("class=\"notice\"") != std::string::npos, notice);
        QVERIFY(r.body.find("<script>") == std::string::npos);
        // The request log has the Referer as received.
        QTRY_VERIFY(srv().log().contains(
            QStringLiteral("referer=\"%1\"").arg(QString::fromStdString(referer == "-" ? "" : referer))));
    }

    void paipaiAnswer()
    {
        // KeyWord=特价, percent-encoded UTF-8 as the program's HTTP layer sends it.
        const Reply r = get(srv().paipaiPort(), paipai("0", "80", "", "%E7%89%B9%E4%BB%B7", "1"));
        QCOMPARE(r.status, 200);
        QCOMPARE(QString::fromStdString(r.contentType), QStringLiteral("text/xml; charset=GBK"));
        QVERIFY(r.body.find("\xCC\xD8\xBC\xDB") != std::string::npos); // 特价 in GBK
        QVERIFY(r.body.find("\xE7\x89\xB9") == std::string::npos); // and not in UTF-8
        QVERIFY(r.body.find("imgL") != std::string::npos);
        const std::string text = gbkToUtf8(r.body);
        pugi::xml_document doc;
        QVERIFY(doc.load_string(text.c_str()));
        std::vector<pugi::xml_node> records;
        for (auto rec : doc.child("list").children("record"))
            records.push_back(rec);
        QCOMPARE(records.size(), std::size_t {2});
        const auto rec = records[0];
        const std::string media = "http://127.0.0.1:" + std::to_string(srv().mediaPort());
        QCOMPARE(QString::fromUtf8(rec.child_value("text")), QStringLiteral("特价红色连衣裙"));
        QCOMPARE(QString::fromUtf8(rec.child_value("commid")), QStringLiteral("7"));
        QCOMPARE(QString::fromUtf8(rec.child_value("nick")), QStringLiteral("杭州小铺"));
        QCOMPARE(QString::fromUtf8(rec.child_value("shoplink")), QStringLiteral("100"));
        QCOMPARE(QString::fromUtf8(rec.child_value("expressprice")), QStringLiteral("10.00"));
        QCOMPARE(QString::fromUtf8(rec.child_value("money")), QStringLiteral("99.00"));
        QCOMPARE(QString::fromUtf8(rec.child_value("addr")), QStringLiteral("浙江 杭州"));
        QCOMPARE(std::string(rec.child_value("link")), media + "/item/7");
        QCOMPARE(std::string(rec.child_value("credit")), media + "/module/icon/credit/seller3.gif");

        // What the result page makes of the fields is served: the picture with "jpg.2" turned into
        // "160x160", credit icon number + 10, the online status of the seller's number.
        std::string img = rec.child_value("img");
        const auto at = img.find("jpg.2");
        QVERIFY2(at != std::string::npos && img.rfind(media, 0) == 0, img.c_str());
        img.replace(at, 5, "160x160");
        const Reply thumb = get(srv().mediaPort(), img.substr(media.size()));
        QCOMPARE(thumb.status, 200);
        QCOMPARE(pictureSize(thumb.body), QSize(160, 160));
        QCOMPARE(get(srv().mediaPort(), "/module/icon/credit/credit_s13.gif").status, 200);
        QCOMPARE(get(srv().mediaPort(), "/pa?p=1:100:16").status, 200);
        QCOMPARE(get(srv().mediaPort(), std::string(rec.child_value("imgL")).substr(media.size())).status, 200);
    }

    void paipaiQueries_data()
    {
        QTest::addColumn<std::string>("path");
        QTest::addColumn<QString>("commids");
        QTest::newRow("whole tree, default order") << paipai("0", "80", "", "", "1") << QStringLiteral("7,8,9,10");
        QTest::newRow("OrderStyle 6") << paipai("0", "6", "", "", "1") << QStringLiteral("10,7,8,9");
        QTest::newRow("OrderStyle 24") << paipai("0", "24", "", "", "1") << QStringLiteral("10,8,9,7");
        QTest::newRow("sClassid subtree") << paipai("3100", "7", "", "", "1") << QStringLiteral("8,7,10");
        QTest::newRow("Address group sent as it stands")
            << paipai("0", "80", "%E6%B1%9F%E6%B5%99%E6%B2%AA", "", "1") << QStringLiteral("7,10");
        QTest::newRow("price range") << std::string(
            "/xml?sClassid=0&OrderStyle=80&PageSize=39&BeginPrice=50&EndPrice=200&PageNum=1")
                                     << QStringLiteral("7,8");
        QTest::newRow("PageSize and PageNum")
            << std::string("/xml?sClassid=0&OrderStyle=6&PageSize=2&PageNum=2&t=1") << QStringLiteral("8,9");
        QTest::newRow("raw UTF-8 keyword") << paipai("0", "80", "", "特价", "1") << QStringLiteral("7,8");
        QTest::newRow("no results") << paipai("9999", "80", "", "", "1") << QString();
        QTest::newRow("page past the end") << paipai("0", "80", "", "", "2") << QString();
    }

    void paipaiQueries()
    {
        QFETCH(std::string, path);
        QFETCH(QString, commids);
        const Reply r = get(srv().paipaiPort(), path);
        QCOMPARE(r.status, 200);
        // "imgL" is the program's sign of results: present exactly when there are records.
        QCOMPARE(r.body.find("imgL") != std::string::npos, !commids.isEmpty());
        pugi::xml_document doc;
        QVERIFY(doc.load_string(gbkToUtf8(r.body).c_str()));
        QVERIFY(doc.child("list"));
        QStringList got;
        for (auto rec : doc.child("list").children("record"))
            got << QString::fromUtf8(rec.child_value("commid"));
        QCOMPARE(got.join(QLatin1Char(',')), commids);
    }

    void hostileInput_data()
    {
        QTest::addColumn<Port>("port");
        QTest::addColumn<std::string>("target");
        QTest::addColumn<int>("status");
        const std::string l = "/taobao/tbk_items.php?cid=0&sort=price_asc&page_no=1&keyword=";
        QTest::newRow("double quote") << Port::Primary << l + "%22" << 200;
        QTest::newRow("single quote") << Port::Primary << l + "'" << 200;
        QTest::newRow("sql in keyword") << Port::Primary << l + "%27%20OR%20%271%27=%271" << 200;
        QTest::newRow("fts syntax") << Port::Primary << l + "a%20OR%20b*" << 200;
        QTest::newRow("fts near") << Port::Primary << l + "NEAR(a%20b)" << 200;
        QTest::newRow("lone percent") << Port::Primary << l + "%" << 200;
        QTest::newRow("percent pairs") << Port::Primary << l + "%%25%%" << 200;
        QTest::newRow("sql in cid") << Port::Primary
                                    << std::string("/taobao/tbk_items.php?cid=%27;DROP%20TABLE%20goods;--") << 200;
        QTest::newRow("invalid utf-8, escaped") << Port::Primary << l + "%FF%FE%C0%AF" << 200;
        QTest::newRow("invalid utf-8, raw") << Port::Primary << l + "\xFF\xFE\xE6\xB7" << 200;
        QTest::newRow("nul byte") << Port::Primary << l + "a%00b" << 200;
        QTest::newRow("control bytes") << Port::Primary << l + "%0D%0AX-Injected:%201" << 200;
        QTest::newRow("overlong keyword") << Port::Primary << l + std::string(300, 'a') << 400;
        QTest::newRow("request line beyond 8 KB") << Port::Primary << l + std::string(9000, 'a') << 414;
        QTest::newRow("huge page number")
            << Port::Primary << std::string("/taobao/tbk_items.php?cid=0&page_no=999999999999999999999999") << 200;
        std::string many = "/taobao/tbk_items.php?cid=0";
        for (int i = 0; i < 400; ++i)
            many += "&x" + std::to_string(i) + "=1";
        QTest::newRow("many parameters") << Port::Primary << many << 200;
        QTest::newRow("category sql") << Port::Primary << std::string("/taobao/tb_itemcats.php?parent_cid=0%27%20--")
                                      << 200;
        QTest::newRow("paipai quote") << Port::Paipai << std::string("/xml?sClassid=0&KeyWord=%27%22") << 200;
        QTest::newRow("paipai invalid utf-8") << Port::Paipai << std::string("/xml?sClassid=%FF&KeyWord=%FF%FE") << 200;
        QTest::newRow("paipai huge PageSize")
            << Port::Paipai << std::string("/xml?sClassid=0&PageSize=999999999999&PageNum=-1") << 200;
        QTest::newRow("paipai overlong keyword") << Port::Paipai << "/xml?KeyWord=" + std::string(400, 'b') << 400;
        QTest::newRow("picture too large") << Port::Media << std::string("/pic/1.99999x99999.jpg") << 400;
        QTest::newRow("picture bad size") << Port::Media << std::string("/pic/1.-5x5.jpg") << 400;
        QTest::newRow("picture of nothing") << Port::Media << std::string("/pic/abc.jpg") << 404;
        QTest::newRow("status garbage") << Port::Media << std::string("/pa?p=%27%3Cx%3E") << 400;
        QTest::newRow("shop number overflow") << Port::Media << std::string("/99999999999999999999") << 404;
        QTest::newRow("credit icon out of range")
            << Port::Media << std::string("/module/icon/credit/credit_s31.gif") << 404;
    }

    void hostileInput()
    {
        QFETCH(Port, port);
        QFETCH(std::string, target);
        QFETCH(int, status);
        const Reply r = get(portOf(srv(), port), target);
        QCOMPARE(r.status, status);
        if (status == 400) {
            // One line saying why.
            QVERIFY(!r.body.empty() && r.body.back() == '\n');
            QCOMPARE(r.body.find('\n'), r.body.size() - 1);
        }
        if (status == 200 && target.rfind("/taobao/tbk_items.php", 0) == 0) {
            static const QRegularExpression form(QStringLiteral("^\\d+/\\d+$"));
            QVERIFY2(form.match(titleOf(r.body)).hasMatch(), qPrintable(titleOf(r.body)));
        }
        if (status == 200 && port == Port::Paipai) {
            pugi::xml_document doc;
            QVERIFY(doc.load_string(gbkToUtf8(r.body).c_str()));
        }
        // Nothing of it harmed the server or the catalogue.
        QVERIFY(srv().isRunning());
        const Reply all = get(srv().primaryPort(), "/taobao/tbk_items.php?cid=0&page_no=1");
        QCOMPARE(titleOf(all.body), QStringLiteral("1/50"));
    }

    void pictures_data()
    {
        QTest::addColumn<std::string>("path");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QSize>("size");
        QTest::newRow("listing thumbnail")
            << std::string("/pic/1.160x160.jpg") << QByteArray("image/png") << QSize(160, 160);
        QTest::newRow("paipai original") << std::string("/pic/1.jpg.2.jpg") << QByteArray("image/png")
                                         << QSize(120, 120);
        QTest::newRow("large") << std::string("/pic/1.jpg") << QByteArray("image/png") << QSize(310, 310);
        QTest::newRow("any size") << std::string("/pic/9.80x60.jpg") << QByteArray("image/png") << QSize(80, 60);
        QTest::newRow("one heart") << std::string("/module/icon/credit/credit_s11.gif") << QByteArray("image/gif")
                                   << QSize(14, 14);
        QTest::newRow("five golden crowns")
            << std::string("/module/icon/credit/credit_s30.gif") << QByteArray("image/gif") << QSize(70, 14);
        QTest::newRow("seller credit form")
            << std::string("/module/icon/credit/seller5.gif") << QByteArray("image/gif") << QSize(70, 14);
        QTest::newRow("online status") << std::string("/pa?p=1:100:16") << QByteArray("image/gif") << QSize(16, 16);
        QTest::newRow("counter picture") << std::string("/counter/stat.gif") << QByteArray("image/gif") << QSize(1, 1);
    }

    void pictures()
    {
        QFETCH(std::string, path);
        QFETCH(QByteArray, type);
        QFETCH(QSize, size);
        const Reply r = get(srv().mediaPort(), path);
        QCOMPARE(r.status, 200);
        QCOMPARE(QByteArray::fromStdString(r.contentType), type);
        QCOMPARE(pictureSize(r.body), size);
    }

    void picturesAreDeterministicAndDistinct()
    {
        const Reply a = get(srv().mediaPort(), "/pic/1.160x160.jpg");
        QCOMPARE(get(srv().mediaPort(), "/pic/1.160x160.jpg").body, a.body);
        QVERIFY(get(srv().mediaPort(), "/pic/2.160x160.jpg").body != a.body);
        QCOMPARE(get(srv().mediaPort(), "/pic/999.160x160.jpg").status, 404);
        QCOMPARE(get(srv().mediaPort(), "/module/icon/credit/credit_s10.gif").status, 404);
        // Seller 100 is online, 200 offline; an unknown number shows offline.
        const Reply online = get(srv().mediaPort(), "/pa?p=1:100:16");
        const Reply offline = get(srv().mediaPort(), "/pa?p=1:200:16");
        QVERIFY(online.body != offline.body);
        QCOMPARE(get(srv().mediaPort(), "/pa?p=1:7777:16").body, offline.body);
    }

    void counterCountsInTheCatalogue()
    {
        auto countInFile = [this] {
            std::int64_t n = 0;
            for (const auto &c : TestBackend::open(m_fixture)->viewCounts())
                n += c.count;
            return n;
        };
        const std::int64_t before = countInFile();
        const Reply script = get(srv().mediaPort(), "/counter/stat.js");
        QCOMPARE(script.status, 200);
        QVERIFY(script.contentType.find("javascript") != std::string::npos);
        get(srv().mediaPort(), "/counter/stat.js");
        get(srv().mediaPort(), "/counter/stat.gif");
        QCOMPARE(countInFile(), before + 3);
        const Reply home = get(srv().mediaPort(), "/counter/");
        QCOMPARE(home.status, 200);
        QVERIFY2(home.body.find("<b id=\"total\">" + std::to_string(before + 3) + "</b>") != std::string::npos,
                 home.body.c_str());
    }

    // Every answer of a server on PostgreSQL is byte for byte that of a server on the SQLite file
    // over the same demo catalogue: every category answer of both trees, listing pages in every
    // order with every filter, keyword and page, Paipai answers, goods and shop pages, the counter.
    // Only the media port in links differs, and is read as one mark.
    void bothStoresServeTheSameBytes()
    {
        if (!m_backend.isPostgres())
            QSKIP("compares the file with PostgreSQL: runs as test_server_http_postgres");
        auto writeDemo = [](const std::string &path, std::string *error) {
            return buildDemoCatalogue(path, DemoSize::Small, error);
        };
        TestBackend::Store fileStore, dbStore;
        std::string error;
        QVERIFY2(m_backend.makeFile("same-bytes", writeDemo, &fileStore, &error), error.c_str());
        QVERIFY2(m_backend.make("same-bytes", writeDemo, &dbStore, &error), error.c_str());
        BundledServer file(fileStore.args), db(dbStore.args);
        QVERIFY2(file.start(), qPrintable(file.failure()));
        QVERIFY2(db.start(), qPrintable(db.failure()));

        int compared = 0;
        auto same = [&](Port port, const std::string &target) {
            const httplib::Headers h = {{"Referer", "http://quelvar/"}};
            Reply a = get(portOf(file, port), target, h), b = get(portOf(db, port), target, h);
            for (auto [reply, media] : {std::pair {&a, file.mediaPort()}, std::pair {&b, db.mediaPort()}}) {
                const std::string mark = "127.0.0.1:" + std::to_string(media);
                for (std::size_t p; (p = reply->body.find(mark)) != std::string::npos;)
                    reply->body.replace(p, mark.size(), "MEDIA");
            }
            ++compared;
            if (a.status != b.status || a.contentType != b.contentType || a.body != b.body) {
                qWarning("%s: file %d %s, database %d %s", target.c_str(), a.status, a.body.substr(0, 200).c_str(),
                         b.status, b.body.substr(0, 200).c_str());
                return false;
            }
            return a.status == 200 || a.status == 404;
        };

        // Both category trees, walked from the top through the answers themselves.
        auto walk = [&](const std::function<std::string(const std::string &)> &pathOf) {
            std::vector<std::string> parents = {"0"};
            for (std::size_t i = 0; i < parents.size(); ++i) {
                const std::string path = pathOf(parents[i]);
                if (!same(Port::Primary, path))
                    return std::vector<std::string> {};
                pugi::xml_document doc;
                doc.load_string(get(file.primaryPort(), path).body.c_str());
                for (auto c : doc.child("itemcats_get_response").child("item_cats").children("item_cat"))
                    if (std::string(c.child_value("is_parent")) == "true")
                        parents.push_back(c.child_value("cid"));
            }
            return parents;
        };
        const auto taobao
            = walk([](const std::string &cid) { return "/taobao/tb_itemcats.php?parent_cid=" + cid + "&timestamp=1"; });
        const auto paipaiCats = walk([](const std::string &cid) { return "/paipai/xmldata/" + cid + ".xml"; });
        QVERIFY(paipaiCats.size() > 5);
        QVERIFY(taobao.size() > 50);
        QVERIFY2(same(Port::Primary, "/paipai/xmldata/77.xml"), "unknown Paipai category");

        // Listing pages: every order over categories of each depth, filters, keywords, pages.
        const char *sorts[] = {"commissionVolume_desc",
                               "commissionRate_desc",
                               "commissionNum_desc",
                               "price_asc",
                               "price_desc",
                               "credit_desc",
                               "bogus"};
        const char *keywords[]
            = {"", "%E7%89%B9%E4%BB%B7", "T%E6%81%A4", "%E8%A3%99", "QV", "qv", "QV-1", "%25", "_", "%5C"};
        for (const std::string &cid : {std::string("0"), taobao[1], taobao[taobao.size() / 2], std::string("4242")})
            for (const char *sort : sorts)
                for (const char *page : {"1", "2", "9"}) {
                    const std::string path = search(cid.c_str(), "", sort, "", "", "", page);
                    QVERIFY2(same(Port::Primary, path), path.c_str());
                }
        for (const char *keyword : keywords)
            for (const char *area : {"", "%E6%B1%9F%E6%B5%99%E6%B2%AA", "%E5%8C%97%E4%BA%AC"})
                for (const char *sort : {"commissionVolume_desc", "price_asc", "credit_desc"}) {
                    const std::string path = search("0", area, sort, keyword, "10", "800", "1");
                    QVERIFY2(same(Port::Primary, path), path.c_str());
                }
        for (const std::string &flags :
             {std::string("&auto_send=true"), std::string("&mall_item=true&is_guarantee=true"),
              std::string("&start_credit=2diamond&end_credit=3crown")}) {
            const std::string path = search("0", "", "sales_desc", "", "", "", "1") + flags;
            QVERIFY2(same(Port::Primary, path), path.c_str());
        }

        // Paipai answers in each order, with keywords and addresses, and their pages.
        for (const char *order : {"80", "6", "7", "9", "24"})
            for (const char *keyword : {"", "%E7%89%B9%E4%BB%B7", "%E7%89%B9"})
                for (const char *page : {"1", "2"}) {
                    const std::string path
                        = paipai(paipaiCats.size() > 1 ? (order[0] == '8' ? "0" : paipaiCats[1].c_str()) : "0", order,
                                 page[0] == '2' ? "%E6%B1%9F%E6%B5%99%E6%B2%AA" : "", keyword, page);
                    QVERIFY2(same(Port::Paipai, path), path.c_str());
                }

        // Goods and shop pages, known and unknown.
        for (int id : {1, 2, 50, 333, 999999})
            QVERIFY(same(Port::Media, "/item/" + std::to_string(id)));
        for (int seller : {100001, 100014, 100027 + 13 * 100, 555})
            QVERIFY(same(Port::Media, "/" + std::to_string(seller)));

        // The counter page after the same views.
        for (BundledServer *s : {&file, &db}) {
            get(s->mediaPort(), "/counter/stat.js");
            get(s->mediaPort(), "/counter/stat.js");
            get(s->mediaPort(), "/counter/stat.gif");
        }
        QVERIFY(same(Port::Media, "/counter/"));
        qInfo("%d answers compared", compared);
    }

    void updateFiles_data()
    {
        QTest::addColumn<bool>("configured");
        QTest::newRow("none configured") << false;
        QTest::newRow("configured") << true;
    }

    void updateFiles()
    {
        QFETCH(bool, configured);
        QByteArray program(1536, '\0');
        for (int i = 0; i < program.size(); ++i)
            program[i] = static_cast<char>((i * 37) & 0xFF);
        const QByteArray signature(64, '\x5A');
        const QString programPath = m_dir.filePath(QStringLiteral("qvr-new"));
        const QString sigPath = m_dir.filePath(QStringLiteral("qvr-new.sig"));
        for (const auto &[path, bytes] : {std::pair {programPath, program}, std::pair {sigPath, signature}}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        QStringList args = fixtureArgs();
        if (configured)
            args << QStringLiteral("--update-file") << programPath << QStringLiteral("--update-sig") << sigPath;
        BundledServer s(args);
        QVERIFY2(s.start(), qPrintable(s.failure()));
        for (Port p : {Port::Primary, Port::Backup}) {
            const Reply exe = get(portOf(s, p), "/taobao/qvr.exe");
            const Reply sig = get(portOf(s, p), "/taobao/qvr.exe.sig");
            QCOMPARE(exe.status, configured ? 200 : 404);
            QCOMPARE(sig.status, configured ? 200 : 404);
            if (configured) {
                QCOMPARE(QByteArray::fromStdString(exe.body), program);
                QCOMPARE(QByteArray::fromStdString(sig.body), signature);
            }
        }
    }

    void dataFileIsMadeOnceFromTheDemo_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("size");
        QTest::addColumn<qint64>("atLeast");
        QTest::addColumn<qint64>("atMost");
        QTest::newRow("full (default)") << QStringList() << QStringLiteral("full") << qint64(15000) << qint64(1000000);
        QTest::newRow("small") << QStringList {QStringLiteral("--demo-size"), QStringLiteral("small")}
                               << QStringLiteral("small") << qint64(1000) << qint64(5000);
    }

    void dataFileIsMadeOnceFromTheDemo()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, size);
        QFETCH(qint64, atLeast);
        QFETCH(qint64, atMost);
        TestBackend::Store store;
        std::string error;
        QVERIFY2(m_backend.fresh(std::string("first-start-") + QTest::currentDataTag(), &store, &error), error.c_str());
        const QString file = QString::fromStdString(store.location);
        BundledServer s(store.args + args);
        QVERIFY2(s.start(), qPrintable(s.failure()));
        QVERIFY(m_backend.isPostgres() || QFileInfo::exists(file));
        const Reply top = get(s.primaryPort(), "/taobao/tb_itemcats.php?parent_cid=0&timestamp=1");
        pugi::xml_document doc;
        QVERIFY(doc.load_string(top.body.c_str()));
        int n = 0;
        for (auto c : doc.child("itemcats_get_response").child("item_cats").children("item_cat")) {
            Q_UNUSED(c);
            ++n;
        }
        QCOMPARE(n, 82);
        const std::string all = "/taobao/tbk_items.php?sort=commissionVolume_desc&keyword=&cid=0&page_no=1&timestamp=1";
        const QString title = titleOf(get(s.primaryPort(), all).body);
        const qint64 total = title.section(QLatin1Char('/'), 1).toLongLong();
        QVERIFY2(total >= atLeast && total <= atMost, qPrintable(title));
        const QString making = QStringLiteral("making the %1 demo catalogue").arg(size);
        QVERIFY(s.log().contains(making));

        // A second start uses the file as it is.
        s.stop();
        const QDateTime made = QFileInfo(file).lastModified();
        QVERIFY2(s.start(), qPrintable(s.failure()));
        QCOMPARE(s.log().count(making), 1);
        QCOMPARE(titleOf(get(s.primaryPort(), all).body), title);
        if (!m_backend.isPostgres())
            QCOMPARE(QFileInfo(file).lastModified(), made);
        s.stop();

        // Asking for the other size over an existing file is refused rather than served silently.
        QProcess p;
        p.start(BundledServer::binaryPath(),
                store.args
                    + QStringList {QStringLiteral("--demo-size"),
                                   size == QLatin1String("full") ? QStringLiteral("small") : QStringLiteral("full"),
                                   QStringLiteral("--primary-port"), QStringLiteral("0"),
                                   QStringLiteral("--backup-port"), QStringLiteral("0"),
                                   QStringLiteral("--paipai-port"), QStringLiteral("0"), QStringLiteral("--media-port"),
                                   QStringLiteral("0")});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(QString::fromUtf8(p.readAllStandardError())
                    .contains(QStringLiteral("holds the %1 demo catalogue").arg(size)));
    }

    void badOptionsStopTheStart_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown option") << QStringList {QStringLiteral("--bogus")} << 2
                                        << QStringLiteral("unknown option --bogus");
        QTest::newRow("bad port") << QStringList {QStringLiteral("--primary-port"), QStringLiteral("70000")} << 2
                                  << QStringLiteral("not a port");
        QTest::newRow("bad version") << QStringList {QStringLiteral("--version-answer"), QStringLiteral("1.0 2")} << 2
                                     << QStringLiteral("--version-answer");
        QTest::newRow("no send rate") << QStringList {QStringLiteral("--send-min-rate"), QStringLiteral("0")} << 2
                                      << QStringLiteral("--send-min-rate must be");
        QTest::newRow("not a catalogue") << QStringList {QStringLiteral("--data"), QStringLiteral("%SELF%")} << 1
                                         << QStringLiteral("not a catalogue");
        QTest::newRow("file and database")
            << QStringList {QStringLiteral("--data"), QStringLiteral("x.sqlite"), QStringLiteral("--database"),
                            QStringLiteral("postgresql://127.0.0.1:1/x")}
            << 2 << QStringLiteral("give one");
        QTest::newRow("database not reachable")
            << QStringList {QStringLiteral("--database"), QStringLiteral("postgresql://u:secret@127.0.0.1:1/x")} << 1
            << QStringLiteral("cannot connect to database x on 127.0.0.1:1 as u");
    }

    void badOptionsStopTheStart()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        args.replaceInStrings(QStringLiteral("%SELF%"), QCoreApplication::applicationFilePath());
        QProcess p;
        p.start(BundledServer::binaryPath(), args);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), exitCode);
        const QString said = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(said.contains(message), qPrintable(said));
        QVERIFY2(!said.contains(QStringLiteral("secret")), qPrintable(said)); // a password never shows
    }

    void busyPortStopsTheStart()
    {
        BundledServer second(fixtureArgs()
                             + QStringList {QStringLiteral("--primary-port"), QString::number(srv().primaryPort())});
        QVERIFY(!second.start());
        QVERIFY2(second.failure().contains(QStringLiteral("cannot listen")), qPrintable(second.failure()));
        QVERIFY(srv().isRunning());
    }
};

QTEST_GUILESS_MAIN(TestServerHttp)
#include "test_server_http.moc"
