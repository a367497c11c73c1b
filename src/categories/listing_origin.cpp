// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "categories/listing_origin.h"

#include "browser/explorer.h"
#include "browser/web_tab_ctrl.h"

int FindListingTab(const CWebTabCtrl *tabs, const CMyTreeCtrl *tree, const QTreeWidgetItem *item)
{
    // From the last tab to the first: of several listings of one category the newest wins.
    for (int i = tabs->count() - 1; i >= 0; --i) {
        const CExplorer *e = tabs->explorerAt(i);
        if (e && e->tree == tree && e->treeItem == item)
            return i;
    }
    return -1;
}
