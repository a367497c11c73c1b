// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "browser/tab_lifecycle_policy.h"

#include <algorithm>

// Ranks the hidden tabs by when they were last shown, then gives each tab a state in input order
// and notes the earliest time at which a frozen one comes due.
TabLifePlan PlanTabLives(const std::vector<TabLifeFacts> &tabs, qint64 nowMs, const TabLifePolicy &policy)
{
    // The hidden tabs by recency, most recently shown first.
    std::vector<size_t> hidden;
    for (size_t i = 0; i < tabs.size(); ++i) {
        if (!tabs[i].current)
            hidden.push_back(i);
    }
    std::stable_sort(hidden.begin(), hidden.end(),
                     [&tabs](size_t a, size_t b) { return tabs[a].shownOrder > tabs[b].shownOrder; });
    std::vector<bool> recent(tabs.size(), false);
    // A negative keepRecent counts as zero; unguarded, the cast to size_t would make it huge and
    // keep every hidden tab.
    for (size_t r = 0; r < hidden.size() && r < static_cast<size_t>(std::max(0, policy.keepRecent)); ++r)
        recent[hidden[r]] = true;

    TabLifePlan plan;
    plan.states.reserve(tabs.size());
    for (size_t i = 0; i < tabs.size(); ++i) {
        const TabLifeFacts &t = tabs[i];
        if (t.current || t.busy) {
            plan.states.push_back(TabPageState::Active);
            continue;
        }
        if (t.state == TabPageState::Discarded) {
            plan.states.push_back(TabPageState::Discarded);
            continue;
        }
        // With keepShownMs 30000, a tab hidden at 5000 is due at 35000: frozen at 34999, discarded
        // at 35000 unless it is among the recent ones.
        const qint64 due = t.hiddenSinceMs + policy.keepShownMs;
        if (recent[i]) {
            plan.states.push_back(TabPageState::Frozen);
        } else if (nowMs < due) {
            plan.states.push_back(TabPageState::Frozen);
            plan.nextReviewMs = plan.nextReviewMs ? std::min(*plan.nextReviewMs, due) : due;
        } else {
            plan.states.push_back(TabPageState::Discarded);
        }
    }
    return plan;
}
