// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "app/multi_line_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>

void MultiLineButton::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear();
    p.drawControl(QStyle::CE_PushButton, option);
    // The caption wraps anywhere: CJK text has no blanks to break at.
    const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    p.setPen(option.palette.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.drawText(area, Qt::AlignCenter | Qt::TextWrapAnywhere, caption);
}
