// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

class CMyTreeCtrl;
class CWebTabCtrl;
class QTreeWidgetItem;

// The right-most browser tab that was opened from item of tree, or -1 when there is none.
int FindListingTab(const CWebTabCtrl *tabs, const CMyTreeCtrl *tree, const QTreeWidgetItem *item);
