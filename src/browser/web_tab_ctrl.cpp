// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "browser/web_tab_ctrl.h"

#include "browser/explorer.h"

// Adds a picture list to the stock tab bar and reads a tab's CExplorer pointer from its data.
CWebTabCtrl::CWebTabCtrl(QWidget *parent)
    : QTabBar(parent)
{
}

void CWebTabCtrl::setTabImages(const QList<QPixmap> &images)
{
    m_images = images;
}

CExplorer *CWebTabCtrl::explorerAt(int index) const
{
    return tabData(index).value<CExplorer *>();
}
