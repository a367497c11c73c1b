// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "categories/my_tree_ctrl.h"

CMyTreeCtrl::CMyTreeCtrl(QWidget *parent)
    : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
}

void CMyTreeCtrl::setImages(const QList<QPixmap> &images)
{
    m_images = images;
    if (!images.isEmpty())
        setIconSize(QSize(16, 16));
}
