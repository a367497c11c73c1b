// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "app/pictures.h"

#include <QBitmap>
#include <QHash>
#include <QImage>
#include <QPixmap>

#include <future>
#include <memory>

namespace {
using DecodedPictures = QHash<QString, QImage>;
std::shared_future<std::shared_ptr<const DecodedPictures>> &decoding()
{
    static std::shared_future<std::shared_ptr<const DecodedPictures>> pictures;
    return pictures;
}

QStringList mainIconFiles()
{
    QStringList files;
    for (int size : {16, 32, 48, 256}) {
        const QString name = QStringLiteral(":/res/quelvar-%1.png").arg(size);
        files << name << DoubleResolutionName(name);
    }
    return files;
}

// A picture of the resources, from the early decoding when it has it.
QImage picture(const QString &resource)
{
    if (decoding().valid()) {
        const auto &decoded = *decoding().get();
        if (const auto it = decoded.constFind(resource); it != decoded.constEnd())
            return *it;
    }
    return QImage(resource);
}

// The cells of one strip, each `scale` times the logical cell size.
QList<QPixmap> cutCells(const QString &resource, int cellWidth, int cellHeight, int scale, const QColor &transparent)
{
    QList<QPixmap> cells;
    const QImage strip = picture(resource);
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
    // Each file under its own size in pixels, so that a request for a size at a ratio finds the
    // picture drawn for it instead of one scaled from another.
    for (const QString &file : mainIconFiles()) {
        const QImage pixels = picture(file);
        if (!pixels.isNull())
            icon.addPixmap(QPixmap::fromImage(pixels));
    }
    return icon;
}

void StartDecodingPictures()
{
    if (decoding().valid())
        return;
    QStringList files = mainIconFiles();
    for (const char *strip : {":/res/categories.png", ":/res/credit.png", ":/res/tabs.png"})
        files << QLatin1String(strip) << DoubleResolutionName(QLatin1String(strip));
    decoding() = std::async(std::launch::async, [files] {
                     auto decoded = std::make_shared<DecodedPictures>();
                     for (const QString &file : files)
                         decoded->insert(file, QImage(file));
                     return std::shared_ptr<const DecodedPictures>(std::move(decoded));
                 }).share();
}
