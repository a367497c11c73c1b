// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "text/xml_cursor.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <vector>

struct XmlCursor::Doc
{
    pugi::xml_document document;
    pugi::xml_node level; // the current level: the document or an element
    pugi::xml_node position; // an element of the level; null: before its first child
    // Elements left open by a parse error: the ones the text broke off in, outermost first.
    std::vector<pugi::xml_node> open;

    void findOpen(QByteArrayView read);
};

namespace {
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
} // namespace

// After an error pugixml keeps everything it made before it, the element it was in included,
// which is then indistinguishable from a closed one. The parse stopped at the end of the path of
// last nodes (every node kept, comments and instructions too), so only elements on that path can
// be open; of them the innermost ones are closed exactly when the text read before the error
// ends in their end tags. `read` is that text.
void XmlCursor::Doc::findOpen(QByteArrayView read)
{
    std::vector<pugi::xml_node> path;
    pugi::xml_node last;
    for (pugi::xml_node n = document.last_child(); n; n = n.last_child()) {
        last = n;
        if (n.type() == pugi::node_element)
            path.push_back(n);
    }
    if (path.empty())
        return;
    // Markup the text broke off in: a node pugixml made of it is open along with all around it;
    // otherwise (an end tag, say) it made nothing and what came before it counts.
    const qsizetype lt = read.lastIndexOf('<');
    if (lt >= 0 && read.indexOf('>', lt) < 0) {
        if (last.offset_debug() >= lt) {
            open = std::move(path);
            return;
        }
        read = read.first(lt);
    }
    // The end tags at the end, from the right; left to right they close the innermost elements
    // of the path one after the other. Each must be one whole end tag of the element it closes:
    // a ">" of text after an end tag is no end tag.
    std::vector<QByteArrayView> endTags;
    for (;;) {
        while (!read.isEmpty() && isBlank(read.back()))
            read.chop(1);
        const qsizetype start = read.endsWith('>') ? read.lastIndexOf('<') : -1;
        if (start < 0 || start + 1 >= read.size() || read[start + 1] != '/'
            || read.indexOf('>', start) != read.size() - 1)
            break;
        QByteArrayView name = read.sliced(start + 2, read.size() - start - 3);
        while (!name.isEmpty() && isBlank(name.back()))
            name.chop(1);
        endTags.push_back(name);
        read = read.first(start);
    }
    // An empty-element tag right before those end tags closed the innermost element itself,
    // and the end tags close the ones around it.
    const size_t empty = read.endsWith("/>") && last == path.back() && !last.first_child() ? 1 : 0;
    size_t closed = empty + endTags.size();
    for (size_t i = 0; i < endTags.size(); ++i) {
        const size_t depth = empty + i;
        if (depth >= path.size()
            || endTags[endTags.size() - 1 - i] != QByteArrayView(path[path.size() - 1 - depth].name()))
            closed = empty;
    }
    path.resize(path.size() - std::min(closed, path.size()));
    open = std::move(path);
}

XmlCursor::XmlCursor()
    : m_doc(std::make_unique<Doc>())
{
    reset();
}

XmlCursor::~XmlCursor() = default;

bool XmlCursor::load(QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    return load(QByteArrayView(utf8));
}

bool XmlCursor::load(QByteArrayView utf8)
{
    if (utf8.startsWith("\xEF\xBB\xBF"))
        utf8 = utf8.sliced(3);
    // pugixml's defaults (entities, CDATA, line ends; a bare "&" or an unknown entity stays
    // text), and comments and processing instructions kept as nodes, so that after an error the
    // tree shows where the reading stopped. The partial tree is kept: a text cut short still
    // reads as far as it goes.
    const unsigned options = pugi::parse_default | pugi::parse_comments | pugi::parse_pi;
    const pugi::xml_parse_result result
        = m_doc->document.load_buffer(utf8.data(), size_t(utf8.size()), options, pugi::encoding_utf8);
    m_doc->open.clear();
    // The error's offset is that of the character it was found at, which was read.
    if (!result)
        m_doc->findOpen(utf8.first(std::clamp<qsizetype>(result.offset + 1, 0, utf8.size())));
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
    const pugi::xml_node from = m_doc->position ? m_doc->position.next_sibling() : m_doc->level.first_child();
    for (pugi::xml_node n = from; n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element && std::strcmp(n.name(), name) == 0) {
            m_doc->position = n;
            return true;
        }
    }
    return false;
}

bool XmlCursor::stepInto()
{
    if (!m_doc->position)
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
    QString out;
    // Text interrupted by a comment or a CDATA section is still one text.
    for (pugi::xml_node n = m_doc->position.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
            out += QString::fromUtf8(n.value());
    }
    return out;
}

bool XmlCursor::complete() const
{
    const std::vector<pugi::xml_node> &open = m_doc->open;
    return m_doc->position && std::find(open.begin(), open.end(), m_doc->position) == open.end();
}
