// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "categories/my_tree_ctrl.h"

#include "categories/category_item.h"

#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Rows of a fixed height, and the selection in the tree's own colours: the application's style
// sheet must not decide them.
class CategoryItemDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), CMyTreeCtrl::kItemHeight);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QWidget *view = option.widget;
        if (!(option.state & QStyle::State_Selected) || !view || !view->isEnabled()) {
            // Unselected items keep the default look; a disabled tree draws its selection so too.
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QStyle *style = view->style();
        painter->save();
        painter->fillRect(opt.rect, CMyTreeCtrl::selectedBackColor());
        if (opt.features & QStyleOptionViewItem::HasDecoration) {
            const QRect iconRect = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &opt, view);
            opt.icon.paint(painter, iconRect, opt.decorationAlignment, QIcon::Normal, QIcon::On);
        }
        QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, view);
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        textRect.adjust(margin, 0, -margin, 0);
        painter->setClipRect(opt.rect);
        painter->setFont(opt.font);
        painter->setPen(CMyTreeCtrl::selectedTextColor());
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, opt.text);
        painter->restore();
    }
};

} // namespace

CMyTreeCtrl::CMyTreeCtrl(QWidget *parent)
    : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    // One column exactly as wide as the tree: long names are cut, never scrolled to.
    header()->setSectionResizeMode(QHeaderView::Stretch);
    header()->setStretchLastSection(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideNone);
    setRootIsDecorated(true);
    setItemsExpandable(true);
    setExpandsOnDoubleClick(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setUniformRowHeights(true);
    // The focus frame of a whole row would tint the selection; the selection itself marks the item.
    setAllColumnsShowFocus(false);
    setItemDelegate(new CategoryItemDelegate(this));
}

void CMyTreeCtrl::setImages(const QList<QIcon> &images)
{
    m_icons = images;
    setIconSize(QSize(16, 16));
    viewport()->update();
}

void CMyTreeCtrl::decorateItem(CategoryItem *item) const
{
    // A parent shows its button before its children are known; the button is what asks for them.
    item->setChildIndicatorPolicy(item->node.isParent ? QTreeWidgetItem::ShowIndicator
                                                      : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

QTreeWidgetItem *CMyTreeCtrl::hitTest(const QPoint &viewportPos, bool *onExpandButton) const
{
    *onExpandButton = false;
    const QModelIndex index = indexAt(viewportPos);
    QTreeWidgetItem *item = itemFromIndex(index);
    if (!item)
        return nullptr;
    // The view has no hit test for its buttons: the button is the indentation cell just left of
    // the item at its own level, the cell in which the view itself opens and closes the item.
    const QModelIndex first = index.siblingAtColumn(0);
    const QRect cell = visualRect(first);
    if (hasExpandButton(first)) {
        const int left = isRightToLeft() ? cell.right() + 1 : cell.left() - indentation();
        *onExpandButton = viewportPos.x() >= left && viewportPos.x() < left + indentation();
    }
    return item;
}

bool CMyTreeCtrl::hasExpandButton(const QModelIndex &index) const
{
    // The model, not the view: the view forgets the button of an item it opened without
    // children, though the item may still have them.
    return model()->hasChildren(index) && (rootIsDecorated() || index.parent().isValid());
}

void CMyTreeCtrl::mousePressEvent(QMouseEvent *event)
{
    m_clickPressed = event->button() == Qt::LeftButton;
    QTreeWidget::mousePressEvent(event);
}

void CMyTreeCtrl::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is no click of its own.
    m_clickPressed = false;
    QTreeWidget::mouseDoubleClickEvent(event);
}

void CMyTreeCtrl::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_clickPressed && event->button() == Qt::LeftButton;
    m_clickPressed = false;
    // The view opens or closes the item first, as the click itself does.
    QTreeWidget::mouseReleaseEvent(event);
    if (!click)
        return;
    bool onButton = false;
    if (QTreeWidgetItem *item = hitTest(event->position().toPoint(), &onButton))
        Q_EMIT nmClick(item, onButton);
}

bool CMyTreeCtrl::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip)
        return true;
    return QTreeWidget::viewportEvent(event);
}

void CMyTreeCtrl::keyPressEvent(QKeyEvent *event)
{
    QTreeWidgetItem *item = currentItem();
    // Space is the keyboard's click on the current category's label (its listing); Enter stays
    // the window's search key.
    if (item && event->key() == Qt::Key_Space && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        Q_EMIT nmClick(item, false);
        return;
    }
    const bool wasOpen = item && item->isExpanded();
    QTreeWidget::keyPressEvent(event);
    // A key that opened the current category asks for its children as a click on its button
    // does; closing one asks for nothing.
    if (item && item == currentItem() && !wasOpen && item->isExpanded())
        Q_EMIT nmClick(item, true);
}

void CMyTreeCtrl::drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const
{
    // The tree has no connecting lines: the branch area holds the row's background and, in the
    // cell just left of the item, its expand button.
    const bool selected = isEnabled() && selectionModel()->isSelected(index);
    if (selected)
        painter->fillRect(rect, selectedBackColor());
    if (!hasExpandButton(index))
        return;
    const int indent = indentation();
    const QRect cell = isRightToLeft() ? QRect(rect.left(), rect.top(), indent, rect.height())
                                       : QRect(rect.right() + 1 - indent, rect.top(), indent, rect.height());
    drawExpandButton(painter, cell, index, selected);
}

void CMyTreeCtrl::drawExpandButton(QPainter *painter, const QRect &cell, const QModelIndex &index, bool selected) const
{
    QStyleOptionViewItem opt;
    initViewItemOption(&opt);
    opt.rect = cell;
    opt.state = QStyle::State_Item | QStyle::State_Children;
    if (isEnabled())
        opt.state |= QStyle::State_Enabled;
    if (isExpanded(index))
        opt.state |= QStyle::State_Open;
    if (!selected) {
        style()->drawPrimitive(QStyle::PE_IndicatorBranch, &opt, painter, this);
        return;
    }
    // The style draws the button in the tree's text colour, which the selection swallows: the
    // same button, drawn aside, in the selection's text colour and fully opaque.
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QImage button((QSizeF(cell.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    button.setDevicePixelRatio(dpr);
    button.fill(Qt::transparent);
    {
        QPainter p(&button);
        opt.rect.moveTo(0, 0);
        style()->drawPrimitive(QStyle::PE_IndicatorBranch, &opt, &p, this);
    }
    int strongest = 0;
    for (int y = 0; y < button.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(button.constScanLine(y));
        for (int x = 0; x < button.width(); ++x)
            strongest = std::max(strongest, qAlpha(line[x]));
    }
    if (strongest == 0)
        return;
    const QColor colour = selectedTextColor();
    for (int y = 0; y < button.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(button.scanLine(y));
        for (int x = 0; x < button.width(); ++x) {
            const int a = qAlpha(line[x]) * 255 / strongest;
            line[x] = qPremultiply(qRgba(colour.red(), colour.green(), colour.blue(), a));
        }
    }
    painter->drawImage(cell.topLeft(), button);
}
