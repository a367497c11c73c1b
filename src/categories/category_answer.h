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
// An answer cut short gives the categories that ended before the cut (the one it broke off in is
// left out); text without such elements holds none.
std::vector<CategoryEntry> ReadCategoryAnswer(QStringView text);
// The same for the zero-terminated bytes of an answer as the fetch delivers them, read as
// Utf8ToText reads them.
std::vector<CategoryEntry> ReadCategoryAnswer(const char *bytes);
