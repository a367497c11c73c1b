// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "app/pictures.h"

#include <QBitmap>
#include <QImage>

QList<QPixmap> CutPictureStrip(const QString &resource, int cellWidth, int cellHeight, const QColor &transparent)
{
    QList<QPixmap> cells;
    const QImage strip(resource);
    if (strip.isNull() || cellWidth <= 0 || strip.height() < cellHeight)
        return cells;
    for (int x = 0; x + cellWidth <= strip.width(); x += cellWidth) {
        QPixmap cell = QPixmap::fromImage(strip.copy(x, 0, cellWidth, cellHeight));
        if (transparent.isValid())
            cell.setMask(cell.createMaskFromColor(transparent, Qt::MaskInColor));
        cells.append(cell);
    }
    return cells;
}

QIcon MainIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 256}) {
        const QString name = QStringLiteral(":/res/quelvar-%1.png").arg(size);
        if (!QImage(name).isNull())
            icon.addFile(name, QSize(size, size));
    }
    return icon;
}
