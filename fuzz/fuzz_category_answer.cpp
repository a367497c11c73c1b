// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "categories/category_answer.h"
#include "categories/category_icons.h"
#include "fuzz_support.h"
#include "net/request_text.h"
#include "text/xml_cursor.h"

#include <QByteArrayView>

#include <cstring>

// A category answer as the fetch delivers it: zero-terminated bytes of any kind.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzz::ZeroTerminated bytes(data, size);
    const std::vector<CategoryEntry> entries = ReadCategoryAnswer(bytes.get());

    // Plain UTF-8 is read straight from the bytes; every other answer through its wide text.
    // Both ways must find the same categories, or the fast way reads answers differently.
    const QString text = CategoryAnswerText(bytes.get());
    const std::vector<CategoryEntry> viaText = ReadCategoryAnswer(QStringView(text));
    FUZZ_CHECK(entries.size() == viaText.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        FUZZ_CHECK(entries[i].cid == viaText[i].cid);
        FUZZ_CHECK(entries[i].name == viaText[i].name);
        FUZZ_CHECK(entries[i].isParent == viaText[i].isParent);
    }

    // The tree-free reader, wherever it accepts the bytes, finds the cursor's categories; what
    // the cursor cannot read at all it declines.
    const QByteArrayView document(bytes.get(), qsizetype(std::strlen(bytes.get())));
    std::vector<CategoryEntry> scanned;
    const bool accepted = ScanCategoryAnswer(document, &scanned);
    const std::vector<CategoryEntry> viaCursor = ReadCategoryAnswerByCursor(bytes.get());
    FUZZ_CHECK(entries.size() == viaCursor.size());
    if (accepted)
        FUZZ_CHECK(scanned.size() == viaCursor.size());
    else
        FUZZ_CHECK(scanned.empty());
    for (size_t i = 0; i < viaCursor.size(); ++i) {
        FUZZ_CHECK(entries[i].cid == viaCursor[i].cid && entries[i].name == viaCursor[i].name &&
                   entries[i].isParent == viaCursor[i].isParent);
        if (accepted) {
            FUZZ_CHECK(scanned[i].cid == viaCursor[i].cid && scanned[i].name == viaCursor[i].name &&
                       scanned[i].isParent == viaCursor[i].isParent);
        }
    }
    {
        XmlCursor cursor;
        size_t plainLength = 0;
        const bool loaded = IsPlainUtf8(bytes.get(), &plainLength) ? cursor.load(document) : cursor.load(QStringView(text));
        if (!loaded)
            FUZZ_CHECK(!accepted);
    }

    // Every category is an element of its own, and no field holds more than the answer.
    const QByteArrayView view(bytes.get(), qsizetype(std::strlen(bytes.get())));
    FUZZ_CHECK(entries.size() <= size_t(view.count("item_cat")));
    for (const CategoryEntry &e : entries) {
        FUZZ_CHECK(e.isParent == 0 || e.isParent == 1);
        FUZZ_CHECK(e.cid.size() <= text.size());
        FUZZ_CHECK(e.name.size() <= text.size());
        // A field read from the document is whole text: no half of a surrogate pair.
        FUZZ_CHECK(e.cid.isValidUtf16());
        FUZZ_CHECK(e.name.isValidUtf16());
        // The packed table of icon ids answers as the icon map does.
        FUZZ_CHECK(TopLevelIconIndex(e.cid) == CidIconMap().value(e.cid, 0));
        FUZZ_CHECK(TopLevelIconIndex(e.name) == CidIconMap().value(e.name, 0));
    }

    // The plain-UTF-8 test agrees with a strict decoder: those bytes decode without a
    // replacement and give the same text as the wide way.
    size_t length = 0;
    if (IsPlainUtf8(bytes.get(), &length)) {
        FUZZ_CHECK(length == size_t(view.size()));
        FUZZ_CHECK(text == Utf8ToText(bytes.get()));
        FUZZ_CHECK(!text.contains(QChar::ReplacementCharacter) || view.contains("\xEF\xBF\xBD"));
    }
    return 0;
}
