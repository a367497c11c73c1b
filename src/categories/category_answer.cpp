// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "categories/category_answer.h"

#include "categories/category_icons.h"
#include "net/request_text.h"
#include "text/xml_cursor.h"
#include "text/xml_scan.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// Utf8ToText and a strict decoder agree unit for unit on these bytes.
bool plainUtf8(const unsigned char *p, size_t size)
{
    const unsigned char *end = p + size;
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            // A run of ASCII: markup, ids, digits. Sixteen bytes at a time, then one by one.
#if defined(__SSE2__)
            while (end - p >= 16 && _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p))) == 0)
                p += 16;
#endif
            while (p < end && *p < 0x80)
                ++p;
            continue;
        }
        if (b >= 0xC2 && b <= 0xDF) {
            if (end - p < 2 || (p[1] & 0xC0) != 0x80)
                return false;
            p += 2;
            continue;
        }
        if (b >= 0xE0 && b <= 0xEF) {
            if (end - p < 3 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80)
                return false;
            if (b == 0xE0 && p[1] < 0xA0) // overlong
                return false;
            if (b == 0xED && p[1] >= 0xA0) // surrogate
                return false;
            p += 3;
            continue;
        }
        return false;
    }
    return true;
}

// The text of the first child element `name` of the current level, searched from its start.
QString fieldText(XmlCursor &cursor, const char *name)
{
    cursor.rewind();
    return cursor.findNext(name) ? cursor.text() : QString();
}
// Whether the text of the first child element `name` is exactly "true". Only ASCII bytes make
// ASCII characters, so the document's bytes can be compared without making a text of them.
bool isTrue(XmlCursor &cursor, const char *name)
{
    cursor.rewind();
    if (!cursor.findNext(name))
        return false;
    QByteArrayView bytes;
    if (cursor.textPiece(&bytes))
        return bytes == "true";
    return cursor.text() == QLatin1String("true");
}
} // namespace

bool IsPlainUtf8(const char *bytes, size_t *length)
{
    *length = std::strlen(bytes);
    return plainUtf8(reinterpret_cast<const unsigned char *>(bytes), *length);
}

QString CategoryAnswerText(const char *bytes)
{
    size_t size = 0;
    // QString::fromUtf8 drops a leading byte-order mark, which Utf8ToText keeps.
    if (IsPlainUtf8(bytes, &size) && !QByteArrayView(bytes, qsizetype(size)).startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes, qsizetype(size));
    return Utf8ToText(bytes);
}

namespace {
std::vector<CategoryEntry> readCategories(XmlCursor &cursor)
{
    std::vector<CategoryEntry> entries;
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
        entry.isParent = isTrue(cursor, "is_parent") ? 1 : 0;
        entry.name = fieldText(cursor, "name");
        cursor.stepOut();
        entries.push_back(std::move(entry));
    }
    return entries;
}
} // namespace

std::vector<CategoryEntry> ReadCategoryAnswer(QStringView text)
{
    XmlCursor cursor;
    cursor.load(text);
    return readCategories(cursor);
}

namespace {
// The text of an element's pieces, as XmlCursor::text() makes it.
QString textOf(const XmlScan &scan, const XmlText &text)
{
    if (text.pieces.size() == 1)
        return scan.text(text.pieces[0]);
    QString out;
    for (const XmlPiece &piece : text.pieces)
        out += scan.text(piece);
    return out;
}

// As isTrue reads it: the bytes of an element holding a single piece, the text of any other.
bool textIsTrue(const XmlScan &scan, const XmlText &text)
{
    if (text.nodes == 1 && text.pieces.size() == 1) {
        const XmlPiece &piece = text.pieces[0];
        if (piece.plain)
            return piece.raw == "true";
        QByteArray utf8;
        scan.appendUtf8(piece, &utf8);
        return utf8 == "true";
    }
    return textOf(scan, text) == QLatin1String("true");
}

// The category at the open element; false when the reader declines.
bool scanEntry(XmlScan &scan, CategoryEntry *entry)
{
    enum { Cid, IsParent, Name, Fields };
    bool seen[Fields] = {};
    XmlText text;
    while (scan.nextChild()) {
        const QByteArrayView name = scan.name();
        const int field = XmlNameIs(name, "cid")         ? Cid
                          : XmlNameIs(name, "is_parent") ? IsParent
                          : XmlNameIs(name, "name")      ? Name
                                                         : Fields;
        // Of two elements of one name the first counts.
        if (field == Fields || seen[field]) {
            if (!scan.skip())
                return false;
            continue;
        }
        seen[field] = true;
        text.clear();
        if (!scan.readText(&text))
            return false;
        if (field == Cid)
            entry->cid = textOf(scan, text);
        else if (field == IsParent)
            entry->isParent = textIsTrue(scan, text) ? 1 : 0;
        else
            entry->name = textOf(scan, text);
    }
    return !scan.declined();
}

// The item_cat children of the open element. With wrapperInside, as readCategories steps into
// the first item_cats child when there is one: its categories alone count.
bool scanLevel(XmlScan &scan, bool wrapperInside, std::vector<CategoryEntry> *entries)
{
    bool inWrapper = false;
    while (scan.nextChild()) {
        if (wrapperInside && !inWrapper && XmlNameIs(scan.name(), "item_cats")) {
            inWrapper = true;
            entries->clear();
            if (!scanLevel(scan, false, entries))
                return false;
        } else if (!inWrapper && XmlNameIs(scan.name(), "item_cat")) {
            if (!scanEntry(scan, &entries->emplace_back()))
                return false;
        } else if (!scan.skip()) {
            return false;
        }
    }
    return !scan.declined();
}
} // namespace

bool ScanCategoryAnswer(QByteArrayView utf8, std::vector<CategoryEntry> *entries)
{
    entries->clear();
    XmlScan scan(utf8, XmlScan::Encoding::Utf8);
    if (!scan.openRoot())
        return false;
    // The root is one of the two wrappers, or a category itself, or holds no categories.
    bool ok = false;
    if (XmlNameIs(scan.name(), "itemcats_get_response")) {
        ok = scanLevel(scan, true, entries);
    } else if (XmlNameIs(scan.name(), "item_cats")) {
        ok = scanLevel(scan, false, entries);
    } else if (XmlNameIs(scan.name(), "item_cat")) {
        CategoryEntry entry;
        ok = scanEntry(scan, &entry);
        entries->push_back(std::move(entry));
    } else {
        ok = scan.skip();
    }
    if (ok && scan.finish())
        return true;
    entries->clear();
    return false;
}

std::vector<CategoryEntry> ReadCategoryAnswer(const char *bytes)
{
    std::vector<CategoryEntry> entries;
    if (ScanCategoryAnswer(QByteArrayView(bytes, qsizetype(std::strlen(bytes))), &entries))
        return entries;
    return ReadCategoryAnswerByCursor(bytes);
}

std::vector<CategoryEntry> ReadCategoryAnswerByCursor(const char *bytes)
{
    XmlCursor cursor;
    size_t size = 0;
    if (IsPlainUtf8(bytes, &size))
        cursor.load(QByteArrayView(bytes, qsizetype(size)));
    else
        cursor.load(Utf8ToText(bytes));
    return readCategories(cursor);
}
