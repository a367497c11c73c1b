// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "app/pictures.h"

#include <QBitmap>
#include <QImage>
#include <QPixmap>

namespace {
// The cells of one strip, each `scale` times the logical cell size.
QList<QPixmap> cutCells(const QString &resource, int cellWidth, int cellHeight, int scale, const QColor &transparent)
{
    QList<QPixmap> cells;
    const QImage strip(resource);
    const int w = cellWidth * scale, h = cellHeight * scale;
    if (strip.isNull() || w <= 0 || strip.height() < h)
        return cells;
    for (int x = 0; x + w <= strip.width(); x += w) {
        QPixmap cell = QPixmap::fromImage(strip.copy(x, 0, w, h));
        if (transparent.isValid())
            cell.setMask(cell.createMaskFromColor(transparent, Qt::MaskInColor));
        cell.setDevicePixelRatio(scale);
        cells.append(cell);
    }
    return cells;
}
} // namespace

QString DoubleResolutionName(const QString &resource)
{
    const qsizetype dot = resource.lastIndexOf(u'.');
    return dot < 0 ? resource + QStringLiteral("@2x") : resource.left(dot) + QStringLiteral("@2x") + resource.mid(dot);
}

QList<QIcon> CutPictureStrip(const QString &resource, int cellWidth, int cellHeight, const QColor &transparent)
{
    const QList<QPixmap> normal = cutCells(resource, cellWidth, cellHeight, 1, transparent);
    const QList<QPixmap> sharp = cutCells(DoubleResolutionName(resource), cellWidth, cellHeight, 2, transparent);
    QList<QIcon> pictures;
    pictures.reserve(normal.size());
    for (qsizetype i = 0; i < normal.size(); ++i) {
        QIcon icon(normal[i]);
        // A second strip that does not match cell for cell is not used at all.
        if (sharp.size() == normal.size())
            icon.addPixmap(sharp[i]);
        pictures.append(icon);
    }
    return pictures;
}

QIcon MainIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 256}) {
        const QString name = QStringLiteral(":/res/quelvar-%1.png").arg(size);
        // Each file under its own size in pixels, so that a request for a size at a ratio finds
        // the picture drawn for it instead of one scaled from another.
        for (const QString &file : {name, DoubleResolutionName(name)}) {
            const QSize pixels = QImage(file).size();
            if (!pixels.isEmpty())
                icon.addFile(file, pixels);
        }
    }
    return icon;
}
