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

void CQVRDlg::OpenListingTab(const QString &, const QString &, QTreeWidgetItem *, CMyTreeCtrl *) {}
int CQVRDlg::OpenBlankListingTab(const QString &, const QString &, QTreeWidgetItem *, CMyTreeCtrl *, bool)
{
    return -1;
}
void CQVRDlg::NavigateListing(int, const QString &) {}
void CQVRDlg::StopBrowser(int) {}
QString CQVRDlg::GetBrowserUrl(int) const
{
    return {};
}
void CQVRDlg::WriteHtmlToBrowser(int, const QByteArray &) {}
void CQVRDlg::OnProgressChange(int, int, int) {}
void CQVRDlg::OnTitleChange(int, const QString &) {}
void CQVRDlg::ShowCurrentBrowser(bool) {}
void CQVRDlg::ActivateCurrentTab() {}
void CQVRDlg::SelectBrowserTab(int) {}
void CQVRDlg::CloseBrowserTab(int) {}
void CQVRDlg::OnTcnSelchangingBrowserTab() {}
void CQVRDlg::OnTcnSelchangeBrowserTab() {}
