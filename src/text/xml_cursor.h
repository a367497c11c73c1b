// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <memory>

// A position in an XML document that moves the way our answers are read: level by level, by
// element name, forward only within a level.
//
// The cursor has a current level (at first the document's top level) and a position on it:
// either before the level's first child or on one of its elements. Every search runs forward
// from the position over the elements of the current level and skips whatever else is there.
//
// A text that is not well-formed loads as far as it could be read: the document is what came
// before the first error. An element whose end was not reached by then is still there with what
// it held, but is not complete(): a reader of records takes it for the one the text broke off in.
class XmlCursor
{
public:
    XmlCursor();
    ~XmlCursor();
    XmlCursor(const XmlCursor &) = delete;
    XmlCursor &operator=(const XmlCursor &) = delete;

    // Loads a text as the document and goes to before its first top-level element. False when
    // the text is not well-formed XML; the document then holds what came before the error.
    bool load(QStringView text);
    // The same for UTF-8 bytes (a leading byte-order mark is not part of the document).
    bool load(QByteArrayView utf8);

    // Back to the document's top level, before its first element.
    void reset();

    // The next element named `name` after the position on the current level becomes the position.
    // When there is none the position stays where it was and the answer is false.
    bool findNext(const char *name);

    // The element at the position becomes the current level, with the position before its first
    // child. False, nothing moved, when the position is not on an element.
    bool stepInto();

    // Back to before the first child of the current level.
    void rewind();

    // The current level's parent becomes the current level again, with the position on the
    // element just left. False, nothing moved, at the top level.
    bool stepOut();

    // The character data directly inside the element at the position, entities decoded;
    // empty when it has none or the position is not on an element.
    QString text() const;

    // Whether the element at the position was read to its end tag (or was an empty-element
    // tag); false too when the position is not on an element.
    bool complete() const;

private:
    struct Doc;
    std::unique_ptr<Doc> m_doc;
};
