// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QTreeWidget>

class CategoryItem;

// The category tree of either marketplace: 18-pixel rows, expand buttons at the root, no
// connecting lines, no horizontal scroll bar and no tool tips; a name wider than the tree is cut
// at its right edge. The selected item is drawn white on dark blue whether or not the tree has
// the focus, and with the default colours while the tree is disabled.
//
// Expanding by keyboard or double click only opens what is there; a click on an item reports
// through nmClick whether it hit the expand button, and that alone may ask for children.
class CMyTreeCtrl : public QTreeWidget
{
    Q_OBJECT
public:
    explicit CMyTreeCtrl(QWidget *parent = nullptr);

    static constexpr int kItemHeight = 18;
    static QColor selectedTextColor() { return QColor(255, 255, 255); }
    static QColor selectedBackColor() { return QColor(10, 36, 106); }

    // The tree's pictures, index = icon index of a category (empty: the tree shows none).
    void setImages(const QList<QPixmap> &images);
    const QList<QPixmap> &images() const { return m_images; }

    // The picture of an icon index, or null when the tree shows none for it.
    const QIcon *iconAt(int index) const
    {
        return index >= 0 && index < m_icons.size() ? &m_icons[index] : nullptr;
    }

    // Gives a parent category its expand button before its children are known.
    void decorateItem(CategoryItem *item) const;

    // Where a point of the viewport lies: on no item (null), on an item's expand button, or
    // elsewhere on an item's row.
    QTreeWidgetItem *hitTest(const QPoint &viewportPos, bool *onExpandButton) const;

Q_SIGNALS:
    // A left click on an item's row; onExpandButton when it hit the item's expand button.
    void nmClick(QTreeWidgetItem *item, bool onExpandButton);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override;

private:
    QList<QPixmap> m_images;
    QList<QIcon> m_icons;
    // The press that the next release completes; a double click's second press is none.
    bool m_clickPressed = false;
};
