// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QStringView>

class CMyTreeCtrl;
class QTreeWidgetItem;

// Reads a category answer and appends its categories under parentItem (null: the tree's top
// level, after the items already there). A top-level category takes its picture from the icon
// table, a sub-category the picture of its parent. A non-empty answer marks parentItem's
// children as received, even when it holds no category. The first 500 categories are there when
// it returns; the rest of a larger answer follows in slices of 500 over the next turns of the event
// loop, and the answers of one tree go in in the order they came.
void InsertCategoryNodes(QStringView text, CMyTreeCtrl *tree, QTreeWidgetItem *parentItem);
// The same for the zero-terminated UTF-8 bytes of an answer, read as Utf8ToText reads them.
void InsertCategoryNodes(const char *answer, CMyTreeCtrl *tree, QTreeWidgetItem *parentItem);
