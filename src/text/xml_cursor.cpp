// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "text/xml_cursor.h"

#include "text/xml_scan.h"

#include <pugixml.hpp>

#include <cstring>
#include <vector>

// Each level keeps the list of its element children, made once when the level is entered: the
// callers search one level several times for different names (the fields of a record), and a
// list of names is cheaper to run through again than the document's nodes.
struct XmlCursor::Doc
{
    struct Child
    {
        pugi::xml_node node;
        const char *name;
    };
    struct Level
    {
        std::vector<Child> children;
        int parentPosition = -1; // position on the level above, to go back to on stepping out
    };

    pugi::xml_document document;
    QByteArray ownBytes; // the text of a document parsed in place
    // levels[0] is the document's top level; only levels[0..depth] are in use, the ones above
    // keep their storage for the next step into a level.
    std::vector<Level> levels = std::vector<Level>(1);
    size_t depth = 0;
    int position = -1; // index into the current level's children; -1: before the first

    void enter(size_t level, const pugi::xml_node &parent)
    {
        if (levels.size() <= level)
            levels.resize(level + 1);
        std::vector<Child> &children = levels[level].children;
        children.clear();
        for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
            if (n.type() == pugi::node_element)
                children.push_back({n, n.name()});
        }
    }
    const std::vector<Child> &current() const { return levels[depth].children; }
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
    m_doc->ownBytes.clear();
    m_doc->enter(0, m_doc->document);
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
    m_doc->ownBytes.clear();
    m_doc->enter(0, m_doc->document);
    reset();
    return bool(result);
}

bool XmlCursor::loadTaking(QByteArray utf8)
{
    m_doc->ownBytes = std::move(utf8);
    QByteArray &bytes = m_doc->ownBytes;
    // A copying load ends the document at a zero byte; parsed in place, what follows the zero
    // would still decide the result (its last byte is read on its own). Read both the same way.
    if (const qsizetype zero = bytes.indexOf('\0'); zero >= 0)
        bytes.truncate(zero);
    const qsizetype skip = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // data() detaches a shared array, so the parse never writes into bytes another holder sees.
    char *data = bytes.data();
    const pugi::xml_parse_result result = m_doc->document.load_buffer_inplace(
        data + skip, size_t(bytes.size() - skip), pugi::parse_default, pugi::encoding_utf8);
    if (!result)
        m_doc->document.reset();
    m_doc->enter(0, m_doc->document);
    reset();
    return bool(result);
}

void XmlCursor::reset()
{
    m_doc->depth = 0;
    m_doc->position = -1;
}

bool XmlCursor::findNext(const char *name)
{
    const std::vector<Doc::Child> &children = m_doc->current();
    const int count = int(children.size());
    for (int i = m_doc->position + 1; i < count; ++i) {
        // Sibling names mostly differ in their first two letters already.
        const char *own = children[size_t(i)].name;
        if (own[0] == name[0] && (own[0] == 0 || (own[1] == name[1] && (own[1] == 0 || std::strcmp(own + 2, name + 2) == 0)))) {
            m_doc->position = i;
            return true;
        }
    }
    return false;
}

bool XmlCursor::stepInto()
{
    if (m_doc->position < 0)
        return false;
    const pugi::xml_node element = m_doc->current()[size_t(m_doc->position)].node;
    const size_t level = m_doc->depth + 1;
    m_doc->enter(level, element);
    m_doc->levels[level].parentPosition = m_doc->position;
    m_doc->depth = level;
    m_doc->position = -1;
    return true;
}

void XmlCursor::rewind()
{
    m_doc->position = -1;
}

bool XmlCursor::stepOut()
{
    if (m_doc->depth == 0)
        return false;
    m_doc->position = m_doc->levels[m_doc->depth].parentPosition;
    --m_doc->depth;
    return true;
}

namespace {
bool isText(const pugi::xml_node &n)
{
    const pugi::xml_node_type type = n.type();
    return type == pugi::node_pcdata || type == pugi::node_cdata;
}
} // namespace

QString XmlCursor::text() const
{
    if (m_doc->position < 0)
        return {};
    const pugi::xml_node element = m_doc->current()[size_t(m_doc->position)].node;
    const pugi::xml_node first = element.first_child();
    // The usual element: one piece of text and nothing else.
    if (first && !first.next_sibling())
        return isText(first) ? TextOfXmlUtf8(QByteArrayView(first.value())) : QString();
    // Text interrupted by a comment or a CDATA section is still one text.
    QString out;
    for (pugi::xml_node n = first; n; n = n.next_sibling()) {
        if (isText(n))
            out += TextOfXmlUtf8(QByteArrayView(n.value()));
    }
    return out;
}

bool XmlCursor::textPiece(QByteArrayView *utf8) const
{
    if (m_doc->position < 0)
        return false;
    const pugi::xml_node element = m_doc->current()[size_t(m_doc->position)].node;
    const pugi::xml_node first = element.first_child();
    if (!first) {
        *utf8 = QByteArrayView("", 0);
        return true;
    }
    if (first.next_sibling())
        return false;
    *utf8 = isText(first) ? QByteArrayView(first.value()) : QByteArrayView("", 0);
    return true;
}
