// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <vector>

// An answer's text from its zero-terminated UTF-8 bytes, exactly as Utf8ToText reads them.
QString CategoryAnswerText(const char *bytes);

// True when the zero-terminated bytes are well-formed UTF-8 of characters up to U+FFFF without
// surrogates, which is what servers send: there Utf8ToText changes nothing but the form, and the
// bytes can be read as they are.
bool IsPlainUtf8(const char *bytes, size_t *length);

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
// The same for the zero-terminated bytes of an answer as the fetch delivers them: the text of
// the bytes as Utf8ToText reads them.
std::vector<CategoryEntry> ReadCategoryAnswer(const char *bytes);

// The categories of an answer's bytes (up to its zero) read as they are, without a document tree;
// false when the reader declines them, which it does for anything but well-formed plain UTF-8.
// What it reads is what the other two ways read.
bool ScanCategoryAnswer(QByteArrayView utf8, std::vector<CategoryEntry> *entries);
// The same through the document tree of the bytes.
std::vector<CategoryEntry> ReadCategoryAnswerByCursor(const char *bytes);
