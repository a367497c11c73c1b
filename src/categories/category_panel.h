// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "listings/marketplace.h"

#include <QObject>
#include <QSet>
#include <QString>

class CategoryItem;
class CMyTreeCtrl;
class QTabBar;
class QTreeWidgetItem;
class ResultTurns;
class ServerSettings;
class WorkerHub;

// The category side of the window: the two trees and the marketplace tabs above them. It fetches
// the categories as they are opened, shows the marketplace asked for, and asks for a category's
// listing through listingRequested. Of each category at most one request is in flight.
class CategoryPanel final : public QObject
{
    Q_OBJECT
public:
    // The trees and tabs lie on the window and outlive this part; so do settings, hub and turns.
    CategoryPanel(CMyTreeCtrl *taobaoTree, CMyTreeCtrl *paipaiTree, QTabBar *marketTabs, ServerSettings &settings,
                  WorkerHub &hub, ResultTurns &turns);

    CMyTreeCtrl *tree(Marketplace market) const;
    QTabBar *marketTabs() const { return m_marketTabs; }
    // The marketplace whose tree is shown.
    Marketplace shownMarketplace() const;

    // The tabs "淘宝网" and "拍拍网", the first one current.
    void addMarketplaceTabs();
    // The "所有商品" item of a tree: a pseudo-category without children to ask for, made current.
    CategoryItem *insertRootItem(Marketplace market);
    // Asks for the categories under parentItem (null: the tree's top level) with the given
    // status text; nothing when a request for them is in flight already.
    void requestCategories(Marketplace market, QTreeWidgetItem *parentItem, const QString &statusText);
    // The top-level categories of a tree, after the items already there. Until an answer with
    // categories has come (a failed or empty one leaves the tree bare), a click on the tree's
    // "所有商品" asks again.
    void requestTopLevel(Marketplace market);
    bool topLevelReceived(Marketplace market) const;
    int requestsInFlight() const { return static_cast<int>(m_inFlight.size()); }
    bool paipaiTopLevelRequested() const { return m_paipaiRootRequested; }

    // The trees' and the tabs' notices.
    void OnNMClickTaobaoTree(QTreeWidgetItem *item, bool onExpandButton);
    void OnNMClickPaipaiTree(QTreeWidgetItem *item, bool onExpandButton);
    void OnTcnSelchangeMarketTab();
    // Shows the current marketplace tab's tree; the first time "拍拍网" shows, its top level is
    // asked for, once for the whole run.
    void ShowMarketplace();
    // Brings a listing's tree and category back into view.
    void ShowListingOrigin(Marketplace market, QTreeWidgetItem *item);

Q_SIGNALS:
    // A click on a category, not on its expand button.
    void listingRequested(Marketplace market, QTreeWidgetItem *item);
    // The tree of market is the one shown now.
    void marketplaceShown(Marketplace market);
    // A text for the window's title.
    void statusText(const QString &text);

private:
    void onTreeClick(Marketplace market, QTreeWidgetItem *item, bool onExpandButton);
    QString categoriesPath(Marketplace market, const QString &cid) const;

    CMyTreeCtrl *m_taobaoTree;
    CMyTreeCtrl *m_paipaiTree;
    QTabBar *m_marketTabs;
    ServerSettings &m_settings;
    WorkerHub &m_hub;
    ResultTurns &m_turns;
    bool m_paipaiRootRequested = false;
    // Per tree: its "所有商品" item, and whether an answer with categories came for its top level.
    struct TopLevel
    {
        QTreeWidgetItem *root = nullptr;
        bool received = false;
    };
    TopLevel m_taobaoTop;
    TopLevel m_paipaiTop;
    const TopLevel *topLevel(Marketplace market) const;
    TopLevel *topLevel(Marketplace market);
    // The categories whose children are being fetched, by tree and parent item (null: top level).
    QSet<QPair<const CMyTreeCtrl *, const QTreeWidgetItem *>> m_inFlight;
};
