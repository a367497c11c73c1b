// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "categories/category_answer.h"

#include "text/utf8.h"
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
    XmlCursor cursor;
    cursor.load(text);
    std::vector<CategoryEntry> entries;
    // A wrapper that is not there leaves the position where it was, so the next search runs
    // on the same level: the answer may start at item_cats or even at item_cat.
    if (cursor.findNext("itemcats_get_response"))
        cursor.stepInto();
    if (cursor.findNext("item_cats"))
        cursor.stepInto();
    // A category the text broke off in is the last one there is.
    while (cursor.findNext("item_cat") && cursor.complete()) {
        CategoryEntry entry;
        cursor.stepInto();
        entry.cid = fieldText(cursor, "cid");
        entry.isParent = fieldText(cursor, "is_parent") == u"true" ? 1 : 0;
        entry.name = fieldText(cursor, "name");
        cursor.stepOut();
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<CategoryEntry> ReadCategoryAnswer(const char *bytes)
{
    return ReadCategoryAnswer(Utf8ToText(bytes));
}
