// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "app/control_id.h"

#include <QString>

// What a screen reader calls the window's controls, by control id: the label beside a control,
// or for a control without one what it holds. Empty for an id that needs no name of its own
// (buttons and check boxes say their own text).
QString AccessibleControlName(ControlId id);

// The spoken name of a credit level, 0 to 19 as the credit lists hold them: "1心" to "5心",
// "1钻" to "5钻", "1冠" to "5冠", "1金冠" to "5金冠". Empty outside that range.
QString CreditLevelText(int index);

// The name of the close box of the current browser tab.
QString CloseTabName();

// The name of a browser tab's progress bar.
QString LoadProgressName();
