// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "app/label_link.h"

CLabelLink::CLabelLink(QWidget *parent)
    : QLabel(parent)
    , m_crBack(palette().color(QPalette::Button))
{
}

void CLabelLink::SetTextColor(const QColor &color)
{
    m_crText = color;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
    update();
}

void CLabelLink::SetLink(bool on)
{
    m_bLinkActive = on ? 1 : 0;
    update();
}

void CLabelLink::SetTextBkColor(const QColor &color)
{
    m_crBack = color;
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
    setAutoFillBackground(true);
    update();
}
