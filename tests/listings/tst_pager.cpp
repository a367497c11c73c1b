// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "listings/pager.h"

#include <QTest>

#include <climits>

// Qt Test cases for the arithmetic behind a results pager. A page title such as "1/4000" becomes a
// page and a page count, and from that state come the button flags and the page a click leads to;
// the page names are built from a count alone. The last cases rewrite result addresses for another
// page or sort order. Each table-driven case takes its rows from the function of the same name
// ending in _data, which Qt Test runs first, and fetches the columns by name. The metatype
// declarations let these types serve as columns. No state passes from one case to another.
Q_DECLARE_METATYPE(PageState)
Q_DECLARE_METATYPE(PagerButtons)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// No length is passed on, so the text must end with a zero, as a u"" literal does.
QString zh(const char16_t *s)
{
    return QString::fromUtf16(s);
}
} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared
// here. A slot whose name ends in _data only supplies rows and is not run as a case.
class TestPager : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void titles_data();
    void titles();
    void buttons_data();
    void buttons();
    void pageList();
    void targets_data();
    void targets();
    void rewrites_data();
    void rewrites();
};

void TestPager::titles_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<PageState>("state");
    // A rejected title has no state to compare, so the PageState of these rows only fills the
    // column.
    QTest::newRow("about:blank") << "about:blank" << false << PageState {};
    QTest::newRow("http address") << "http://127.0.0.1:8660/taobao/tbk_items.php?page_no=1" << false << PageState {};
    QTest::newRow("address without t") << "http://1.2.3.4/9/9" << false << PageState {};
    // What the engine shows for a page without a title: its address without the scheme.
    QTest::newRow("schemeless address with port") << "127.0.0.1:8660/1/400" << false << PageState {};
    // The schemeless rows hold no letter t, so a search for that letter alone would let them
    // through and read numbers out of an address.
    QTest::newRow("schemeless host and path") << "example.com/1/400" << false << PageState {};
    QTest::newRow("schemeless bare host") << "127.0.0.1" << false << PageState {};
    QTest::newRow("schemeless host:port") << "127.0.0.1:8660" << false << PageState {};
    QTest::newRow("any t") << "1/4000 items" << false << PageState {};
    // The count is the total divided by 39, rounded up and held between 1 and 99: 4000 / 39 rounds
    // up to 103, which becomes 99.
    QTest::newRow("1/4000") << "1/4000" << true << PageState {1, 99};
    // Without a slash the number is taken as the total and the page stays 0: 123 / 39 rounds up to
    // 4.
    QTest::newRow("123 no slash") << "123" << true << PageState {0, 4};
    QTest::newRow("3/120") << "3/120" << true << PageState {3, 4};
    // 39 items fill one page and the 40th opens a second, while a total of 0 still counts as one
    // page.
    QTest::newRow("1/39") << "1/39" << true << PageState {1, 1};
    QTest::newRow("1/40") << "1/40" << true << PageState {1, 2};
    QTest::newRow("1/0") << "1/0" << true << PageState {1, 1};
    QTest::newRow("1/3861 is 99") << "1/3861" << true << PageState {1, 99};
    // 3822 is 39 * 98, so a division that added a page to exact multiples would give 99 here. At
    // 3861 = 39 * 99 the upper limit would hide that.
    QTest::newRow("1/3822 is 98") << "1/3822" << true << PageState {1, 98};
    QTest::newRow("blanks") << " 2 / 80" << true << PageState {2, 3};
    QTest::newRow("empty") << "" << true << PageState {0, 1};
    // Totals beyond the range of int must not wrap: a huge one ends at 99 and a very negative one
    // at 1.
    QTest::newRow("huge total") << "1/99999999999" << true << PageState {1, 99};
    QTest::newRow("negative total") << "2/-100" << true << PageState {2, 1};
    QTest::newRow("very negative total") << "1/-99999999999" << true << PageState {1, 1};
}

void TestPager::titles()
{
    QFETCH(QString, title);
    QFETCH(bool, taken);
    QFETCH(PageState, state);
    const auto got = PageStateFromTitle(title);
    // QCOMPARE leaves the function when it fails, so the optional is read below only when it holds
    // a value.
    QCOMPARE(got.has_value(), taken);
    if (taken) {
        QCOMPARE(got->page, state.page);
        QCOMPARE(got->count, state.count);
    }
}

void TestPager::buttons_data()
{
    QTest::addColumn<PageState>("state");
    QTest::addColumn<PagerButtons>("buttons");
    // Page 0 stands for an unknown position, so next and last stay off although 0 is below 4.
    QTest::newRow("not known") << PageState {0, 4} << PagerButtons {false, false, false, false};
    QTest::newRow("fresh tab") << PageState {0, 0} << PagerButtons {false, false, false, false};
    QTest::newRow("one page") << PageState {1, 1} << PagerButtons {false, false, false, false};
    // Going back needs a page above 1 and going forward a page below the count, so each end of the
    // range turns off one pair.
    QTest::newRow("first of 99") << PageState {1, 99} << PagerButtons {false, false, true, true};
    QTest::newRow("last of 99") << PageState {99, 99} << PagerButtons {true, true, false, false};
    QTest::newRow("middle") << PageState {5, 99} << PagerButtons {true, true, true, true};
    QTest::newRow("98 of 99") << PageState {98, 99} << PagerButtons {true, true, true, true};
}

void TestPager::buttons()
{
    QFETCH(PageState, state);
    QFETCH(PagerButtons, buttons);
    const PagerButtons got = PagerButtonsFor(state);
    QCOMPARE(got.first, buttons.first);
    QCOMPARE(got.prev, buttons.prev);
    QCOMPARE(got.next, buttons.next);
    QCOMPARE(got.last, buttons.last);
}

void TestPager::pageList()
{
    // A count of 0 gives an empty list, not one with a blank entry.
    QCOMPARE(PageListTexts(0), QStringList());
    QCOMPARE(PageListTexts(1), QStringList {QString::fromUtf16(u"第1页")});
    const QStringList all = PageListTexts(99);
    QCOMPARE(all.size(), 99);
    QCOMPARE(all.first(), QString::fromUtf16(u"第1页"));
    // Indexes start at 0 and pages at 1, so index 41 holds page 42.
    QCOMPARE(all.at(41), QString::fromUtf16(u"第42页"));
    QCOMPARE(all.last(), QString::fromUtf16(u"第99页"));
}

void TestPager::targets_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<PageState>("state");
    QTest::addColumn<int>("page");
    QTest::newRow("page n") << 7 << PageState {3, 99} << 7;
    QTest::newRow("first") << 1 << PageState {3, 99} << 1;
    // The cast gives the value the column's type int, because Qt Test checks the type of what is
    // streamed into a row.
    QTest::newRow("last") << int(LastPage) << PageState {3, 99} << 99;
    QTest::newRow("next from 98") << int(NextPage) << PageState {98, 99} << 99;
    QTest::newRow("previous") << int(PrevPage) << PageState {3, 99} << 2;
    QTest::newRow("last of 4") << int(LastPage) << PageState {1, 4} << 4;
    // A title "-2147483648/..." or "2147483647/..." gives these pages; the steps must not wrap.
    QTest::newRow("next from the highest number") << int(NextPage) << PageState {INT_MAX, 99} << INT_MAX;
    QTest::newRow("previous from the lowest number") << int(PrevPage) << PageState {INT_MIN, 99} << INT_MIN;
}

void TestPager::targets()
{
    QFETCH(int, target);
    QFETCH(PageState, state);
    QFETCH(int, page);
    QCOMPARE(TargetPage(target, state), page);
}

void TestPager::rewrites_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("value"); // page number or sort value
    QTest::addColumn<std::optional<QString>>("result");
    const QString taobao = QStringLiteral(
        "http://127.0.0.1:8660/taobao/tbk_items.php?cid=0&area=%E6%B1%9F%E8%8B%8F,%E6%B5%99&sort=price_asc"
        "&keyword=a%26b%20c&auto_send=false&start_credit=1heart&end_credit=5goldencrown&page_no=7&timestamp=1234");
    // The kept part ends with the "&" before page_no, so the expected addresses can be built by
    // appending to it.
    const QString taobaoKept = taobao.left(taobao.indexOf(u"page_no"));
    const QString paipai = QStringLiteral(
        "/xml?ac=1&cluster=1&NewProp=&Property=&sClassid=0&OrderStyle=80&PageSize=39&Address=%25&SaleType="
        "&Degree2=&AuthType=&BeginPrice=&EndPrice=&KeyWord=%E7%89%B9&OnlineState=2&PayType1=&PageNum=4&t=957");
    const QString paipaiKept = paipai.left(paipai.indexOf(u"PageNum"));
    // Everything from page_no on is written anew, which also replaces the old timestamp 1234. The
    // escapes before it must stay: a decoded %26 would split the keyword into two parameters.
    QTest::newRow("taobao page 2, escapes kept")
        << "taobaoPage" << taobao << "2"
        << std::optional<QString>(taobaoKept + QStringLiteral("page_no=2&timestamp=957"));
    QTest::newRow("taobao page 99") << "taobaoPage" << taobao << "99"
                                    << std::optional<QString>(taobaoKept + QStringLiteral("page_no=99&timestamp=957"));
    // Without the page parameter there is nothing to replace, and the result is an empty optional,
    // not the unchanged address.
    QTest::newRow("taobao without page_no")
        << "taobaoPage" << QStringLiteral("http://h/x?cid=1") << "2" << std::optional<QString>();
    QTest::newRow("paipai page 99") << "paipaiPage" << paipai << "99"
                                    << std::optional<QString>(paipaiKept + QStringLiteral("PageNum=99&t=957"));
    QTest::newRow("paipai page 1") << "paipaiPage" << paipai << "1"
                                   << std::optional<QString>(paipaiKept + QStringLiteral("PageNum=1&t=957"));
    QTest::newRow("paipai without PageNum")
        << "paipaiPage" << QStringLiteral("/xml?ac=1") << "2" << std::optional<QString>();
    QString resorted = taobaoKept;
    resorted.replace(zh(u"sort=price_asc"), zh(u"sort=credit_desc"));
    // A new sort order starts again at page 1, so page_no=7 becomes page_no=1 along with the new
    // sort value.
    QTest::newRow("taobao re-sort from page 7")
        << "taobaoSort" << taobao << "credit_desc"
        << std::optional<QString>(resorted + QStringLiteral("page_no=1&timestamp=957"));
    QString paipaiResorted = paipaiKept;
    paipaiResorted.replace(zh(u"OrderStyle=80"), zh(u"OrderStyle=7"));
    QTest::newRow("paipai re-sort from page 4")
        << "paipaiSort" << paipai << "7" << std::optional<QString>(paipaiResorted + QStringLiteral("PageNum=1&t=957"));
    // The sort value is expected to end at a keyword parameter. This row has none and the next has
    // it before the sort, and both give no result.
    QTest::newRow("taobao sort without keyword marker")
        << "taobaoSort" << QStringLiteral("http://h/tbk_items.php?sort=x&page_no=1") << "price_asc"
        << std::optional<QString>();
    QTest::newRow("taobao keyword before sort")
        << "taobaoSort" << QStringLiteral("http://h/tbk_items.php?&keyword=&sort=x&page_no=1") << "price_asc"
        << std::optional<QString>();
    // Here PageSize has the part that keyword plays in the other kind of address.
    QTest::newRow("paipai sort without PageSize")
        << "paipaiSort" << QStringLiteral("/xml?OrderStyle=80&PageNum=1") << "6" << std::optional<QString>();
}

void TestPager::rewrites()
{
    QFETCH(QString, kind);
    QFETCH(QString, address);
    QFETCH(QString, value);
    QFETCH(std::optional<QString>, result);
    const QString ts = QStringLiteral("957");
    std::optional<QString> got;
    // Any kind not named in the first three branches runs the last one, so a misspelt kind in a
    // row would test the wrong function.
    if (kind == u"taobaoPage")
        got = RewriteTaobaoPage(address, value.toInt(), ts);
    else if (kind == u"paipaiPage")
        got = RewritePaipaiPage(address, value.toInt(), ts);
    else if (kind == u"taobaoSort")
        got = RewriteTaobaoSort(address, value, ts);
    else
        got = RewritePaipaiSort(address, value, ts);
    // Comparing presence first means that both optionals hold a value when they are read below.
    QCOMPARE(got.has_value(), result.has_value());
    if (result)
        QCOMPARE(*got, *result);
}

// No application object is created, so the cases must not need an event loop or other services of
// one.
QTEST_APPLESS_MAIN(TestPager)
#include "tst_pager.moc"
