// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "app/control_catalog.h"

#include <QSet>
#include <QTest>

// Holds the table of the main window's controls to figures and texts written out here: counts,
// unique ids, order, rectangles, drop-down entries and the conversion from dialog units to pixels.
// Two of the tests are driven by data: Qt Test runs the function once for each row its _data()
// partner adds, and the columns are fetched by name. Expected rectangles stay in dialog units, and
// the conversion is tested apart from them, so a failure tells a wrong table from wrong rounding.
class TestControlCatalog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void wholeTemplate();
    void controls_data();
    void controls();
    void dropDownContents();
    void pixels_data();
    void pixels();
};

void TestControlCatalog::wholeTemplate()
{
    const auto &all = MainWindowControls();
    QCOMPARE(int(all.size()), 35);
    QSet<int> ids;
    // Entries without an id all share ControlId::None and would count as duplicates of each other,
    // so they stay out of the set.
    for (const ControlSpec &c : all)
        if (c.id != ControlId::None) {
            QVERIFY2(!ids.contains(ToInt(c.id)), qPrintable(QString::number(ToInt(c.id))));
            ids.insert(ToInt(c.id));
        }
    QCOMPARE(ids.size(), 30); // five static texts carry no id
    // Tab order: trees first, the Paipai search button last.
    QCOMPARE(all.front().id, ControlId::TaobaoTree);
    QCOMPARE(all.back().id, ControlId::PaipaiSearch);
    QCOMPARE(MainWindowClientSize(), QSize(947, 635));
    // The ids are the template's numbers, which the controls' object names carry.
    QCOMPARE(ToInt(ControlId::Keyword), 1012);
    QCOMPARE(ToInt(ControlId::BrowserTabs), 1040);
}

void TestControlCatalog::controls_data()
{
    QTest::addColumn<ControlId>("id");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("dlu");
    QTest::addColumn<bool>("visible");
    // The flags are a set of bits held as unsigned; QFETCH must name the same type as the column.
    QTest::addColumn<unsigned>("flags");
    QTest::newRow("taobao tree") << ControlId::TaobaoTree << QString() << QRect(2, 14, 166, 389) << true
                                 << unsigned(Bordered);
    // Both trees lie on the same rectangle, so just one of them may start visible; the two search
    // buttons below are paired in the same way.
    QTest::newRow("paipai tree hidden, same place")
        << ControlId::PaipaiTree << QString() << QRect(2, 14, 166, 389) << false << unsigned(Bordered);
    QTest::newRow("market tabs") << ControlId::MarketTabs << QString() << QRect(2, 1, 166, 402) << true
                                 << unsigned(HotTrack);
    QTest::newRow("taobao search") << ControlId::TaobaoSearch << QString::fromUtf16(u"搜搜淘宝")
                                   << QRect(603, 2, 25, 30) << true << unsigned(DefaultButton | MultiLine);
    QTest::newRow("paipai search hidden") << ControlId::PaipaiSearch << QString::fromUtf16(u"搜搜拍拍")
                                          << QRect(603, 2, 25, 30) << false << unsigned(DefaultButton | MultiLine);
    QTest::newRow("first page") << ControlId::FirstPage << QString::fromUtf16(u"首页") << QRect(472, 406, 21, 14)
                                << true << unsigned(FlatButton);
    QTest::newRow("page list") << ControlId::PageList << QString() << QRect(528, 406, 44, 75) << true
                               << unsigned(DropDownList);
    QTest::newRow("last page") << ControlId::LastPage << QString::fromUtf16(u"尾页") << QRect(607, 406, 21, 14) << true
                               << unsigned(FlatButton);
    QTest::newRow("keyword") << ControlId::Keyword << QString() << QRect(200, 2, 73, 14) << true << unsigned(Bordered);
    QTest::newRow("location typed") << ControlId::Location << QString() << QRect(553, 2, 48, 30) << true
                                    << unsigned(DropDownEdit);
    QTest::newRow("sort") << ControlId::SortOrder << QString() << QRect(553, 18, 48, 30) << true
                          << unsigned(DropDownList);
    QTest::newRow("credit from") << ControlId::CreditFrom << QString() << QRect(298, 2, 74, 172) << true
                                 << unsigned(DropDownList);
    QTest::newRow("credit to") << ControlId::CreditTo << QString() << QRect(375, 2, 74, 172) << true
                               << unsigned(DropDownList);
    QTest::newRow("seven days") << ControlId::SevenDaysReturn << QString::fromUtf16(u"7天退换")
                                << QRect(310, 21, 44, 10) << true << unsigned(NoFlag);
    QTest::newRow("overseas") << ControlId::Overseas << QString::fromUtf16(u"海外商品") << QRect(505, 21, 48, 10)
                              << true << unsigned(NoFlag);
    QTest::newRow("version label") << ControlId::VersionLabel << QString::fromUtf16(u"当前版本 V1.0.2")
                                   << QRect(281, 410, 132, 8) << true << unsigned(NoFlag);
    QTest::newRow("update hidden") << ControlId::Update << QString::fromUtf16(u"更新程序") << QRect(413, 406, 39, 14)
                                   << false << unsigned(FlatButton);
    // The right edge is 169 + 459 = 628, the same as that of the search buttons, 603 + 25.
    QTest::newRow("browser tabs") << ControlId::BrowserTabs << QString() << QRect(169, 35, 459, 368) << true
                                  << unsigned(FixedWidthTabs);
}

void TestControlCatalog::controls()
{
    QFETCH(ControlId, id);
    QFETCH(QString, text);
    QFETCH(QRect, dlu);
    QFETCH(bool, visible);
    QFETCH(unsigned, flags);
    // QVERIFY leaves the function when it fails, so a missing id never reaches the dereferences
    // below.
    const ControlSpec *c = FindControlSpec(id);
    QVERIFY(c);
    // Rows for controls without a caption hold a null QString, which compares equal to an empty
    // one.
    QCOMPARE(QString::fromUtf16(c->text), text);
    QCOMPARE(QRect(c->x, c->y, c->width, c->height), dlu);
    QCOMPARE(c->visible, visible);
    QCOMPARE(c->flags, flags);
}

// Pins the order of the entries as well as their number, by looking at chosen positions.
void TestControlCatalog::dropDownContents()
{
    const QStringList &loc = LocationEntries();
    QCOMPARE(loc.size(), 66);
    QCOMPARE(loc.first(), QString::fromUtf16(u"所有地区"));
    // Positions are checked in neighbouring pairs, 4 with 5 and 35 with 36: an entry added or lost
    // earlier in the list shifts both.
    QCOMPARE(loc[4], QString::fromUtf16(u"海外"));
    QCOMPARE(loc[5], QString::fromUtf16(u"北京"));
    QCOMPARE(loc[35], QString::fromUtf16(u"哈尔滨"));
    QCOMPARE(loc[36], QString::fromUtf16(u"安徽"));
    QCOMPARE(loc.last(), QString::fromUtf16(u"台湾"));
    // The whole list is compared here, so the five sort orders must keep both their texts and
    // their places.
    QCOMPARE(SortOrderEntries(),
             QString::fromUtf16(u"默认排序,价格低到高,价格高到低,信用高到低,销量高到低").split(u','));
    QCOMPARE(int(TaobaoOnlyFilterIds().size()), 11);
}

void TestControlCatalog::pixels_data()
{
    QTest::addColumn<QRect>("dlu");
    QTest::addColumn<QRect>("px");
    // One unit is 1.5 pixels. The height comes from the edges, not from 389 * 1.5: the top is 14 *
    // 1.5 = 21, the bottom 403 * 1.5 = 604.5, rounded to 605, and 605 - 21 = 584.
    QTest::newRow("even") << QRect(2, 14, 166, 389) << QRect(3, 21, 249, 584);
    // Odd units round half away from zero on both edges, so neighbours still touch.
    QTest::newRow("odd") << QRect(3, 409, 45, 8) << QRect(5, 614, 67, 12);
    // This one starts at 48, where the row above ends (3 + 45). Both give pixel 72: above 5 + 67,
    // here 48 * 1.5. The right edge, 49 * 1.5 = 73.5, rounds to 74, hence the width of 2.
    QTest::newRow("neighbour of odd") << QRect(48, 409, 1, 8) << QRect(72, 614, 2, 12);
}

void TestControlCatalog::pixels()
{
    QFETCH(QRect, dlu);
    QFETCH(QRect, px);
    QCOMPARE(DialogUnitsToPixels(dlu.x(), dlu.y(), dlu.width(), dlu.height()), px);
}

// Only a QCoreApplication is made, so nothing called from these tests may need a widget or a
// screen.
QTEST_GUILESS_MAIN(TestControlCatalog)
#include "tst_control_catalog.moc"
