// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "categories/category_answer.h"

#include "text/xml_cursor.h"

namespace {
// The text of the first child element `name` of the current level, searched from its start.
QString fieldText(XmlCursor &cursor, const char *name)
{
    cursor.rewind();
    return cursor.findNext(name) ? cursor.text() : QString();
}
} // namespace

std::vector<CategoryEntry> ReadCategoryAnswer(QStringView text)
{
    std::vector<CategoryEntry> entries;
    XmlCursor cursor;
    cursor.load(text);
    cursor.reset();
    // A wrapper that is not there leaves the position where it was, so the next search runs
    // on the same level: the answer may start at item_cats or even at item_cat.
    if (cursor.findNext("itemcats_get_response"))
        cursor.stepInto();
    if (cursor.findNext("item_cats"))
        cursor.stepInto();
    while (cursor.findNext("item_cat")) {
        CategoryEntry entry;
        cursor.stepInto();
        entry.cid = fieldText(cursor, "cid");
        entry.isParent = fieldText(cursor, "is_parent") == QLatin1String("true") ? 1 : 0;
        entry.name = fieldText(cursor, "name");
        cursor.stepOut();
        entries.push_back(std::move(entry));
    }
    return entries;
}
