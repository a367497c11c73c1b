// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// The fast paths of the text conversions and of the Paipai page against the plain ways they
// replace, on generated inputs: ASCII runs of every length across the block boundaries of the
// fast paths, every kind of lead byte, sequences cut short at the end.
#include "categories/category_answer.h"
#include "categories/category_icons.h"
#include "listings/result_page.h"
#include "paipai_answer.h"
#include "net/request_text.h"
#include "text/gbk.h"
#include "text/xml_cursor.h"

#include <pugixml.hpp>

#include <cstring>

#include <QRandomGenerator>
#include <QTest>

namespace {

// Utf8ToText as a loop of DecodeUtf8Char, one unit appended at a time.
QString plainUtf8ToText(const char *bytes)
{
    // DecodeUtf8Char is trusted with one sequence at a time, so the slow loop and Utf8ToText can
    // differ only in how they walk the bytes. The text is zero-terminated, and an empty one gives
    // an empty QString.
    QString text;
    const char *p = bytes;
    while (*p != 0) {
        char16_t unit = 0;
        const int n = DecodeUtf8Char(p, &unit);
        // A negative count gives one replacement character and a step of a single byte, so
        // decoding resumes at the very next byte, even when that byte belonged to the damaged
        // sequence.
        if (n < 0) {
            text += QChar(QChar::ReplacementCharacter);
            ++p;
            continue;
        }
        // One call fills one char16_t, so no sequence can turn into a surrogate pair here.
        text += QChar(unit);
        // The loop ends only if n is at least 1 at this point; a count of zero would append the
        // same unit without end.
        p += n;
    }
    return text;
}

// GBK read one character at a time, each through the codec alone: a slice of one or two bytes
// that starts with a byte of 0x80 or above never takes an ASCII run path.
QString plainGbkToText(const QByteArray &bytes)
{
    // The result must be built without ever handing GbkToText a slice that starts with ASCII,
    // since that is the path under test.
    QString out;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const quint8 b = quint8(bytes[i]);
        // Bytes below 0x80 are copied as the same code unit, a zero byte included, because the
        // length of the array ends the loop and not a terminator.
        if (b < 0x80) {
            out += QChar(char16_t(b));
            ++i;
            continue;
        }
        // One byte is the default: it holds for 0x80, for 0xFF, for a lead at the very end and for
        // a lead whose next byte cannot be a trail. So 81 40 is one slice of two bytes, while 81
        // 7F is the slice 81 and then 7F as ASCII.
        qsizetype n = 1;
        if (b != 0x80 && b != 0xFF && i + 1 < bytes.size()) {
            const quint8 trail = quint8(bytes[i + 1]);
            // A trail lies in 0x40 to 0xFE without 0x7F. A byte outside that range is not
            // consumed; it is looked at again as the start of the next character.
            if (trail >= 0x40 && trail != 0x7F && trail != 0xFF)
                n = 2;
        }
        const QString one = GbkToText(QByteArrayView(bytes).sliced(i, n));
        // Every slice must give exactly one UTF-16 unit. If one does not, the message is returned
        // in place of the text, and the caller's comparison then reports the bytes.
        if (one.size() != 1)
            return QStringLiteral("slice gave %1 units").arg(one.size());
        out += one;
        i += n;
    }
    return out;
}

// GBK of a text written one character at a time (a surrogate pair is one character).
QByteArray plainTextToGbk(const QString &text)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype n = 1;
        // Only a high surrogate directly followed by a low one is passed as two units. A lone or
        // reversed surrogate goes to TextToGbk by itself.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            n = 2;
        out += TextToGbk(QStringView(text).mid(i, n));
        // The loop adds one more, so after a pair the index has moved by two and the low surrogate
        // is not converted a second time.
        i += n - 1;
    }
    return out;
}

// Bytes made of ASCII runs of any length and pieces of other bytes: characters of one to six
// bytes, stray continuation bytes, GBK pairs, invalid leads. Never a zero byte.
QByteArray mixedBytes(QRandomGenerator &rng, int pieces)
{
    QByteArray out;
    for (int k = 0; k < pieces; ++k) {
        // Six equal draws: 0 and 1 give an ASCII run, 2 a UTF-8 sequence, 3 a GBK pair, 4 and 5
        // one arbitrary byte. A third of the pieces are therefore runs, which the others interrupt
        // at varying offsets.
        switch (rng.bounded(6)) {
        case 0:
        case 1: {
            // A run has 0 to 39 characters from 0x20 to 0x7E, so it may be empty or join the run
            // of the next piece.
            const int run = rng.bounded(40);
            for (int i = 0; i < run; ++i)
                out += char(0x20 + rng.bounded(0x5F));
            break;
        }
        case 2: { // a well-formed or damaged UTF-8 sequence
            // The literal for 0xC3 followed by "A" is written in two parts because a hex escape
            // takes every hex digit after it, and "A" is one.
            static const char *const seqs[] = {"\xE6\xB7\x98", "\xC3\xA9", "\xF0\x9F\x98\x80", "\xF8\x88\x80\x80\x80",
                                               "\xFC\x84\x80\x80\x80\x80", "\xE6\x41\x42", "\xC3" "A", "\xED\xA0\x80"};
            out += seqs[rng.bounded(int(std::size(seqs)))];
            break;
        }
        case 3: // a GBK pair, or a lead with a byte that is no trail
            // The lead is 0x81 to 0xFE. The second byte is 0x40 to 0xFE in half the cases, which
            // includes the invalid 0x7F, and 0x01 to 0x3F in the other half, which is never a
            // trail.
            out += char(0x81 + rng.bounded(0x7E));
            out += char(rng.bounded(2) ? 0x40 + rng.bounded(0xBF) : 0x01 + rng.bounded(0x3F));
            break;
        default: // any non-zero byte
            // The draw is 0 to 254, so adding one covers 1 to 255 and keeps out the zero that
            // would end a C string early.
            out += char(1 + rng.bounded(255));
            break;
        }
    }
    return out;
}

// The cursor's moves done straight on pugixml's nodes, one sibling at a time.
struct PlainCursor
{
    // The document owns all nodes; level and position are only handles into it and mean nothing
    // once it is loaded again or reset.
    pugi::xml_document document;
    // The node whose children findNext searches: the document itself at first, later the element
    // entered by stepInto.
    pugi::xml_node level;
    // The child last found in level. A null node means that the search starts before the first
    // child.
    pugi::xml_node position;

    bool load(QByteArrayView utf8)
    {
        // One byte-order mark at the start is dropped here; a second one would stay in the bytes
        // that pugixml parses.
        if (utf8.startsWith("\xEF\xBB\xBF"))
            utf8 = utf8.sliced(3);
        // load_buffer works on its own copy, so the caller's bytes need not outlive the call. With
        // parse_default, comments and processing instructions get no node, nor does text made only
        // of blanks, while references are resolved and line ends normalised.
        const bool ok = bool(document.load_buffer(utf8.data(), size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8));
        // pugixml keeps the nodes it read before an error. Clearing them makes a failed load an
        // empty document, on which findNext, stepInto and stepOut all return false.
        if (!ok)
            document.reset();
        // This has to follow the load, since the old handles point into the tree that the load
        // replaced.
        reset();
        return ok;
    }
    void reset()
    {
        level = document;
        position = pugi::xml_node();
    }
    bool findNext(const char *name)
    {
        // The search goes forward only: from the sibling after the position, or from the first
        // child if there is none. With children a, b, a, a second search for "a" finds the third
        // child, and after that "b" is no longer found.
        for (pugi::xml_node n = position ? position.next_sibling() : level.first_child(); n; n = n.next_sibling()) {
            if (n.type() == pugi::node_element && std::strcmp(n.name(), name) == 0) {
                position = n;
                return true;
            }
        }
        // A miss leaves position untouched, so a search for another name goes on from the last hit
        // and not from the start.
        return false;
    }
    bool stepInto()
    {
        // A null position has the type node_null, so this also covers a step without an element
        // found before.
        if (position.type() != pugi::node_element)
            return false;
        // level must take the element before position is cleared, otherwise the place is lost.
        level = position;
        position = pugi::xml_node();
        return true;
    }
    bool stepOut()
    {
        // The document is the outermost level; there is nothing to step out to, and both handles
        // stay as they are.
        if (level == document)
            return false;
        // The element just left becomes the position, so the next findNext goes on with its later
        // siblings. It must be read from level before level moves to the parent.
        position = level;
        level = level.parent();
        return true;
    }
    QString text() const
    {
        if (position.type() != pugi::node_element)
            return {};
        QString out;
        // Only direct children count: for "a<b>c</b>d" the text is "ad". A comment or CDATA
        // section in the middle splits the text into several nodes, which are joined here.
        for (pugi::xml_node n = position.first_child(); n; n = n.next_sibling()) {
            // Each node is decoded on its own, so incomplete bytes at the end of one piece are not
            // completed by the next, and what fromUtf8 does at the start of a text happens at the
            // start of each piece.
            if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
                out += QString::fromUtf8(n.value());
        }
        return out;
    }
};

// "i" is a prefix of "it" and of "img", and "it" of "item_cat", so a comparison that stops at the
// shorter name would show up as a wrong hit.
const char *const kNames[] = {"list", "record", "text", "img", "item_cat", "cid", "i", "it"};

// A random document of a few levels with texts of every kind: ASCII, Chinese, four-byte
// characters, malformed bytes, a byte-order mark, entities, comments and CDATA in the middle.
void randomElement(QRandomGenerator &rng, QByteArray &out, int depth)
{
    const char *name = kNames[rng.bounded(int(std::size(kNames)))];
    out += '<';
    out += name;
    out += '>';
    // Zero to four parts; an element without any has neither children nor text.
    const int parts = rng.bounded(5);
    for (int k = 0; k < parts; ++k) {
        // Each piece is balanced markup by itself, so the order of the pieces cannot break the
        // nesting. The damaged bytes are damaged as UTF-8 only and contain no markup.
        static const char *const texts[] = {"seller3.gif", "\xE5\x8D\x96\xE5\xAE\xB6", "\xF0\x9F\x98\x80", "\xEF\xBB\xBFx",
                                            "\xFF\xFE", "\xC0\x80", "\xED\xA0\x80", "\xEF\xBF\xBF", "a &amp; b &#x4E2D;",
                                            "<!-- c -->", "<![CDATA[<b>]]>", "<?pi x?>", "  ", "\xE6\xB7"};
        // The recursion stops at depth 3. Starting from 0, elements nest at most four deep, and
        // below that limit one part in three is a child element.
        if (depth < 3 && rng.bounded(3) == 0)
            randomElement(rng, out, depth + 1);
        else
            out += texts[rng.bounded(int(std::size(texts)))];
    }
    out += "</";
    out += name;
    out += '>';
}

} // namespace

// A Paipai answer in GBK with records of every shape: fields missing, doubled, out of order,
// interrupted by comments or CDATA, holding entities, markup, quotes, characters GBK lacks,
// bytes that do not decode, and picture and credit texts of every kind.
QByteArray randomPaipaiAnswer(QRandomGenerator &rng)
{
    // "imgL" begins with "img" and "other" is none of the fields that paipaiRecord writes, so
    // names must be compared whole and unknown elements passed over.
    static const char *const fieldNames[] = {"text", "img", "link", "commid", "nick", "shoplink",
                                             "credit", "expressprice", "money", "addr", "imgL", "other"};
    // A value is not tied to a field: a price can land in the picture and a picture in the credit.
    // "seller99999999999.gif" holds a number beyond 32 bits, and the references to U+1F600 and
    // U+0E01 bring in characters that GBK cannot write but which appear once the reference is
    // resolved.
    static const char16_t *const values[] = {
        u"女装 连衣裙", u"<span class=\"h\">裙</span>", u"a &amp; b &lt;c&gt; &quot;q&quot;", u"http://img.example/p1.jpg.2.jpg",
        u"x.jpg.2jpg.2.jpg.2", u"http://img.example/credit/seller12.gif", u"seller0.gif", u"sellerx.gif", u"seller 7.gif",
        u"seller-3.gif", u"seller99999999999.gif", u"信用seller5.gif", u"abcdefg", u"ab", u"", u"10.00", u"浙江 杭州",
        u"&#x1F600;", u"&#xE9;&#x0E01;", u"50%", u"\"quoted\"", u"<!-- note -->x", u"<![CDATA[<b>&]]>y", u"1<!--c-->2",
        u"&#xFEFF;lead", u"€", u"\t 12", u"abcde 42.gif", u"abcde-7.gif", u"abcd.gif", u"xx.gif", u"seller+8.gif"};
    QByteArray out = TextToGbk(u"<?xml version=\"1.0\" encoding=\"GBK\"?>\n<list><total>4000</total>");
    // Zero to five records, each with zero to thirteen fields, so an empty list and an empty
    // record both occur, and a record can repeat a field.
    const int records = rng.bounded(6);
    for (int i = 0; i < records; ++i) {
        out += "<record>";
        const int fields = rng.bounded(14);
        for (int k = 0; k < fields; ++k) {
            const char *name = fieldNames[rng.bounded(int(std::size(fieldNames)))];
            out += '<';
            out += name;
            out += '>';
            out += TextToGbk(QStringView(values[rng.bounded(int(std::size(values)))]));
            if (rng.bounded(8) == 0)
                out += char(0x81 + rng.bounded(0x7F)); // a lead byte, paired with whatever follows
            // After a byte from the step above, this 0x80 can become its trail; without one it is
            // a single byte. 0xFF neither starts nor ends a pair. If this step is skipped, the
            // byte above meets "<" (0x3C), which is below the trail range, so the end tag
            // survives.
            if (rng.bounded(10) == 0)
                out += "\x80\xFF";
            out += "</";
            out += name;
            out += '>';
        }
        out += "</record>\n";
    }
    out += "</list>";
    // The cut comes before the marker is added below, so even a cut answer can contain "imgL". The
    // count is at most one less than the size, so at least one byte remains.
    if (rng.bounded(10) == 0)
        out.chop(rng.bounded(int(out.size())));
    // In one answer of five every "imgL" turns into "img_", start and end tags alike, which keeps
    // the markup balanced but leaves the answer without the marker. In the others an element is
    // added after the root, which makes sure that the marker is there.
    if (rng.bounded(5) == 0)
        out.replace("imgL", "img_");
    else
        out += "<imgL/>";
    return out;
}

namespace {
// A Paipai answer in GBK around the given records, with "imgL" in it so that it is read.
QByteArray paipaiAnswer(const QString &records)
{
    // The marker element sits inside the root, so the answer stays a document with a single root
    // and a strict reader can accept it.
    return TextToGbk(QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>\n<list><total>4000</total>") + records +
                     QStringLiteral("<imgL>x</imgL></list>\n"));
}

// A record of the ten fields with the given text in place of each "%".
QString paipaiRecord(const QString &text, const QString &img = QStringLiteral("http://img.example/p1.jpg.2.jpg"),
                     const QString &link = QStringLiteral("http://goods.example/1"),
                     const QString &credit = QStringLiteral("http://img.example/credit/seller3.gif"))
{
    // The arguments go in as raw markup without escaping. Callers rely on that to pass references,
    // CDATA sections, comments or tags that do not match.
    return QStringLiteral("<record><text>") + text + QStringLiteral("</text><img>") + img +
           QStringLiteral("</img><link>") + link + QStringLiteral("</link><commid>C1</commid><nick>") +
           QString::fromUtf16(u"卖家") + QStringLiteral("</nick><shoplink>10001</shoplink><credit>") + credit +
           QStringLiteral("</credit><expressprice>10.00</expressprice><money>1.50</money><addr>") +
           QString::fromUtf16(u"浙江 杭州") + QStringLiteral("</addr></record>");
}

// Equal means the same entries in the same order, compared by the three fields cid, isParent and
// name.
bool sameEntries(const std::vector<CategoryEntry> &a, const std::vector<CategoryEntry> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].cid != b[i].cid || a[i].isParent != b[i].isParent || a[i].name != b[i].name)
            return false;
    }
    return true;
}

// The three values are raw markup as well. The parent_cid after them gives each category a field
// that sameEntries does not look at.
QByteArray category(const QByteArray &cid, const QByteArray &isParent, const QByteArray &name)
{
    return "<item_cat><cid>" + cid + "</cid><is_parent>" + isParent + "</is_parent><name>" + name +
           "</name><parent_cid>0</parent_cid></item_cat>";
}

// The wrapping is the declaration, the root and one item_cats element. Tests that need another
// root or no wrapper build their bytes without this function.
QByteArray categoryAnswer(const QByteArray &categories)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><itemcats_get_response><item_cats>" + categories +
           "</item_cats></itemcats_get_response>";
}
} // namespace

// Qt Test runs each private slot as a test, and a slot with the suffix _data first fills the table
// of rows for the slot of the same name. The generated tests use fixed seeds, so a round that
// fails comes back with the same input on the next run. QFAIL leaves the slot, so only the first
// difference is reported.
class TestParserPaths : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void utf8ToTextMatchesDecodeLoop();
    void gbkMatchesCharacterByCharacter();
    void textToGbkMatchesCharacterByCharacter();
    void cursorMatchesNodeByNodeMoves();
    void paipaiPageMatchesItemByItemPage();
    void categoryBytesReadAsUtf8ToTextReadsThem();
    void paipaiScanMatchesCursor_data();
    void paipaiScanMatchesCursor();
    void paipaiScanMatchesCursorOnGeneratedAnswers();
    void categoryScanMatchesCursor_data();
    void categoryScanMatchesCursor();
    void iconIndexMatchesIconMap_data();
    void iconIndexMatchesIconMap();
    void iconIndexMatchesIconMapNearTableIds();
};

void TestParserPaths::utf8ToTextMatchesDecodeLoop()
{
    QRandomGenerator rng(20261218);
    for (int round = 0; round < 3000; ++round) {
        // Zero to eleven pieces, so the empty string is among the inputs.
        const QByteArray bytes = mixedBytes(rng, rng.bounded(12));
        // Also every cut of the same bytes: a sequence may end just before the terminating zero.
        for (qsizetype cut = bytes.size(); cut >= 0 && cut + 8 > bytes.size(); --cut) {
            // At most eight lengths are tried: for 20 bytes, the cuts from 20 down to 13. The
            // longest sequence of the generator has six bytes, so one at the end is cut at each of
            // its places. QByteArray ends the piece with a zero, which the conversions read up to.
            const QByteArray piece = bytes.left(cut);
            const QString fast = Utf8ToText(piece.constData());
            const QString plain = plainUtf8ToText(piece.constData());
            if (fast != plain)
                QFAIL(qPrintable(QStringLiteral("differs on %1").arg(QString::fromLatin1(piece.toHex(' ')))));
        }
    }
}

void TestParserPaths::gbkMatchesCharacterByCharacter()
{
    QRandomGenerator rng(936);
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = mixedBytes(rng, rng.bounded(12));
        // The functions take a length, so the zero must come through as a character and not end
        // the text. When the generated bytes end in a lead, the zero also is a second byte that is
        // no trail.
        if (round % 7 == 0)
            bytes += '\0'; // a zero is ASCII to the codec
        const QString plain = plainGbkToText(bytes);
        const QString fast = GbkToText(bytes);
        if (fast != plain)
            QFAIL(qPrintable(QStringLiteral("GbkToText differs on %1").arg(QString::fromLatin1(bytes.toHex(' ')))));
        // Every unit of the codec's text is a character of the basic plane, which UTF-8 writes
        // in exactly one way.
        if (GbkToUtf8(bytes) != fast.toUtf8())
            QFAIL(qPrintable(QStringLiteral("GbkToUtf8 differs on %1").arg(QString::fromLatin1(bytes.toHex(' ')))));
    }
}

void TestParserPaths::textToGbkMatchesCharacterByCharacter()
{
    QRandomGenerator rng(54936);
    // 0xD83D followed by 0xDE00 makes the pair for U+1F600. Drawn alone or in the other order they
    // are lone surrogates, which the conversion must treat as the one-by-one reference does.
    static const char16_t others[] = {0x6DD8, 0x00E9, 0x20AC, 0xFFFD, 0xD83D, 0xDE00, 0xDC00, 0x3002, 0xFF0C, 0x0080};
    for (int round = 0; round < 3000; ++round) {
        QString text;
        const int pieces = rng.bounded(12);
        for (int k = 0; k < pieces; ++k) {
            if (rng.bounded(2)) {
                const int run = rng.bounded(30);
                // The run covers 0x00 to 0x7F, so zero units and control characters occur inside
                // the text.
                for (int i = 0; i < run; ++i)
                    text += QChar(char16_t(rng.bounded(0x80)));
            } else if (rng.bounded(2)) {
                text += QChar(others[rng.bounded(int(std::size(others)))]);
            } else {
                // The range is 0x80 to 0xFFFF, surrogates included, so two neighbouring draws can
                // also form a pair by chance.
                text += QChar(char16_t(0x80 + rng.bounded(0xFF80)));
            }
        }
        if (TextToGbk(text) != plainTextToGbk(text))
            QFAIL(qPrintable(QStringLiteral("differs on %1").arg(text)));
    }
}

void TestParserPaths::cursorMatchesNodeByNodeMoves()
{
    QRandomGenerator rng(41);
    // One cursor serves all rounds, while the plain one is new each time. A level, position or
    // tree left over from the previous document would therefore show up as a difference.
    XmlCursor cursor;
    for (int round = 0; round < 2000; ++round) {
        QByteArray doc = round % 5 == 0 ? QByteArray("\xEF\xBB\xBF") : QByteArray();
        // With two elements at the top, findNext also has siblings to walk on the level of the
        // document.
        const int tops = 1 + rng.bounded(2);
        for (int k = 0; k < tops; ++k)
            randomElement(rng, doc, 0);
        if (round % 11 == 0)
            doc.chop(rng.bounded(int(doc.size()))); // cut short: not well-formed
        PlainCursor plain;
        // Both must agree on whether the document loads. The round goes on after a failed load
        // too, and then checks that the moves on an empty cursor agree.
        QCOMPARE(cursor.load(doc), plain.load(doc));
        for (int step = 0; step < 60; ++step) {
            const int op = rng.bounded(7);
            const char *name = kNames[rng.bounded(int(std::size(kNames)))];
            bool same = true;
            switch (op) {
            case 0:
            // Both sides of the comparison are always called, so the two cursors stay in step. The
            // search has two of the seven draws because the other moves need a position to work
            // on.
            case 1: same = cursor.findNext(name) == plain.findNext(name); break;
            case 2: same = cursor.stepInto() == plain.stepInto(); break;
            case 3: same = cursor.stepOut() == plain.stepOut(); break;
            case 4:
                // rewind forgets the position but stays on the current level, unlike reset, which
                // goes back to the document.
                cursor.rewind();
                plain.position = pugi::xml_node();
                break;
            case 5:
                // A full reset happens in only about one step of 28, so that the walk gets deep
                // before it starts over.
                if (rng.bounded(4) == 0) {
                    cursor.reset();
                    plain.reset();
                }
                break;
            default: {
                const QString text = plain.text();
                same = cursor.text() == text;
                QByteArrayView piece;
                // textPiece may decline by returning false, which is not an error here. When it
                // does give a piece, the piece decoded as UTF-8 must be the whole text.
                if (cursor.textPiece(&piece))
                    same = same && QString::fromUtf8(piece) == text;
                break;
            }
            }
            if (!same)
                QFAIL(qPrintable(QStringLiteral("move %1 of round %2 differs on %3").arg(step).arg(round).arg(QString::fromUtf8(doc))));
        }
    }
}

void TestParserPaths::paipaiPageMatchesItemByItemPage()
{
    QRandomGenerator rng(39);
    // The second settings are a copy in which only the three hosts differ, so both kinds of round
    // share everything else that the page depends on.
    const ResultPageSettings built = ResultPageSettings::fromBuild();
    // Hosts with a character GBK lacks and with a zero, which the page must not carry.
    ResultPageSettings odd = built;
    // The two Chinese characters exist in GBK, while U+0E01 does not.
    odd.shopHost = QString::fromUtf16(u"shop.例子\u0E01.example");
    odd.imageHost = QStringLiteral("img") + QChar(0) + QStringLiteral(".example");
    odd.qqStatusHost = QStringLiteral("q&q.example");
    for (int round = 0; round < 1500; ++round) {
        const QByteArray body = randomPaipaiAnswer(rng);
        const ResultPageSettings &settings = round % 3 == 0 ? odd : built;
        // Both functions get the same bytes and settings, and the pages are compared as bytes, so
        // a difference in escaping or encoding counts as well as one in the records.
        const QByteArray fast = PaipaiResultPage(body, settings);
        const QByteArray plain = PaipaiResultPageByItems(body, settings);
        if (fast != plain)
            QFAIL(qPrintable(QStringLiteral("round %1 differs on %2").arg(round).arg(GbkToText(body))));
    }
    // The benchmark's own answer, 39 records.
    const QByteArray answer = TextToGbk(PaipaiAnswer::text(39));
    QCOMPARE(PaipaiResultPage(answer, built), PaipaiResultPageByItems(answer, built));
}

void TestParserPaths::categoryBytesReadAsUtf8ToTextReadsThem()
{
    QRandomGenerator rng(27);
    for (int round = 0; round < 2000; ++round) {
        QByteArray answer = "<item_cats>";
        const int cats = rng.bounded(4);
        for (int k = 0; k < cats; ++k) {
            // The random bytes go in unescaped and may hold "<" or "&", so many answers are
            // malformed. The test asks only that reading the bytes and reading the decoded text
            // agree, not what they find.
            answer += "<item_cat><cid>" + mixedBytes(rng, rng.bounded(3)) + "</cid><is_parent>" +
                      (rng.bounded(2) ? QByteArray("true") : mixedBytes(rng, 1)) + "</is_parent><name>" +
                      mixedBytes(rng, rng.bounded(4)) + "</name></item_cat>";
        }
        answer += "</item_cats>";
        // In one round of twenty every "<" becomes "x", which leaves an answer without any tag.
        answer.replace('<', rng.bounded(20) ? '<' : 'x');
        const QString text = Utf8ToText(answer.constData());
        if (CategoryAnswerText(answer.constData()) != text)
            QFAIL(qPrintable(QStringLiteral("text differs on %1").arg(QString::fromLatin1(answer.toHex(' ')))));
        // Two overloads are compared: one gets the raw bytes, the other the text that Utf8ToText
        // made of them.
        const std::vector<CategoryEntry> fromBytes = ReadCategoryAnswer(answer.constData());
        const std::vector<CategoryEntry> fromText = ReadCategoryAnswer(QStringView(text));
        // The sizes are compared first, and the loop stops at the first difference, so the index
        // into fromText stays within range.
        bool same = fromBytes.size() == fromText.size();
        for (size_t i = 0; same && i < fromBytes.size(); ++i) {
            same = fromBytes[i].cid == fromText[i].cid && fromBytes[i].isParent == fromText[i].isParent &&
                   fromBytes[i].name == fromText[i].name;
        }
        if (!same)
            QFAIL(qPrintable(QStringLiteral("categories differ on %1").arg(QString::fromLatin1(answer.toHex(' ')))));
    }
}

void TestParserPaths::paipaiScanMatchesCursor_data()
{
    QTest::addColumn<QByteArray>("body");
    // The second column says whether PaipaiResultPageByScan takes the answer, not whether the
    // answer has any records.
    QTest::addColumn<bool>("accepted");
    const QString plain = paipaiRecord(QString::fromUtf16(u"女装 连衣裙"));
    auto row = [](const char *name, const QByteArray &body, bool accepted) {
        QTest::newRow(name) << body << accepted;
    };
    row("plain", PaipaiAnswer::gbk(3), true);
    row("no imgL: not found", TextToGbk(u"<list><record><text>a</text></record></list>"), true);
    // The record is never closed, yet the scan is expected to accept the answer: without "imgL" in
    // the bytes, it need not be well-formed.
    row("not found even when malformed", QByteArray("<list><record>"), true);
    row("entities", paipaiAnswer(paipaiRecord(QStringLiteral("a &amp; b &lt;i&gt; &quot;q&quot; &apos;"), QStringLiteral("http://i/&amp;x.jpg.2"),
                                              QStringLiteral("http://g/?a=1&amp;b=&quot;2&quot;"))), true);
    // &#46; is a full stop, so the picture reads "p.jpg.2" once the reference is resolved, and
    // &#x26;&#60; gives the two characters & and < as plain text and not as markup.
    row("numeric references", paipaiAnswer(paipaiRecord(QStringLiteral("&#x4E2D;&#25991;&#x1F600;"), QStringLiteral("p&#46;jpg.2"),
                                                        QStringLiteral("&#x26;&#60;"))), true);
    row("reference to a byte-order mark", paipaiAnswer(paipaiRecord(QStringLiteral("&#xFEFF;lead"))), true);
    row("cdata", paipaiAnswer(paipaiRecord(QStringLiteral("<![CDATA[<b>x</b> & y]]>"), QStringLiteral("<![CDATA[p.jpg.2]]>"),
                                           QStringLiteral("<![CDATA[a\"b<c>]]>"))), true);
    row("empty cdata", paipaiAnswer(paipaiRecord(QStringLiteral("<![CDATA[]]>"))), true);
    row("comment splits a field", paipaiAnswer(paipaiRecord(QStringLiteral("1<!-- c -->2"))), true);
    row("processing instructions", paipaiAnswer(QStringLiteral("<?pi x?>") + paipaiRecord(QStringLiteral("a<?pi y?>b"))), true);
    row("comments around the root", paipaiAnswer(plain).replace("\n<list>", "\n<!-- a --><list>") + "<!-- b --><?pi?>\n", true);
    row("attributes", paipaiAnswer(QStringLiteral("<record id=\"1\" kind='x &amp; y'><text lang = \"zh\">t</text><img src=\"\"/></record>")), true);
    row("other elements and nested records", paipaiAnswer(QStringLiteral("<other><record><text>no</text></record></other>") + plain), true);
    row("empty fields", paipaiAnswer(QStringLiteral("<record><text/><img></img><link> </link><credit/></record>")), true);
    row("field twice", paipaiAnswer(QStringLiteral("<record><text>one</text><text>two</text><money>1</money><money>2</money></record>")), true);
    row("element inside a field", paipaiAnswer(paipaiRecord(QStringLiteral("a<b>c</b>d"), QStringLiteral("<i/>"))), true);
    // XML turns both a carriage return with a line feed and a lone carriage return into one line
    // feed, so the text reads as three lines a, b and c. The picture shows the same inside CDATA.
    row("line ends", paipaiAnswer(paipaiRecord(QStringLiteral("a\r\nb\rc"), QStringLiteral("<![CDATA[p\r\n]]>"))), true);
    row("quotes and brackets in attribute values", paipaiAnswer(paipaiRecord(QStringLiteral("t"), QStringLiteral("p.jpg"),
                                                                           QStringLiteral("http://g/?a=\"b\">c"))), true);
    row("non-ASCII picture and credit", paipaiAnswer(paipaiRecord(QStringLiteral("t"), QString::fromUtf16(u"http://图/p.jpg.2"),
                                                                 QStringLiteral("l"), QString::fromUtf16(u"信用seller5.gif"))), true);
    // The marker sits in a comment here, so that the record can be the root and the answer still
    // is looked at.
    row("record as root", TextToGbk(plain + QStringLiteral("<!--imgL-->")), true);
    row("euro sign", paipaiAnswer(paipaiRecord(QString::fromUtf16(u"€5"))), true);
    {
        QByteArray invalid = paipaiAnswer(paipaiRecord(QStringLiteral("A-B-C-D"), QStringLiteral("p-.jpg.2"), QStringLiteral("l-")));
        // The bytes are put in after the conversion, as no QString could be converted into them.
        // The text becomes 81 7F FF 80 81 and then "D". 81 before 7F stands alone, but the second
        // 81 takes the "D" (0x44) as its trail. The 81 at the end of the link is followed by "<",
        // which is no trail.
        invalid.replace("A-", "\x81\x7F").replace("B-", "\xFF").replace("C-", "\x80\x81").replace("p-", "\xFE\xFE").replace("l-", "\x81");
        row("invalid GBK inside values", invalid, true);
    }
    {
        // A trail byte that is "]" must not end a CDATA section, one that is a letter not make "imgL".
        QByteArray trails = paipaiAnswer(paipaiRecord(QStringLiteral("<![CDATA[x-]]>y]]>"), QStringLiteral("q-mgL")));
        // "]" is 0x5D and "i" is 0x69, both in the trail range. Decoded, the section holds one
        // character and "]>y", and ends at the last "]]>"; a search on the raw bytes would end it
        // right after the 81.
        trails.replace("x-", "\x81]").replace("q-", "\x81i");
        row("trail bytes that look like markup", trails, true);
    }

    const QByteArray good = paipaiAnswer(plain + plain);
    // The cut takes the marker away, so it is added again. Without it the answer would count as
    // one without "imgL" and be accepted.
    row("cut", good.left(good.size() / 2) + "<imgL>", false);
    row("cut after the root's start", good.left(good.indexOf("<record>")) + "<imgL/>", false);
    row("mismatched end tag", paipaiAnswer(QStringLiteral("<record><text>x</txt></record>")), false);
    row("unclosed root", good.left(good.lastIndexOf("</list>")), false);
    row("doctype", "<!DOCTYPE list>" + good, false);
    row("doctype after the declaration", QByteArray(good).insert(good.indexOf('\n'), "<!DOCTYPE list [<!ENTITY e \"x\">]>"), false);
    // The literal is split because \050 would be read as a single octal escape, and the length is
    // given because the zero would otherwise end it.
    row("zero byte", QByteArray(good).replace("1.50", QByteArray("1.\0" "50", 4)), false);
    row("garbage after the root", good + "x", false);
    row("second root", good + "<list/>", false);
    row("text before the root", "x" + good, false);
    // An XML declaration is allowed only at the very first byte, so a single line feed before it
    // is enough.
    row("declaration not first", "\n" + good, false);
    // Without a doctype, XML knows only the five names amp, lt, gt, quot and apos.
    row("unknown entity", paipaiAnswer(paipaiRecord(QStringLiteral("a&nbsp;b"))), false);
    row("reference without semicolon", paipaiAnswer(paipaiRecord(QStringLiteral("a&amp b"))), false);
    row("upper-case hex reference", paipaiAnswer(paipaiRecord(QStringLiteral("&#X41;"))), false);
    row("reference to a zero", paipaiAnswer(paipaiRecord(QStringLiteral("&#0;"))), false);
    row("reference to a surrogate", paipaiAnswer(paipaiRecord(QStringLiteral("&#xD800;"))), false);
    // U+10FFFF is the last code point, and this is the one after it.
    row("reference beyond Unicode", paipaiAnswer(paipaiRecord(QStringLiteral("&#x110000;"))), false);
    // XML itself allows such a name, so an answer that the scan declines is not always a malformed
    // one.
    row("name beyond ASCII", paipaiAnswer(QString::fromUtf16(u"<record><名>x</名></record>")), false);
    row("double hyphen in a comment", paipaiAnswer(paipaiRecord(QStringLiteral("a<!-- -- -->b"))), false);
    row("attribute without value", paipaiAnswer(QStringLiteral("<record id><text>t</text></record>")), false);
    row("less-than in an attribute value", paipaiAnswer(QStringLiteral("<record id=\"<\"><text>t</text></record>")), false);
    row("control character", paipaiAnswer(paipaiRecord(QStringLiteral("a\x01b"))), false);
    row("cdata not closed", paipaiAnswer(paipaiRecord(QStringLiteral("<![CDATA[x]>"))), false);
}

// Whatever the reader accepts it reads as the cursor does, byte for byte of the page; what is
// malformed it declines, and the page is then the cursor's.
void TestParserPaths::paipaiScanMatchesCursor()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, accepted);
    const ResultPageSettings settings = ResultPageSettings::fromBuild();
    // The cursor's page is the reference for all comparisons below, whether the scan accepts the
    // answer or not.
    const QByteArray viaCursor = PaipaiResultPageByCursor(body, settings);
    QByteArray scanned;
    QCOMPARE(PaipaiResultPageByScan(body, settings, &scanned), accepted);
    if (accepted)
        QCOMPARE(scanned, viaCursor);
    // This must hold for the declined rows too, so it covers both the scan and the way taken in
    // its place.
    QCOMPARE(PaipaiResultPage(body, settings), viaCursor);
    QCOMPARE(PaipaiResultPageByItems(body, settings), viaCursor);
}

void TestParserPaths::paipaiScanMatchesCursorOnGeneratedAnswers()
{
    QRandomGenerator rng(2026);
    const ResultPageSettings settings = ResultPageSettings::fromBuild();
    int accepted = 0;
    for (int round = 0; round < 1500; ++round) {
        // The generator puts "imgL" after the root, which a strict reader declines; inside it
        // the answers are well-formed unless cut.
        const QByteArray body = randomPaipaiAnswer(rng).replace("</list><imgL/>", "<imgL/></list>");
        QByteArray scanned;
        // A declined answer has no scanned page to compare. The count below keeps a scan that
        // declines too much from passing unnoticed.
        if (!PaipaiResultPageByScan(body, settings, &scanned))
            continue;
        ++accepted;
        if (scanned != PaipaiResultPageByCursor(body, settings))
            QFAIL(qPrintable(QStringLiteral("round %1 differs on %2").arg(round).arg(GbkToText(body))));
    }
    // Most generated answers are well-formed: the comparison must not be an empty one.
    QVERIFY(accepted > 1000);
}

void TestParserPaths::categoryScanMatchesCursor_data()
{
    QTest::addColumn<QByteArray>("answer");
    // true means only that ScanCategoryAnswer reads the answer to its end. What it finds, for
    // instance whether " true" with a blank counts as a parent, is settled by the comparison with
    // the cursor.
    QTest::addColumn<bool>("accepted");
    const QByteArray chinese = QString::fromUtf16(u"女装/女士精品").toUtf8();
    const QByteArray plain = category("16", "true", chinese) + category("30", "false", "x");
    auto row = [](const char *name, const QByteArray &answer, bool accepted) {
        QTest::newRow(name) << answer << accepted;
    };
    row("plain", categoryAnswer(plain), true);
    row("byte-order mark", "\xEF\xBB\xBF" + categoryAnswer(plain), true);
    row("entities", categoryAnswer(category("1&amp;2", "true", "a &lt;b&gt; &quot;c&quot; &apos;d")), true);
    row("numeric references", categoryAnswer(category("&#49;&#x32;", "&#116;rue", "&#x4E2D;&#x1F600;&#xFEFF;")), true);
    row("cdata", categoryAnswer(category("<![CDATA[7]]>", "<![CDATA[true]]>", "<![CDATA[<b>&]]>")), true);
    row("comment splits fields", categoryAnswer(category("1<!---->2", "tr<!-- -->ue", "a<?pi?>b")), true);
    row("is_parent with blanks", categoryAnswer(category("1", " true", "n") + category("2", "true ", "n")), true);
    row("is_parent split by an element", categoryAnswer(category("1", "<x/>true", "n")), true);
    row("byte-order mark in is_parent", categoryAnswer(category("1", "\xEF\xBB\xBFtrue", "n") +
                                                       category("2", "\xEF\xBB\xBFtrue<x/>", "n")), true);
    row("empty and missing fields", categoryAnswer("<item_cat><cid/><name></name></item_cat><item_cat/>"), true);
    row("fields in any order, doubled", categoryAnswer("<item_cat><name>b</name><cid>2</cid><cid>3</cid><name>c</name></item_cat>"), true);
    row("attributes", categoryAnswer("<item_cat id=\"1\"><cid a='b'>5</cid><is_parent>true</is_parent></item_cat>"), true);
    row("line ends", categoryAnswer(category("1\r\n", "true", "a\rb<![CDATA[\r\n]]>")), true);
    row("item_cats as root", "<item_cats>" + plain + "</item_cats>", true);
    row("item_cat as root", category("9", "true", "n"), true);
    row("categories beside the wrapper", "<itemcats_get_response>" + category("1", "true", "a") + "<item_cats>" +
                                             plain + "</item_cats><item_cats>" + plain + "</item_cats>" +
                                             category("2", "true", "b") + "</itemcats_get_response>", true);
    row("response without wrapper", "<itemcats_get_response>" + plain + "</itemcats_get_response>", true);
    // A different root is still accepted; which categories come out of it is again for the cursor
    // to say.
    row("another root", "<error_response><item_cat><cid>1</cid></item_cat></error_response>", true);
    row("nested categories", categoryAnswer("<item_cat><cid>1</cid><item_cat><cid>2</cid></item_cat></item_cat>"), true);
    // The characters are U+0800, U+D7FF, U+E000, U+FFFD and U+0FFF: the first three-byte
    // character, both neighbours of the surrogates, the last one XML allows in the basic plane,
    // and the last one with the lead E0.
    row("three-byte characters at their limits",
        categoryAnswer(category("1", "true", "\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD\xE0\xBF\xBF")), true);
    row("two- and three-byte characters in one run", categoryAnswer(category("1", "true", "\xC3\xA9\xE4\xB8\xAD\xC3\xA9\xE4\xB8\xAD")), true);
    row("character right before the end tag", categoryAnswer(category("\xE4\xB8\xAD", "true", "\xC3\xA9")), true);
    row("blanks around and inside fields", categoryAnswer("<item_cat>\n\t<cid>\t1\n</cid> <name>  </name>\r\n"
                                                          "<is_parent>\r\ntrue</is_parent>\n</item_cat>\n"), true);
    row("tabs and line feeds in a field", categoryAnswer(category("1", "true", "a\tb\nc\xE4\xB8\xAD\n")), true);
    row("text then an element in a field", categoryAnswer(category("1<b>2</b>3", "true", "a<b/>\xE4\xB8\xAD")), true);
    row("text then a comment in a field", categoryAnswer(category("1<!-- x -->", "true", "\xE4\xB8\xAD<![CDATA[b]]>")), true);
    row("skipped field with children", categoryAnswer("<item_cat><parent_cid>0<x>1</x></parent_cid><cid>1</cid>"
                                                      "<parent_cid/><parent_cid> </parent_cid></item_cat>"), true);
    // XML allows blanks between the name and the ">" of an end tag.
    row("long element names", categoryAnswer("<item_cat><a_rather_long_field_name>1</a_rather_long_field_name>"
                                             "<cid>1</cid ></item_cat>"), true);

    const QByteArray good = categoryAnswer(plain);
    row("cut", good.left(good.size() - 10), false);
    row("mismatched end tag", categoryAnswer("<item_cat><cid>1</cud></item_cat>"), false);
    // The two names have the same length and differ only in the last letter, so the comparison
    // must reach the end of the name.
    row("mismatched long end tag", categoryAnswer("<item_cat><is_parent>true</is_parenx></item_cat>"), false);
    row("end tag with more of the name", categoryAnswer("<item_cat><parent_cid>0</parent_cidd></item_cat>"), false);
    row("mismatched end tag of a long name",
        categoryAnswer("<item_cat><a_rather_long_field_name>1</a_rather_long_field_nane></item_cat>"), false);
    row("end tag of an empty field mismatched", categoryAnswer("<item_cat><cid></cix></item_cat>"), false);
    // E0 9F BF would be U+07FF, which two bytes can hold. It follows a valid character, so the
    // check must also work in the middle of a run.
    row("overlong three-byte character", categoryAnswer(category("1", "true", "\xE4\xB8\xAD\xE0\x9F\xBF")), false);
    // ED BF BF would be U+DFFF, the last of the surrogates.
    row("surrogate after Chinese text", categoryAnswer(category("1", "true", "\xE4\xB8\xAD\xED\xBF\xBF")), false);
    row("continuation byte missing in a run", categoryAnswer(category("1", "true", "\xE4\xB8\xAD\xE4\xB8<")), false);
    row("control character in a field", categoryAnswer(category("1\x01", "true", "n")), false);
    // Five bytes of the tag remain, "<is_p", so the input ends inside the name; the next row
    // leaves "</is_p" of the end tag.
    row("cut in a start tag's name", good.left(good.indexOf("<is_parent>") + 5), false);
    row("cut in an end tag's name", good.left(good.indexOf("</is_parent>") + 6), false);
    row("name after the root", good + "x", false);
    row("cut inside Chinese text", categoryAnswer(category("1", "true", "n")).left(60) + "<name>\xE4\xB8\xAD\xE4", false);
    row("doctype", "<!DOCTYPE x>" + good, false);
    row("garbage after the root", good + "<", false);
    row("invalid UTF-8", categoryAnswer(category("1", "true", "\xC0\x80")), false);
    row("cut UTF-8 sequence", categoryAnswer(category("1", "true", "\xE5\xA5")), false);
    row("surrogate in UTF-8", categoryAnswer(category("1", "true", "\xED\xA0\x80")), false);
    // This is valid UTF-8 and allowed in XML, but the scan declines it, while the same character
    // written as a reference is accepted in a row above.
    row("four-byte character", categoryAnswer(category("1", "true", "\xF0\x9F\x98\x80")), false);
    row("unknown entity", categoryAnswer(category("1", "true", "&copy;")), false);
    row("no element", "<?xml version=\"1.0\"?>", false);
    row("empty", QByteArray(), false);
}

void TestParserPaths::categoryScanMatchesCursor()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, accepted);
    // The cursor reads up to the terminating zero of the array, which an empty QByteArray also
    // has.
    const std::vector<CategoryEntry> viaCursor = ReadCategoryAnswerByCursor(answer.constData());
    std::vector<CategoryEntry> scanned;
    // The scan gets the array itself, and its answer is checked before the entries are looked at.
    QCOMPARE(ScanCategoryAnswer(answer, &scanned), accepted);
    if (accepted)
        QVERIFY(sameEntries(scanned, viaCursor));
    else
        QVERIFY(scanned.empty());
    // The public function must give the cursor's entries in both cases. For a declined answer the
    // scan has to leave its list empty, so no half-read categories can mix in.
    QVERIFY(sameEntries(ReadCategoryAnswer(answer.constData()), viaCursor));
}

void TestParserPaths::iconIndexMatchesIconMap_data()
{
    QTest::addColumn<QString>("cid");
    QTest::newRow("all goods") << QStringLiteral("0");
    QTest::newRow("two digits") << QStringLiteral("27");
    QTest::newRow("eight digits") << QStringLiteral("50020485");
    QTest::newRow("last in the table") << QStringLiteral("50022517");
    // An id without an icon gives 0, the same value as the first icon of the table.
    QTest::newRow("not in the table") << QStringLiteral("12345");
    QTest::newRow("empty") << QString();
    QTest::newRow("nine digits") << QStringLiteral("500204850");
    // The string has three units, so a comparison that stops at a zero would take it for "27".
    QTest::newRow("table id with a zero unit after it") << QString(QStringLiteral("27") + QChar(0));
    QTest::newRow("zero unit before a table id") << QString(QChar(0) + QStringLiteral("27"));
    QTest::newRow("table id plus a character beyond ASCII") << QString(QStringLiteral("27") + QChar(0x4E2D));
    QTest::newRow("character beyond ASCII alone") << QString(QChar(0x4E2D));
    // These units are the digits 2 and 7 to Unicode, but they are not the ASCII units 0x32 and
    // 0x37 of the table.
    QTest::newRow("table id in wide digits") << QString::fromUtf16(u"\uFF12\uFF17");
    QTest::newRow("table id with a blank") << QStringLiteral(" 27");
}

void TestParserPaths::iconIndexMatchesIconMap()
{
    QFETCH(QString, cid);
    // The map's default of 0 is also a real index, so for such an id the comparison shows that the
    // results agree, not whether the id was found.
    QCOMPARE(TopLevelIconIndex(cid), CidIconMap().value(cid, 0));
}

void TestParserPaths::iconIndexMatchesIconMapNearTableIds()
{
    // Every id of the table, and every id one edit away from one: a character changed, added
    // at either end, or left out.
    int found = 0;
    for (QStringView id : CategoryIconCids) {
        // For "27" the list starts with 27, 270, 127 and 2, and the loop adds 37 and 28.
        QList<QString> near{id.toString(), id.toString() + u'0', u'1' + id.toString(), id.toString().chopped(1)};
        for (qsizetype i = 0; i < id.size(); ++i) {
            QString changed = id.toString();
            // A 9 wraps to 0 so that a changed digit remains a digit and the id keeps its length.
            changed[i] = QChar(changed[i].unicode() == u'9' ? u'0' : char16_t(changed[i].unicode() + 1));
            near << changed;
        }
        for (const QString &cid : std::as_const(near)) {
            const int expected = CidIconMap().value(cid, 0);
            if (TopLevelIconIndex(cid) != expected)
                QFAIL(qPrintable(QStringLiteral("icon index of \"%1\" differs").arg(cid)));
            // Each hit with an index other than 0 counts once, including neighbours that happen to
            // be table ids themselves. The total can therefore exceed the size of the table, which
            // is why the check below asks for a minimum.
            found += expected != 0;
        }
    }
    // The table's own ids are all found (0 is the index of the first).
    QVERIFY(found >= int(CategoryIconCids.size()) - 1);
}

// The tests need no windows, so the program runs on a QCoreApplication. The moc file is included
// at the end because the class is declared in a source file and its generated code needs the full
// declaration first.
QTEST_GUILESS_MAIN(TestParserPaths)
#include "tst_parser_paths.moc"
