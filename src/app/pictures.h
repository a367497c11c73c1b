// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPixmap>

// Cuts a picture strip into equal cells, cell k = picture k. A transparent colour, when given,
// becomes the mask. A missing strip gives no pictures.
QList<QPixmap> CutPictureStrip(const QString &resource, int cellWidth, int cellHeight,
                               const QColor &transparent = QColor());

QIcon MainIcon();
