// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "text/xml_cursor.h"

#include <pugixml.hpp>

#include <cstring>

struct XmlCursor::Doc
{
    pugi::xml_document document;
    pugi::xml_node level;    // the document itself at the top level
    pugi::xml_node position; // null: before the level's first child
};

XmlCursor::XmlCursor()
    : m_doc(std::make_unique<Doc>())
{
    reset();
}

XmlCursor::~XmlCursor() = default;

bool XmlCursor::load(QStringView text)
{
    // A byte-order mark is not part of the document (the text may come from a UTF-8 file with one).
    if (!text.isEmpty() && text.front() == QChar(0xFEFF))
        text = text.mid(1);
    const pugi::xml_parse_result result =
        m_doc->document.load_buffer(text.utf16(), static_cast<size_t>(text.size()) * sizeof(char16_t),
                                    pugi::parse_default, pugi::encoding_utf16);
    // A reader that found a well-formedness error delivers nothing of the document, not the part
    // before the error: a cut answer must not become a half-filled tree.
    if (!result)
        m_doc->document.reset();
    reset();
    return bool(result);
}

bool XmlCursor::load(QByteArrayView utf8)
{
    if (utf8.startsWith("\xEF\xBB\xBF"))
        utf8 = utf8.sliced(3);
    const pugi::xml_parse_result result =
        m_doc->document.load_buffer(utf8.data(), size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8);
    if (!result)
        m_doc->document.reset();
    reset();
    return bool(result);
}

void XmlCursor::reset()
{
    m_doc->level = m_doc->document;
    m_doc->position = pugi::xml_node();
}

bool XmlCursor::findNext(const char *name)
{
    pugi::xml_node n = m_doc->position ? m_doc->position.next_sibling() : m_doc->level.first_child();
    for (; n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element && std::strcmp(n.name(), name) == 0) {
            m_doc->position = n;
            return true;
        }
    }
    return false;
}

bool XmlCursor::stepInto()
{
    if (m_doc->position.type() != pugi::node_element)
        return false;
    m_doc->level = m_doc->position;
    m_doc->position = pugi::xml_node();
    return true;
}

void XmlCursor::rewind()
{
    m_doc->position = pugi::xml_node();
}

bool XmlCursor::stepOut()
{
    if (m_doc->level == m_doc->document)
        return false;
    m_doc->position = m_doc->level;
    m_doc->level = m_doc->level.parent();
    return true;
}

QString XmlCursor::text() const
{
    const pugi::xml_node element = m_doc->position;
    if (element.type() != pugi::node_element)
        return {};
    // Text interrupted by a comment or a CDATA section is still one text.
    QString out;
    for (pugi::xml_node n = element.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
            out += QString::fromUtf8(n.value());
    }
    return out;
}
