// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QIcon>
#include <QTreeWidget>

class CategoryItem;

// The category tree of either marketplace: 18-pixel rows, expand buttons at the root, no
// connecting lines, no horizontal scroll bar and no tool tips; a name wider than the tree is cut
// at its right edge. The selected item is drawn white on dark blue whether or not the tree has
// the focus, and with the default colours while the tree is disabled.
//
// A click on an item reports through nmClick whether it hit the expand button, and that may ask
// for children. A key that opens the current category reports as a click on its button does, and
// Space as a click on its label; a double click only opens what is there. A parent category keeps its button while its children
// are unknown, opened or not, selected or not.
class CMyTreeCtrl : public QTreeWidget
{
    Q_OBJECT
public:
    explicit CMyTreeCtrl(QWidget *parent = nullptr);

    static constexpr int kItemHeight = 18;
    static QColor selectedTextColor() { return QColor(255, 255, 255); }
    static QColor selectedBackColor() { return QColor(10, 36, 106); }

    // The tree's pictures, index = icon index of a category (empty: the tree shows none). Each
    // picture may come in several resolutions; the view draws the one of its screen.
    void setImages(const QList<QIcon> &images);

    // The picture of an icon index, or null when the tree shows none for it.
    const QIcon *iconAt(int index) const { return index >= 0 && index < m_icons.size() ? &m_icons[index] : nullptr; }

    // Gives a parent category its expand button before its children are known.
    void decorateItem(CategoryItem *item) const;

    // Where a point of the viewport lies: on no item (null), on an item's expand button, or
    // elsewhere on an item's row.
    QTreeWidgetItem *hitTest(const QPoint &viewportPos, bool *onExpandButton) const;

Q_SIGNALS:
    // A left click on an item's row (or Space on the current item); onExpandButton when it hit
    // the item's expand button.
    void nmClick(QTreeWidgetItem *item, bool onExpandButton);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override;

private:
    // The item has an expand button: it may have children and sits where buttons are drawn.
    bool hasExpandButton(const QModelIndex &index) const;
    void drawExpandButton(QPainter *painter, const QRect &cell, const QModelIndex &index, bool selected) const;

    QList<QIcon> m_icons;
    // The press that the next release completes; a double click's second press is none.
    bool m_clickPressed = false;
};
