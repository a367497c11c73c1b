// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "categories/insert_category_nodes.h"

#include "categories/category_answer.h"
#include "categories/insert_category_entries.h"

void InsertCategoryNodes(QStringView text, CMyTreeCtrl *tree, QTreeWidgetItem *parentItem)
{
    InsertCategoryEntries(ReadCategoryAnswer(text), !text.isEmpty(), tree, parentItem);
}

void InsertCategoryNodes(const char *answer, CMyTreeCtrl *tree, QTreeWidgetItem *parentItem)
{
    // A non-empty byte text never reads as an empty text.
    InsertCategoryEntries(ReadCategoryAnswer(answer), answer[0] != 0, tree, parentItem);
}
