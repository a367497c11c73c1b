// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "fuzz_support.h"
#include "text/xml_cursor.h"

#include <QByteArrayView>

#include <vector>

// The first line is a walk, one step per byte; the rest is the document, well-formed or not
// (a text that is not loads as far as it goes). Two cursors walk in step, one loaded from the
// bytes as UTF-8 and one from their wide text, against a model of what each step must do.
namespace {
const char *const kNames[]
    = {"item_cats", "item_cat", "cid", "is_parent", "name", "list", "record", "text", "itemcats_get_response", ""};
constexpr int kNameCount = int(sizeof kNames / sizeof kNames[0]);
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::Bytes(data, size);
    qsizetype nl = input.indexOf('\n');
    if (nl < 0)
        nl = input.size();
    const QByteArray walk = input.left(nl);
    const QByteArray doc = input.mid(nl + 1);
    const QString wide = QString::fromUtf8(doc);
    // Only bytes that are UTF-8 have the same document both ways.
    const bool sameDoc = wide.toUtf8() == doc;

    XmlCursor bytes;
    XmlCursor text;
    const bool loaded = bytes.load(QByteArrayView(doc));
    const bool loadedText = text.load(QStringView(wide));
    if (sameDoc)
        FUZZ_CHECK(loaded == loadedText);

    // The model: how deep the current level is, whether the position is on an element, and the
    // text of every element stepped into, which stepping out must land on again.
    int depth = 0;
    bool onElement = false;
    std::vector<QString> entered;
    for (const char step : walk) {
        const auto b = static_cast<unsigned char>(step);
        switch (b % 5) {
        case 0: {
            const char *name = kNames[(b / 5) % kNameCount];
            const bool found = bytes.findNext(name);
            const bool foundText = text.findNext(name);
            if (sameDoc)
                FUZZ_CHECK(found == foundText);
            onElement = onElement || found;
            break;
        }
        case 1: {
            const QString here = bytes.text();
            const bool in = bytes.stepInto();
            const bool inText = text.stepInto();
            FUZZ_CHECK(in == onElement);
            if (sameDoc)
                FUZZ_CHECK(inText == in);
            if (in) {
                ++depth;
                onElement = false;
                entered.push_back(here);
            }
            break;
        }
        case 2: {
            const bool out = bytes.stepOut();
            const bool outText = text.stepOut();
            FUZZ_CHECK(out == (depth > 0));
            if (sameDoc)
                FUZZ_CHECK(outText == out);
            if (out) {
                --depth;
                onElement = true;
                FUZZ_CHECK(bytes.text() == entered.back());
                entered.pop_back();
            }
            break;
        }
        case 3:
            bytes.rewind();
            text.rewind();
            onElement = false;
            break;
        case 4: {
            const QString t = bytes.text();
            if (!onElement)
                FUZZ_CHECK(t.isEmpty());
            FUZZ_CHECK(t.size() <= doc.size());
            FUZZ_CHECK(t.isValidUtf16());
            // In a document read whole every element is complete; in one cut short only
            // elements can be.
            if (!onElement)
                FUZZ_CHECK(!bytes.complete());
            else if (loaded)
                FUZZ_CHECK(bytes.complete());
            if (sameDoc) {
                FUZZ_CHECK(t == text.text());
                FUZZ_CHECK(bytes.complete() == text.complete());
            }
            break;
        }
        }
    }
    // Back to the top: nothing is left of the walk.
    bytes.reset();
    FUZZ_CHECK(!bytes.stepOut());
    return 0;
}
