// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// The window's handler table: which notice of which control reaches which handler, and each
// handler's one line, a forward to the part that does the work.
#include "app/qvr_dlg.h"

#include "app/label_link.h"
#include "browser/listing_tabs.h"
#include "browser/system_browser.h"
#include "browser/tab_strip.h"
#include "categories/category_panel.h"
#include "categories/my_tree_ctrl.h"
#include "listings/listing_actions.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabBar>

// Wires the notices of the controls and the parts to their receivers. The controls, m_categories,
// m_listings, m_listingTabs and m_linkVendor must exist before this runs, because their pointers
// are handed to connect. It must run once per window: these connections are not unique ones, so a
// second run would make one click call its handler twice.
void CQVRDlg::bindHandlers()
{
    // The type given to control matters: connect takes the address of a member signal, so nmClick
    // needs a CMyTreeCtrl and selChange a CWebTabCtrl, not a plain QWidget.
    auto *taobaoTree = control<CMyTreeCtrl>(ControlId::TaobaoTree);
    auto *paipaiTree = control<CMyTreeCtrl>(ControlId::PaipaiTree);
    auto *marketTabs = control<QTabBar>(ControlId::MarketTabs);
    auto *browserTabs = control<CWebTabCtrl>(ControlId::BrowserTabs);
    auto *pageList = control<QComboBox>(ControlId::PageList);
    auto button = [this](ControlId id) { return control<QPushButton>(id); };

    connect(taobaoTree, &CMyTreeCtrl::nmClick, this, &CQVRDlg::OnNMClickTaobaoTree);
    connect(button(ControlId::FirstPage), &QPushButton::clicked, this, &CQVRDlg::OnBnClickedFirstPage);
    connect(button(ControlId::PrevPage), &QPushButton::clicked, this, &CQVRDlg::OnBnClickedPrevPage);
    connect(button(ControlId::NextPage), &QPushButton::clicked, this, &CQVRDlg::OnBnClickedNextPage);
    connect(button(ControlId::LastPage), &QPushButton::clicked, this, &CQVRDlg::OnBnClickedLastPage);
    // QComboBox emits activated only for a choice by the user, even of the entry already shown.
    // Refilling the list or setting its row from code therefore starts no page change, which
    // currentIndexChanged would do.
    connect(pageList, &QComboBox::activated, this, &CQVRDlg::OnCbnSelchangePageCombo);
    // Every change of the current marketplace, by click, key or wheel, runs the switch.
    connect(marketTabs, &QTabBar::currentChanged, this, &CQVRDlg::OnTcnSelchangeMarketTab);
    connect(button(ControlId::Update), &QPushButton::clicked, this, &CQVRDlg::OnBnClickedUpdate);
    connect(browserTabs, &CWebTabCtrl::selChange, this, &CQVRDlg::OnTcnSelchangeBrowserTab);
    connect(browserTabs, &CWebTabCtrl::selChanging, this, &CQVRDlg::OnTcnSelchangingBrowserTab);
    connect(paipaiTree, &CMyTreeCtrl::nmClick, this, &CQVRDlg::OnNMClickPaipaiTree);
    connect(button(ControlId::PaipaiSearch), &QPushButton::clicked, this, &CQVRDlg::OnBnClickedPaipaiSearch);
    connect(button(ControlId::TaobaoSearch), &QPushButton::clicked, this, &CQVRDlg::OnBnClickedTaobaoSearch);
    connect(control<QComboBox>(ControlId::SortOrder), &QComboBox::activated, this, &CQVRDlg::OnCbnSelchangeSortCombo);

    // What the parts tell the window.
    connect(m_categories.get(), &CategoryPanel::listingRequested, m_listings.get(),
            &ListingActions::showCategoryListing);
    connect(m_categories.get(), &CategoryPanel::marketplaceShown, this, &CQVRDlg::showSearchControls);
    // The three parts share the window title as their status line, so the text sent last replaces
    // the others.
    connect(m_categories.get(), &CategoryPanel::statusText, this, &QWidget::setWindowTitle);
    connect(m_listingTabs.get(), &ListingTabs::statusText, this, &QWidget::setWindowTitle);
    connect(m_listings.get(), &ListingActions::statusText, this, &QWidget::setWindowTitle);
    connect(m_listings.get(), &ListingActions::pagerChanged, this, &CQVRDlg::showPager);
    // The signal carries no text, so the lambda fetches it when opening fails. Passing this as the
    // context ends the connection with the window.
    connect(m_linkVendor, &CLabelLink::openFailed, this, [this] { setWindowTitle(SystemBrowserFailedText()); });
}

// One line a handler, so that the table reads as a table.
// clang-format off
void CQVRDlg::OnNMClickTaobaoTree(QTreeWidgetItem *item, bool onExpandButton) { m_categories->OnNMClickTaobaoTree(item, onExpandButton); }
void CQVRDlg::OnNMClickPaipaiTree(QTreeWidgetItem *item, bool onExpandButton) { m_categories->OnNMClickPaipaiTree(item, onExpandButton); }
void CQVRDlg::OnTcnSelchangeMarketTab() { m_categories->OnTcnSelchangeMarketTab(); }
void CQVRDlg::OnBnClickedTaobaoSearch() { searchTaobao(); }
void CQVRDlg::OnBnClickedPaipaiSearch() { searchPaipai(); }
void CQVRDlg::OnBnClickedFirstPage() { m_listings->apply(ListingAction::toPage(1)); }
// ControlId is a scoped enum, so the bare PrevPage here is not the button's id but a separate
// value that toPage takes in place of a page number.
void CQVRDlg::OnBnClickedPrevPage() { m_listings->apply(ListingAction::toPage(PrevPage)); }
void CQVRDlg::OnBnClickedNextPage() { m_listings->apply(ListingAction::toPage(NextPage)); }
void CQVRDlg::OnBnClickedLastPage() { m_listings->apply(ListingAction::toPage(LastPage)); }
// Rows count from 0 and pages from 1, so row 0 asks for page 1. Without the check, a selection of
// -1 would ask for page 0.
void CQVRDlg::OnCbnSelchangePageCombo() { if (const int i = controlSelection(ControlId::PageList); i >= 0) m_listings->apply(ListingAction::toPage(i + 1)); }
// The row number itself is passed on, so reordering the sort entries changes what each one
// requests.
void CQVRDlg::OnCbnSelchangeSortCombo() { m_listings->apply(ListingAction::sortBy(controlSelection(ControlId::SortOrder))); }
void CQVRDlg::OnTcnSelchangingBrowserTab() { m_listingTabs->OnTcnSelchangingBrowserTab(); }
void CQVRDlg::OnTcnSelchangeBrowserTab() { m_listingTabs->OnTcnSelchangeBrowserTab(); }
void CQVRDlg::OnBnClickedUpdate() { startUpdate(); }
// bindHandlers connects neither this handler nor the two below it.
void CQVRDlg::OnVersionResult(int status) { showVersionStatus(status); }
void CQVRDlg::OnSysCommand(int id) { runSystemCommand(id); }
void CQVRDlg::OnDestroy() { tearDown(); }
// clang-format on
