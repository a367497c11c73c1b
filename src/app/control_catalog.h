// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "app/control_id.h"

#include <QRect>
#include <QStringList>

#include <vector>

// The controls of the main window, in tab order, with their dialog-unit geometry.
enum class ControlKind { Tree, Tab, PushButton, Static, Combo, ComboEx, CheckBox, Edit };

enum ControlFlag : unsigned {
    NoFlag = 0,
    DefaultButton = 1 << 0,
    FlatButton = 1 << 1,
    MultiLine = 1 << 2,
    DropDownList = 1 << 3, // no typing
    DropDownEdit = 1 << 4, // text can be typed
    Bordered = 1 << 5,
    HotTrack = 1 << 6,
    FixedWidthTabs = 1 << 7,
    NoAmpersand = 1 << 8,
};

struct ControlSpec
{
    ControlId id;
    ControlKind kind;
    const char16_t *text;
    int x, y, width, height; // dialog units
    bool visible;
    unsigned flags;
};

constexpr int kMainWindowWidthDlu = 631;
constexpr int kMainWindowHeightDlu = 423;

// One dialog unit is 1.5 pixels in x and y (a 9-point CJK font at 96 dpi).
QRect DialogUnitsToPixels(int x, int y, int width, int height);
QSize MainWindowClientSize();

const std::vector<ControlSpec> &MainWindowControls();
const ControlSpec *FindControlSpec(ControlId id);

// The location combo: 66 seller locations; 0 means none, 1-4 region groups, 5-35 cities, 36-65 provinces.
const QStringList &LocationEntries();
// The sort combo: the 5 sort orders.
const QStringList &SortOrderEntries();

// The three credit-range and check-box filters that serve only the Taobao search.
const std::vector<ControlId> &TaobaoOnlyFilterIds();
