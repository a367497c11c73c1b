// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// Window operations whose subsystem is not built yet. Until it is, each does nothing; the
// subsystem that builds one removes it from here.
#include "app/fetch_requests.h"
#include "app/qvr_dlg.h"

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

