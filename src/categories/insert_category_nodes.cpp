// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "categories/insert_category_nodes.h"

#include "categories/category_answer.h"
#include "categories/category_icons.h"
#include "categories/category_item.h"
#include "categories/my_tree_ctrl.h"

#include <QPointer>
#include <QTimer>

#include <deque>

namespace {
// Items added in one turn of the event loop: a large answer goes in over several turns, so that
// the window never waits longer than about a frame for the tree.
constexpr size_t kSlice = 500;

struct Batch
{
    QTreeWidgetItem *parentItem; // null: the top level; items are never removed while the tree lives
    std::vector<CategoryNode> nodes;
    std::vector<QString> names;
    size_t done = 0;
};

// The answers of one tree waiting to go in, in the order they came, so that each answer's
// categories follow the ones before them. A child of the tree: it goes with it, and with it
// whatever was still waiting.
class Inserter final : public QObject
{
public:
    explicit Inserter(CMyTreeCtrl *tree)
        : QObject(tree)
        , m_tree(tree)
    {
        setObjectName(name());
    }

    // Found by its name: a class without a meta-object of its own cannot be told apart by a cast.
    static Inserter *of(CMyTreeCtrl *tree)
    {
        QObject *found = tree->findChild<QObject *>(name(), Qt::FindDirectChildrenOnly);
        return found ? static_cast<Inserter *>(found) : new Inserter(tree);
    }

    void add(Batch batch)
    {
        m_batches.push_back(std::move(batch));
        if (m_batches.size() == 1)
            insertSlice();
    }

private:
    static QString name() { return QStringLiteral("quelvar-category-inserter"); }

    void insertSlice()
    {
        Batch &batch = m_batches.front();
        const size_t end = std::min(batch.nodes.size(), batch.done + kSlice);
        QList<QTreeWidgetItem *> items;
        items.reserve(qsizetype(end - batch.done));
        for (; batch.done < end; ++batch.done) {
            auto *item = new CategoryItem(batch.names[batch.done], std::move(batch.nodes[batch.done]));
            m_tree->decorateItem(item);
            items.append(item);
        }
        // One insertion a slice: the view lays out once for it, not once per category.
        if (batch.parentItem)
            batch.parentItem->addChildren(items);
        else
            m_tree->addTopLevelItems(items);
        if (batch.done == batch.nodes.size())
            m_batches.pop_front();
        if (!m_batches.empty())
            QTimer::singleShot(0, this, [this] { insertSlice(); });
    }

    CMyTreeCtrl *m_tree;
    std::deque<Batch> m_batches;
};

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
    Batch batch{parentItem, {}, {}};
    batch.nodes.reserve(entries.size());
    batch.names.reserve(entries.size());
    for (CategoryEntry &entry : entries) {
        CategoryNode node;
        node.isParent = entry.isParent;
        node.childrenPending = 1;
        node.cid = std::move(entry.cid);
        node.iconIndex = parentItem ? (parent ? parent->iconIndex : 0) : TopLevelIconIndex(node.cid);
        batch.nodes.push_back(std::move(node));
        batch.names.push_back(std::move(entry.name));
    }
    Inserter::of(tree)->add(std::move(batch));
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
