// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// The searches of both marketplaces, the Paipai result pages and the pager of the main window.
// The decisions live in the core (search_queries, result_page, pager); here the controls are
// read and the window operations done.
#include "app/fetch_requests.h"
#include "app/qvr_dlg.h"
#include "browser/explorer.h"
#include "categories/category_item.h"
#include "categories/my_tree_ctrl.h"
#include "listings/pager.h"
#include "listings/paipai_fetch.h"
#include "listings/result_page.h"
#include "listings/search_queries.h"
#include "net/request_text.h"
#include "net/server_settings.h"
#include "net/worker_hub.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWebEnginePage>
#include <QWebEngineSettings>

namespace {
QString productTitle()
{
    return QString::fromUtf16(u"Quelvar网购助手");
}

QString loadingTitle()
{
    return QString::fromUtf16(u"正在载入数据,请稍候...");
}

bool validSlot(int slot)
{
    return slot >= 0 && slot < kBrowserSlots;
}
} // namespace

QString CQVRDlg::ControlText(ControlId id) const
{
    if (auto *edit = control<QLineEdit>(id))
        return edit->text();
    if (auto *combo = control<QComboBox>(id))
        return combo->currentText();
    return {};
}

int CQVRDlg::ControlSelection(ControlId id) const
{
    auto *combo = control<QComboBox>(id);
    return combo ? combo->currentIndex() : -1;
}

void CQVRDlg::LockResultPageScripts(int slot)
{
    // Result pages are made from a third party's answer: no script of theirs may run in them.
    // The hidden counter then shows its <noscript> picture, which counts the view as well.
    if (!validSlot(slot) || !m_browsers[static_cast<size_t>(slot)])
        return;
    // A change of the setting is sent to the engine; a page already locked is left alone.
    QWebEngineSettings *pageSettings = m_browsers[static_cast<size_t>(slot)]->page()->settings();
    if (pageSettings->testAttribute(QWebEngineSettings::JavascriptEnabled))
        pageSettings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
}

void CQVRDlg::OnBnClickedTaobaoSearch()
{
    QTreeWidgetItem *item = m_treeTaobao->currentItem();
    const CategoryNode *node = NodeOf(item);
    if (!node)
        return;
    auto checked = [this](ControlId id) {
        auto *box = control<QCheckBox>(id);
        return box && box->checkState() == Qt::Checked;
    };
    TaobaoSearchFilters f;
    f.cid = node->cid;
    f.location = ControlText(ControlId::Location);
    f.sortIndex = ControlSelection(ControlId::SortOrder);
    f.keyword = ControlText(ControlId::Keyword);
    f.autoSend = checked(ControlId::AutoSend);
    f.guarantee = checked(ControlId::Guarantee);
    f.mallItem = checked(ControlId::Mall);
    f.cashOnDelivery = checked(ControlId::CashOnDelivery);
    f.realDescribe = checked(ControlId::RealDescribe);
    f.sevenDaysReturn = checked(ControlId::SevenDaysReturn);
    f.overseasItem = checked(ControlId::Overseas);
    f.vipCard = checked(ControlId::VipCard);
    f.cashCoupon = checked(ControlId::CashCoupon);
    f.lowPrice = ControlText(ControlId::LowPrice);
    f.highPrice = ControlText(ControlId::HighPrice);
    f.creditFrom = ControlSelection(ControlId::CreditFrom);
    f.creditTo = ControlSelection(ControlId::CreditTo);
    const QString url = settings().serverUrl() + TaobaoSearchPath(f, MakeTimestamp());
    OpenListingTab(url, ListingCaption(f.keyword, item->text(0)), item, m_treeTaobao);
}

void CQVRDlg::OnBnClickedPaipaiSearch()
{
    QTreeWidgetItem *item = m_treePaipai->currentItem();
    const CategoryNode *node = NodeOf(item);
    if (!node)
        return;
    PaipaiSearchFilters f;
    f.cid = node->cid;
    f.location = ControlText(ControlId::Location);
    f.sortIndex = ControlSelection(ControlId::SortOrder);
    f.keyword = ControlText(ControlId::Keyword);
    f.lowPrice = ControlText(ControlId::LowPrice);
    f.highPrice = ControlText(ControlId::HighPrice);
    const QString query = PaipaiSearchPath(f, MakeTimestamp());
    setWindowTitle(loadingTitle());
    const int slot = OpenBlankListingTab(query, ListingCaption(f.keyword, item->text(0)), item, m_treePaipai, false);
    if (slot < 0)
        return; // no free slot: the title says so
    LockResultPageScripts(slot);
    StartPaipaiFetch(slot, query);
}

void CQVRDlg::OpenPaipaiListingTab(const QString &caption, QTreeWidgetItem *item)
{
    const CategoryNode *node = NodeOf(item);
    if (!node)
        return;
    setWindowTitle(loadingTitle());
    const QString query = PaipaiCategoryPath(node->cid, MakeTimestamp());
    const int slot = OpenBlankListingTab(query, caption, item, m_treePaipai, true);
    if (slot < 0)
        return;
    LockResultPageScripts(slot);
    StartPaipaiFetch(slot, query);
}

void CQVRDlg::StartPaipaiFetch(int slot, const QString &query)
{
    auto request = std::make_shared<std::unique_ptr<PaipaiRequest>>(std::make_unique<PaipaiRequest>());
    (*request)->window = this;
    (*request)->query = std::make_unique<QString>(query);
    (*request)->slot = slot;
    (*request)->serial = validSlot(slot) ? slotSerial(slot) : 0;
    const ServerSettings *serverSettings = &settings();
    // The worker makes the page: it gets its own copy of the addresses the page links to.
    auto pageSettings = std::make_shared<const ResultPageSettings>(m_resultPageSettings);
    WorkerHub *workers = &hub();
    workers->start([request, serverSettings, pageSettings, workers] {
        PaipaiFetchThread(std::move(*request), *serverSettings, *pageSettings, *workers);
    });
}

void CQVRDlg::OnPaipaiPage(std::unique_ptr<QByteArray> page, std::unique_ptr<PaipaiRequest> request)
{
    // std::function needs a copyable callable: the page and the request ride in a shared holder.
    auto held = std::make_shared<std::pair<std::unique_ptr<QByteArray>, std::unique_ptr<PaipaiRequest>>>(
        std::move(page), std::move(request));
    QueueResultStep([this, held] {
        const QByteArray *page = held->first.get();
        const PaipaiRequest *request = held->second.get();
        if (request && page) {
            const int slot = request->slot;
            // Only into the tab the request was made for: a closed tab's slot may hold a newer
            // tab. Checked when the page is written, as the tab may have gone while it waited.
            if (validSlot(slot) && m_browsers[static_cast<size_t>(slot)] && request->serial != 0 &&
                slotSerial(slot) == request->serial) {
                LockResultPageScripts(slot);
                WriteHtmlToBrowser(slot, *page);
            }
        }
        held->first.reset();
        held->second.reset();
        setWindowTitle(productTitle());
    });
}

void CQVRDlg::QueueResultStep(std::function<void()> step)
{
    m_pendingResultSteps.push_back(std::move(step));
    // The first result of a turn is handled at once; the others wait for the turns asked for.
    if (!m_resultTurnAsked)
        RunNextResultStep();
}

void CQVRDlg::RunNextResultStep()
{
    if (m_pendingResultSteps.empty()) {
        m_resultTurnAsked = false;
        return;
    }
    std::function<void()> step = std::move(m_pendingResultSteps.front());
    m_pendingResultSteps.pop_front();
    // A call posted now runs in the loop's next turn, after the input and timers waiting
    // meanwhile; with the window gone it is dropped, and the waiting results with it.
    m_resultTurnAsked = true;
    QMetaObject::invokeMethod(this, [this] { RunNextResultStep(); }, Qt::QueuedConnection);
    step();
}

void CQVRDlg::OnListingTitle(int slot, const QString &title)
{
    if (!validSlot(slot))
        return;
    const auto s = static_cast<size_t>(slot);
    if (pageCount[s] != 0)
        return;
    const std::optional<PageState> state = PageStateFromTitle(title);
    if (!state)
        return;
    currentPage[s] = state->page;
    pageCount[s] = state->count;
    // The pager shows the current tab; a tab behind it shows its state when it comes forward.
    const CExplorer *current = CurrentExplorer();
    if (current && current->slot == slot)
        RefreshPager(slot);
}

void CQVRDlg::RefreshPager(int slot)
{
    if (!validSlot(slot))
        return;
    const PageState state{currentPage[static_cast<size_t>(slot)], pageCount[static_cast<size_t>(slot)]};
    const PagerButtons b = PagerButtonsFor(state);
    control(ControlId::FirstPage)->setEnabled(b.first);
    control(ControlId::PrevPage)->setEnabled(b.prev);
    control(ControlId::NextPage)->setEnabled(b.next);
    control(ControlId::LastPage)->setEnabled(b.last);
    m_comboPage->clear();
    m_comboPage->addItems(PageListTexts(state.count));
    // No entry for a page below 1, however low the title's number is.
    m_comboPage->setCurrentIndex(state.page > 0 ? state.page - 1 : -1);
}

void CQVRDlg::GoToPage(int target)
{
    CExplorer *ex = CurrentExplorer();
    if (!ex)
        return;
    const int slot = ex->slot;
    if (!validSlot(slot))
        return;
    const auto s = static_cast<size_t>(slot);
    const int page = TargetPage(target, PageState{currentPage[s], pageCount[s]});
    if (ex->tree && ex->tree == m_treeTaobao) {
        StopBrowser(slot);
        // An address without its page marker is left alone rather than turned into a broken one.
        if (const auto a = RewriteTaobaoPage(GetBrowserUrl(slot), page, MakeTimestamp())) {
            currentPage[s] = page;
            ex->url = *a;
            NavigateListing(slot, *a);
        }
    } else if (ex->tree && ex->tree == m_treePaipai) {
        StopBrowser(slot);
        if (const auto q = RewritePaipaiPage(ex->url, page, MakeTimestamp())) {
            currentPage[s] = page;
            setWindowTitle(loadingTitle());
            ex->url = *q;
            StartPaipaiFetch(slot, *q);
        }
    }
    RefreshPager(slot);
}

void CQVRDlg::OnBnClickedFirstPage()
{
    GoToPage(1);
}

void CQVRDlg::OnBnClickedPrevPage()
{
    GoToPage(PrevPage);
}

void CQVRDlg::OnBnClickedNextPage()
{
    GoToPage(NextPage);
}

void CQVRDlg::OnBnClickedLastPage()
{
    GoToPage(LastPage);
}

void CQVRDlg::OnCbnSelchangePageCombo()
{
    const int index = m_comboPage->currentIndex();
    if (index >= 0)
        GoToPage(index + 1);
}

void CQVRDlg::OnCbnSelchangeSortCombo()
{
    const int sel = ControlSelection(ControlId::SortOrder);
    CExplorer *ex = CurrentExplorer();
    if (!ex)
        return;
    const int slot = ex->slot;
    if (!validSlot(slot))
        return;
    const auto s = static_cast<size_t>(slot);
    if (ex->tree && ex->tree == m_treeTaobao) {
        StopBrowser(slot);
        if (const auto a = RewriteTaobaoSort(GetBrowserUrl(slot), SortKey(sel), MakeTimestamp())) {
            currentPage[s] = 1;
            ex->url = *a;
            NavigateListing(slot, *a);
        }
    } else if (ex->tree && ex->tree == m_treePaipai) {
        StopBrowser(slot);
        if (const auto q = RewritePaipaiSort(ex->url, OrderStyleCode(sel), MakeTimestamp())) {
            currentPage[s] = 1;
            setWindowTitle(loadingTitle());
            ex->url = *q;
            StartPaipaiFetch(slot, *q);
        }
    }
    RefreshPager(slot);
}
