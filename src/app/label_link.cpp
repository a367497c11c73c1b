// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "app/label_link.h"

#include "browser/system_browser.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

CLabelLink::CLabelLink(QWidget *parent)
    : QLabel(parent)
    , m_crBack(QApplication::palette().color(QPalette::Button))
    , m_brBack(m_crBack)
{
    setTextFormat(Qt::PlainText);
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
    OpenInSystemBrowser(m_strURL);
}
