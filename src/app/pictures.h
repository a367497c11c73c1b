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

// Decodes the window's pictures (the strips and the main icon) on a thread of its own, so that
// the first image reading (the image formats' plug-ins found and loaded) and the decoding run
// while the window's controls are made. CutPictureStrip and MainIcon take the pictures from there,
// waiting for them if need be. Call once the application object exists; without it they decode
// where they are called.
void StartDecodingPictures();
