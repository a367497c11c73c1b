// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>

// Cuts a picture strip into equal cells, picture k = cell k. The strip drawn at twice the
// resolution, "name@2x.png" beside "name.png", gives each picture its second resolution, which
// Qt draws on a screen of a device pixel ratio above 1. A transparent colour, when given,
// becomes the mask. A missing strip gives no pictures.
QList<QIcon> CutPictureStrip(const QString &resource, int cellWidth, int cellHeight,
                             const QColor &transparent = QColor());

// The resource of a picture at twice the resolution: ":/res/a.png" -> ":/res/a@2x.png".
QString DoubleResolutionName(const QString &resource);

QIcon MainIcon();
