// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "categories/insert_category_nodes.h"

#include "categories/category_answer.h"
#include "categories/category_icons.h"
#include "categories/category_item.h"
#include "categories/my_tree_ctrl.h"

namespace {
// nonEmpty: the answer's text is not empty. It marks the parent loaded before and whatever the
// parsing: an answer that holds nothing is still the answer.
void insertEntries(std::vector<CategoryEntry> entries, bool nonEmpty, CMyTreeCtrl *tree,
                   QTreeWidgetItem *parentItem)
{
    CategoryNode *parent = NodeOf(parentItem);
    if (parent && nonEmpty)
        parent->childrenPending = 0;
    if (entries.empty())
        return;
    QList<QTreeWidgetItem *> items;
    items.reserve(qsizetype(entries.size()));
    for (CategoryEntry &entry : entries) {
        CategoryNode node;
        node.isParent = entry.isParent;
        node.childrenPending = 1;
        node.cid = std::move(entry.cid);
        node.iconIndex = parentItem ? (parent ? parent->iconIndex : 0) : TopLevelIconIndex(node.cid);
        auto *item = new CategoryItem(entry.name, std::move(node));
        tree->decorateItem(item);
        items.append(item);
    }
    // One insertion for the whole answer: the view lays out once, not once per category.
    if (parentItem)
        parentItem->addChildren(items);
    else
        tree->addTopLevelItems(items);
}
} // namespace

void InsertCategoryNodes(QStringView text, CMyTreeCtrl *tree, QTreeWidgetItem *parentItem)
{
    insertEntries(ReadCategoryAnswer(text), !text.isEmpty(), tree, parentItem);
}

void InsertCategoryNodes(const char *answer, CMyTreeCtrl *tree, QTreeWidgetItem *parentItem)
{
    // A non-empty byte text never reads as an empty text.
    insertEntries(ReadCategoryAnswer(answer), answer[0] != 0, tree, parentItem);
}
