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

    // Name and picture come from the item itself: no per-item copies of the tree's pictures.
    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant &value) override;

    // Items alive in the whole program; the window's teardown brings it back to where it was.
    static int liveCount() { return s_live.load(); }

private:
    QString m_name;
    static std::atomic<int> s_live;
};

// The node of a tree item, or null when the item is no category item.
CategoryNode *NodeOf(QTreeWidgetItem *item);
