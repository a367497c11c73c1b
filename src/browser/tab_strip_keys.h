// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "browser/tab_strip_accessible.h"

class QWidget;

// Ctrl+Tab and Ctrl+Shift+Tab make the next and the previous browser tab current, round the
// end of the row; Ctrl+W closes the current tab (the last one stays, as the close box leaves
// it). The keys work wherever the focus is in the window, a browser page included.
void BindTabStripKeys(QWidget *window, CWebTabCtrl *strip, const TabStripActions &actions);

// The tab that a step of +1 or -1 from the current one reaches, wrapping round; -1 when there
// is nothing to change to.
int SteppedTabIndex(int current, int count, int step);
