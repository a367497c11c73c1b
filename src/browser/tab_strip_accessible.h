// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <functional>

class CWebTabCtrl;
class QWidget;

// What may be done to the browser tab strip without the mouse: make a tab current, close the
// current tab. These are the window's own operations, so a tab changed this way is handled
// exactly as one changed by a click. currentPage gives the browser of the current tab (or null).
struct TabStripActions
{
    std::function<void(int)> select;
    std::function<void(int)> close;
    std::function<QWidget *()> currentPage;
};

// Exposes the strip, which draws its tabs itself, to screen readers as a page tab list: one
// page tab per tab, named by its whole caption, the current tab holding its close box as a
// button, then the strip's scroll arrows.
void ExposeTabStrip(CWebTabCtrl *strip, TabStripActions actions);
