// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "app/control_id.h"

#include <functional>

class QWidget;

// Enter presses the push button that has the focus, as a dialog's default button moves to the
// button the user has tabbed to; anywhere else Enter goes on to the window's search button.
void PressFocusedButtonOnEnter(const std::function<QWidget *(ControlId)> &control);
