// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "categories/category_answer.h"

#include <functional>
#include <vector>

class CMyTreeCtrl;
class QTreeWidgetItem;

// Categories of one answer made into a slice of items in one turn of the event loop; measured
// so that a slice and its attachment take a few milliseconds (bench/stall).
inline constexpr size_t kCategorySlice = 2000;

// Appends the categories of an answer, already read, under parentItem (null: the tree's top
// level, after the items already there). A top-level category takes its picture from the icon
// table, a sub-category the picture of its parent. nonEmpty (the answer's text was not empty)
// marks parentItem's children as received at once, even when the answer holds no category.
//
// An answer of up to kCategorySlice categories is in the tree when this returns. A larger one
// goes in over the following turns of the event loop, a slice a turn, so that the window keeps
// answering: under a category the slices are attached as they are made, with the category closed
// meanwhile (an open one would lay out all its rows again for every slice) and opened again at
// the end if it was open; at the top level, where every slice would lay out the whole tree, the
// items are made slice by slice off the tree and attached in one call at the end.
//
// Answers for the same parent go in in the order they came; answers for other parents go in
// beside a large one, not behind it. done runs once the last category is in, never when the tree
// went first (it takes everything still waiting with it). Items of the tree must not be removed
// while it lives.
void InsertCategoryEntries(std::vector<CategoryEntry> entries, bool nonEmpty, CMyTreeCtrl *tree,
                           QTreeWidgetItem *parentItem, std::function<void()> done = {});

// Answers of the tree still going in.
int CategoryInsertionsPending(const CMyTreeCtrl *tree);
