// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// What the window itself does with its controls: reads the search filters, shows the pager, the
// search controls of the marketplace shown and the version label, and runs the start-up after the
// version answer and the update.
#include "app/qvr_dlg.h"

#include "app/control_catalog.h"
#include "browser/listing_tabs.h"
#include "browser/system_browser.h"
#include "build_settings.h"
#include "categories/category_item.h"
#include "categories/category_panel.h"
#include "categories/my_tree_ctrl.h"
#include "listings/listing_actions.h"
#include "listings/search_queries.h"
#include "net/server_settings.h"
#include "update/update_download.h"
#include "update/update_jobs.h"
#include "update/update_paths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

// control<T>() is a qobject_cast, so a missing control and one of another class both come back
// null. That lets the two tests below tell edits from combo boxes; any other id gives a null
// string.
QString CQVRDlg::controlText(ControlId id) const
{
    if (auto *edit = control<QLineEdit>(id))
        return edit->text();
    if (auto *combo = control<QComboBox>(id))
        return combo->currentText();
    return {};
}

// -1 stands both for a missing combo box and for one with nothing selected. The credit lists have
// to be read by index because their items carry pictures and an empty text; their 20 entries give
// 0 to 19.
int CQVRDlg::controlSelection(ControlId id) const
{
    auto *combo = control<QComboBox>(id);
    return combo ? combo->currentIndex() : -1;
}

// A missing box counts as not ticked, and so does a half-ticked one.
bool CQVRDlg::controlChecked(ControlId id) const
{
    auto *box = control<QCheckBox>(id);
    return box && box->checkState() == Qt::Checked;
}

// Filters can be any type with the six members assigned below. The definition sits in this source
// file because both callers do; a template has to be visible where it is instantiated.
template<typename Filters>
QTreeWidgetItem *CQVRDlg::readSearch(ControlId treeId, Filters &f) const
{
    // treeId must name one of the two tree controls, since the result of the cast is used without
    // a test.
    QTreeWidgetItem *item = control<CMyTreeCtrl>(treeId)->currentItem();
    const CategoryNode *node = NodeOf(item);
    if (!node)
        return nullptr;
    // From here on the search is certain to run; when null is returned, f has not been touched.
    f.cid = node->cid;
    f.location = controlText(ControlId::Location);
    // The location is handed over as its text, the sort order as its position in the list.
    f.sortIndex = controlSelection(ControlId::SortOrder);
    f.keyword = controlText(ControlId::Keyword);
    f.lowPrice = controlText(ControlId::LowPrice);
    f.highPrice = controlText(ControlId::HighPrice);
    return item;
}

void CQVRDlg::searchTaobao()
{
    TaobaoSearchFilters f;
    QTreeWidgetItem *item = readSearch(ControlId::TaobaoTree, f);
    if (!item)
        return;
    f.autoSend = controlChecked(ControlId::AutoSend);
    f.guarantee = controlChecked(ControlId::Guarantee);
    f.mallItem = controlChecked(ControlId::Mall);
    f.cashOnDelivery = controlChecked(ControlId::CashOnDelivery);
    f.realDescribe = controlChecked(ControlId::RealDescribe);
    f.sevenDaysReturn = controlChecked(ControlId::SevenDaysReturn);
    f.overseasItem = controlChecked(ControlId::Overseas);
    f.vipCard = controlChecked(ControlId::VipCard);
    f.cashCoupon = controlChecked(ControlId::CashCoupon);
    f.creditFrom = controlSelection(ControlId::CreditFrom);
    f.creditTo = controlSelection(ControlId::CreditTo);
    // The item goes along with the filters, so that the listing stays tied to the category it was
    // searched from.
    m_listings->searchTaobao(f, item);
}

void CQVRDlg::searchPaipai()
{
    PaipaiSearchFilters f;
    if (QTreeWidgetItem *item = readSearch(ControlId::PaipaiTree, f))
        m_listings->searchPaipai(f, item);
}

void CQVRDlg::showPager(const PageState &state)
{
    const PagerButtons b = PagerButtonsFor(state);
    control(ControlId::FirstPage)->setEnabled(b.first);
    control(ControlId::PrevPage)->setEnabled(b.prev);
    control(ControlId::NextPage)->setEnabled(b.next);
    control(ControlId::LastPage)->setEnabled(b.last);
    auto *pageList = control<QComboBox>(ControlId::PageList);
    // clear() and addItems() move the combo's current index themselves, so the index is set last:
    // page 3 selects entry 2, page 0 selects nothing. These calls also emit currentIndexChanged,
    // as a user's choice would.
    pageList->clear();
    pageList->addItems(PageListTexts(state.count));
    // No entry for a page below 1, however low the title's number is.
    pageList->setCurrentIndex(state.page > 0 ? state.page - 1 : -1);
}

void CQVRDlg::showSearchControls(Marketplace market)
{
    // Any marketplace other than Taobao gets the Paipai button. Exactly one of the two is left
    // unhidden, which keyPressEvent() relies on when it sends Enter to the visible one.
    const bool taobao = market == Marketplace::Taobao;
    control(ControlId::TaobaoSearch)->setVisible(taobao);
    control(ControlId::PaipaiSearch)->setVisible(!taobao);
    // Disabled filters keep their values; they count again when "淘宝网" returns.
    for (ControlId id : TaobaoOnlyFilterIds())
        control(id)->setEnabled(taobao);
}

void CQVRDlg::setVersionLabel(const QString &text)
{
    control<QLabel>(ControlId::VersionLabel)->setText(text);
}

void CQVRDlg::startVersionCheck()
{
    // The answer may come after the window has gone; the QPointer is null by then and the answer
    // is dropped. OnInitDialog() calls this before prepareControls() and bindHandlers(), so the
    // callback must not run until it has returned.
    QPointer<CQVRDlg> window(this);
    StartVersionCheck(m_hub, m_settings, [window](VersionStatus status) {
        if (window)
            window->OnVersionResult(status);
    });
}

void CQVRDlg::showVersionStatus(int status)
{
    // A status without a text of its own leaves the label as it was.
    const QString label = VersionLabelText(status);
    if (!label.isEmpty())
        setVersionLabel(label);
    if (status == UpdateAvailable)
        control(ControlId::Update)->show();
    // Start-up goes on whatever the answer.
    loadTaobaoTopLevel();
}

void CQVRDlg::loadTaobaoTopLevel()
{
    // The root item is inserted first, as the argument, so the first listing tab has an item to
    // belong to.
    m_listings->openTopLevelListing(m_categories->insertRootItem(Marketplace::Taobao));
    // The top-level categories become root items after "所有商品".
    m_categories->requestTopLevel(Marketplace::Taobao);
}

void CQVRDlg::startUpdate()
{
    // The button stays enabled; a press while a download runs would write into the same file.
    switch (DecideUpdatePress(SelfUpdateBuild(), m_updateRunning)) {
    case UpdatePress::Ignore:
        return;
    // m_updateRunning stays false on this path, so each press opens the site again.
    case UpdatePress::OpenVendorSite:
        if (!OpenInSystemBrowser(QStringLiteral(QUELVAR_VENDOR_SITE_URL)))
            setWindowTitle(SystemBrowserFailedText());
        return;
    case UpdatePress::Download:
        break;
    }
    // Set before the download starts: set afterwards, it would overwrite the reset made by a
    // failure reported during the call, and the button would stay dead.
    m_updateRunning = true;
    QPointer<CQVRDlg> window(this);
    UpdateJobCallbacks callbacks;
    callbacks.showLabel = [window](const QString &text) {
        // False tells the download that there is no window left to show its progress.
        if (!window)
            return false;
        window->setVersionLabel(text);
        return true;
    };
    // Closing ends the dialog's exec() in CQVRApp::InitInstance(), which then destroys the window
    // and shuts the hub down. The flag is not reset here, so presses are still ignored until then.
    callbacks.closeWindow = [window] {
        if (window)
            window->close();
    };
    // After a failure the next press may start a new download.
    callbacks.failed = [window] {
        if (window)
            window->m_updateRunning = false;
    };
    StartUpdateDownload(m_hub, RunningProgramPath(), m_settings.serverUrl(), std::move(callbacks));
}
