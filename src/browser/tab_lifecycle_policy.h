// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QtGlobal>

#include <optional>
#include <vector>

// What a listing tab's page is while the tab is not the current one. A frozen page keeps its
// memory but runs nothing; a discarded page gives its document up and loads it again when the
// tab comes back.
enum class TabPageState { Active, Frozen, Discarded };

// What the plan knows of one tab.
struct TabLifeFacts
{
    TabPageState state = TabPageState::Active;
    bool current = false;
    // A load of its page, or a fetch whose result is to be written into it, is running.
    bool busy = false;
    // Rank of the last time the tab became current: the higher, the more recent.
    quint64 shownOrder = 0;
    // When it last stopped being the current tab (milliseconds, monotonic clock).
    qint64 hiddenSinceMs = 0;
};

// The numbers are chosen by bench/memory (see bench/README.md): a frozen listing tab costs about
// as much as an open one, a discarded one a small part of it, and a discarded tab comes back in
// about one page load.
struct TabLifePolicy
{
    // The hidden tabs shown last that stay frozen, however long ago.
    int keepRecent = 4;
    // A hidden tab shown less than this long ago stays frozen.
    qint64 keepShownMs = 30 * 1000;
};

struct TabLifePlan
{
    // One state per tab, in the order of the facts.
    std::vector<TabPageState> states;
    // When the plan next changes by time alone (a frozen tab comes due), if ever.
    std::optional<qint64> nextReviewMs;
};

// Hidden tabs are frozen at once and discarded once they are neither among the few shown last nor
// shown a short while ago. The current tab and busy tabs stay active; a discarded page stays so
// until its tab is shown (the engine lets it go to active only).
TabLifePlan PlanTabLives(const std::vector<TabLifeFacts> &tabs, qint64 nowMs, const TabLifePolicy &policy);
