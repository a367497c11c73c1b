// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// The listing tabs' table and the tab strip's mouse rules, without any widget.
#include "browser/tab_slots.h"
#include "browser/tab_strip_mouse.h"

#include <QTest>

#include <set>

// Checks two pieces of logic separately: how TabSlots hands out slot numbers and serials, and how
// TabStripMouseRules turns a run of mouse events into a decision to drop an event or close the
// current tab. The mouse tests feed invented events and an invented layout that share one
// coordinate system. The rules object remembers a press in the close box and recognises an event
// it has already decided, so a sequence must go to one object in order, and each new event needs
// an identity of its own.
Q_DECLARE_METATYPE(StripMouseEvent)
Q_DECLARE_METATYPE(StripMouseDecision)

namespace {
using E = StripMouseEvent;

// A strip at (100, 50) whose first tab is current.
StripLayout layout(int current = 0)
{
    StripLayout l;
    l.strip = EdgeRect {100, 50, 560, 600};
    l.current = current;
    // With current at -1 both rectangles keep their default values, which is how a row describes a
    // strip without a current tab.
    if (current >= 0) {
        l.currentItem = EdgeRect {102, 52, 222, 72};
        // CloseBox gets the tab's rectangle relative to the strip; moving the result by the
        // strip's origin (100, 50) matches currentItem, where 2 + 100 = 102 and 2 + 50 = 52.
        l.closeBox = CloseBox(EdgeRect {2, 2, 122, 22}).moved({100, 50});
    }
    return l;
}

QPoint inCloseBox()
{
    // Taken from the computed box rather than written as numbers, so the point follows a change of
    // the box's place. It uses the default layout, so the point stays the same in the row that has
    // no current tab.
    const EdgeRect box = layout().closeBox;
    return {box.left + 6, box.top + 6};
}
// Lies in the current tab, (102, 52) to (222, 72), at a place the rows treat as outside the close
// box.
const QPoint inTab {130, 60};
// Inside the strip's rectangle but below its tabs; the next point is left of and above the whole
// strip.
const QPoint inPage {300, 300};
const QPoint outside {50, 20};

int serial = 0;
E input(E::Kind kind, Qt::MouseButton button, QPoint at)
{
    // Every event its own: the identity of a new event is never that of the one before.
    ++serial;
    // The pointer is just the serial number turned into an address. No object lies there, so it
    // may be compared but never dereferenced.
    return E {kind, button, at, reinterpret_cast<const void *>(quintptr(serial)), quint64(serial)};
}
} // namespace

class TestTabStripRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void slotsLowestFreeFirst();
    void slotsAllInUse();
    void serialsNeverRepeat();
    void mouse_data();
    void mouse();
    void sameEventDecidedOnce();
};

void TestTabStripRules::slotsLowestFreeFirst()
{
    TabSlots table;
    QCOMPARE(table.take().slot, 0);
    QCOMPARE(table.take().slot, 1);
    QCOMPARE(table.take().slot, 2);
    table.release(1);
    QVERIFY(!table.inUse(1));
    // Slot 1 was freed below the used slot 2, so it comes before the untouched 3.
    QCOMPARE(table.take().slot, 1);
    QCOMPARE(table.take().slot, 3);
    QCOMPARE(table.inUseCount(), 4);
    // Numbers that are no slot are free, have no serial and release nothing.
    for (int s : {-1, kListingSlots, 1000}) {
        QVERIFY(!table.inUse(s));
        QCOMPARE(table.serial(s), std::uint64_t(0));
        table.release(s);
    }
    QCOMPARE(table.inUseCount(), 4);
}

void TestTabStripRules::slotsAllInUse()
{
    TabSlots table;
    for (int s = 0; s < kListingSlots; ++s)
        QCOMPARE(table.take().slot, s);
    // A full table answers with slot -1 and serial 0 instead of reusing a slot, so a caller has to
    // check the result before using it as an index.
    const TabSlots::Taken none = table.take();
    QCOMPARE(none.slot, -1);
    QCOMPARE(none.serial, std::uint64_t(0));
    table.release(57);
    // 57 is the only free slot now, so this shows that the failed take left the table usable.
    QCOMPARE(table.take().slot, 57);
}

void TestTabStripRules::serialsNeverRepeat()
{
    TabSlots table;
    std::set<std::uint64_t> seen;
    for (int round = 0; round < 300; ++round) {
        const TabSlots::Taken t = table.take();
        QCOMPARE(t.slot, 0); // the one slot, again and again
        QVERIFY(t.serial != 0);
        QCOMPARE(table.serial(0), t.serial);
        // insert reports false in second when the value was already in the set. The slot is 0 in
        // every round, so only the serial can tell one holder of it from the next.
        QVERIFY2(seen.insert(t.serial).second, "a serial came twice");
        table.release(0);
    }
}

void TestTabStripRules::mouse_data()
{
    QTest::addColumn<QList<StripMouseEvent>>("events");
    QTest::addColumn<int>("current");
    // What the last event of the row decides.
    QTest::addColumn<StripMouseDecision>("decision");
    // The fields are drop, then closeCurrent. A default decision does neither and lets the event
    // pass.
    const StripMouseDecision pass {}, drop {true, false}, close {false, true};
    const auto L = Qt::LeftButton, R = Qt::RightButton, M = Qt::MiddleButton;
    QTest::newRow("press and release in close box")
        << QList<E> {input(E::Press, L, inCloseBox()), input(E::Release, L, inCloseBox())} << 0 << close;
    QTest::newRow("press in box, release outside it")
        << QList<E> {input(E::Press, L, inCloseBox()), input(E::Release, L, inTab)} << 0 << pass;
    QTest::newRow("press outside box, release in it")
        << QList<E> {input(E::Press, L, inTab), input(E::Release, L, inCloseBox())} << 0 << pass;
    QTest::newRow("release in box without press") << QList<E> {input(E::Release, L, inCloseBox())} << 0 << pass;
    // The first release, outside the box, must clear the remembered press; otherwise the second
    // release would close the tab.
    QTest::newRow("a release ends the pressed box")
        << QList<E> {input(E::Press, L, inCloseBox()), input(E::Release, L, inTab), input(E::Release, L, inCloseBox())}
        << 0 << pass;
    QTest::newRow("right press and release in box")
        << QList<E> {input(E::Press, R, inCloseBox()), input(E::Release, R, inCloseBox())} << 0 << drop;
    // The same two points as in the first row, but with no current tab there is nothing to close.
    QTest::newRow("no current tab") << QList<E> {input(E::Press, L, inCloseBox()), input(E::Release, L, inCloseBox())}
                                    << -1 << pass;
    QTest::newRow("double click on current tab") << QList<E> {input(E::DoubleClick, L, inTab)} << 0 << close;
    QTest::newRow("double click in page") << QList<E> {input(E::DoubleClick, L, inPage)} << 0 << pass;
    QTest::newRow("right double click on tab") << QList<E> {input(E::DoubleClick, R, inTab)} << 0 << pass;
    QTest::newRow("right release over page") << QList<E> {input(E::Release, R, inPage)} << 0 << drop;
    QTest::newRow("right release outside strip") << QList<E> {input(E::Release, R, outside)} << 0 << pass;
    QTest::newRow("middle release over page") << QList<E> {input(E::Release, M, inPage)} << 0 << pass;
    QTest::newRow("context menu over page") << QList<E> {input(E::ContextMenu, Qt::NoButton, inPage)} << 0 << drop;
    QTest::newRow("context menu outside strip") << QList<E> {input(E::ContextMenu, Qt::NoButton, outside)} << 0 << pass;
    QTest::newRow("left press in page") << QList<E> {input(E::Press, L, inPage)} << 0 << pass;
}

void TestTabStripRules::mouse()
{
    QFETCH(QList<StripMouseEvent>, events);
    QFETCH(int, current);
    QFETCH(StripMouseDecision, decision);
    // A new object for each row, so a press remembered in one row cannot reach the next.
    TabStripMouseRules rules;
    StripMouseDecision last;
    // Decisions before the last event are overwritten unchecked; those events only build up the
    // state that the last one meets.
    for (const StripMouseEvent &e : events)
        last = rules.decide(e, layout(current));
    QCOMPARE(last.drop, decision.drop);
    QCOMPARE(last.closeCurrent, decision.closeCurrent);
    // A remembered press may outlive the row only if the row ends with a press; after a release,
    // double click or context menu it must be gone.
    QVERIFY(!rules.closeBoxPressed() || events.last().kind == E::Press);
}

void TestTabStripRules::sameEventDecidedOnce()
{
    TabStripMouseRules rules;
    QVERIFY(!rules.closeBoxPressed());
    rules.decide(input(E::Press, Qt::LeftButton, inCloseBox()), layout());
    QVERIFY(rules.closeBoxPressed());
    // Kept in a variable because a second call of input would make a new identity, and the repeat
    // would count as another event.
    const E release = input(E::Release, Qt::LeftButton, inCloseBox());
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the braces.
    QCOMPARE(rules.decide(release, layout()), (StripMouseDecision {false, true}));
    // The release passing again on its way to a parent closes no second tab.
    QCOMPARE(rules.decide(release, layout()), StripMouseDecision {});
    const E menu = input(E::ContextMenu, Qt::NoButton, inPage);
    QCOMPARE(rules.decide(menu, layout()), (StripMouseDecision {true, false}));
    // A repeat gets the default decision, not the earlier answer again, so a dropped event is
    // reported as dropped only once.
    QCOMPARE(rules.decide(menu, layout()), StripMouseDecision {});
}

// Starts only a core application, so a test that needs a widget cannot be added here.
QTEST_GUILESS_MAIN(TestTabStripRules)
#include "tst_tab_strip_rules.moc"
