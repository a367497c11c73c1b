// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "categories/category_item.h"

#include "categories/my_tree_ctrl.h"

// A category tree item that answers for its own name and looks its picture up in the tree at each
// read, by the icon index in its node. Constructor and destructor keep the count of living items.
std::atomic<int> CategoryItem::s_live {0};

CategoryItem::CategoryItem(const QString &name, CategoryNode categoryNode)
    : QTreeWidgetItem(Type)
    , node(std::move(categoryNode))
    , m_name(name)
{
    ++s_live;
}

CategoryItem::~CategoryItem()
{
    --s_live;
}

QVariant CategoryItem::data(int column, int role) const
{
    if (column == 0) {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return m_name;
        // An item outside a CMyTreeCtrl, such as one not inserted yet, has no picture.
        if (role == Qt::DecorationRole) {
            // The tree's picture of the category; a tree without pictures shows none.
            if (const auto *tree = qobject_cast<const CMyTreeCtrl *>(treeWidget())) {
                const QIcon *icon = tree->iconAt(node.iconIndex);
                return icon ? QVariant(*icon) : QVariant();
            }
            return {};
        }
    }
    return QTreeWidgetItem::data(column, role);
}

void CategoryItem::setData(int column, int role, const QVariant &value)
{
    // Set before the base call: the view it notifies reads the name back through data().
    if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole))
        m_name = value.toString();
    // The base keeps its copy too and tells the view.
    QTreeWidgetItem::setData(column, role, value);
}

CategoryNode *NodeOf(QTreeWidgetItem *item)
{
    // The type test is what makes the cast below valid.
    if (!item || item->type() != CategoryItem::Type)
        return nullptr;
    return &static_cast<CategoryItem *>(item)->node;
}
