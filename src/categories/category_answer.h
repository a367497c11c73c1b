// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QString>
#include <QStringView>

#include <vector>

// One category of a category answer.
struct CategoryEntry
{
    QString cid;
    int isParent = 0; // 1 exactly when is_parent reads "true"
    QString name;
};

// The categories of a category answer (Taobao's or a Paipai category file), in document order:
//   [itemcats_get_response] / [item_cats] / item_cat* with cid, is_parent, name in any order.
// Either wrapper may be missing; other elements are skipped; a missing field reads as empty.
// Text that is not well-formed XML holds no categories.
std::vector<CategoryEntry> ReadCategoryAnswer(QStringView text);
