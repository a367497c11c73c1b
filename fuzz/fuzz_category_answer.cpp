// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "categories/category_answer.h"
#include "categories/category_icons.h"
#include "fuzz_support.h"
#include "text/utf8.h"
#include "text/xml_cursor.h"

#include <QByteArrayView>

#include <cstring>

namespace {
// Which of the two wrappers a reading of the answer steps into.
int wrappers(QStringView text)
{
    XmlCursor cursor;
    cursor.load(text);
    const bool response = cursor.findNext("itemcats_get_response") && cursor.stepInto();
    return (response ? 1 : 0) | (cursor.findNext("item_cats") ? 2 : 0);
}

bool same(const CategoryEntry &a, const CategoryEntry &b)
{
    return a.cid == b.cid && a.name == b.name && a.isParent == b.isParent;
}
} // namespace

// A category answer as the fetch delivers it: zero-terminated bytes of any kind.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzz::ZeroTerminated bytes(data, size);
    const std::vector<CategoryEntry> entries = ReadCategoryAnswer(bytes.get());
    const QByteArrayView view(bytes.get(), qsizetype(std::strlen(bytes.get())));

    // The bytes are read as their wide text.
    const QString text = Utf8ToText(bytes.get());
    const std::vector<CategoryEntry> viaText = ReadCategoryAnswer(QStringView(text));
    FUZZ_CHECK(entries.size() == viaText.size());
    for (size_t i = 0; i < entries.size(); ++i)
        FUZZ_CHECK(same(entries[i], viaText[i]));

    // Every category is an element of its own, and no field holds more than the answer.
    FUZZ_CHECK(entries.size() <= size_t(view.count("item_cat")));
    for (const CategoryEntry &e : entries) {
        FUZZ_CHECK(e.isParent == 0 || e.isParent == 1);
        FUZZ_CHECK(e.cid.size() <= text.size());
        FUZZ_CHECK(e.name.size() <= text.size());
        FUZZ_CHECK(e.cid.isValidUtf16());
        FUZZ_CHECK(e.name.isValidUtf16());
        const int icon = TopLevelIconIndex(e.cid);
        FUZZ_CHECK(icon >= 0 && icon < int(CategoryIconCids.size()));
    }

    // A well-formed answer cut anywhere gives the categories that ended before the cut: the
    // first ones of the whole answer, none of them changed. (A cut before a wrapper reads
    // another level.)
    XmlCursor cursor;
    if (size > 0 && cursor.load(QStringView(text))) {
        const size_t cut = (size_t(data[0]) * 257 + data[size - 1]) % (size_t(view.size()) + 1);
        const fuzz::ZeroTerminated prefix(data, cut);
        if (wrappers(Utf8ToText(prefix.get())) != wrappers(text))
            return 0;
        const std::vector<CategoryEntry> before = ReadCategoryAnswer(prefix.get());
        FUZZ_CHECK(before.size() <= entries.size());
        for (size_t i = 0; i < before.size(); ++i)
            FUZZ_CHECK(same(before[i], entries[i]));
    }
    return 0;
}
