// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QString>

// What a category tree item knows about its category.
struct CategoryNode
{
    int isParent = 0; // 1: has sub-categories, the item shows an expand button
    int childrenPending = 0; // 1: the sub-categories have not arrived yet
    QString cid; // the id as the server sent it; "0" for "所有商品"
    int iconIndex = 0; // picture of the item in the tree's pictures
};
