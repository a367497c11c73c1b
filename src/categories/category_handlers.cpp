// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// The main window's handlers of the two category trees and of the marketplace tabs.
#include "app/fetch_requests.h"
#include "app/qvr_dlg.h"
#include "browser/web_tab_ctrl.h"
#include "categories/category_fetch.h"
#include "categories/category_item.h"
#include "categories/insert_category_nodes.h"
#include "categories/listing_origin.h"
#include "categories/my_tree_ctrl.h"
#include "net/request_text.h"
#include "net/server_settings.h"
#include "net/worker_hub.h"

#include <QPushButton>
#include <QTabBar>

namespace {

// The request record holds at most 511 units of path; a longer one is never sent cut.
constexpr qsizetype kMaxRequestPath = 511;

QString topLevelStatus() { return QString::fromUtf16(u"正在读取类目数据,请稍候..."); }   // ASCII comma
QString expandStatus() { return QString::fromUtf16(u"正在读取类目数据，请稍候..."); }    // full-width comma
QString failureStatus() { return QString::fromUtf16(u"数据读取失败，请重试"); }
QString productTitle() { return QString::fromUtf16(u"Quelvar网购助手"); }
QString allGoodsText() { return QString::fromUtf16(u"所有商品"); }

// The controls that only the Taobao search reads.
constexpr int kTaobaoOnlyFilters[] = {1021, 1022, 1019, 1020, 1029, 1030, 1031, 1032, 1033, 1034, 1035};

// The "所有商品" item of a tree: a pseudo-category without children to ask for.
CategoryItem *insertRootItem(CMyTreeCtrl *tree)
{
    CategoryNode node;
    node.cid = QStringLiteral("0");
    auto *item = new CategoryItem(allGoodsText(), std::move(node));
    tree->decorateItem(item);
    tree->addTopLevelItem(item);
    tree->setCurrentItem(item);
    return item;
}

} // namespace

void CQVRDlg::LoadTaobaoTopLevel()
{
    CategoryItem *root = insertRootItem(m_treeTaobao);
    OpenListingTab(m_settings.serverUrl()
                       + FormatPath(ServerSettings::catListingPath, {u"0", 1, MakeTimestamp()}),
                   root->text(0), root, m_treeTaobao);
    // No parent item: the top-level categories become root items after "所有商品".
    StartCategoryRequest(m_treeTaobao, nullptr, FormatPath(ServerSettings::catQueryPath, {u"0", MakeTimestamp()}),
                         topLevelStatus());
}

void CQVRDlg::StartCategoryRequest(CMyTreeCtrl *tree, QTreeWidgetItem *parentItem, const QString &path,
                                   const QString &statusText)
{
    if (path.size() > kMaxRequestPath) {
        setWindowTitle(failureStatus());
        return;
    }
    auto request = std::make_unique<CategoryRequest>();
    request->path = path;
    request->parentItem = parentItem;
    request->notifyWindow = this;
    request->tree = tree;
    setWindowTitle(statusText);
    // std::function is copyable; the request rides in a shared holder and is moved out once.
    auto holder = std::make_shared<std::unique_ptr<CategoryRequest>>(std::move(request));
    const ServerSettings *settings = &m_settings;
    WorkerHub *hub = &m_hub;
    hub->start([holder, settings, hub] { CategoryFetchThread(std::move(*holder), *settings, *hub); });
}

void CQVRDlg::OnCategoryResult(std::unique_ptr<CategoryRequest> request, std::unique_ptr<QByteArray> buffer)
{
    // std::function needs a copyable callable: the request and the answer ride in a shared holder.
    auto held = std::make_shared<std::pair<std::unique_ptr<CategoryRequest>, std::unique_ptr<QByteArray>>>(
        std::move(request), std::move(buffer));
    QueueResultStep([this, held] {
        std::unique_ptr<CategoryRequest> request = std::move(held->first);
        std::unique_ptr<QByteArray> buffer = std::move(held->second);
        if (!request || !buffer) {
            setWindowTitle(failureStatus());
            return;
        }
        // The buffer ends in two zero bytes: it reads as a zero-terminated UTF-8 text.
        InsertCategoryNodes(buffer->constData(), request->tree, request->parentItem);
        if (request->parentItem)
            request->parentItem->setExpanded(true);
        request.reset();
        buffer.reset();
        setWindowTitle(productTitle());
    });
}

void CQVRDlg::OnNMClickTaobaoTree(QTreeWidgetItem *item, bool onExpandButton)
{
    CategoryNode *node = NodeOf(item);
    if (!node)
        return;
    if (onExpandButton) {
        // Without children to ask for, the tree opens or closes the item by itself.
        if (node->isParent && node->childrenPending)
            StartCategoryRequest(m_treeTaobao, item,
                                 FormatPath(ServerSettings::catQueryPath, {node->cid, MakeTimestamp()}),
                                 expandStatus());
        return;
    }
    const int tab = FindListingTab(m_tabBrowser, m_treeTaobao, item);
    if (tab >= 0) {
        SelectBrowserTab(tab);
        return;
    }
    OpenListingTab(m_settings.serverUrl()
                       + FormatPath(ServerSettings::catListingPath, {node->cid, 1, MakeTimestamp()}),
                   item->text(0), item, m_treeTaobao);
}

void CQVRDlg::OnNMClickPaipaiTree(QTreeWidgetItem *item, bool onExpandButton)
{
    CategoryNode *node = NodeOf(item);
    if (!node)
        return;
    if (onExpandButton) {
        // The category files are static: their path carries no timestamp.
        if (node->isParent && node->childrenPending)
            StartCategoryRequest(m_treePaipai, item, FormatPath(ServerSettings::paipaiCatPath, {node->cid}),
                                 expandStatus());
        return;
    }
    const int tab = FindListingTab(m_tabBrowser, m_treePaipai, item);
    if (tab >= 0) {
        SelectBrowserTab(tab);
        return;
    }
    OpenPaipaiListingTab(item->text(0), item);
}

void CQVRDlg::OnTcnSelchangeMarketTab()
{
    ShowMarketplace();
}

void CQVRDlg::ShowMarketplace()
{
    const int index = m_tabMarket->currentIndex();
    if (index != 0 && index != 1)
        return;
    const bool taobao = index == 0;
    m_treeTaobao->setVisible(taobao);
    m_treePaipai->setVisible(!taobao);
    control(1003)->setVisible(taobao);
    control(1004)->setVisible(!taobao);
    // Disabled filters keep their values; they count again when "淘宝网" returns.
    for (int id : kTaobaoOnlyFilters)
        control(id)->setEnabled(taobao);
    if (taobao || m_paipaiRootRequested)
        return;
    // The first time "拍拍网" shows: its top level, once for the whole run. No listing opens.
    insertRootItem(m_treePaipai);
    StartCategoryRequest(m_treePaipai, nullptr, FormatPath(ServerSettings::paipaiCatPath, {u"0"}), topLevelStatus());
    m_paipaiRootRequested = 1;
}

void CQVRDlg::ShowListingOrigin(CMyTreeCtrl *tree, QTreeWidgetItem *treeItem)
{
    // The tab changes without a notification, so OnTcnSelchangeMarketTab stays out.
    {
        const QSignalBlocker quiet(m_tabMarket);
        if (tree == m_treeTaobao)
            m_tabMarket->setCurrentIndex(0);
        else if (tree == m_treePaipai)
            m_tabMarket->setCurrentIndex(1);
    }
    ShowMarketplace();
    if (tree && treeItem && treeItem->treeWidget() == tree)
        tree->setCurrentItem(treeItem);
}
