// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "listings/search_queries.h"

#include <QTest>

#include <functional>

using Edit = std::function<void(TaobaoSearchFilters &)>;
using PaipaiEdit = std::function<void(PaipaiSearchFilters &)>;
// Test data columns hold values by their metatype; with this one, a row can carry a function that
// edits the filters instead of a full set of them.
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(PaipaiEdit)

namespace {
// The query of the defaults (everything as after start, root category), one value per line,
// with one value replaced per row.
QString taobaoWith(const QString &name, const QString &value)
{
    // The order is part of what is tested, since the rows compare whole strings: a parameter
    // moved, dropped or added in the path builder fails every row. The last entry, 957, is the
    // timestamp that taobaoQuery() hands to the builder.
    const QStringList defaults = {QStringLiteral("cid=0"),
                                  QStringLiteral("area="),
                                  QStringLiteral("sort=commissionVolume_desc"),
                                  QStringLiteral("keyword="),
                                  QStringLiteral("auto_send=false"),
                                  QStringLiteral("is_guarantee=false"),
                                  QStringLiteral("mall_item=false"),
                                  QStringLiteral("cash_ondelivery=false"),
                                  QStringLiteral("real_describe=false"),
                                  QStringLiteral("sevendays_return=false"),
                                  QStringLiteral("overseas_item=false"),
                                  QStringLiteral("vip_card=false"),
                                  QStringLiteral("cash_coupon=false"),
                                  QStringLiteral("start_price="),
                                  QStringLiteral("end_price="),
                                  QStringLiteral("start_credit=1heart"),
                                  QStringLiteral("end_credit=5goldencrown"),
                                  QStringLiteral("page_no=1"),
                                  QStringLiteral("timestamp=957")};
    QStringList parts;
    // The '=' in the prefix keeps a name from matching a longer one that starts the same way. Name
    // "area" and value "杭州" turn "area=" into "area=杭州" and leave the other entries as they are.
    // An empty name makes the prefix a bare "=", which no entry starts with, so the defaults come
    // back whole.
    for (const QString &d : defaults)
        parts.append(d.startsWith(name + u'=') ? name + u'=' + value : d);
    // The values are joined as they stand, with no percent-encoding, so a '&' or a blank in a
    // row's value is expected unchanged in the path.
    return QStringLiteral("/taobao/tbk_items.php?") + parts.join(u'&');
}

// The counterpart of taobaoWith() for the other search: it swaps the value of one parameter and
// keeps the order of the rest. An empty name gives the plain defaults.
QString paipaiWith(const QString &name, const QString &value)
{
    // KeyWord is not empty here: this is the query of the root category without a keyword, where
    // 特价 is put in. Rows for another category have to blank it themselves.
    const QStringList defaults
        = {QStringLiteral("ac=1"),        QStringLiteral("cluster=1"),         QStringLiteral("NewProp="),
           QStringLiteral("Property="),   QStringLiteral("sClassid=0"),        QStringLiteral("OrderStyle=80"),
           QStringLiteral("PageSize=39"), QStringLiteral("Address="),          QStringLiteral("SaleType="),
           QStringLiteral("Degree2="),    QStringLiteral("AuthType="),         QStringLiteral("BeginPrice="),
           QStringLiteral("EndPrice="),   QString::fromUtf16(u"KeyWord=特价"), QStringLiteral("OnlineState=2"),
           QStringLiteral("PayType1="),   QStringLiteral("PageNum=1"),         QStringLiteral("t=957")};
    QStringList parts;
    // The comparison is case-sensitive, so a row must spell the parameter as the list does:
    // "KeyWord" is replaced, while "keyword" would leave the defaults untouched.
    for (const QString &d : defaults)
        parts.append(!name.isEmpty() && d.startsWith(name + u'=') ? name + u'=' + value : d);
    return QStringLiteral("/xml?") + parts.join(u'&');
}

// Shortens the rows; the u"" literals keep the Chinese text in UTF-16 from the source to the
// QString.
QString zh(const char16_t *s)
{
    return QString::fromUtf16(s);
}
} // namespace

// Checks the text of the search paths without any network. Each slot ending in _data fills a
// table, and the slot of the same name without the ending runs once per row of it. The two search
// tests start from fixed filters, apply the row's edit and compare the complete path, so a change
// that leaks into a second parameter fails as well.
class TestSearchQueries : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void taobaoQuery_data();
    void taobaoQuery();
    void creditLevelName_data();
    void creditLevelName();
    void caption_data();
    void caption();
    void paipaiSearchQuery_data();
    void paipaiSearchQuery();
    void paipaiCategoryQuery_data();
    void paipaiCategoryQuery();
};

// One row is one change to the filters together with the whole path it must give. Most rows build
// that path with taobaoWith(), naming only the parameter that should differ.
void TestSearchQueries::taobaoQuery_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("expected");
    // The Edit parameter turns a plain lambda into the std::function the column was declared with.
    // Streamed directly into the row, a lambda would keep its own closure type and not match the
    // column.
    auto row = [](const char *name, Edit e, const QString &expected) { QTest::newRow(name) << e << expected; };
    // The value is captured by copy because the edit runs later, in taobaoQuery(), when this
    // function and its arguments are gone.
    const auto location = [](const QString &l) { return Edit([l](TaobaoSearchFilters &f) { f.location = l; }); };
    const auto sort = [](int i) { return Edit([i](TaobaoSearchFilters &f) { f.sortIndex = i; }); };

    row(
        "defaults", [](TaobaoSearchFilters &) {}, taobaoWith({}, {}));
    // "All regions" is a choice in the list but not a place: it must give an empty area, the same
    // as the defaults.
    row("area all", location(zh(u"所有地区")), taobaoWith(QStringLiteral("area"), {}));
    // A group name is replaced by its members, joined with commas: 江浙沪 becomes 江苏,浙江,上海. The next
    // three rows do the same for the other groups.
    row("area jiangzhehu", location(zh(u"江浙沪")), taobaoWith(QStringLiteral("area"), zh(u"江苏,浙江,上海")));
    row("area pearl delta", location(zh(u"珠三角")),
        taobaoWith(QStringLiteral("area"), zh(u"广州,深圳,中山,珠海,佛山,东莞,惠州")));
    row("area hk macau taiwan", location(zh(u"港澳台")), taobaoWith(QStringLiteral("area"), zh(u"香港,澳门,台湾")));
    row("area overseas", location(zh(u"海外")),
        taobaoWith(QStringLiteral("area"),
                   zh(u"美国,英国,法国,瑞士,澳洲,新西兰,加拿大,奥地利,韩国,日本,德国,意大利,"
                      u"西班牙,俄罗斯,泰国,印度,荷兰,新加坡,其它国家")));
    // A name that is not a group passes through as it is, whether city, province or free text. The
    // hand-typed row also shows that its leading blank is not trimmed.
    row("area city", location(zh(u"杭州")), taobaoWith(QStringLiteral("area"), zh(u"杭州")));
    row("area province", location(zh(u"黑龙江")), taobaoWith(QStringLiteral("area"), zh(u"黑龙江")));
    row("area typed by hand", location(zh(u" 火星 & x")), taobaoWith(QStringLiteral("area"), zh(u" 火星 & x")));
    // The index picks the sort order by position, so reordering the choices in the window without
    // the builder breaks these rows.
    row("sort price up", sort(1), taobaoWith(QStringLiteral("sort"), QStringLiteral("price_asc")));
    row("sort price down", sort(2), taobaoWith(QStringLiteral("sort"), QStringLiteral("price_desc")));
    row("sort credit", sort(3), taobaoWith(QStringLiteral("sort"), QStringLiteral("credit_desc")));
    row("sort sales", sort(4), taobaoWith(QStringLiteral("sort"), QStringLiteral("commissionNum_desc")));
    // An index outside the list, below or above, falls back to commissionRate_desc. That is not
    // the order of the defaults, commissionVolume_desc, so the fallback can't be folded into the
    // default case.
    row("sort none", sort(-1), taobaoWith(QStringLiteral("sort"), QStringLiteral("commissionRate_desc")));
    row("sort beyond", sort(5), taobaoWith(QStringLiteral("sort"), QStringLiteral("commissionRate_desc")));
    // The keyword goes in character for character: blanks at both ends stay, and the next row
    // shows that "%20" is neither decoded nor encoded again.
    row(
        "keyword with blanks and amp", [](TaobaoSearchFilters &f) { f.keyword = zh(u" a&b c "); },
        taobaoWith(QStringLiteral("keyword"), zh(u" a&b c ")));
    row(
        "keyword chinese percent", [](TaobaoSearchFilters &f) { f.keyword = zh(u"手机%20"); },
        taobaoWith(QStringLiteral("keyword"), zh(u"手机%20")));
    // Prices are not checked for being numbers. taobaoWith() changes one parameter only, so the
    // second is patched in the finished string; the '&' in the pattern ties it to the empty
    // end_price.
    row(
        "prices as typed",
        [](TaobaoSearchFilters &f) {
            f.lowPrice = QStringLiteral("abc");
            f.highPrice = QStringLiteral("9");
        },
        taobaoWith(QStringLiteral("start_price"), QStringLiteral("abc"))
            .replace(zh(u"end_price=&"), zh(u"end_price=9&")));
    // Bounds in the wrong order are neither swapped nor refused: from 19 and to 0 give
    // start_credit=5goldencrown and end_credit=1heart. The pattern "end_credit=5goldencrown" does
    // not occur in the start_credit part, so only the upper bound is patched.
    row(
        "credit bounds reversed",
        [](TaobaoSearchFilters &f) {
            f.creditFrom = 19;
            f.creditTo = 0;
        },
        taobaoWith(QStringLiteral("start_credit"), QStringLiteral("5goldencrown"))
            .replace(zh(u"end_credit=5goldencrown"), zh(u"end_credit=1heart")));
    row(
        "category", [](TaobaoSearchFilters &f) { f.cid = QStringLiteral("50010788"); },
        taobaoWith(QStringLiteral("cid"), QStringLiteral("50010788")));
    // Each box lands in its own parameter, whatever its place on the window.
    const struct
    {
        const char *row;
        // A pointer to member lets one loop set any of the flags; a new flag needs a line in this
        // table and one in the defaults of taobaoWith().
        bool TaobaoSearchFilters::*flag;
        const char *name;
    } flags[] = {
        {"flag 1019 auto send", &TaobaoSearchFilters::autoSend, "auto_send"},
        {"flag 1020 guarantee", &TaobaoSearchFilters::guarantee, "is_guarantee"},
        {"flag 1029 mall", &TaobaoSearchFilters::mallItem, "mall_item"},
        {"flag 1031 cash on delivery", &TaobaoSearchFilters::cashOnDelivery, "cash_ondelivery"},
        {"flag 1032 real describe", &TaobaoSearchFilters::realDescribe, "real_describe"},
        {"flag 1033 seven days", &TaobaoSearchFilters::sevenDaysReturn, "sevendays_return"},
        {"flag 1035 overseas", &TaobaoSearchFilters::overseasItem, "overseas_item"},
        {"flag 1034 vip", &TaobaoSearchFilters::vipCard, "vip_card"},
        {"flag 1030 coupon", &TaobaoSearchFilters::cashCoupon, "cash_coupon"},
    };
    for (const auto &f : flags) {
        // Copied out of the table so that the lambda holds the pointer itself. The table is local
        // and gone by the time the edit runs.
        auto member = f.flag;
        // With a single flag set, the expected path has one "true" and the rest "false", so two
        // flags swapped in the builder fail both of their rows.
        row(
            f.row, [member](TaobaoSearchFilters &x) { x.*member = true; },
            taobaoWith(QLatin1String(f.name), QStringLiteral("true")));
    }
}

// Runs one row: base filters, then the row's edit, then the comparison of the whole path.
void TestSearchQueries::taobaoQuery()
{
    QFETCH(Edit, edit);
    QFETCH(QString, expected);
    TaobaoSearchFilters f;
    // The category and the location are set before the edit so that a row can override them; the
    // other fields keep the values a new TaobaoSearchFilters has, which are under test too.
    f.cid = QStringLiteral("0");
    f.location = zh(u"所有地区");
    edit(f);
    QCOMPARE(TaobaoSearchPath(f, QStringLiteral("957")), expected);
}

// The levels come in groups of five, and the rows take the edges of each group. Index 14 is the
// fifth of the third group, hence 5crown, and 15 opens the next with 1goldencrown. No selection,
// -1, counts as the lowest level.
void TestSearchQueries::creditLevelName_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::newRow("none") << -1 << "1heart";
    QTest::newRow("0") << 0 << "1heart";
    QTest::newRow("4") << 4 << "5heart";
    QTest::newRow("5") << 5 << "1diamond";
    QTest::newRow("9") << 9 << "5diamond";
    QTest::newRow("10") << 10 << "1crown";
    QTest::newRow("14") << 14 << "5crown";
    QTest::newRow("15") << 15 << "1goldencrown";
    QTest::newRow("19") << 19 << "5goldencrown";
}

void TestSearchQueries::creditLevelName()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QCOMPARE(CreditLevelName(index), name);
}

// The caption is the keyword if there is one, otherwise the category's name. A keyword of one
// blank is not empty and is shown as it is, so trimming it would change the result.
void TestSearchQueries::caption_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("caption");
    QTest::newRow("no keyword: category") << QString() << zh(u"所有商品");
    QTest::newRow("keyword") << zh(u"a & b") << zh(u"a & b");
    QTest::newRow("blank keyword counts") << QStringLiteral(" ") << QStringLiteral(" ");
}

void TestSearchQueries::caption()
{
    QFETCH(QString, keyword);
    QFETCH(QString, caption);
    QCOMPARE(ListingCaption(keyword, zh(u"所有商品")), caption);
}

// Same scheme as taobaoQuery_data(), with the differences of this search in the rows: the keyword
// put in for the root category, numeric sort codes and location groups left as typed.
void TestSearchQueries::paipaiSearchQuery_data()
{
    QTest::addColumn<PaipaiEdit>("edit");
    QTest::addColumn<QString>("expected");
    auto row = [](const char *name, PaipaiEdit e, const QString &expected) { QTest::newRow(name) << e << expected; };
    const auto sort = [](int i) { return PaipaiEdit([i](PaipaiSearchFilters &f) { f.sortIndex = i; }); };
    row(
        "root defaults: bargains", [](PaipaiSearchFilters &) {}, paipaiWith({}, {}));
    // A typed keyword takes the place of 特价 in the root category; the two are not combined.
    row(
        "root with keyword", [](PaipaiSearchFilters &f) { f.keyword = zh(u"手机"); },
        paipaiWith(QStringLiteral("KeyWord"), zh(u"手机")));
    // Outside the root category an empty keyword stays empty. Two parameters differ from the
    // defaults here, sClassid by name and KeyWord by the replacement.
    row(
        "other category no keyword", [](PaipaiSearchFilters &f) { f.cid = QStringLiteral("201"); },
        paipaiWith(QStringLiteral("sClassid"), QStringLiteral("201")).replace(zh(u"KeyWord=特价"), zh(u"KeyWord=")));
    // Unlike the other search, the group name 江浙沪 is sent as it is and not expanded into its
    // members.
    row(
        "location group unexpanded", [](PaipaiSearchFilters &f) { f.location = zh(u"江浙沪"); },
        paipaiWith(QStringLiteral("Address"), zh(u"江浙沪")));
    row(
        "location typed", [](PaipaiSearchFilters &f) { f.location = zh(u"x&y "); },
        paipaiWith(QStringLiteral("Address"), zh(u"x&y ")));
    // The codes follow no sequence, so each index has its own row. No selection, -1, gives the
    // same code as index 0.
    row("sort default", sort(0), paipaiWith(QStringLiteral("OrderStyle"), QStringLiteral("80")));
    row("sort price up", sort(1), paipaiWith(QStringLiteral("OrderStyle"), QStringLiteral("6")));
    row("sort price down", sort(2), paipaiWith(QStringLiteral("OrderStyle"), QStringLiteral("7")));
    row("sort credit", sort(3), paipaiWith(QStringLiteral("OrderStyle"), QStringLiteral("9")));
    row("sort sales", sort(4), paipaiWith(QStringLiteral("OrderStyle"), QStringLiteral("24")));
    row("sort none", sort(-1), paipaiWith(QStringLiteral("OrderStyle"), QStringLiteral("80")));
    // Text that is no number is kept, inner blank included. BeginPrice is set by name and EndPrice
    // by replacing its empty value.
    row(
        "prices as typed",
        [](PaipaiSearchFilters &f) {
            f.lowPrice = QStringLiteral("1 0");
            f.highPrice = QStringLiteral("x");
        },
        paipaiWith(QStringLiteral("BeginPrice"), QStringLiteral("1 0")).replace(zh(u"EndPrice=&"), zh(u"EndPrice=x&")));
}

void TestSearchQueries::paipaiSearchQuery()
{
    QFETCH(PaipaiEdit, edit);
    QFETCH(QString, expected);
    PaipaiSearchFilters f;
    // The base is the root category with all regions, which must leave Address empty; the edit
    // comes after it so that it can change either.
    f.cid = QStringLiteral("0");
    f.location = zh(u"所有地区");
    edit(f);
    QCOMPARE(PaipaiSearchPath(f, QStringLiteral("957")), expected);
}

// A category opened without a search must give the same path as a search there with nothing filled
// in, so the expected strings come from the same helper. Category 0 gets the keyword 特价, 201 an
// empty one.
void TestSearchQueries::paipaiCategoryQuery_data()
{
    QTest::addColumn<QString>("cid");
    QTest::addColumn<QString>("expected");
    QTest::newRow("root: bargains") << QStringLiteral("0") << paipaiWith({}, {});
    QTest::newRow("category: no keyword")
        << QStringLiteral("201")
        << paipaiWith(QStringLiteral("sClassid"), QStringLiteral("201")).replace(zh(u"KeyWord=特价"), zh(u"KeyWord="));
}

void TestSearchQueries::paipaiCategoryQuery()
{
    QFETCH(QString, cid);
    QFETCH(QString, expected);
    QCOMPARE(PaipaiCategoryPath(cid, QStringLiteral("957")), expected);
}

// The path builders are called directly and need no event loop, so no application object is
// created.
QTEST_APPLESS_MAIN(TestSearchQueries)
#include "tst_search_queries.moc"
