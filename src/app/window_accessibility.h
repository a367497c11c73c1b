// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "app/control_id.h"

#include <functional>

class QWidget;

// Gives the window's controls, reached by control id, the names a screen reader announces
// (the label beside each, see AccessibleControlName), and the credit lists' picture-only items
// the names of their levels, items added later included.
void NameWindowControls(const std::function<QWidget *(ControlId)> &control);

// Makes Tab and Shift+Tab move through the controls in the window template's order, whatever
// order they were made in.
void ApplyTemplateTabOrder(const std::function<QWidget *(ControlId)> &control);
