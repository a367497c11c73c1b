// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

#include <array>

// The categories that have a picture of their own, in the order of the picture strip: position
// k is picture k. Entry 0 is "所有商品", then the top-level Taobao categories.
extern const std::array<QStringView, 83> CategoryIconCids;

// Category id text to its position in CategoryIconCids.
const QHash<QString, int> &CidIconMap();

// Picture of a top-level category: its position in the table, 0 for an id not in it.
int TopLevelIconIndex(const QString &cid);
