// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "app/drop_down_combo.h"

#include <QAbstractItemView>
#include <QScrollBar>

DropDownCombo::DropDownCombo(bool editable, QWidget *parent)
    : QComboBox(parent)
{
    setMaxVisibleItems(kMaxVisibleItems);
    setEditable(editable);
    if (editable) {
        // Inline completion would replace a typed "杭" by "杭州" in the text the search reads.
        setCompleter(nullptr);
        setInsertPolicy(QComboBox::NoInsert);
    }
}

int DropDownCombo::listWidthHint() const
{
    QAbstractItemView *list = view();
    int width = list->sizeHintForColumn(0) + 2 * list->frameWidth();
    if (count() > maxVisibleItems())
        width += list->verticalScrollBar()->sizeHint().width();
    return width;
}

void DropDownCombo::showPopup()
{
    // The entries may have changed since the list last opened (the page list is refilled).
    view()->setMinimumWidth(listWidthHint());
    QComboBox::showPopup();
}
