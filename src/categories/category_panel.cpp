// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "categories/category_panel.h"

#include "categories/category_fetch.h"
#include "categories/category_item.h"
#include "categories/insert_category_entries.h"
#include "categories/my_tree_ctrl.h"
#include "net/request_paths.h"
#include "net/request_text.h"
#include "net/result_turns.h"
#include "net/worker_hub.h"
#include "text/window_titles.h"

#include <QPointer>
#include <QSignalBlocker>
#include <QTabBar>

#include <utility>

namespace {
// The request record holds at most 511 units of path; a longer one is never sent cut.
constexpr qsizetype kMaxRequestPath = 511;

QString topLevelStatus()
{
    return QString::fromUtf16(u"正在读取类目数据,请稍候...");
} // ASCII comma
QString expandStatus()
{
    return QString::fromUtf16(u"正在读取类目数据，请稍候...");
} // full-width comma
QString allGoodsText()
{
    return QString::fromUtf16(u"所有商品");
}
} // namespace

// Only keeps what it is given: the tabs are added by addMarketplaceTabs and no signal is connected
// here.
CategoryPanel::CategoryPanel(CMyTreeCtrl *taobaoTree, CMyTreeCtrl *paipaiTree, QTabBar *marketTabs,
                             ServerSettings &settings, WorkerHub &hub, ResultTurns &turns)
    : m_taobaoTree(taobaoTree)
    , m_paipaiTree(paipaiTree)
    , m_marketTabs(marketTabs)
    , m_settings(settings)
    , m_hub(hub)
    , m_turns(turns)
{ }

CMyTreeCtrl *CategoryPanel::tree(Marketplace market) const
{
    switch (market) {
    case Marketplace::Taobao:
        return m_taobaoTree;
    case Marketplace::Paipai:
        return m_paipaiTree;
    case Marketplace::None:
        break;
    }
    // Marketplace::None has no tree, so callers that may pass it have to test for null.
    return nullptr;
}

Marketplace CategoryPanel::shownMarketplace() const
{
    // These positions follow the order in addMarketplaceTabs and are used again in
    // ShowListingOrigin. A bar without tabs reports -1 and ends in None.
    switch (m_marketTabs->currentIndex()) {
    case 0:
        return Marketplace::Taobao;
    case 1:
        return Marketplace::Paipai;
    default:
        return Marketplace::None;
    }
}

void CategoryPanel::addMarketplaceTabs()
{
    m_marketTabs->addTab(QString::fromUtf16(u"淘宝网"));
    m_marketTabs->addTab(QString::fromUtf16(u"拍拍网"));
    m_marketTabs->setCurrentIndex(0);
}

CategoryItem *CategoryPanel::insertRootItem(Marketplace market)
{
    CMyTreeCtrl *t = tree(market);
    CategoryNode node;
    node.cid = QStringLiteral("0");
    auto *item = new CategoryItem(allGoodsText(), std::move(node));
    t->decorateItem(item);
    t->addTopLevelItem(item);
    t->setCurrentItem(item);
    if (TopLevel *top = topLevel(market))
        top->root = item;
    return item;
}

const CategoryPanel::TopLevel *CategoryPanel::topLevel(Marketplace market) const
{
    switch (market) {
    case Marketplace::Taobao:
        return &m_taobaoTop;
    case Marketplace::Paipai:
        return &m_paipaiTop;
    case Marketplace::None:
        break;
    }
    return nullptr;
}

CategoryPanel::TopLevel *CategoryPanel::topLevel(Marketplace market)
{
    return const_cast<TopLevel *>(std::as_const(*this).topLevel(market));
}

bool CategoryPanel::topLevelReceived(Marketplace market) const
{
    const TopLevel *top = topLevel(market);
    return top && top->received;
}

QString CategoryPanel::categoriesPath(Marketplace market, const QString &cid) const
{
    // The Paipai category files are static: their path carries no timestamp.
    if (market == Marketplace::Paipai)
        return FormatPath(RequestPaths::paipaiCategories, {cid});
    return FormatPath(RequestPaths::taobaoCategories, {cid, MakeTimestamp()});
}

void CategoryPanel::requestCategories(Marketplace market, QTreeWidgetItem *parentItem, const QString &statusText)
{
    CMyTreeCtrl *t = tree(market);
    const auto key = qMakePair(static_cast<const CMyTreeCtrl *>(t), static_cast<const QTreeWidgetItem *>(parentItem));
    // A second click while the first answer is on its way would insert its categories twice.
    if (!t || m_inFlight.contains(key))
        return;
    const CategoryNode *node = parentItem ? NodeOf(parentItem) : nullptr;
    const QString path = categoriesPath(market, node ? node->cid : QStringLiteral("0"));
    if (path.size() > kMaxRequestPath) {
        Q_EMIT this->statusText(ReadFailedTitle());
        return;
    }
    m_inFlight.insert(key);
    Q_EMIT this->statusText(statusText);
    QPointer<CategoryPanel> panel(this);
    QPointer<CMyTreeCtrl> target(t);
    auto onAnswer = [panel, target, market, parentItem, key](std::unique_ptr<CategoryAnswer> answer) {
        if (!panel)
            return;
        // Inserted in a turn of its own; the shared holder makes the step copyable.
        auto held = std::make_shared<std::unique_ptr<CategoryAnswer>>(std::move(answer));
        panel->m_turns.queue([panel, target, market, parentItem, key, held] {
            if (!panel)
                return;
            panel->m_inFlight.remove(key);
            std::unique_ptr<CategoryAnswer> read = std::move(*held);
            if (!read || !target) {
                Q_EMIT panel->statusText(ReadFailedTitle());
                return;
            }
            // A top level without a single category leaves the tree empty: the next click asks again.
            if (!parentItem && !read->entries.empty())
                panel->topLevel(market)->received = true;
            // The answer is handled when its last category is in: a large one takes turns.
            InsertCategoryEntries(std::move(read->entries), read->nonEmpty, target, parentItem, [panel, parentItem] {
                if (parentItem)
                    parentItem->setExpanded(true);
                if (panel)
                    Q_EMIT panel->statusText(ProductTitle());
            });
        });
    };
    const ServerSettings *settings = &m_settings;
    WorkerHub *hub = &m_hub;
    hub->start([path, settings, hub, onAnswer] { CategoryFetchThread(path, *settings, *hub, onAnswer); });
}

void CategoryPanel::requestTopLevel(Marketplace market)
{
    requestCategories(market, nullptr, topLevelStatus());
}

void CategoryPanel::onTreeClick(Marketplace market, QTreeWidgetItem *item, bool onExpandButton)
{
    CategoryNode *node = NodeOf(item);
    if (!node)
        return;
    if (onExpandButton) {
        // Without children to ask for, the tree opens or closes the item by itself.
        if (node->isParent && node->childrenPending)
            requestCategories(market, item, expandStatus());
        return;
    }
    Q_EMIT listingRequested(market, item);
    // A top level that never came (the server was away at start) is asked for again from the
    // item it follows, else the tree would stay empty for the rest of the run.
    const TopLevel *top = topLevel(market);
    if (top && item == top->root && !top->received)
        requestTopLevel(market);
}

void CategoryPanel::OnNMClickTaobaoTree(QTreeWidgetItem *item, bool onExpandButton)
{
    onTreeClick(Marketplace::Taobao, item, onExpandButton);
}

void CategoryPanel::OnNMClickPaipaiTree(QTreeWidgetItem *item, bool onExpandButton)
{
    onTreeClick(Marketplace::Paipai, item, onExpandButton);
}

void CategoryPanel::OnTcnSelchangeMarketTab()
{
    ShowMarketplace();
}

void CategoryPanel::ShowMarketplace()
{
    const Marketplace market = shownMarketplace();
    if (market == Marketplace::None)
        return;
    const bool taobao = market == Marketplace::Taobao;
    m_taobaoTree->setVisible(taobao);
    m_paipaiTree->setVisible(!taobao);
    // Sent at each call, even when this tree was showing already, and ahead of the first Paipai
    // request.
    Q_EMIT marketplaceShown(market);
    if (taobao || m_paipaiRootRequested)
        return;
    // No listing opens for the Paipai top level.
    insertRootItem(Marketplace::Paipai);
    // Asked for after the root item is in, because the categories are appended behind what the
    // tree holds.
    requestTopLevel(Marketplace::Paipai);
    // Set when asking, not when the answer arrives: switching tabs meanwhile adds no second root
    // item.
    m_paipaiRootRequested = true;
}

void CategoryPanel::ShowListingOrigin(Marketplace market, QTreeWidgetItem *item)
{
    // The tab changes without a notification, so OnTcnSelchangeMarketTab stays out.
    {
        // Blocks the tab bar's signals up to the end of this block only.
        const QSignalBlocker quiet(m_marketTabs);
        if (market == Marketplace::Taobao)
            m_marketTabs->setCurrentIndex(0);
        else if (market == Marketplace::Paipai)
            m_marketTabs->setCurrentIndex(1);
    }
    // Called directly because the blocked tab change triggers nothing. With None the tab stays as
    // it was and its tree is shown.
    ShowMarketplace();
    CMyTreeCtrl *t = tree(market);
    // An item that is not in this tree is not selected, for example one that belongs to the other
    // marketplace.
    if (t && item && item->treeWidget() == t)
        t->setCurrentItem(item);
}
