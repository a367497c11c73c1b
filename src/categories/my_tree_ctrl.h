// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QPixmap>
#include <QTreeWidget>

// The category tree of either marketplace.
class CMyTreeCtrl : public QTreeWidget
{
    Q_OBJECT
public:
    explicit CMyTreeCtrl(QWidget *parent = nullptr);

    // The tree's pictures, index = icon index of a category (empty: the tree shows none).
    void setImages(const QList<QPixmap> &images);
    const QList<QPixmap> &images() const { return m_images; }

Q_SIGNALS:
    // A left click on an item's row; onExpandButton when it hit the item's expand button.
    void nmClick(QTreeWidgetItem *item, bool onExpandButton);

private:
    QList<QPixmap> m_images;
};
