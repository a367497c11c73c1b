// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <functional>

class QTabBar;
class QWidget;

// Enter presses the push button that has the focus, as a dialog's default button moves to the
// button the user has tabbed to; anywhere else Enter goes on to the window's search button.
void PressFocusedButtonOnEnter(const std::function<QWidget *(int)> &control);

// The arrow keys that change the marketplace tab (on the focused tab bar) change the
// marketplace as a click on the tab does; the stock tab bar would only change the tab.
void FollowMarketTabKeys(QTabBar *bar, std::function<void()> changed);
