// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "categories/category_item.h"

std::atomic<int> CategoryItem::s_live{0};

CategoryItem::CategoryItem(const QString &name, CategoryNode categoryNode)
    : QTreeWidgetItem(QStringList{name}, Type)
    , node(std::move(categoryNode))
{
    ++s_live;
}

CategoryItem::~CategoryItem()
{
    --s_live;
}

CategoryNode *NodeOf(QTreeWidgetItem *item)
{
    if (!item || item->type() != CategoryItem::Type)
        return nullptr;
    return &static_cast<CategoryItem *>(item)->node;
}
