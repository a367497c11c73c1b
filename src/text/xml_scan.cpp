// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "text/xml_scan.h"

#include "text/gbk.h"

#include <QtEndian>

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
using uchar = unsigned char;

// What a byte of character data is to the reader.
enum ByteClass : uchar { Ordinary, Markup, Reference, Return, High, Forbidden };

constexpr std::array<uchar, 256> makeTextClasses()
{
    std::array<uchar, 256> t{};
    for (int c = 0; c < 0x20; ++c)
        t[size_t(c)] = Forbidden;
    t['\t'] = Ordinary;
    t['\n'] = Ordinary;
    t['\r'] = Return;
    t['<'] = Markup;
    t['&'] = Reference;
    for (int c = 0x80; c < 0x100; ++c)
        t[size_t(c)] = High;
    return t;
}
constexpr std::array<uchar, 256> kText = makeTextClasses();

// Bytes of names (ASCII only: a name with other characters is declined) and blanks.
enum : uchar { NameStart = 1, NameByte = 2, Blank = 4 };

constexpr std::array<uchar, 256> makeNameClasses()
{
    std::array<uchar, 256> t{};
    for (int c = 'a'; c <= 'z'; ++c)
        t[size_t(c)] = NameStart | NameByte;
    for (int c = 'A'; c <= 'Z'; ++c)
        t[size_t(c)] = NameStart | NameByte;
    t['_'] = t[':'] = NameStart | NameByte;
    for (int c = '0'; c <= '9'; ++c)
        t[size_t(c)] = NameByte;
    t['-'] = t['.'] = NameByte;
    t[' '] = t['\t'] = t['\n'] = t['\r'] = Blank;
    return t;
}
constexpr std::array<uchar, 256> kName = makeNameClasses();

bool isBlank(uchar c)
{
    return kName[c] & Blank;
}

bool isNameStart(uchar c)
{
    return kName[c] & NameStart;
}

bool isNameByte(uchar c)
{
    return kName[c] & NameByte;
}

// Where the next byte that is not ordinary character data is, from p: sixteen bytes at a time
// where it can ("<", "&" and everything below 0x20 or from 0x80 stop it, tabs and line feeds
// included, which the caller then reads one by one).
const uchar *skipOrdinary(const uchar *p, const uchar *end)
{
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i amp = _mm_set1_epi8('&');
    const __m128i low = _mm_set1_epi8(0x20);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        // Signed, bytes from 0x80 are below 0x20 too.
        const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, amp)),
                                          _mm_cmplt_epi8(v, low));
        const int mask = _mm_movemask_epi8(stop);
        if (mask != 0)
            return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
#endif
    while (p < end && kText[*p] == Ordinary)
        ++p;
    return p;
}

bool isXmlChar(unsigned c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// The character a reference at *at ('&') stands for, with *at moved past its ';'; 0 for anything
// but a predefined entity or a reference to a character XML has.
unsigned referenceAt(const uchar **at, const uchar *end)
{
    const uchar *p = *at + 1;
    auto is = [&](const char *word) {
        const uchar *q = p;
        for (; *word; ++word, ++q) {
            if (q == end || *q != uchar(*word))
                return false;
        }
        p = q;
        return true;
    };
    unsigned value = 0;
    if (is("amp;"))
        value = '&';
    else if (is("lt;"))
        value = '<';
    else if (is("gt;"))
        value = '>';
    else if (is("quot;"))
        value = '"';
    else if (is("apos;"))
        value = '\'';
    else if (is("#x")) {
        const uchar *digits = p;
        for (; p < end && value <= 0x10FFFF; ++p) {
            const uchar c = *p;
            if (c >= '0' && c <= '9')
                value = value * 16 + (c - '0');
            else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
                value = value * 16 + ((c | 0x20) - 'a' + 10);
            else
                break;
        }
        if (p == digits || !is(";") || !isXmlChar(value))
            return 0;
    } else if (is("#")) {
        const uchar *digits = p;
        for (; p < end && value <= 0x10FFFF && *p >= '0' && *p <= '9'; ++p)
            value = value * 10 + (*p - '0');
        if (p == digits || !is(";") || !isXmlChar(value))
            return 0;
    }
    if (value != 0)
        *at = p;
    return value;
}

void appendUtf8Of(unsigned c, QByteArray *out)
{
    if (c < 0x80) {
        out->append(char(c));
    } else if (c < 0x800) {
        out->append(char(0xC0 | c >> 6)).append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out->append(char(0xE0 | c >> 12)).append(char(0x80 | (c >> 6 & 0x3F))).append(char(0x80 | (c & 0x3F)));
    } else {
        out->append(char(0xF0 | c >> 18)).append(char(0x80 | (c >> 12 & 0x3F)));
        out->append(char(0x80 | (c >> 6 & 0x3F))).append(char(0x80 | (c & 0x3F)));
    }
}
} // namespace

XmlScan::XmlScan(QByteArrayView document, Encoding encoding)
    : m_p(reinterpret_cast<const uchar *>(document.data()))
    , m_end(m_p + document.size())
    , m_encoding(encoding)
    , m_nameEndsInside(m_end != m_p && !isNameByte(m_end[-1]))
{
}

bool XmlScan::fail()
{
    m_declined = true;
    m_p = m_end;
    m_open.clear();
    m_emptyOpen = false;
    return false;
}

// One character of 0x80 and above at *at, moved past it. Inline: Chinese text is read by it.
Q_ALWAYS_INLINE bool XmlScan::character(const uchar **at) const
{
    const uchar *p = *at;
    const uchar b = *p;
    const qsizetype left = m_end - p;
    if (m_encoding == Encoding::Gbk) {
        // Any bytes decode, what does not as a replacement; only where each character ends matters.
        *at = p + GbkCharacterSize(p, m_end);
        return true;
    }
    if (b >= 0xC2 && b <= 0xDF && left >= 2 && (p[1] & 0xC0) == 0x80) {
        *at = p + 2;
        return true;
    }
    if (b >= 0xE0 && b <= 0xEF && left >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80 &&
        !(b == 0xE0 && p[1] < 0xA0) && !(b == 0xED && p[1] >= 0xA0)) {
        *at = p + 3;
        return true;
    }
    return false;
}

// A run of characters of 0x80 and above at *at, moved past it. Chinese text is such runs of
// three-byte characters: those are checked three bytes at once, the rest one by one.
Q_ALWAYS_INLINE bool XmlScan::characters(const uchar **at) const
{
    const uchar *p = *at;
    const uchar *const end = m_end;
    do {
        if (m_encoding == Encoding::Utf8) {
            // Four bytes are read for three: the fourth is never past the end.
            while (end - p >= 4) {
                quint32 w = 0;
                std::memcpy(&w, p, 4);
                w = qFromLittleEndian(w);
                // A lead byte of E0 to EF and two continuation bytes...
                if ((w & 0xC0C0F0) != 0x8080E0)
                    break;
                // ... neither overlong nor a surrogate.
                const quint32 lead = w & 0x0F;
                if (((0x2001u >> lead) & 1) != 0 && (lead == 0x0) == ((w & 0x2000) == 0))
                    break;
                p += 3;
            }
            if (p == end || *p < 0x80)
                break;
        }
#if defined(__SSE2__)
        else {
            // In GBK a byte from 0x81 to 0xFE leads a character of two bytes, and is a trail byte
            // of one: a run of them is pairs, sixteen bytes checked at once.
            while (end - p >= 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
                // Signed, 0x81 to 0xFE are the bytes above 0x80 and below 0xFF.
                const __m128i pairable = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(char(0x80))),
                                                       _mm_cmplt_epi8(v, _mm_set1_epi8(char(0xFF))));
                const unsigned run = unsigned(__builtin_ctz(~unsigned(_mm_movemask_epi8(pairable)))) & ~1u;
                p += run;
                if (run < 16)
                    break;
            }
            if (p == end || *p < 0x80)
                break;
        }
#endif
        if (!character(&p))
            return false;
    } while (p < end && *p >= 0x80);
    *at = p;
    return true;
}

bool XmlScan::reference(const uchar **at) const
{
    return referenceAt(at, m_end) != 0;
}

Q_ALWAYS_INLINE bool XmlScan::name(QByteArrayView *out)
{
    const uchar *start = m_p;
    const uchar *end = m_end;
    if (start == end || !isNameStart(*start))
        return fail();
    const uchar *p = start + 1;
    if (m_nameEndsInside) {
        while (isNameByte(*p))
            ++p;
    } else {
        while (p < end && isNameByte(*p))
            ++p;
    }
    m_p = p;
    *out = QByteArrayView(reinterpret_cast<const char *>(start), p - start);
    return true;
}

bool XmlScan::attributes()
{
    for (;;) {
        if (m_p == m_end)
            return fail();
        if (*m_p == '>') {
            ++m_p;
            return true;
        }
        if (*m_p == '/') {
            if (m_end - m_p < 2 || m_p[1] != '>')
                return fail();
            m_p += 2;
            m_emptyOpen = true;
            return true;
        }
        // Each attribute comes after blanks.
        if (!isBlank(*m_p))
            return fail();
        while (m_p < m_end && isBlank(*m_p))
            ++m_p;
        if (m_p < m_end && (*m_p == '>' || *m_p == '/'))
            continue;
        QByteArrayView attribute;
        if (!name(&attribute))
            return false;
        while (m_p < m_end && isBlank(*m_p))
            ++m_p;
        if (m_p == m_end || *m_p != '=')
            return fail();
        ++m_p;
        while (m_p < m_end && isBlank(*m_p))
            ++m_p;
        if (m_p == m_end || (*m_p != '"' && *m_p != '\''))
            return fail();
        const uchar quote = *m_p++;
        for (;;) {
            if (m_p == m_end)
                return fail();
            const uchar c = *m_p;
            if (c == quote) {
                ++m_p;
                break;
            }
            switch (kText[c]) {
            case Ordinary:
            case Return: ++m_p; break;
            case Reference:
                if (!reference(&m_p))
                    return fail();
                break;
            case High:
                if (!character(&m_p))
                    return fail();
                break;
            default: return fail(); // '<', a control character
            }
        }
    }
}

Q_ALWAYS_INLINE bool XmlScan::startTag()
{
    ++m_p; // '<'
    QByteArrayView own;
    if (!name(&own))
        return false;
    // Most tags have no attributes.
    if (m_p < m_end && *m_p == '>')
        ++m_p;
    else if (!attributes())
        return false;
    m_name = own;
    m_open.append(own);
    return true;
}

Q_ALWAYS_INLINE bool XmlScan::endTag()
{
    m_p += 2; // "</"
    // The open element's name, and no more of a name after it.
    if (m_open.isEmpty())
        return fail();
    const QByteArrayView open = m_open.back();
    const qsizetype n = open.size();
    if (m_end - m_p <= n || isNameByte(m_p[n]))
        return fail();
    if (n <= 16 && m_end - m_p >= 16) {
        // Both names lie in the document before its end, so sixteen bytes of each can be read:
        // the usual name is one or two comparisons of words, read as little-endian so that a
        // mask of the low bytes keeps the first ones.
        const auto differ = [&](qsizetype at, qsizetype bytes) {
            const quint64 mask = bytes >= 8 ? ~quint64(0) : (quint64(1) << (8 * bytes)) - 1;
            return ((qFromLittleEndian<quint64>(m_p + at) ^ qFromLittleEndian<quint64>(open.data() + at)) & mask) != 0;
        };
        if (differ(0, n) || (n > 8 && differ(8, n - 8)))
            return fail();
    } else if (!XmlNameIs(QByteArrayView(m_p, n), open)) {
        return fail();
    }
    m_p += n;
    while (m_p < m_end && isBlank(*m_p))
        ++m_p;
    if (m_p == m_end || *m_p != '>')
        return fail();
    ++m_p;
    m_open.pop_back();
    return true;
}

bool XmlScan::comment()
{
    m_p += 4; // "<!--"
    for (;;) {
        if (m_p == m_end)
            return fail();
        const uchar c = *m_p;
        if (c == '-' && m_end - m_p >= 2 && m_p[1] == '-') {
            // "--" ends a comment and stands nowhere else in one.
            if (m_end - m_p < 3 || m_p[2] != '>')
                return fail();
            m_p += 3;
            return true;
        }
        if (c >= 0x80 ? !character(&m_p) : kText[c] == Forbidden)
            return fail();
        if (c < 0x80)
            ++m_p;
    }
}

bool XmlScan::instruction(bool atStart)
{
    m_p += 2; // "<?"
    QByteArrayView target;
    if (!name(&target))
        return false;
    // The declaration is the document's very first thing; any other target of these three
    // letters is reserved.
    if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l' &&
        !(atStart && target == "xml"))
        return fail();
    if (m_p < m_end && !isBlank(*m_p) && *m_p != '?')
        return fail();
    for (;;) {
        if (m_p == m_end)
            return fail();
        const uchar c = *m_p;
        if (c == '?' && m_end - m_p >= 2 && m_p[1] == '>') {
            m_p += 2;
            return true;
        }
        if (c >= 0x80 ? !character(&m_p) : kText[c] == Forbidden)
            return fail();
        if (c < 0x80)
            ++m_p;
    }
}

bool XmlScan::cdata(XmlText *text)
{
    m_p += 9; // "<![CDATA["
    const uchar *start = m_p;
    XmlPiece piece;
    piece.cdata = true;
    for (;;) {
        if (m_p == m_end)
            return fail();
        const uchar c = *m_p;
        if (c == ']' && m_end - m_p >= 3 && m_p[1] == ']' && m_p[2] == '>')
            break;
        if (c >= 0x80) {
            piece.ascii = false;
            if (!character(&m_p))
                return fail();
            continue;
        }
        if (kText[c] == Forbidden)
            return fail();
        if (c == '\r')
            piece.plain = false;
        ++m_p;
    }
    piece.raw = QByteArrayView(reinterpret_cast<const char *>(start), m_p - start);
    m_p += 3;
    // A section is a node of its own even when it is empty.
    if (text) {
        text->pieces.append(piece);
        ++text->nodes;
    }
    return true;
}

// Comments, processing instructions and blanks, before and after the root.
bool XmlScan::misc()
{
    for (;;) {
        while (m_p < m_end && isBlank(*m_p))
            ++m_p;
        const qsizetype left = m_end - m_p;
        if (left >= 4 && m_p[0] == '<' && m_p[1] == '!' && m_p[2] == '-' && m_p[3] == '-') {
            if (!comment())
                return false;
        } else if (left >= 2 && m_p[0] == '<' && m_p[1] == '?') {
            if (!instruction(false))
                return false;
        } else {
            return true;
        }
    }
}

bool XmlScan::openRoot()
{
    if (m_declined)
        return false;
    // A tree reader given UTF-8 drops the byte-order mark.
    if (m_encoding == Encoding::Utf8 && m_end - m_p >= 3 && m_p[0] == 0xEF && m_p[1] == 0xBB && m_p[2] == 0xBF)
        m_p += 3;
    if (m_end - m_p >= 6 && QByteArrayView(reinterpret_cast<const char *>(m_p), 5) == "<?xml" && isBlank(m_p[5]) &&
        !instruction(true))
        return false;
    if (!misc())
        return false;
    if (m_end - m_p < 2 || m_p[0] != '<' || !isNameStart(m_p[1]))
        return fail(); // a document type declaration, text, no element at all
    return startTag();
}

bool XmlScan::finish()
{
    if (m_declined || !m_open.isEmpty() || m_emptyOpen)
        return fail();
    if (!misc() || m_p != m_end)
        return fail();
    return true;
}

XmlScan::Step XmlScan::content(XmlText *text)
{
    // Declining closes every element.
    if (m_open.isEmpty())
        return (fail(), Step::Fail);
    if (m_emptyOpen) {
        m_emptyOpen = false;
        m_open.pop_back();
        return Step::End;
    }
    // The position is kept in a local until the markup after the text: this is the loop every
    // byte of character data goes through.
    const uchar *p = m_p;
    const uchar *const end = m_end;
    for (;;) {
        // A run of text. A tree reader makes no node of one that is only blanks.
        const uchar *start = p;
        while (p < end && isBlank(*p))
            ++p;
        if (p == end)
            return (fail(), Step::Fail); // the open element is never closed
        if (*p != '<') {
            bool plain = true;
            bool ascii = true;
            p = start;
            for (;;) {
                p = skipOrdinary(p, end);
                if (p == end)
                    return (fail(), Step::Fail);
                const uchar cls = kText[*p];
                if (cls == Markup)
                    break;
                if (cls == High) {
                    ascii = false;
                    // A run of characters beyond ASCII, Chinese text, at once.
                    if (!characters(&p))
                        return (fail(), Step::Fail);
                } else if (cls == Ordinary) {
                    ++p; // a tab or a line feed
                } else if (cls == Reference) {
                    plain = false;
                    if (!reference(&p))
                        return (fail(), Step::Fail);
                } else if (cls == Return) {
                    plain = false;
                    ++p;
                } else {
                    return (fail(), Step::Fail);
                }
            }
            if (text) {
                XmlPiece &piece = text->pieces.emplace_back();
                piece.raw = QByteArrayView(reinterpret_cast<const char *>(start), p - start);
                piece.plain = plain;
                piece.ascii = ascii;
                ++text->nodes;
            }
        }
        // At '<'.
        const qsizetype left = end - p;
        if (left < 2)
            return (fail(), Step::Fail);
        const uchar next = p[1];
        m_p = p;
        if (isNameStart(next))
            return startTag() ? Step::Child : Step::Fail;
        if (next == '/')
            return endTag() ? Step::End : Step::Fail;
        bool ok = false;
        if (next == '?')
            ok = instruction(false);
        else if (left >= 4 && QByteArrayView(reinterpret_cast<const char *>(p), 4) == "<!--")
            ok = comment();
        else if (left >= 9 && QByteArrayView(reinterpret_cast<const char *>(p), 9) == "<![CDATA[")
            ok = cdata(text);
        else
            fail();
        if (!ok)
            return Step::Fail;
        p = m_p;
    }
}

// The open element when it holds at most one run of text without references or carriage
// returns: read to and with its end tag, as content() reads it. Other when it holds anything
// else, with nothing read: content() then reads it from the same place.
Q_ALWAYS_INLINE XmlScan::Leaf XmlScan::leaf(XmlText *text)
{
    if (m_emptyOpen || m_open.isEmpty())
        return Leaf::Other;
    const uchar *p = m_p;
    const uchar *const end = m_end;
    const uchar *const start = p;
    while (p < end && isBlank(*p))
        ++p;
    if (p == end)
        return Leaf::Other;
    bool ascii = true;
    bool run = false;
    if (*p != '<') {
        run = true;
        p = start;
        for (;;) {
            p = skipOrdinary(p, end);
            if (p == end)
                return Leaf::Other;
            const uchar c = *p;
            if (c == '<')
                break;
            if (c >= 0x80) {
                ascii = false;
                if (!characters(&p))
                    return Leaf::Other;
            } else if (c == '\t' || c == '\n') {
                ++p;
            } else {
                return Leaf::Other;
            }
        }
    }
    if (end - p < 2 || p[1] != '/')
        return Leaf::Other;
    if (run && text) {
        XmlPiece &piece = text->pieces.emplace_back();
        piece.raw = QByteArrayView(reinterpret_cast<const char *>(start), p - start);
        piece.ascii = ascii;
        ++text->nodes;
    }
    m_p = p;
    return endTag() ? Leaf::Read : Leaf::Fail;
}

bool XmlScan::nextChild()
{
    // Markup right after markup, as between the fields of a record: no text to look at.
    if (!m_emptyOpen && !m_open.isEmpty() && m_end - m_p >= 2 && m_p[0] == '<') {
        if (isNameStart(m_p[1]))
            return startTag();
        if (m_p[1] == '/') {
            endTag();
            return false;
        }
    }
    return content(nullptr) == Step::Child;
}

bool XmlScan::skip()
{
    switch (leaf(nullptr)) {
    case Leaf::Read: return true;
    case Leaf::Fail: return false;
    case Leaf::Other: break;
    }
    for (int depth = 1; depth > 0;) {
        switch (content(nullptr)) {
        case Step::Child: ++depth; break;
        case Step::End: --depth; break;
        case Step::Fail: return false;
        }
    }
    return true;
}

bool XmlScan::readText(XmlText *text)
{
    switch (leaf(text)) {
    case Leaf::Read: return true;
    case Leaf::Fail: return false;
    case Leaf::Other: break;
    }
    for (;;) {
        switch (content(text)) {
        case Step::Child:
            ++text->nodes;
            if (!skip())
                return false;
            break;
        case Step::End: return true;
        case Step::Fail: return false;
        }
    }
}

void XmlScan::appendUtf8(const XmlPiece &piece, QByteArray *out) const
{
    const auto *p = reinterpret_cast<const uchar *>(piece.raw.data());
    const uchar *end = p + piece.raw.size();
    auto bytes = [&](const uchar *from, const uchar *to) {
        const QByteArrayView run(reinterpret_cast<const char *>(from), to - from);
        if (m_encoding == Encoding::Gbk && !piece.ascii)
            out->append(GbkToUtf8(run));
        else
            out->append(run);
    };
    // References and line ends are ASCII, which in both encodings never stand inside a character.
    const uchar *run = p;
    while (p < end) {
        if (*p == '\r') {
            bytes(run, p);
            out->append('\n');
            ++p;
            if (p < end && *p == '\n')
                ++p;
            run = p;
        } else if (*p == '&' && !piece.cdata) {
            bytes(run, p);
            appendUtf8Of(referenceAt(&p, end), out);
            run = p;
        } else {
            ++p;
        }
    }
    bytes(run, end);
}

QString XmlScan::text(const XmlPiece &piece) const
{
    if (!piece.plain || m_encoding != Encoding::Utf8) {
        QByteArray utf8;
        appendUtf8(piece, &utf8);
        return TextOfXmlUtf8(utf8);
    }
    // Bytes this reader read as UTF-8 are well-formed characters up to U+FFFF: decoded without
    // checks, but for a leading byte-order mark, which QString::fromUtf8 drops.
    const QByteArrayView raw = piece.raw;
    if (raw.size() >= 3 && uchar(raw[0]) == 0xEF && uchar(raw[1]) == 0xBB && uchar(raw[2]) == 0xBF)
        return QString::fromUtf8(raw);
    QString out(raw.size(), Qt::Uninitialized);
    char16_t *const begin = reinterpret_cast<char16_t *>(out.data());
    char16_t *o = begin;
    const auto *p = reinterpret_cast<const uchar *>(raw.data());
    const uchar *end = p + raw.size();
    while (p < end) {
        const uchar b = *p;
        if (b < 0x80) {
#if defined(__SSE2__)
            // Eight ASCII bytes, as ids are, widened at once. There is a unit for every byte
            // left, so the eight units fit.
            if (end - p >= 8) {
                const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p));
                if (_mm_movemask_epi8(bytes) == 0) {
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
                    o += 8;
                    p += 8;
                    continue;
                }
            }
#endif
            *o++ = b;
            ++p;
        } else if (b < 0xE0) {
            *o++ = char16_t((b & 0x1F) << 6 | (p[1] & 0x3F));
            p += 2;
        } else {
            *o++ = char16_t((b & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
            p += 3;
        }
    }
    // ASCII text has its size already.
    if (o - begin != raw.size())
        out.resize(o - begin);
    return out;
}

QString TextOfXmlUtf8(QByteArrayView utf8)
{
    const auto size = utf8.size();
    QString out(size, Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    const auto *p = reinterpret_cast<const uchar *>(utf8.data());
    const auto *end = p + size;
    while (p < end) {
        const uchar b = *p;
        if (b < 0x80) {
            *o++ = b;
            ++p;
        } else if (b >= 0xC2 && b <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
            *o++ = char16_t((b & 0x1F) << 6 | (p[1] & 0x3F));
            p += 2;
        } else if (b >= 0xE0 && b <= 0xEF && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80 &&
                   !(b == 0xE0 && p[1] < 0xA0) && !(b == 0xED && p[1] >= 0xA0) &&
                   !(b == 0xEF && p[1] == 0xBB && p[2] == 0xBF)) {
            *o++ = char16_t((b & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
            p += 3;
        } else {
            return QString::fromUtf8(utf8);
        }
    }
    out.resize(o - reinterpret_cast<const char16_t *>(out.constData()));
    return out;
}
