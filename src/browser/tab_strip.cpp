// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "browser/tab_strip.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>

namespace {
// Paints the browser tab strip and turns input into tab changes. Qt's tab bar supplies the tabs,
// their horizontal layout and scroll offset; itemRect() shifts that layout to where the row is
// really drawn, and painting, hit tests, tool tips and globalLayout() all start from it, so what
// is seen and what is clicked agree. Picture indexes live in a list kept parallel to the tabs by
// tabInserted() and tabRemoved(). A click runs selChanging, the change, then selChange;
// StripMouseEventFrom() translates raw events for the window-wide mouse rules.
QColor toColor(Rgb c)
{
    return QColor(c.red, c.green, c.blue);
}

// A 1-pixel frame just inside r.
void frameRect(QPainter &p, const EdgeRect &r, Rgb colour)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    const QColor c = toColor(colour);
    p.fillRect(QRect(r.left, r.top, r.width(), 1), c);
    // Right and bottom edges lie outside r, so the last row and column inside it are one less.
    p.fillRect(QRect(r.left, r.bottom - 1, r.width(), 1), c);
    p.fillRect(QRect(r.left, r.top, 1, r.height()), c);
    p.fillRect(QRect(r.right - 1, r.top, 1, r.height()), c);
}
} // namespace

CWebTabCtrl::CWebTabCtrl(QWidget *parent)
    : QTabBar(parent)
{
    setExpanding(false);
    setDrawBase(false);
    // Captions are shortened in displayedCaption() instead, to the room left beside picture and
    // close mark.
    setElideMode(Qt::ElideNone);
    setUsesScrollButtons(true);
    // Tabs change by a click only, each change announced before and after (selChanging,
    // selChange); keys and the wheel would change them unannounced.
    setFocusPolicy(Qt::NoFocus);
    // Qt no longer erases the background before painting, so paintEvent() has to cover every pixel
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CWebTabCtrl::setTabImages(const QList<QIcon> &images)
{
    m_images = images;
    update();
}

void CWebTabCtrl::setTabPicture(int index, int picture)
{
    if (index >= 0 && index < m_pictures.size()) {
        m_pictures[index] = picture;
        update();
    }
}

int CWebTabCtrl::tabPicture(int index) const
{
    // The -1 for an index without a tab makes DrawTabIcon() draw nothing.
    return m_pictures.value(index, -1);
}

QSize CWebTabCtrl::tabSizeHint(int) const
{
    return QSize(kTabWidth, kTabHeight);
}

QSize CWebTabCtrl::minimumTabSizeHint(int) const
{
    return QSize(kTabWidth, kTabHeight);
}

void CWebTabCtrl::tabInserted(int index)
{
    // A new tab starts with picture 0. Inserting at the same index keeps later tabs paired with
    // their own pictures; an append at the end would shift them.
    m_pictures.insert(index, 0);
    QTabBar::tabInserted(index);
}

void CWebTabCtrl::tabRemoved(int index)
{
    if (index >= 0 && index < m_pictures.size())
        m_pictures.removeAt(index);
    QTabBar::tabRemoved(index);
}

void CWebTabCtrl::tabLayoutChange()
{
    // The arrows that scroll an overflowing tab row belong in that row, not along the strip's
    // whole height.
    for (QToolButton *arrow : findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
        arrow->setGeometry(arrow->x(), kTabRowInset, arrow->width(), kTabHeight);
    QTabBar::tabLayoutChange();
}

EdgeRect CWebTabCtrl::itemRect(int index) const
{
    // An index without a tab gives an empty rectangle, which contains no point. Otherwise only x
    // comes from Qt's layout: a tab at x 120 becomes left 122, top 2, right 242, bottom 22.
    const QRect r = tabRect(index);
    if (!r.isValid())
        return {};
    // The row sits inset from the strip's corner; the layout's own scroll offset is kept.
    return EdgeRect {r.x(), 0, r.x() + kTabWidth, kTabHeight}.moved({kTabRowInset, kTabRowInset});
}

int CWebTabCtrl::itemAt(QPoint pos) const
{
    // Neighbours share an edge without overlapping: with tabs at 2 to 122 and 122 to 242, x = 122
    // belongs to the second. The 2 pixels the current tab grows by are not counted as part of it.
    for (int i = 0; i < count(); ++i) {
        if (itemRect(i).contains(pos))
            return i;
    }
    return -1;
}

QFont CWebTabCtrl::captionFont()
{
    QFont f;
    f.setPixelSize(12);
    f.setWeight(QFont::Normal);
    f.setItalic(false);
    f.setUnderline(false);
    f.setStrikeOut(false);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

QString CWebTabCtrl::displayedCaption(int index) const
{
    const EdgeRect r = CaptionRect(itemRect(index), index == currentIndex());
    // Measured with the same font and rectangle that DrawTabText() uses, so the shortened text
    // fits when drawn. The width is held at 0 or more for a rectangle too narrow for text.
    return QFontMetrics(captionFont()).elidedText(tabText(index).left(255), Qt::ElideRight, std::max(0, r.width()));
}

void CWebTabCtrl::FillTabGradient(QPainter &painter, const EdgeRect &r, Rgb colour)
{
    const std::vector<Rgb> rows = TabGradientRows(r.height(), colour);
    for (size_t i = 0; i < rows.size(); ++i)
        painter.fillRect(QRect(r.left, r.top + static_cast<int>(i), r.width(), 1), toColor(rows[i]));
}

void CWebTabCtrl::DrawTabText(QPainter &painter, int index)
{
    const EdgeRect r = CaptionRect(itemRect(index), index == currentIndex());
    painter.setFont(captionFont());
    painter.setPen(Qt::black);
    painter.drawText(r.toQRect(), Qt::AlignCenter | Qt::TextSingleLine, displayedCaption(index));
}

void CWebTabCtrl::DrawTabIcon(QPainter &painter, int index)
{
    const int pic = tabPicture(index);
    if (pic < 0 || pic >= m_images.size())
        return;
    const QPixmap picture = m_images[pic].pixmap(QSize(16, 16), painter.device()->devicePixelRatioF());
    // The pixmap's height is in device pixels, while positions are in logical ones: 32 pixels at a
    // ratio of 2 count as 16.
    const int h = qRound(picture.height() / picture.devicePixelRatio());
    painter.drawPixmap(PicturePosition(itemRect(index), index == currentIndex(), h), picture);
}

void CWebTabCtrl::paintEvent(QPaintEvent *)
{
    // The whole strip is composed off screen and copied in one go, so it never flickers.
    const qreal dpr = devicePixelRatioF();
    QPixmap canvas(size() * dpr);
    canvas.setDevicePixelRatio(dpr);
    {
        // This painter must end before the canvas is copied to the screen, hence the inner block.
        QPainter p(&canvas);
        const EdgeRect client = EdgeRect::fromQRect(rect());
        p.fillRect(client.toQRect(), toColor(StripColours::background));
        // Drawn before the tabs, so that they cover the frame's top line at y = 19 where they
        // stand.
        frameRect(p, client.adjusted(0, kPageAreaTop, 0, 0), StripColours::frame);

        const int c = currentIndex();
        for (int i = 0; i < count(); ++i) {
            if (i == c)
                continue;
            EdgeRect r = itemRect(i);
            // One row is added below the item: 2 to 22 becomes 2 to 23, and the gradient inside
            // the frame gets 19 rows.
            r.bottom += 1;
            frameRect(p, r, StripColours::frame);
            FillTabGradient(p, r.shrunk(1), StripColours::tab);
            DrawTabText(p, i);
            DrawTabIcon(p, i);
        }
        // The current tab comes last because its 2 extra pixels on each side overlap its
        // neighbours. An item from 2 to 22 is drawn from 0 to 24.
        if (c >= 0) {
            const EdgeRect item = itemRect(c);
            const EdgeRect r = item.grown(2);
            frameRect(p, r, StripColours::frame);
            FillTabGradient(p, r.shrunk(1), StripColours::currentTab);
            DrawTabText(p, c);
            DrawTabIcon(p, c);
            // Each stroke stops before its second point.
            const QColor mark = toColor(StripColours::closeMark);
            // The mark is placed from the item rectangle, not the grown one, as is the close box
            // in globalLayout(); both must use the same base to stay aligned.
            for (const MarkLine &line : CloseMarkLines(item.right, item.top)) {
                for (const QPoint &px : LinePixels(line))
                    p.fillRect(QRect(px, QSize(1, 1)), mark);
            }
        }
    }
    QPainter screen(this);
    screen.drawPixmap(0, 0, canvas);
}

void CWebTabCtrl::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const int i = itemAt(event->position().toPoint());
    // A press on the tab already current emits nothing, so listeners see real changes only.
    if (i >= 0 && i != currentIndex()) {
        Q_EMIT selChanging();
        setCurrentIndex(i);
        Q_EMIT selChange();
    }
    event->accept();
}

void CWebTabCtrl::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The press before it has already chosen the tab.
    event->accept();
}

bool CWebTabCtrl::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QTabBar::event(event);
    // The strip's own item rectangles, not the tab bar's layout: the row sits inset.
    const auto *help = static_cast<QHelpEvent *>(event);
    const int i = itemAt(help->pos());
    // The texts differ when the caption was too wide or longer than 255 characters. The rectangle
    // passed along ends the tip once the pointer leaves that tab.
    if (i >= 0 && displayedCaption(i) != tabText(i))
        QToolTip::showText(help->globalPos(), tabText(i), this, itemRect(i).toQRect());
    else
        QToolTip::hideText();
    return true;
}

void CWebTabCtrl::wheelEvent(QWheelEvent *event)
{
    // Left unaccepted, the event travels on to the parent widget.
    event->ignore();
}

StripLayout CWebTabCtrl::globalLayout() const
{
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    StripLayout l;
    l.strip = EdgeRect::fromQRect(rect()).moved(origin);
    l.current = currentIndex();
    // With no current tab both rectangles stay empty, so no point can fall in them.
    if (l.current >= 0) {
        l.currentItem = itemRect(l.current).moved(origin);
        l.closeBox = CloseBox(itemRect(l.current)).moved(origin);
    }
    return l;
}

StripMouseEvent StripMouseEventFrom(const QEvent *event)
{
    StripMouseEvent e;
    // Together with kind and timestamp, the address lets TabStripMouseRules::decide() recognise an
    // event it has already seen; it is compared, never dereferenced.
    e.identity = event;
    switch (event->type()) {
    case QEvent::ContextMenu:
        e.kind = StripMouseEvent::ContextMenu;
        e.position = static_cast<const QContextMenuEvent *>(event)->globalPos();
        e.timestamp = static_cast<const QInputEvent *>(event)->timestamp();
        // Returns early because a context-menu event is no QMouseEvent, so the cast below would be
        // invalid for it. Its button stays NoButton.
        return e;
    case QEvent::MouseButtonPress:
        e.kind = StripMouseEvent::Press;
        break;
    case QEvent::MouseButtonRelease:
        e.kind = StripMouseEvent::Release;
        break;
    case QEvent::MouseButtonDblClick:
        e.kind = StripMouseEvent::DoubleClick;
        break;
    default:
        return e;
    }
    const auto *mouse = static_cast<const QMouseEvent *>(event);
    e.button = mouse->button();
    e.position = mouse->globalPosition().toPoint();
    e.timestamp = mouse->timestamp();
    return e;
}
