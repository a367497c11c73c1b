// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// The plan for a page turn or a re-sort of a listing tab, from its marketplace and addresses.
#include "listings/listing_navigator.h"

#include <QTest>

// Runs PlanListing over a table of cases and compares the plan it returns field by field.
// plans_data gives each row a marketplace, the address shown, the address stored, a page state and
// an action, with the expected plan built by plan or stopOnly; plans then runs once per row. No
// window, browser or server takes part, as all addresses are plain strings. The metatype
// declarations let these types travel as columns of the table.
Q_DECLARE_METATYPE(Marketplace)
Q_DECLARE_METATYPE(PageState)
Q_DECLARE_METATYPE(ListingAction)
Q_DECLARE_METATYPE(ListingPlan)

namespace {
// A fixed text in place of the current time, so that an expected address can be compared whole,
// down to its last parameter.
const QString ts = QStringLiteral("T");
// Differs from taobaoStored in its sort, its keyword parameter and its page 3, so a plan built
// from the wrong one of the two gives a different address.
const QString taobaoShown
    = QStringLiteral("http://h/taobao/tbk_items.php?sort=commissionVolume_desc&keyword=&cid=16&page_no=3&timestamp=1");
const QString taobaoStored = QStringLiteral("http://h/taobao/tbk_items.php?cid=16&page_no=1&timestamp=0");
const QString paipaiQuery
    = QStringLiteral("/xml?ac=1&cluster=1&sClassid=7&OrderStyle=80&PageSize=39&Address=&KeyWord=%D2%C2&PageNum=3&t=1");

// Sets stop as well, because each row that expects a new address also expects the tab to be
// stopped.
ListingPlan plan(ListingPlan::Kind kind, const QString &address, int page)
{
    ListingPlan p;
    p.kind = kind;
    p.stop = true;
    p.address = address;
    p.page = page;
    return p;
}

// Kind, address and page keep their defaults, so a row that expects this fails if the plan carries
// a half-built address or a new page number.
ListingPlan stopOnly()
{
    ListingPlan p;
    p.stop = true;
    return p;
}
} // namespace

class TestListingNavigator : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void plans_data();
    void plans();
};

void TestListingNavigator::plans_data()
{
    QTest::addColumn<Marketplace>("market");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<PageState>("state");
    QTest::addColumn<ListingAction>("action");
    QTest::addColumn<ListingPlan>("expected");
    // Page 3 of 9 lies away from both ends, so that next (4), previous (2), last (9) and first (1)
    // all give different numbers.
    const PageState p3of9 {3, 9};
    // The shown address up to its page_no. A page turn must keep this part as it is and write only
    // the page and timestamp anew.
    const QString taobaoKept
        = QStringLiteral("http://h/taobao/tbk_items.php?sort=commissionVolume_desc&keyword=&cid=16&");
    const QString paipaiKept
        = QStringLiteral("/xml?ac=1&cluster=1&sClassid=7&OrderStyle=80&PageSize=39&Address=&KeyWord=%D2%C2&");
    const auto N = ListingPlan::Navigate, F = ListingPlan::Fetch;

    // Taobao: from the address the browser shows, not the one the tab was opened with.
    QTest::newRow("taobao next") << Marketplace::Taobao << taobaoShown << taobaoStored << p3of9
                                 << ListingAction::toPage(NextPage)
                                 << plan(N, taobaoKept + QStringLiteral("page_no=4&timestamp=T"), 4);
    QTest::newRow("taobao previous") << Marketplace::Taobao << taobaoShown << taobaoStored << p3of9
                                     << ListingAction::toPage(PrevPage)
                                     << plan(N, taobaoKept + QStringLiteral("page_no=2&timestamp=T"), 2);
    // The 9 comes from the count in the page state, as the address itself holds no total.
    QTest::newRow("taobao last") << Marketplace::Taobao << taobaoShown << taobaoStored << p3of9
                                 << ListingAction::toPage(LastPage)
                                 << plan(N, taobaoKept + QStringLiteral("page_no=9&timestamp=T"), 9);
    QTest::newRow("taobao first") << Marketplace::Taobao << taobaoShown << taobaoStored << p3of9
                                  << ListingAction::toPage(1)
                                  << plan(N, taobaoKept + QStringLiteral("page_no=1&timestamp=T"), 1);
    QTest::newRow("taobao page from list")
        << Marketplace::Taobao << taobaoShown << taobaoStored << p3of9 << ListingAction::toPage(7)
        << plan(N, taobaoKept + QStringLiteral("page_no=7&timestamp=T"), 7);
    // Page 3 of the old order means nothing in the new one, so a re-sort goes back to page 1 while
    // cid and keyword stay.
    QTest::newRow("taobao sort to page 1")
        << Marketplace::Taobao << taobaoShown << taobaoStored << p3of9 << ListingAction::sortBy(1)
        << plan(N, QStringLiteral("http://h/taobao/tbk_items.php?sort=price_asc&keyword=&cid=16&page_no=1&timestamp=T"),
                1);
    // The shown address has no page_no to replace. The stored one has, yet it must not be used
    // instead: the plan only stops the tab.
    QTest::newRow("taobao page without marker")
        << Marketplace::Taobao << QStringLiteral("http://h/item.htm?id=7") << taobaoStored << p3of9
        << ListingAction::toPage(NextPage) << stopOnly();
    QTest::newRow("taobao sort without marker") << Marketplace::Taobao << QStringLiteral("http://h/item.htm?id=7")
                                                << taobaoStored << p3of9 << ListingAction::sortBy(2) << stopOnly();

    // Paipai: from the stored query; the browser shows a written page.
    QTest::newRow("paipai next") << Marketplace::Paipai << QStringLiteral("quelvar-page:1") << paipaiQuery << p3of9
                                 << ListingAction::toPage(NextPage)
                                 << plan(F, paipaiKept + QStringLiteral("PageNum=4&t=T"), 4);
    // The shown address is empty here, which must make no difference, since a Paipai plan reads
    // the stored query alone.
    QTest::newRow("paipai last") << Marketplace::Paipai << QString() << paipaiQuery << p3of9
                                 << ListingAction::toPage(LastPage)
                                 << plan(F, paipaiKept + QStringLiteral("PageNum=9&t=T"), 9);
    // OrderStyle changes from 80 to 24 in the middle of the query and PageNum from 3 to 1 at its
    // end; the escapes in KeyWord must come through unchanged.
    QTest::newRow("paipai sort to page 1")
        << Marketplace::Paipai << QString() << paipaiQuery << p3of9 << ListingAction::sortBy(4)
        << plan(F,
                QStringLiteral(
                    "/xml?ac=1&cluster=1&sClassid=7&OrderStyle=24&PageSize=39&Address=&KeyWord=%D2%C2&PageNum=1&t=T"),
                1);
    QTest::newRow("paipai query without marker") << Marketplace::Paipai << QString() << QStringLiteral("/xml?ac=1")
                                                 << p3of9 << ListingAction::toPage(NextPage) << stopOnly();
    // Page turns are bounded by the pager's buttons, not here.
    QTest::newRow("previous of unknown page")
        << Marketplace::Paipai << QString() << paipaiQuery << PageState {} << ListingAction::toPage(PrevPage)
        << plan(F, paipaiKept + QStringLiteral("PageNum=-1&t=T"), -1);

    // A tab of neither marketplace is neither stopped nor changed.
    QTest::newRow("no marketplace") << Marketplace::None << taobaoShown << paipaiQuery << p3of9
                                    << ListingAction::toPage(NextPage) << ListingPlan {};
}

void TestListingNavigator::plans()
{
    QFETCH(Marketplace, market);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    QFETCH(PageState, state);
    QFETCH(ListingAction, action);
    QFETCH(ListingPlan, expected);
    const ListingPlan got = PlanListing(market, shown, stored, state, action, ts);
    // Compared one field at a time, so that a failure names the field that differs.
    QCOMPARE(got.kind, expected.kind);
    QCOMPARE(got.stop, expected.stop);
    QCOMPARE(got.address, expected.address);
    QCOMPARE(got.page, expected.page);
}

QTEST_GUILESS_MAIN(TestListingNavigator)
#include "tst_listing_navigator.moc"
