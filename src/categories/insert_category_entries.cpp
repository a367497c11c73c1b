// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "categories/insert_category_entries.h"

#include "categories/category_icons.h"
#include "categories/category_item.h"
#include "categories/my_tree_ctrl.h"

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <list>
#include <memory>

namespace {

struct Batch
{
    Batch() = default;
    Batch(const Batch &) = delete;
    Batch &operator=(const Batch &) = delete;
    // Items made but not in the tree yet belong to the batch.
    ~Batch() { qDeleteAll(offTree); }

    quint64 serial = 0;
    QTreeWidgetItem *parentItem = nullptr; // null: the top level
    int iconIndex = 0; // of the parent, for its sub-categories
    std::vector<CategoryEntry> entries;
    size_t next = 0;
    QList<QTreeWidgetItem *> offTree;
    bool reopen = false; // the parent was open and is closed while its categories go in
    std::function<void()> done;
};

// The answers of one tree going in. A child of the tree: it goes with it, and with it whatever
// was still waiting.
class Inserter final : public QObject
{
public:
    explicit Inserter(CMyTreeCtrl *tree)
        : QObject(tree)
        , m_tree(tree)
    {
        setObjectName(name());
    }

    static Inserter *find(const CMyTreeCtrl *tree)
    {
        // A class without a meta-object of its own is told apart by its name, not by a cast.
        return static_cast<Inserter *>(tree->findChild<QObject *>(name(), Qt::FindDirectChildrenOnly));
    }

    void add(std::unique_ptr<Batch> batch)
    {
        batch->serial = ++m_serial;
        Batch *added = batch.get();
        m_batches.push_back(std::move(batch));
        // The first slice in the answer's own turn: a small answer is complete at once.
        if (mayGoOn(*added))
            insertSlice(std::prev(m_batches.end()));
        askTurn();
    }

    int pending() const { return int(m_batches.size()); }

private:
    using Batches = std::list<std::unique_ptr<Batch>>;

    static QString name() { return QStringLiteral("quelvar-category-entries"); }

    // Not while an earlier answer for the same parent is still going in.
    bool mayGoOn(const Batch &batch) const
    {
        return std::none_of(m_batches.begin(), m_batches.end(), [&](const std::unique_ptr<Batch> &b) {
            return b->parentItem == batch.parentItem && b->serial < batch.serial;
        });
    }

    void askTurn()
    {
        if (m_turnAsked || m_batches.empty())
            return;
        m_turnAsked = true;
        // A timer of no delay fires after the input and paint events waiting meanwhile.
        QTimer::singleShot(0, this, [this] {
            m_turnAsked = false;
            turn();
        });
    }

    // One slice of the first answer that may go on; it then waits behind the others, so that
    // answers for other parents go in beside it.
    void turn()
    {
        for (auto it = m_batches.begin(); it != m_batches.end(); ++it) {
            if (!mayGoOn(**it))
                continue;
            const auto left = insertSlice(it);
            if (left != m_batches.end())
                m_batches.splice(m_batches.end(), m_batches, left);
            break;
        }
        askTurn();
    }

    // Returns end() when the batch is done (and gone), else the batch.
    Batches::iterator insertSlice(Batches::iterator it)
    {
        Batch &batch = **it;
        const size_t end = std::min(batch.entries.size(), batch.next + kCategorySlice);
        if (batch.next == 0 && end < batch.entries.size() && batch.parentItem && batch.parentItem->isExpanded()) {
            batch.parentItem->setExpanded(false);
            batch.reopen = true;
        }
        QList<QTreeWidgetItem *> items;
        items.reserve(qsizetype(end - batch.next));
        for (; batch.next < end; ++batch.next) {
            CategoryEntry &entry = batch.entries[batch.next];
            CategoryNode node;
            node.isParent = entry.isParent;
            node.childrenPending = 1;
            node.cid = std::move(entry.cid);
            node.iconIndex = batch.parentItem ? batch.iconIndex : TopLevelIconIndex(node.cid);
            auto *item = new CategoryItem(entry.name, std::move(node));
            entry.name = QString();
            m_tree->decorateItem(item);
            items.append(item);
        }
        const bool last = batch.next == batch.entries.size();
        if (batch.parentItem) {
            batch.parentItem->addChildren(items);
        } else {
            batch.offTree += items;
            if (last) {
                m_tree->addTopLevelItems(batch.offTree);
                batch.offTree.clear();
            }
        }
        if (!last)
            return it;
        if (batch.reopen)
            batch.parentItem->setExpanded(true);
        std::function<void()> done = std::move(batch.done);
        m_batches.erase(it);
        if (done)
            done();
        return m_batches.end();
    }

    CMyTreeCtrl *m_tree;
    Batches m_batches;
    quint64 m_serial = 0;
    bool m_turnAsked = false;
};

} // namespace

void InsertCategoryEntries(std::vector<CategoryEntry> entries, bool nonEmpty, CMyTreeCtrl *tree,
                           QTreeWidgetItem *parentItem, std::function<void()> done)
{
    CategoryNode *parent = NodeOf(parentItem);
    // Before and whatever the reading: an answer that holds nothing is still the answer.
    if (parent && nonEmpty)
        parent->childrenPending = 0;
    if (entries.empty()) {
        if (done)
            done();
        return;
    }
    auto batch = std::make_unique<Batch>();
    batch->parentItem = parentItem;
    batch->iconIndex = parent ? parent->iconIndex : 0;
    batch->entries = std::move(entries);
    batch->done = std::move(done);
    Inserter *inserter = Inserter::find(tree);
    if (!inserter)
        inserter = new Inserter(tree);
    inserter->add(std::move(batch));
}

int CategoryInsertionsPending(const CMyTreeCtrl *tree)
{
    const Inserter *inserter = Inserter::find(tree);
    return inserter ? inserter->pending() : 0;
}
