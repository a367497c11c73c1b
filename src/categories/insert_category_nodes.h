// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QStringView>

class CMyTreeCtrl;
class QTreeWidgetItem;

// Reads a category answer and appends its categories under parentItem (null: the tree's top
// level, after the items already there). A top-level category takes its picture from the icon
// table, a sub-category the picture of its parent. A non-empty answer marks parentItem's
// children as received, even when it holds no category. A large answer goes in over turns of the
// event loop, as InsertCategoryEntries says.
void InsertCategoryNodes(QStringView text, CMyTreeCtrl *tree, QTreeWidgetItem *parentItem);
// The same for the zero-terminated UTF-8 bytes of an answer, read as Utf8ToText reads them.
void InsertCategoryNodes(const char *answer, CMyTreeCtrl *tree, QTreeWidgetItem *parentItem);
