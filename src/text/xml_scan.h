// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVarLengthArray>

#include <cstring>

// One piece of character data inside an element, as a tree reader makes it one text node: a run
// of text between two pieces of markup (a run of blanks alone is none), or a CDATA section.
struct XmlPiece
{
    QByteArrayView raw; // the document's own bytes of it
    bool plain = true;  // raw is the value: no reference to replace, no line end to normalise
    bool ascii = true;  // no byte of 0x80 or above
    bool cdata = false;
};

// The character data directly inside one element.
struct XmlText
{
    // The element's children as a tree reader has them: its text pieces and its elements.
    int nodes = 0;
    QVarLengthArray<XmlPiece, 2> pieces;

    void clear()
    {
        nodes = 0;
        pieces.clear();
    }
};

// A strict forward reader of an XML document in memory that builds no tree: element by element,
// with the character data of the elements the caller asks for.
//
// It declines what it does not fully understand: a document type declaration, an entity other
// than the five predefined ones, a reference to a character XML does not have, a malformed or
// mismatched tag, an unclosed element, anything but comments, processing instructions and blanks
// after the root, a zero byte, a control character, and where it reads UTF-8 anything but
// well-formed UTF-8 of characters up to U+FFFF without surrogates. What it accepts, a tree reader
// accepts too and holds the same elements and texts. Once declined, every call answers false.
class XmlScan
{
public:
    // How bytes of 0x80 and above are read. In GBK every byte of markup is below 0x40 and so
    // never the second byte of a character: the document is read as it is, without decoding.
    enum class Encoding { Utf8, Gbk };

    XmlScan(QByteArrayView document, Encoding encoding);

    // Reads up to and with the start tag of the root element, which becomes the open element.
    bool openRoot();

    // The name of the element whose start tag was read last.
    QByteArrayView name() const { return m_name; }

    // Reads on in the open element to its next child element, whose start tag is then read and
    // which becomes the open element. False at the open element's end tag, which is read (its
    // parent is open again), and when the reader declines. Text on the way is not kept.
    bool nextChild();

    // Reads the rest of the open element and its end tag; its own character data (not that of
    // its children) goes into text. False when the reader declines.
    bool readText(XmlText *text);

    // Reads the rest of the open element and its end tag.
    bool skip();

    // After the root's end tag: the end of the document, with only comments, processing
    // instructions and blanks before it.
    bool finish();

    bool declined() const { return m_declined; }

    // Appends the value of a piece of this document as UTF-8, as a tree reader holds it:
    // references replaced, line ends as line feeds, GBK decoded.
    void appendUtf8(const XmlPiece &piece, QByteArray *out) const;

    // The text of a piece of this document, exactly TextOfXmlUtf8 of its UTF-8 value.
    QString text(const XmlPiece &piece) const;

private:
    enum class Step { Child, End, Fail };
    enum class Leaf { Read, Fail, Other };

    Step content(XmlText *text);
    Leaf leaf(XmlText *text);
    bool startTag();
    bool endTag();
    bool misc();
    bool comment();
    bool instruction(bool atStart);
    bool cdata(XmlText *text);
    bool reference(const unsigned char **at) const;
    bool name(QByteArrayView *out);
    bool attributes();
    bool character(const unsigned char **at) const;
    bool characters(const unsigned char **at) const;
    bool fail();

    const unsigned char *m_p;
    const unsigned char *m_end;
    Encoding m_encoding;
    QByteArrayView m_name;
    bool m_emptyOpen = false; // the open element came from an empty-element tag
    bool m_declined = false;
    // The document's last byte ends any name: a name is then read without looking for the end.
    bool m_nameEndsInside = false;
    QVarLengthArray<QByteArrayView, 16> m_open; // names of the open elements, root first
};

// Whether an element's name is the given one; inline, for the many tests of short names: with a
// literal the comparison of the bytes compiles to a few word comparisons.
inline bool XmlNameIs(QByteArrayView name, QByteArrayView wanted)
{
    return name.size() == wanted.size() && std::memcmp(name.data(), wanted.data(), size_t(name.size())) == 0;
}

// The text of UTF-8 bytes exactly as QString::fromUtf8 gives it (a leading byte-order mark
// dropped). Field texts are short, where Qt's converter costs more than the characters; ASCII and
// well-formed two- and three-byte characters are decoded here, anything else is left to Qt.
QString TextOfXmlUtf8(QByteArrayView utf8);
