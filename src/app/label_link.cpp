// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "app/label_link.h"

#include "browser/system_browser.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

// A link to screen readers, named by the label's accessible name (or its address), whose press
// action opens the address as a click does.
class LabelLinkAccessible : public QAccessibleWidget
{
public:
    explicit LabelLinkAccessible(CLabelLink *link)
        : QAccessibleWidget(link, QAccessible::Link)
    { }
    QString text(QAccessible::Text t) const override
    {
        const auto *link = static_cast<CLabelLink *>(widget());
        if (t == QAccessible::Name)
            return link->accessibleName().isEmpty() ? link->text() : link->accessibleName();
        if (t == QAccessible::Value)
            return link->url();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.linked = true;
        return s;
    }
    QStringList actionNames() const override { return QStringList {pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString &name) override
    {
        if (name == pressAction())
            static_cast<CLabelLink *>(widget())->OnClicked();
        else
            QAccessibleWidget::doAction(name);
    }
};

namespace {
QAccessibleInterface *labelLinkFactory(const QString &, QObject *object)
{
    auto *link = qobject_cast<CLabelLink *>(object);
    return link ? new LabelLinkAccessible(link) : nullptr;
}

bool opensLink(const QKeyEvent *event)
{
    const int key = event->key();
    return (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}
} // namespace

CLabelLink::CLabelLink(QWidget *parent)
    : QLabel(parent)
    , m_crBack(QApplication::palette().color(QPalette::Button))
    , m_brBack(m_crBack)
{
    // Before anything about the label makes its interface; installing it again changes nothing.
    QAccessible::installFactory(labelLinkFactory);
    setTextFormat(Qt::PlainText);
    // Tab reaches it; a click opens the address and leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    // Moves without a pressed button must arrive too: they start the hover.
    setMouseTracking(true);
}

void CLabelLink::SetTextColor(const QColor &color)
{
    m_crText = color;
    update();
}

void CLabelLink::SetLink(bool on)
{
    m_bLinkActive = on ? 1 : 0;
    if (!on && m_bHover)
        leaveHover();
    update();
}

void CLabelLink::SetTextBkColor(const QColor &color)
{
    m_crBack = color;
    update();
}

void CLabelLink::paintEvent(QPaintEvent *)
{
    // Drawn here rather than by the style, so that neither the skin nor the hover changes the
    // colours: the characters in m_crText on m_crBack, the rest of the label in m_brBack.
    QPainter p(this);
    p.fillRect(rect(), m_brBack);
    const QRect area = contentsRect();
    const int flags = static_cast<int>(alignment()) | Qt::TextSingleLine;
    const QRect textRect = p.fontMetrics().boundingRect(area, flags, text()).intersected(area);
    p.fillRect(textRect, m_crBack);
    p.setPen(m_crText);
    p.drawText(area, flags, text());
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = textRect;
        focus.backgroundColor = m_crBack;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}

void CLabelLink::keyPressEvent(QKeyEvent *event)
{
    if (!opensLink(event)) {
        QLabel::keyPressEvent(event);
        return;
    }
    // Taken here, so Enter does not also press the window's default button.
    event->accept();
    if (!event->isAutoRepeat())
        OnClicked();
}

void CLabelLink::mouseMoveEvent(QMouseEvent *event)
{
    if (m_bLinkActive) {
        if (!m_bHover) {
            m_bHover = 1;
            // While the label holds the mouse, its hand cursor stays wherever the mouse goes.
            setCursor(Qt::PointingHandCursor);
            grabMouse(Qt::PointingHandCursor);
            update();
        } else if (!rect().contains(event->position().toPoint())) {
            leaveHover();
        }
    }
    QLabel::mouseMoveEvent(event);
}

void CLabelLink::leaveHover()
{
    m_bHover = 0;
    releaseMouse();
    // Released, the cursor of whatever lies under the mouse returns.
    unsetCursor();
}

void CLabelLink::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    QLabel::mousePressEvent(event);
}

void CLabelLink::mouseReleaseEvent(QMouseEvent *event)
{
    // A click is a left press and release on the label, whether the link behaviour is on or not.
    const bool clicked = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    QLabel::mouseReleaseEvent(event);
    if (clicked)
        OnClicked();
}

void CLabelLink::OnClicked()
{
    if (!OpenInSystemBrowser(m_strURL))
        Q_EMIT openFailed();
}
