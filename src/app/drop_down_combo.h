// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QComboBox>

// A combo box of the main window. Its list drops below the box (above it when the screen has no
// room below), at most 30 entries high with a scroll bar beyond, and at least as wide as its
// widest entry. A box with an edit field keeps the text as the user typed it: nothing completes
// it, and Enter adds nothing to the list.
class DropDownCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit DropDownCombo(bool editable, QWidget *parent = nullptr);

    static constexpr int kMaxVisibleItems = 30;

    // The width the open list needs to show its widest entry whole.
    int listWidthHint() const;

    void showPopup() override;
};
