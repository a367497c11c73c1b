// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
// The server's catalogue and query code, linked directly: searches over a fixture catalogue,
// the demo catalogue's shape, and the readers of query values; on the store of the backend the
// test runs on (test_backend.h).
#include "catalogue_builder.h"
#include "demo_catalogue.h"
#include "fixture_catalogue.h"
#include "gbk.h"
#include "requests.h"
#include "sqlite_catalogue.h"
#include "test_backend.h"
#include "terms.h"
#include "text.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <atomic>
#include <set>
#include <thread>

using namespace quelvar::server;

// Checks the parsers and text readers directly, and runs parsed or hand-built queries against two
// catalogues that live as long as the test object, the fixture and the full demo. initTestCase()
// creates both on the backend of this run and must succeed before the others make sense. A
// function ending in _data supplies the rows for the test of the same name. Tests that crash the
// database or count from many threads make a store of their own, so their writes do not disturb
// the shared ones. This declaration lets id lists be used as a column of test data.
Q_DECLARE_METATYPE(std::vector<std::int64_t>)

namespace {

std::vector<std::int64_t> ids(const GoodsPage &page)
{
    std::vector<std::int64_t> out;
    for (const auto &g : page.items)
        out.push_back(g.id);
    return out;
}

QStringList names(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *n : list)
        out << QString::fromUtf8(n);
    return out;
}

// Orders are compared as text such as "3,1,2", so that a failure prints both of them in full.
QString showIds(const std::vector<std::int64_t> &v)
{
    QStringList s;
    for (auto id : v)
        s << QString::number(id);
    return s.join(QLatin1Char(','));
}

// A digest of every row of the goods, sellers and categories tables.
QByteArray tableDigest(const std::string &path)
{
    // Reads through SQLite itself and not through a Catalogue, so `path` must be a SQLite file on
    // either backend.
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Ordering by the key makes the digest depend on what the rows hold and not on how the file
    // stores them.
    for (const char *sql : {"SELECT * FROM goods ORDER BY id", "SELECT * FROM sellers ORDER BY number",
                            "SELECT * FROM categories ORDER BY market, cid"}) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                // The text is fetched before its length, because SQLite may convert the value and
                // the byte count must be that of the converted text. A NULL gives no bytes and so
                // counts like an empty text.
                const auto *t = sqlite3_column_text(st, c);
                hash.addData(QByteArray(reinterpret_cast<const char *>(t), sqlite3_column_bytes(st, c)));
                // The separator keeps neighbouring columns apart: "ab","c" and "a","bc" would
                // otherwise add the same bytes.
                hash.addData(QByteArrayView("\x1f", 1));
            }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return hash.result();
}

// Every field of a page, for comparing the answers of two stores.
std::string describe(const GoodsPage &page)
{
    // bothStoresAnswerAlike() recognises an empty answer by this first line, so its form must stay
    // in step with the check there.
    std::string out = "total " + std::to_string(page.total) + "\n";
    for (const auto &g : page.items)
        out += std::to_string(g.id) + " " + std::to_string(static_cast<int>(g.market)) + " " + g.cid + " " + g.title
            + " " + std::to_string(g.priceCents) + " " + std::to_string(g.freightCents) + " " + std::to_string(g.flags)
            + " " + std::to_string(g.sales) + " " + std::to_string(g.commissionRatePermille) + " "
            + std::to_string(g.commissionNum) + " " + std::to_string(g.commissionVolumeCents) + " "
            + std::to_string(g.seller.number) + " " + g.seller.nick + " " + g.seller.province + " " + g.seller.city
            + " " + std::to_string(g.seller.creditLevel) + " " + std::to_string(g.seller.online) + "\n";
    return out;
}

// The characters of a UTF-8 text, each as its bytes.
std::vector<std::string> characters(const std::string &text)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = 1;
        // Bytes of the form 10xxxxxx continue a character. "T恤" is 54 E6 81 A4: the first byte
        // stands alone, then E6 takes the two after it. The byte at `i` is taken whatever it is,
        // so the loop moves on even over a stray continuation byte.
        while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80)
            ++n;
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

} // namespace

class TestServerCatalogue : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed from the last to the first, so the catalogues close before m_backend
    // and this folder remove the files beneath them.
    QTemporaryDir m_dir;
    TestBackend m_backend;
    std::unique_ptr<Catalogue> m_fixture;
    std::string m_fullDemo; // the demo as its builder writes it
    std::unique_ptr<Catalogue> m_demo; // the same in the backend's store

    // Fixes the size so that the demo builder fits TestBackend::Writer, which takes just a path
    // and an error.
    static bool writeFullDemo(const std::string &path, std::string *error)
    {
        return buildDemoCatalogue(path, DemoSize::Full, error);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // An unusable backend must end the run here, since every store below is made through it.
        QVERIFY2(m_backend.failure().empty(), m_backend.failure().c_str());
        qInfo("catalogue store: %s", m_backend.name());
        std::string error;
        TestBackend::Store fixture, demo;
        QVERIFY2(m_backend.make("fixture", writeFixtureCatalogue, &fixture, &error), error.c_str());
        m_fixture = TestBackend::open(fixture);
        // The full demo is built twice, once as a plain SQLite file and once through the backend.
        // The file gives bothStoresAnswerAlike() its expected answers and demoIsDeterministic()
        // its reference, also when the backend is PostgreSQL. The two agree only because the
        // builder writes the same rows each time.
        m_fullDemo = m_dir.filePath(QStringLiteral("full.sqlite")).toStdString();
        QVERIFY2(writeFullDemo(m_fullDemo, &error), error.c_str());
        QVERIFY2(m_backend.make("full", writeFullDemo, &demo, &error), error.c_str());
        m_demo = TestBackend::open(demo);
    }

    void search_data()
    {
        QTest::addColumn<QString>("query"); // a Taobao listing query string
        QTest::addColumn<qint64>("total");
        QTest::addColumn<std::vector<std::int64_t>>("order"); // expected ids of page 1 (empty: not checked)

        using V = std::vector<std::int64_t>;
        QTest::newRow("all goods") << "cid=0" << qint64(50) << V {};
        QTest::newRow("no cid") << "" << qint64(50) << V {};
        // Without a sort the goods come by commission volume, largest first: 9000, 5000, 3000,
        // 2000 and 1000 for goods 3, 1, 2, 5 and 4. They sit in categories below 16, none in 16
        // itself.
        QTest::newRow("top category covers its subtree") << "cid=16" << qint64(5) << V {3, 1, 2, 5, 4};
        QTest::newRow("middle category") << "cid=1601" << qint64(3) << V {3, 1, 2};
        QTest::newRow("leaf") << "cid=160101" << qint64(2) << V {1, 2};
        QTest::newRow("unknown category") << "cid=999" << qint64(0) << V {};
        QTest::newRow("paipai id is not a taobao one") << "cid=3100" << qint64(0) << V {};

        QTest::newRow("sort commissionVolume_desc")
            << "cid=16&sort=commissionVolume_desc" << qint64(5) << V {3, 1, 2, 5, 4};
        QTest::newRow("sort commissionRate_desc")
            << "cid=16&sort=commissionRate_desc" << qint64(5) << V {5, 3, 1, 2, 4};
        QTest::newRow("sort commissionNum_desc") << "cid=16&sort=commissionNum_desc" << qint64(5) << V {4, 2, 3, 1, 5};
        QTest::newRow("sort price_asc") << "cid=16&sort=price_asc" << qint64(5) << V {5, 4, 2, 3, 1};
        QTest::newRow("sort price_desc") << "cid=16&sort=price_desc" << qint64(5) << V {1, 3, 2, 4, 5};
        // The sellers of goods 4, 3 and 2 have credit 18, 13 and 8. Goods 1 and 5 share seller 100
        // with credit 3, so the lower id goes first.
        QTest::newRow("sort credit_desc, ties by id") << "cid=16&sort=credit_desc" << qint64(5) << V {4, 3, 2, 1, 5};
        QTest::newRow("unknown sort is the default") << "cid=16&sort=bogus" << qint64(5) << V {3, 1, 2, 5, 4};

        // Seller 100 has 浙江 as province and 杭州 as city, so this row and the next find the same
        // goods through different fields. Its third good, 7, is on Paipai and stays out.
        QTest::newRow("area province") << "cid=0&area=%E6%B5%99%E6%B1%9F" << qint64(2) << V {1, 5}; // 浙江
        QTest::newRow("area city") << "cid=0&area=%E6%9D%AD%E5%B7%9E" << qint64(2) << V {1, 5}; // 杭州
        QTest::newRow("area list")
            << "cid=0&area=%E6%B1%9F%E8%8B%8F,%E6%B5%99%E6%B1%9F,%E4%B8%8A%E6%B5%B7" // 江苏,浙江,上海
            << qint64(4) << V {1, 2, 5, 6};
        // The group stands for the three names of the row before, so sellers 100 and 200 match.
        // Good 6 comes last with a volume of 0.
        QTest::newRow("area group name") << "cid=0&area=%E6%B1%9F%E6%B5%99%E6%B2%AA" << qint64(4)
                                         << V {1, 2, 5, 6}; // 江浙沪
        QTest::newRow("area country") << "cid=0&area=%E6%97%A5%E6%9C%AC" << qint64(1) << V {4}; // 日本
        QTest::newRow("area unknown") << "cid=0&area=%E7%81%AB%E6%98%9F" << qint64(0) << V {}; // 火星

        QTest::newRow("keyword 3 characters (index)")
            << "cid=0&keyword=%E8%BF%9E%E8%A1%A3%E8%A3%99" << qint64(3) << V {3, 1, 2};
        QTest::newRow("keyword 2 characters (scan)") << "cid=0&keyword=T%E6%81%A4" << qint64(2) << V {5, 4};
        QTest::newRow("keyword 1 character") << "cid=0&keyword=%E8%89%B2" << qint64(5) << V {3, 1, 2, 5, 4};
        // Goods 1 and 2 differ in ABC and abc. Both spellings are tried with three characters and
        // with two, because the SQLite file answers those lengths in different ways.
        QTest::newRow("keyword is case-sensitive") << "cid=0&keyword=ABC" << qint64(1) << V {1};
        QTest::newRow("keyword lower case") << "cid=0&keyword=abc" << qint64(1) << V {2};
        QTest::newRow("short keyword is case-sensitive") << "cid=0&keyword=AB" << qint64(1) << V {1};
        QTest::newRow("short keyword lower case") << "cid=0&keyword=ab" << qint64(1) << V {2};
        // As a LIKE wildcard "_" would match all 50 goods. No title contains one, so the literal
        // search finds none.
        QTest::newRow("underscore is no wildcard") << "cid=0&keyword=_" << qint64(0) << V {};
        QTest::newRow("underscores are no wildcards") << "cid=0&keyword=%E8%89%B2___" << qint64(0) << V {};
        QTest::newRow("backslash is literal") << "cid=0&keyword=%5C" << qint64(0) << V {};
        // The percent sign is in the title of good 3 alone. Taken as a wildcard it would find all
        // 50.
        QTest::newRow("percent sign alone") << "cid=0&keyword=%25" << qint64(1) << V {3};
        QTest::newRow("short keyword with percent sign") << "cid=0&keyword=0%25" << qint64(1) << V {3};
        QTest::newRow("keyword with percent sign") << "cid=0&keyword=100%25%E7%BA%AF" << qint64(1) << V {3};
        QTest::newRow("keyword with quotes") << "cid=0&keyword='quote%22" << qint64(1) << V {4};
        // The "%" has no two hex digits after it and so stays as it is, giving the same keyword as
        // "100%25" would.
        QTest::newRow("keyword raw percent") << "cid=0&keyword=100%" << qint64(1) << V {3};
        // Two blanks trim to an empty keyword, which filters nothing, so all five goods of
        // category 16 remain.
        QTest::newRow("keyword blanks trimmed") << "cid=16&keyword=%20%20" << qint64(5) << V {};
        QTest::newRow("keyword not present") << "cid=0&keyword=%E4%B8%8D%E5%AD%98%E5%9C%A8" << qint64(0) << V {};

        QTest::newRow("flag auto_send") << "cid=0&auto_send=true" << qint64(2) << V {1, 6};
        QTest::newRow("flag is_guarantee") << "cid=0&is_guarantee=true" << qint64(1) << V {1};
        QTest::newRow("flag mall_item") << "cid=0&mall_item=true" << qint64(1) << V {2};
        QTest::newRow("flag cash_ondelivery") << "cid=0&cash_ondelivery=true" << qint64(1) << V {3};
        QTest::newRow("flag real_describe") << "cid=0&real_describe=true" << qint64(1) << V {5};
        QTest::newRow("flag sevendays_return") << "cid=0&sevendays_return=true" << qint64(1) << V {5};
        QTest::newRow("flag overseas_item") << "cid=0&overseas_item=true" << qint64(1) << V {4};
        QTest::newRow("flag vip_card") << "cid=0&vip_card=true" << qint64(1) << V {4};
        QTest::newRow("flag cash_coupon") << "cid=0&cash_coupon=true" << qint64(1) << V {6};
        // Required flags must all be present: good 6 has auto_send too but lacks is_guarantee.
        QTest::newRow("two flags together") << "cid=0&auto_send=true&is_guarantee=true" << qint64(1) << V {1};
        QTest::newRow("false is no filter") << "cid=0&auto_send=false&mall_item=false" << qint64(50) << V {};
        // Just the exact value "true" switches a filter on; "TRUE" is ignored like "false".
        QTest::newRow("only true filters") << "cid=0&auto_send=TRUE" << qint64(50) << V {};

        // Query prices are in yuan and stored ones in cents, so 50 to 150 means 5000 to 15000.
        // That leaves good 2 at 5990 and good 3 at 12000.
        QTest::newRow("price range") << "cid=16&start_price=50&end_price=150" << qint64(2) << V {3, 2};
        // Good 4 costs exactly 3500 cents, so it is found only if the upper bound belongs to the
        // range.
        QTest::newRow("price bound inclusive") << "cid=16&end_price=35.00" << qint64(2) << V {5, 4};
        QTest::newRow("price with decimals") << "cid=16&start_price=199.0" << qint64(1) << V {1};
        // "abc" and the exponent form "1e3" both fail to parse, and each bound is dropped on its
        // own instead of refusing the query.
        QTest::newRow("unparseable price is absent") << "cid=16&start_price=abc&end_price=1e3" << qint64(5) << V {};
        // 1diamond is level 6 and 5crown is level 15, which lets in the sellers with credit 8 and
        // 13.
        QTest::newRow("credit range") << "cid=16&start_credit=1diamond&end_credit=5crown" << qint64(2) << V {3, 2};
        QTest::newRow("credit lower bound")
            << "cid=16&start_credit=1goldencrown&end_credit=5goldencrown" << qint64(1) << V {4};
        // Bounds of 20 down to 1 are not swapped; no credit satisfies both.
        QTest::newRow("credit bounds reversed")
            << "cid=16&start_credit=5goldencrown&end_credit=1heart" << qint64(0) << V {};
        QTest::newRow("unknown credit name is absent")
            << "cid=16&start_credit=6heart&end_credit=x" << qint64(5) << V {};

        // With 39 goods a page, page 2 holds the remaining 11. On page 3 the list is empty but the
        // total still says 50.
        QTest::newRow("page 2") << "cid=0&sort=price_asc&page_no=2" << qint64(50) << V {};
        QTest::newRow("page past the end") << "cid=0&page_no=3" << qint64(50) << V {};
    }

    void search()
    {
        QFETCH(QString, query);
        QFETCH(qint64, total);
        QFETCH(std::vector<std::int64_t>, order);
        std::string reason;
        const auto q = parseTaobaoListing(RawQuery::parse(query.toStdString()), &reason);
        QVERIFY2(q, reason.c_str());
        const GoodsPage page = m_fixture->search(*q);
        QCOMPARE(page.total, total);
        // For a total of 50 this gives 39 on page 1 and 50 - 39 = 11 on page 2. Page 3 gives -28,
        // which the outer max turns into 0.
        const std::int64_t expectedOnPage
            = std::max<std::int64_t>(0, std::min<std::int64_t>(39, total - (q->page - 1) * 39));
        QCOMPARE(static_cast<std::int64_t>(page.items.size()), expectedOnPage);
        // An empty `order` means that the row does not care, so only the total and the number of
        // items are checked for it.
        if (!order.empty())
            QCOMPARE(showIds(ids(page)), showIds(order));
    }

    void paipaiSearch_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<std::vector<std::int64_t>>("order");
        using V = std::vector<std::int64_t>;
        // The Paipai rows have no commission volume, so under this style, as under an unknown one,
        // the goods come by ascending id.
        QTest::newRow("OrderStyle 80") << "sClassid=0&OrderStyle=80" << qint64(4) << V {7, 8, 9, 10};
        QTest::newRow("OrderStyle 6 price up") << "sClassid=0&OrderStyle=6" << qint64(4) << V {10, 7, 8, 9};
        QTest::newRow("OrderStyle 7 price down") << "sClassid=0&OrderStyle=7" << qint64(4) << V {9, 8, 7, 10};
        // Goods 9, 8, 10 and 7 belong to sellers with credit 18, 13, 8 and 3. By sales, in the
        // next row, the figures are 500, 50, 20 and 5 for goods 10, 8, 9 and 7.
        QTest::newRow("OrderStyle 9 credit") << "sClassid=0&OrderStyle=9" << qint64(4) << V {9, 8, 10, 7};
        QTest::newRow("OrderStyle 24 sales") << "sClassid=0&OrderStyle=24" << qint64(4) << V {10, 8, 9, 7};
        QTest::newRow("unknown OrderStyle") << "sClassid=0&OrderStyle=x" << qint64(4) << V {7, 8, 9, 10};
        QTest::newRow("sClassid subtree") << "sClassid=3100" << qint64(3) << V {7, 8, 10};
        QTest::newRow("sClassid leaf") << "sClassid=310010" << qint64(2) << V {7, 10};
        QTest::newRow("taobao id is not a paipai one") << "sClassid=16" << qint64(0) << V {};
        QTest::newRow("KeyWord") << "sClassid=0&KeyWord=%E7%89%B9%E4%BB%B7" << qint64(2) << V {7, 8}; // 特价
        QTest::newRow("Address") << "sClassid=0&Address=%E6%B5%99%E6%B1%9F" << qint64(1) << V {7};
        QTest::newRow("Address group") << "sClassid=0&Address=%E6%B1%9F%E6%B5%99%E6%B2%AA" << qint64(2) << V {7, 10};
        QTest::newRow("price range") << "sClassid=0&BeginPrice=50&EndPrice=200" << qint64(2) << V {7, 8};
        // Four goods in pages of three leave good 10 for page 2. The total counts all matches,
        // whatever the page.
        QTest::newRow("PageSize and PageNum") << "sClassid=0&PageSize=3&PageNum=2" << qint64(4) << V {10};
        QTest::newRow("PageNum past the end") << "sClassid=0&PageSize=2&PageNum=3" << qint64(4) << V {};
        QTest::newRow("unparseable PageSize is 39") << "sClassid=0&PageSize=zz" << qint64(4) << V {7, 8, 9, 10};
    }

    void paipaiSearch()
    {
        QFETCH(QString, query);
        QFETCH(qint64, total);
        QFETCH(std::vector<std::int64_t>, order);
        std::string reason;
        const auto q = parsePaipaiSearch(RawQuery::parse(query.toStdString()), &reason);
        QVERIFY2(q, reason.c_str());
        const GoodsPage page = m_fixture->search(*q);
        QCOMPARE(page.total, total);
        // Unlike in search(), an empty `order` is compared too, so such a row demands a page
        // without goods.
        QCOMPARE(showIds(ids(page)), showIds(order));
    }

    void overlongQueriesAreRefused_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("paipai");
        QTest::newRow("keyword") << QStringLiteral("keyword=") + QString(257, QLatin1Char('a')) << false;
        // 257 characters again, but 771 bytes in UTF-8. Both kinds of keyword must be refused.
        QTest::newRow("chinese keyword") << QStringLiteral("keyword=") + QString(257, QChar(0x8863)) << false;
        QStringList many;
        // The 65 names x0 to x64 all differ, so dropping duplicates could not shorten the list.
        for (int i = 0; i < 65; ++i)
            many << QStringLiteral("x%1").arg(i);
        QTest::newRow("area") << QStringLiteral("area=") + many.join(QLatin1Char(',')) << false;
        QTest::newRow("paipai keyword") << QStringLiteral("KeyWord=") + QString(300, QLatin1Char('b')) << true;
    }

    void overlongQueriesAreRefused()
    {
        QFETCH(QString, query);
        QFETCH(bool, paipai);
        std::string reason;
        const RawQuery raw = RawQuery::parse(query.toUtf8().toStdString());
        // Both parsers give the same kind of result, so the checks below serve either one.
        // `reason` must be filled on refusal.
        const auto q = paipai ? parsePaipaiSearch(raw, &reason) : parseTaobaoListing(raw, &reason);
        QVERIFY(!q);
        QVERIFY(!reason.empty());
        QVERIFY(reason.find('\n') == std::string::npos);
    }

    void pageNumbers_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<qint64>("page");
        QTest::newRow("plain") << "7" << qint64(7);
        // The parameter is sent with an empty value here, as "page_no=", and not left out.
        QTest::newRow("absent") << "" << qint64(1);
        QTest::newRow("letters") << "abc" << qint64(1);
        // The whole value must be a number: "2x" is not read as 2 but falls back to page 1.
        QTest::newRow("trailing letters") << "2x" << qint64(1);
        QTest::newRow("zero") << "0" << qint64(1);
        QTest::newRow("negative") << "-5" << qint64(1);
        // A number too large for 64 bits counts as unreadable and gives page 1. The next one fits,
        // so it is cut to MaxPageNumber instead.
        QTest::newRow("overflow") << "99999999999999999999999" << qint64(1);
        QTest::newRow("huge but valid is capped") << "999999999999" << qint64(MaxPageNumber);
    }

    void pageNumbers()
    {
        QFETCH(QString, value);
        QFETCH(qint64, page);
        const auto q = parseTaobaoListing(RawQuery::parse("cid=0&page_no=" + value.toStdString()), nullptr);
        QVERIFY(q);
        QCOMPARE(q->page, page);
    }

    void creditNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("level"); // 0: not a name
        QTest::newRow("1heart") << "1heart" << 1;
        QTest::newRow("5heart") << "5heart" << 5;
        // Each name covers five levels, so 1diamond is 5 + 1 = 6, 3crown is 10 + 3 = 13 and
        // 5goldencrown is 15 + 5 = 20. The digit must be 1 to 5: 6heart does not run on into the
        // diamonds.
        QTest::newRow("1diamond") << "1diamond" << 6;
        QTest::newRow("3crown") << "3crown" << 13;
        QTest::newRow("5goldencrown") << "5goldencrown" << 20;
        QTest::newRow("6heart") << "6heart" << 0;
        QTest::newRow("0crown") << "0crown" << 0;
        QTest::newRow("upper case") << "1Heart" << 0;
        QTest::newRow("empty") << "" << 0;
    }

    void creditNames()
    {
        QFETCH(QString, name);
        QFETCH(int, level);
        QCOMPARE(creditLevelFromName(name.toStdString()).value_or(0), level);
        // Level 0 stands for a refused name here, so the way back from level to name is checked
        // for real levels only.
        if (level)
            QCOMPARE(QString::fromStdString(creditLevelName(level)), name);
    }

    void areaValues_data()
    {
        QTest::addColumn<QString>("area");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("empty") << "" << QStringList {};
        QTest::newRow("one") << "北京" << names({"北京"});
        QTest::newRow("list") << "江苏,浙江,上海" << names({"江苏", "浙江", "上海"});
        // Blanks around a name are trimmed and empty entries vanish, so stray commas add no empty
        // area to the filter.
        QTest::newRow("blanks and empty entries") << " 江苏 ,,浙江," << names({"江苏", "浙江"});
        QTest::newRow("full-width comma") << "香港，澳门" << names({"香港", "澳门"});
        // A group name gives way to its members, in a fixed order that the comparison checks.
        QTest::newRow("group") << "港澳台" << names({"香港", "澳门", "台湾"});
        // A name that is not known passes through unchanged. It stays a filter that matches
        // nothing, as the "area unknown" row of search_data() shows, and does not widen the
        // search.
        QTest::newRow("typed by hand") << "火星" << names({"火星"});
    }

    void areaValues()
    {
        QFETCH(QString, area);
        QFETCH(QStringList, names);
        QStringList got;
        for (const auto &n : expandArea(area.toStdString()))
            got << QString::fromStdString(n);
        QCOMPARE(got, names);
    }

    void textReaders_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("decoded"); // percentDecode then repairUtf8
        QTest::newRow("escapes") << QByteArray("a%20b%2Fc") << QByteArray("a b/c");
        // "+" is not turned into a blank, so a keyword such as "C++" survives.
        QTest::newRow("plus stays") << QByteArray("C++") << QByteArray("C++");
        QTest::newRow("lone percent") << QByteArray("100%") << QByteArray("100%");
        // An escape needs two hex digits. Without them the percent sign and what follows are kept
        // as typed.
        QTest::newRow("bad escape") << QByteArray("%zz%4") << QByteArray("%zz%4");
        QTest::newRow("utf-8") << QByteArray("%E6%B7%98") << QByteArray("\xE6\xB7\x98");
        // Each bad byte becomes one replacement character EF BF BD: one for FF, and two for E6 B7,
        // which lacks its third byte. The literal is split around "a" because a hex escape would
        // otherwise take that letter as another digit.
        QTest::newRow("invalid utf-8") << QByteArray("%FFa%E6%B7")
                                       << QByteArray("\xEF\xBF\xBD"
                                                     "a"
                                                     "\xEF\xBF\xBD\xEF\xBF\xBD");
        // C0 AF spells "/" in two bytes where one is enough, which UTF-8 forbids. The next row is
        // the surrogate D800 in three bytes; both are replaced byte by byte.
        QTest::newRow("overlong form") << QByteArray("%C0%AF") << QByteArray("\xEF\xBF\xBD\xEF\xBF\xBD");
        QTest::newRow("surrogate") << QByteArray("%ED%A0%80") << QByteArray("\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    }

    void textReaders()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, decoded);
        // Repair comes after decoding, since the escapes are what can bring invalid bytes in.
        const std::string out = repairUtf8(percentDecode(input.toStdString()));
        QCOMPARE(QByteArray::fromStdString(out), decoded);
        QVERIFY(isValidUtf8(out));
    }

    void gbkEncoding_data()
    {
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<QByteArray>("gbk");
        QTest::newRow("ascii") << QByteArray("<a>") << QByteArray("<a>");
        QTest::newRow("chinese") << QByteArray("特价") << QByteArray("\xCC\xD8\xBC\xDB");
        QTest::newRow("full-width yuan sign") << QByteArray("￥1")
                                              << QByteArray("\xA3\xA4"
                                                            "1");
        // The four bytes are one character, so they give a single "?" and not four.
        QTest::newRow("not in GBK") << QByteArray("a\xF0\x9F\x98\x80"
                                                  "b")
                                    << QByteArray("a?b");
        // A byte that is not UTF-8 also becomes "?", and the text after it goes on unharmed.
        QTest::newRow("invalid input") << QByteArray("a\xFF"
                                                     "b")
                                       << QByteArray("a?b");
    }

    void gbkEncoding()
    {
        QFETCH(QByteArray, utf8);
        QFETCH(QByteArray, gbk);
        QCOMPARE(QByteArray::fromStdString(utf8ToGbk(utf8.toStdString())), gbk);
    }

    // The program has an icon for each of these ids, in this order; the demo's top level is them.
    void demoTopLevelIsTheIconTable()
    {
        const std::vector<std::string> iconIds = {
            "27",       "50020485", "50020579", "50008164", "50020611", "50020670", "50020808", "50020857", "50020332",
            "50011949", "14",       "20",       "50008090", "11",       "50018264", "50018222", "50012164", "50007218",
            "50018004", "21",       "50016349", "50016348", "50008163", "35",       "50014812", "50005998", "50008165",
            "50020276", "50020275", "50002766", "50016422", "1201",     "1512",     "50012081", "40",       "1101",
            "50010728", "50013886", "50011699", "50010388", "25",       "50011665", "50008907", "99",       "23",
            "50007216", "26",       "50004958", "50005700", "50010788", "50011740", "16",       "34",       "50006843",
            "50006842", "30",       "1625",     "50010404", "50011397", "28",       "33",       "29",       "2813",
            "50011150", "50022703", "50012082", "50012100", "50002768", "50011972", "1801",     "50008075", "50013864",
            "50018252", "50014442", "50014811", "50016891", "50017300", "50017908", "50017652", "50019379", "50019780",
            "50022517"};
        Catalogue &demo = *m_demo;
        // "0" is not a category of its own but the parent that top-level categories name.
        const auto top = demo.children(Marketplace::Taobao, "0");
        QVERIFY(top);
        std::vector<std::string> got;
        for (const auto &c : *top) {
            got.push_back(c.cid);
            QVERIFY(c.isParent);
            QVERIFY(!c.name.empty());
        }
        // The sizes are compared first because that failure prints both numbers, while the
        // comparison of the lists only says that they differ.
        QCOMPARE(got.size(), iconIds.size());
        QVERIFY(got == iconIds);
    }

    void demoTreesAreTwoToThreeDeepWithGoodsInEveryLeaf_data()
    {
        QTest::addColumn<int>("market");
        QTest::newRow("taobao") << static_cast<int>(Marketplace::Taobao);
        QTest::newRow("paipai") << static_cast<int>(Marketplace::Paipai);
    }

    void demoTreesAreTwoToThreeDeepWithGoodsInEveryLeaf()
    {
        QFETCH(int, market);
        const auto m = static_cast<Marketplace>(market);
        Catalogue &demo = *m_demo;
        std::set<std::string> seen;
        int leaves = 0;
        // A failed check inside the lambda returns from that call of `walk` alone. The test is
        // marked as failed, but the calls above it carry on with their other categories.
        std::function<void(const std::string &, int)> walk = [&](const std::string &cid, int depth) {
            const auto kids = demo.children(m, cid);
            QVERIFY(kids);
            for (const auto &k : *kids) {
                // insert() reports a cid already met anywhere in this market's tree. Returning
                // then also keeps a category that is its own descendant from recursing without
                // end.
                QVERIFY2(seen.insert(k.cid).second, k.cid.c_str());
                const auto below = demo.children(m, k.cid);
                QVERIFY(below);
                // The stored isParent mark must agree with what a query for the children really
                // finds.
                QCOMPARE(k.isParent, !below->empty());
                if (k.isParent) {
                    walk(k.cid, depth + 1);
                } else {
                    ++leaves;
                    // Children of "0" have depth 1, so a leaf at the top level fails here, and so
                    // does one at depth 4.
                    QVERIFY2(depth >= 2 && depth <= 3, k.cid.c_str());
                    GoodsQuery q;
                    q.market = m;
                    q.cid = k.cid;
                    QVERIFY2(demo.search(q).total > 0, k.cid.c_str());
                }
            }
        };
        walk("0", 1);
        QVERIFY(leaves > 50);
    }

    void demoHoldsEnoughVariedGoods()
    {
        Catalogue &demo = *m_demo;
        // Without a cid the query covers the whole market, and `total` counts matches beyond the
        // one page returned.
        GoodsQuery q;
        q.market = Marketplace::Taobao;
        const auto taobao = demo.search(q).total;
        q.market = Marketplace::Paipai;
        const auto paipai = demo.search(q).total;
        QVERIFY2(taobao + paipai >= 20000, qPrintable(QString::number(taobao + paipai)));

        // Every credit level, every flag, and locations from the program's list.
        for (int level = 1; level <= 20; ++level) {
            GoodsQuery c;
            // Equal bounds select exactly one level, so a gap anywhere between 1 and 20 is
            // reported with its number.
            c.minCredit = c.maxCredit = level;
            QVERIFY2(demo.search(c).total > 0, qPrintable(QString::number(level)));
        }
        for (const auto &f : flagParameters()) {
            GoodsQuery c;
            // One flag at a time, taken from the table of flag parameters, so a flag added there
            // needs goods in the demo as well.
            c.requiredFlags = f.flag;
            QVERIFY2(demo.search(c).total > 0, f.name);
        }
        for (const char *area : {"北京", "杭州", "新疆", "江浙沪", "珠三角", "港澳台", "海外"}) {
            GoodsQuery c;
            // Province, city and group names are mixed here. expandArea() turns 江浙沪 into its three
            // provinces before the search.
            c.areas = expandArea(area);
            QVERIFY2(demo.search(c).total > 0, area);
        }
    }

    void demoIsDeterministic()
    {
        // The second build needs a path of its own, since the builder refuses one that exists.
        const std::string again = m_dir.filePath(QStringLiteral("full-again.sqlite")).toStdString();
        std::string error;
        QVERIFY2(buildDemoCatalogue(again, DemoSize::Full, &error), error.c_str());
        // Rows are compared and not the files' bytes, which may differ for the same content.
        QCOMPARE(tableDigest(again), tableDigest(m_fullDemo));
    }

    void builderNeverReplacesAFile()
    {
        std::string error;
        // The small size is asked for on purpose: had the file been replaced, its demo_size would
        // no longer say "full".
        QVERIFY(!buildDemoCatalogue(m_fullDemo, DemoSize::Small, &error));
        QVERIFY(!error.empty());
        SqliteCatalogue still(m_fullDemo);
        QCOMPARE(QString::fromStdString(still.meta("demo_size")), QStringLiteral("full"));
    }

    // Both stores answer every search over the same demo with the same goods in the same order:
    // keywords of one to four characters cut from titles (the SQLite file scans for the short
    // ones and uses its trigram index for the others), in either case, with LIKE's wildcard
    // characters, under every order and with filters, on several pages.
    void bothStoresAnswerAlike()
    {
        if (!m_backend.isPostgres())
            QSKIP("compares the file with PostgreSQL: runs as test_server_catalogue_postgres");
        SqliteCatalogue file(m_fullDemo);
        std::vector<std::string> keywords = {"QV", "qv", "QV-", "Q", "v", "V-1",  "%",  "_",    "\\",
                                             "%%", "_V", "Q_",  "-", " ", "特价", "特", "价特", "特价特价"};
        // Visits 30 ids from 1 to 28914, spread over the demo; an id without goods is passed over.
        for (std::int64_t id = 1; id < 29000; id += 997) {
            const auto g = file.goods(id);
            if (!g)
                continue;
            const auto chars = characters(g->title);
            for (std::size_t len = 1; len <= 4; ++len)
                if (chars.size() >= len + 1) {
                    // The remainder leaves room for `len` characters. A title of 10 and a length
                    // of 3 allow starts 0 to 7, and id 998 gives 998 % 8 = 6, so characters 6, 7
                    // and 8 are taken.
                    const std::size_t start = static_cast<std::size_t>(id) % (chars.size() - len + 1);
                    std::string k;
                    // Joined from whole characters, so the keyword is never cut inside a UTF-8
                    // sequence.
                    for (std::size_t i = start; i < start + len; ++i)
                        k += chars[i];
                    keywords.push_back(k);
                }
        }
        int compared = 0, found = 0;
        for (const auto market : {Marketplace::Taobao, Marketplace::Paipai})
            for (const auto &k : keywords)
                for (const auto sort : {SortOrder::CommissionVolumeDesc, SortOrder::PriceAsc, SortOrder::CreditDesc}) {
                    GoodsQuery q;
                    q.market = market;
                    q.keyword = k;
                    q.sort = sort;
                    const std::string expected = describe(file.search(q));
                    QCOMPARE(QString::fromStdString(describe(m_demo->search(q))), QString::fromStdString(expected));
                    ++compared;
                    // rfind() at position 0 tests for a prefix. Only answers with goods count as
                    // found, because two empty answers would agree even if keywords did not work.
                    if (expected.rfind("total 0\n", 0) != 0)
                        ++found;
                }
        // Every order, filters and later pages; ties (equal prices, credits, zero sales) are many.
        for (int sort = 0; sort <= static_cast<int>(SortOrder::SalesDesc); ++sort)
            for (std::int64_t page : {1, 2, 40})
                for (int filter = 0; filter < 4; ++filter) {
                    GoodsQuery q;
                    // Relies on the SortOrder values running from 0 to SalesDesc without a gap; an
                    // order added after SalesDesc would not be covered.
                    q.sort = static_cast<SortOrder>(sort);
                    q.page = page;
                    // Filter 0 sets nothing and so compares the plain listing. The commas in the
                    // later branches keep several assignments under one condition.
                    if (filter == 1)
                        q.areas = expandArea("江浙沪");
                    if (filter == 2)
                        q.requiredFlags = FlagMall | FlagGuarantee, q.minPriceCents = 1000, q.maxPriceCents = 90000;
                    if (filter == 3)
                        q.cid = "16", q.minCredit = 3, q.maxCredit = 12;
                    QCOMPARE(QString::fromStdString(describe(m_demo->search(q))),
                             QString::fromStdString(describe(file.search(q))));
                    ++compared;
                }
        QVERIFY2(found > 100, qPrintable(QString::number(found))); // the keywords found something
        qInfo("%d searches compared", compared);
    }

    // The database crashes and comes back: the same catalogue object answers again without
    // being made anew. While it is down, calls fail as "busy" (503 to the client), not as faults.
    void reconnectsAfterTheDatabaseRestarts()
    {
        if (!m_backend.isPostgres())
            QSKIP("restarts PostgreSQL: runs as test_server_catalogue_postgres");
        TestBackend::Store store;
        std::string error;
        QVERIFY2(m_backend.make("restart", writeFixtureCatalogue, &store, &error), error.c_str());
        const auto cat = TestBackend::open(store);
        // Every pooled connection in use once, so that all of them are broken by the crash.
        std::vector<std::thread> readers;
        // TestBackend::open() passes 4 to the PostgreSQL catalogue, and as many readers run here
        // at once.
        for (int t = 0; t < 4; ++t)
            readers.emplace_back([&cat] { cat->goods(1); });
        for (auto &t : readers)
            t.join();
        // Keeps the value after this count, so the first count after the restart must return
        // exactly one more.
        const std::int64_t counted = cat->countView("script");

        QVERIFY2(m_backend.controlDatabase("kill", &error), error.c_str());
        bool busy = false;
        try {
            // If this call succeeds, `busy` stays false and the test fails: an answer while the
            // cluster is down is as wrong as a plain fault.
            cat->goods(1);
        } catch (const CatalogueError &e) {
            busy = e.busy();
        }
        QVERIFY(busy);
        QVERIFY2(m_backend.controlDatabase("start", &error), error.c_str());

        // The first call is the counter's write, which is never tried twice: it must not be handed
        // one of the broken connections. Nothing counted before the crash is lost.
        QCOMPARE(cat->countView("script"), counted + 1);
        // Eight reads are more than the four connections, to give any one still broken a chance to
        // turn up.
        for (int i = 0; i < 8; ++i) {
            const auto g = cat->goods(1);
            QVERIFY(g);
            QCOMPARE(QString::fromStdString(g->title), QStringLiteral("红色连衣裙 ABC款"));
        }
        // A default query must cover the whole Taobao side of the fixture: 1-6 and the 44 fillers.
        QCOMPARE(cat->search(GoodsQuery {}).total, qint64(50));
    }

    void viewCounterCountsInTheStore()
    {
        // Taken as the starting point, so views counted earlier on the shared fixture do not
        // matter for "script". "image" is expected to be exactly 1, so no other test may count one
        // there.
        const std::int64_t first = m_fixture->countView("script");
        QCOMPARE(m_fixture->countView("script"), first + 1);
        m_fixture->countView("image");
        std::int64_t script = 0, image = 0;
        // Counts are added up by source, so the check holds however many entries the store returns
        // for one.
        for (const auto &c : m_fixture->viewCounts()) {
            if (c.source == "script")
                script += c.count;
            if (c.source == "image")
                image += c.count;
        }
        QCOMPARE(script, first + 1);
        QCOMPARE(image, std::int64_t {1});
    }

    // Requests share the connection pool: a connection that served a read must not carry an old
    // snapshot into its next write (SQLite then refuses the write at once, without waiting).
    void concurrentReadsAndCountsLoseNothing()
    {
        // A new store starts without views, which is what allows an exact total at the end.
        TestBackend::Store store;
        std::string error;
        QVERIFY2(m_backend.make("concurrent", writeFixtureCatalogue, &store, &error), error.c_str());
        const auto opened = TestBackend::open(store);
        Catalogue &cat = *opened;
        std::atomic<int> failures {0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&cat, &failures] {
                for (int i = 0; i < 100; ++i) {
                    // The catch is inside the loop, so one failure does not end the thread's other
                    // rounds. A CatalogueError leaving the thread function would end the whole
                    // program.
                    try {
                        // Three reads come before each count, so the write is likely to get a
                        // connection that has just served a read. A read that throws skips the
                        // count of its round.
                        cat.children(Marketplace::Taobao, "16");
                        cat.goods(1);
                        cat.seller(100);
                        cat.countView("script");
                    } catch (const CatalogueError &) {
                        ++failures;
                    }
                }
            });
        for (auto &t : threads)
            t.join();
        // Checked before the total, since a failed round also lowers that and the cause would be
        // harder to see.
        QCOMPARE(failures.load(), 0);
        std::int64_t total = 0;
        for (const auto &c : cat.viewCounts())
            total += c.count;
        // 8 threads with 100 rounds each make 800. A lower sum means that a count was lost
        // although no call failed.
        QCOMPARE(total, std::int64_t {800});
    }
};

// Runs without a GUI, so no display is needed. The include after it brings in the moc output that
// a Q_OBJECT class defined in a .cpp file needs.
QTEST_GUILESS_MAIN(TestServerCatalogue)
#include "test_server_catalogue.moc"
