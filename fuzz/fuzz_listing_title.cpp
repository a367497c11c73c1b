// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "fuzz_support.h"
#include "listings/pager.h"
#include "text/wtoi.h"

#include <climits>

// A listing's title as the browser reports it: whatever the page put in its title element, or
// an address. What the pager is then given must be usable by every pager step.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString title = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<PageState> state = PageStateFromTitle(title);

    // Titles that are addresses never give a state.
    if (title.contains(u"//") || title.contains(u't'))
        FUZZ_CHECK(!state);
    if (!state)
        return 0;

    FUZZ_CHECK(state->count >= 1 && state->count <= MaxPageCount);
    // The page is the number before the first "/", read as wtoi reads it.
    const qsizetype slash = title.indexOf(u'/');
    FUZZ_CHECK(state->page == Wtoi(slash < 0 ? QStringView() : QStringView(title).left(slash)));
    FUZZ_CHECK(state->count == PageCountFor(Wtoi(slash < 0 ? QStringView(title) : QStringView(title).mid(slash + 1))));

    // Every pager step from this state, with the arithmetic checked by the sanitizer.
    const int targets[] = {1, LastPage, NextPage, PrevPage};
    for (const int t : targets) {
        const int page = TargetPage(t, *state);
        if (t == LastPage)
            FUZZ_CHECK(page == state->count);
        if (t == NextPage)
            FUZZ_CHECK(page == (state->page == INT_MAX ? INT_MAX : state->page + 1));
        if (t == PrevPage)
            FUZZ_CHECK(page == (state->page == INT_MIN ? INT_MIN : state->page - 1));
    }
    const PagerButtons b = PagerButtonsFor(*state);
    // A step a button offers stays within the listing's pages when the state is within them.
    if (state->page >= 1 && state->page <= state->count) {
        if (b.prev)
            FUZZ_CHECK(TargetPage(PrevPage, *state) >= 1);
        if (b.next)
            FUZZ_CHECK(TargetPage(NextPage, *state) <= state->count);
    }
    FUZZ_CHECK(b.first == b.prev && b.next == b.last);
    const QStringList entries = PageListTexts(state->count);
    FUZZ_CHECK(entries.size() == state->count);
    return 0;
}
