// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// Window operations whose subsystem is not built yet. Until it is, each does nothing; the
// subsystem that builds one removes it from here.
#include "app/fetch_requests.h"
#include "app/qvr_dlg.h"

void CQVRDlg::OnCategoryResult(std::unique_ptr<CategoryRequest>, std::unique_ptr<QByteArray>) {}
void CQVRDlg::LoadTaobaoTopLevel() {}
void CQVRDlg::StartCategoryRequest(CMyTreeCtrl *, QTreeWidgetItem *, const QString &, const QString &) {}
void CQVRDlg::OnNMClickTaobaoTree(QTreeWidgetItem *, bool) {}
void CQVRDlg::OnNMClickPaipaiTree(QTreeWidgetItem *, bool) {}
void CQVRDlg::OnTcnSelchangeMarketTab() {}
void CQVRDlg::ShowMarketplace() {}
void CQVRDlg::ShowListingOrigin(CMyTreeCtrl *, QTreeWidgetItem *) {}

void CQVRDlg::OnBnClickedTaobaoSearch() {}
void CQVRDlg::OnBnClickedPaipaiSearch() {}
void CQVRDlg::OpenPaipaiListingTab(const QString &, QTreeWidgetItem *) {}
void CQVRDlg::StartPaipaiFetch(int, const QString &) {}
void CQVRDlg::OnPaipaiResult(std::unique_ptr<QByteArray>, std::unique_ptr<PaipaiRequest>) {}
void CQVRDlg::OnBnClickedFirstPage() {}
void CQVRDlg::OnBnClickedPrevPage() {}
void CQVRDlg::OnBnClickedNextPage() {}
void CQVRDlg::OnBnClickedLastPage() {}
void CQVRDlg::OnCbnSelchangePageCombo() {}
void CQVRDlg::OnCbnSelchangeSortCombo() {}
void CQVRDlg::GoToPage(int) {}
void CQVRDlg::RefreshPager(int) {}
void CQVRDlg::OnListingTitle(int, const QString &) {}

