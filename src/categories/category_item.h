// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "categories/category_node.h"

#include <QTreeWidgetItem>

#include <atomic>

// A category tree item. It owns its CategoryNode, so the node goes exactly once, with the item,
// whether the item goes alone or with its whole tree.
class CategoryItem final : public QTreeWidgetItem
{
public:
    static constexpr int Type = QTreeWidgetItem::UserType + 1000;

    CategoryItem(const QString &name, CategoryNode node);
    ~CategoryItem() override;
    CategoryItem(const CategoryItem &) = delete;
    CategoryItem &operator=(const CategoryItem &) = delete;

    CategoryNode node;

    // Items alive in the whole program; the window's teardown brings it back to where it was.
    static int liveCount() { return s_live.load(); }

private:
    static std::atomic<int> s_live;
};

// The node of a tree item, or null when the item is no category item.
CategoryNode *NodeOf(QTreeWidgetItem *item);
