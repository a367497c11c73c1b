// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "browser/tab_lifecycle_policy.h"

#include <QTest>

#include <cstring>

// Checks the choice of which tabs stay active, freeze or are discarded as a plain calculation,
// with no pages, timers or real clock. A data row holds the facts of some tabs, the state expected
// for each of them in the same order, and the time expected for the next review. The one test body
// runs PlanTabLives on a row under a fixed policy and compares both parts of the plan. The
// metatype declarations let these types serve as data columns.
Q_DECLARE_METATYPE(std::vector<TabLifeFacts>)
Q_DECLARE_METATYPE(std::vector<TabPageState>)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {
constexpr auto A = TabPageState::Active;
constexpr auto F = TabPageState::Frozen;
constexpr auto D = TabPageState::Discarded;

// A tab by its state now, shown rank and the time it was hidden; "c" current, "b" busy.
TabLifeFacts tab(TabPageState state, quint64 shownOrder, qint64 hiddenSinceMs, const char *flags = "")
{
    TabLifeFacts t;
    t.state = state;
    t.shownOrder = shownOrder;
    t.hiddenSinceMs = hiddenSinceMs;
    // strchr gives null for a letter that is absent, so the default empty string leaves both flags
    // false. The two letters are looked up independently and may be combined.
    t.current = std::strchr(flags, 'c') != nullptr;
    t.busy = std::strchr(flags, 'b') != nullptr;
    return t;
}
} // namespace

class TestTabLifecyclePolicy : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void plan_data();
    void plan();
};

// Policy of every row: the 2 hidden tabs shown last stay frozen, and any shown less than 1000 ms
// ago; the clock stands at 10000.
void TestTabLifecyclePolicy::plan_data()
{
    QTest::addColumn<std::vector<TabLifeFacts>>("tabs");
    QTest::addColumn<std::vector<TabPageState>>("states");
    QTest::addColumn<std::optional<qint64>>("nextReview");
    // An empty optional expects no review at all, which is not the same as a review at time 0.
    const std::optional<qint64> never;

    QTest::newRow("one tab, current") << std::vector<TabLifeFacts> {tab(A, 1, 0, "c")} << std::vector<TabPageState> {A}
                                      << never;
    // The one hidden tab is within the 2 kept for recency, so no review is expected although it
    // was hidden 0 ms ago.
    QTest::newRow("hidden just now: frozen at once, due later")
        << std::vector<TabLifeFacts> {tab(A, 1, 10000), tab(A, 2, 0, "c")} << std::vector<TabPageState> {F, A} << never;
    QTest::newRow("old tabs beyond the recent few: discarded")
        << std::vector<TabLifeFacts> {tab(F, 1, 100), tab(F, 2, 200), tab(F, 3, 300), tab(F, 4, 400), tab(A, 5, 0, "c")}
        << std::vector<TabPageState> {D, D, F, F, A} << never;
    // Ranks 3 and 4 are the recent two. Ranks 1 and 2 are held only by age, until 9500 + 1000 =
    // 10500 and 9700 + 1000 = 10700; the earlier time is the review. The optional is spelled out
    // because a value must have exactly its column's type.
    QTest::newRow("shown a moment ago: frozen though not recent, review when due")
        << std::vector<TabLifeFacts> {tab(F, 1, 9500), tab(F, 2, 9700), tab(F, 3, 9800), tab(F, 4, 9900),
                                      tab(A, 5, 0, "c")}
        << std::vector<TabPageState> {F, F, F, F, A} << std::optional<qint64>(10500);
    // The second tab is due first, at 9100 + 1000 = 10100, ahead of the first tab's 10600.
    QTest::newRow("the earliest due tab sets the review")
        << std::vector<TabLifeFacts> {tab(F, 1, 9600), tab(F, 2, 9100), tab(F, 3, 9900), tab(F, 4, 9950),
                                      tab(A, 5, 0, "c")}
        << std::vector<TabPageState> {F, F, F, F, A} << std::optional<qint64>(10100);
    QTest::newRow("recency by shown order, not by position")
        << std::vector<TabLifeFacts> {tab(F, 9, 100), tab(F, 2, 100), tab(A, 10, 0, "c"), tab(F, 8, 100),
                                      tab(F, 3, 100)}
        << std::vector<TabPageState> {F, D, A, F, D} << never;
    // The current tab has the lowest rank and still takes neither of the 2 recent places: ranks 5
    // and 4 fill them and rank 3 goes.
    QTest::newRow("current tab never discarded, whatever its age")
        << std::vector<TabLifeFacts> {tab(F, 3, 100), tab(F, 4, 100), tab(F, 5, 100), tab(A, 1, 0, "c")}
        << std::vector<TabPageState> {D, F, F, A} << never;
    QTest::newRow("a loading or fetching tab stays active")
        << std::vector<TabLifeFacts> {tab(A, 1, 100, "b"), tab(A, 2, 100, "b"), tab(F, 3, 100), tab(F, 4, 100),
                                      tab(A, 5, 0, "c")}
        << std::vector<TabPageState> {A, A, F, F, A} << never;
    QTest::newRow("a busy discarded tab is made active for its write")
        << std::vector<TabLifeFacts> {tab(D, 1, 100, "b"), tab(A, 2, 0, "c")} << std::vector<TabPageState> {A, A}
        << never;
    // Being recent spares a page from being discarded but does not bring a discarded one back;
    // only being current or busy does.
    QTest::newRow("discarded stays discarded when it is recent again")
        << std::vector<TabLifeFacts> {tab(D, 1, 100), tab(A, 2, 0, "c")} << std::vector<TabPageState> {D, A} << never;
    QTest::newRow("a tab brought back is active")
        << std::vector<TabLifeFacts> {tab(D, 6, 100, "c"), tab(F, 5, 9000), tab(F, 4, 100)}
        << std::vector<TabPageState> {A, F, F} << never;
    // 10000 - 9000 is exactly 1000, no longer less than the limit, so age stops protecting rank 1.
    QTest::newRow("hidden exactly as long as allowed: discarded")
        << std::vector<TabLifeFacts> {tab(F, 1, 9000), tab(F, 2, 9999), tab(F, 3, 9999), tab(A, 4, 0, "c")}
        << std::vector<TabPageState> {D, F, F, A} << never;
    QTest::newRow("no current tab") << std::vector<TabLifeFacts> {tab(F, 1, 100), tab(F, 2, 100), tab(F, 3, 100)}
                                    << std::vector<TabPageState> {D, F, F} << never;
}

void TestTabLifecyclePolicy::plan()
{
    QFETCH(std::vector<TabLifeFacts>, tabs);
    QFETCH(std::vector<TabPageState>, states);
    QFETCH(std::optional<qint64>, nextReview);
    TabLifePolicy policy;
    policy.keepRecent = 2;
    policy.keepShownMs = 1000;
    // The clock is an argument, so results do not depend on when the test runs. The review is a
    // point on that same clock, 10500 for instance, not a delay of 500.
    const TabLifePlan plan = PlanTabLives(tabs, 10000, policy);
    QCOMPARE(plan.states, states);
    QCOMPARE(plan.nextReviewMs, nextReview);
}

QTEST_APPLESS_MAIN(TestTabLifecyclePolicy)
#include "tst_tab_lifecycle_policy.moc"
