// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "listings/paipai_items.h"

#include "text/gbk.h"
#include "text/wtoi.h"
#include "text/xml_cursor.h"

#include <array>
#include <cstring>

bool PaipaiItem::operator==(const PaipaiItem &o) const
{
    return text == o.text && img == o.img && link == o.link && commid == o.commid && nick == o.nick &&
           shoplink == o.shoplink && credit == o.credit && expressprice == o.expressprice && money == o.money &&
           addr == o.addr && creditIcon == o.creditIcon;
}

namespace {
struct Field
{
    QByteArrayView name; // of a literal, so its data() ends in a zero
    QString PaipaiItem::*member;
};
// In the order of PaipaiField.
const Field fields[PaipaiFieldCount] = {
    {"text", &PaipaiItem::text},         {"img", &PaipaiItem::img},
    {"link", &PaipaiItem::link},         {"commid", &PaipaiItem::commid},
    {"nick", &PaipaiItem::nick},         {"shoplink", &PaipaiItem::shoplink},
    {"credit", &PaipaiItem::credit},     {"expressprice", &PaipaiItem::expressprice},
    {"money", &PaipaiItem::money},       {"addr", &PaipaiItem::addr},
};

// The record at the cursor's level, read field by field.
PaipaiItem readItem(XmlCursor &xml)
{
    PaipaiItem item;
    for (const Field &f : fields) {
        xml.rewind();
        if (xml.findNext(f.name.data()))
            item.*f.member = xml.text();
    }
    item.img = ThumbnailAddress(item.img);
    item.creditIcon = CreditIconNumber(item.credit);
    return item;
}

QList<PaipaiItem> readItems(XmlCursor &xml)
{
    QList<PaipaiItem> items;
    if (xml.findNext("list"))
        xml.stepInto();
    while (xml.findNext("record")) {
        xml.stepInto();
        items.append(readItem(xml));
        xml.stepOut();
    }
    return items;
}
} // namespace

void ReadPaipaiRecords(QByteArray utf8, PaipaiRecordSink &sink)
{
    XmlCursor xml;
    xml.loadTaking(std::move(utf8));
    if (xml.findNext("list"))
        xml.stepInto();
    while (xml.findNext("record")) {
        xml.stepInto();
        PaipaiRecordBytes record;
        bool plain = true;
        for (int i = 0; i < PaipaiFieldCount && plain; ++i) {
            xml.rewind();
            if (xml.findNext(fields[i].name.data()))
                plain = xml.textPiece(&record.field[i]);
        }
        if (plain)
            sink.plain(record);
        else
            sink.item(readItem(xml));
        xml.stepOut();
    }
}

PaipaiItem PaipaiItemOf(const PaipaiRecordText &record)
{
    PaipaiItem item;
    for (int i = 0; i < PaipaiFieldCount; ++i) {
        // A text interrupted by markup is its pieces' texts one after the other.
        QString &text = item.*fields[i].member;
        for (const XmlPiece &piece : record.field[i].pieces)
            text += record.scan->text(piece);
    }
    item.img = ThumbnailAddress(item.img);
    item.creditIcon = CreditIconNumber(item.credit);
    return item;
}

namespace {
// Bytes of two names of n bytes, n below 16, the same: in a few overlapping word loads rather
// than by a call, since n is known only when the document is read.
bool sameShortName(const char *a, const char *b, size_t n)
{
    const auto differ = [&](size_t at, auto word) {
        decltype(word) x, y;
        std::memcpy(&x, a + at, sizeof x);
        std::memcpy(&y, b + at, sizeof y);
        return x != y;
    };
    if (n >= 8)
        return !differ(0, quint64()) && !differ(n - 8, quint64());
    if (n >= 4)
        return !differ(0, quint32()) && !differ(n - 4, quint32());
    if (n >= 2)
        return !differ(0, quint16()) && !differ(n - 2, quint16());
    return n == 0 || a[0] == b[0];
}

// The field of an element's name, PaipaiFieldCount for another element. Length and first letter
// leave at most two fields to compare with ("commid" and "credit").
int fieldNamed(QByteArrayView name)
{
    constexpr int longest = 16;
    using Pair = std::array<qint8, 2>;
    static const auto candidates = [] {
        std::array<std::array<Pair, 128>, longest> out{};
        for (auto &row : out)
            row.fill(Pair{qint8(PaipaiFieldCount), qint8(PaipaiFieldCount)});
        for (int i = PaipaiFieldCount - 1; i >= 0; --i) {
            Pair &slot = out[size_t(fields[i].name.size())][size_t(fields[i].name[0])];
            slot[1] = slot[0];
            slot[0] = qint8(i);
        }
        return out;
    }();
    if (name.size() >= longest || quint8(name[0]) >= 128)
        return PaipaiFieldCount;
    for (const int i : candidates[size_t(name.size())][size_t(name[0])]) {
        // The candidates have the name's length.
        if (i < PaipaiFieldCount && sameShortName(name.data(), fields[i].name.data(), size_t(name.size())))
            return i;
    }
    return PaipaiFieldCount;
}

// The record at the open element, its fields read; false when the reader declines.
bool scanRecord(XmlScan &scan, PaipaiRecordText &record)
{
    for (XmlText &field : record.field)
        field.clear();
    bool seen[PaipaiFieldCount] = {};
    while (scan.nextChild()) {
        const QByteArrayView name = scan.name();
        const int i = fieldNamed(name);
        // Of two elements of one name the first counts.
        if (i == PaipaiFieldCount || seen[i]) {
            if (!scan.skip())
                return false;
            continue;
        }
        seen[i] = true;
        if (!scan.readText(&record.field[i]))
            return false;
    }
    return !scan.declined();
}
} // namespace

bool ScanPaipaiRecords(QByteArrayView gbk, PaipaiRecordTextSink &sink)
{
    XmlScan scan(gbk, XmlScan::Encoding::Gbk);
    if (!scan.openRoot())
        return false;
    PaipaiRecordText record;
    record.scan = &scan;
    // As readItems moves: the records of a root "list", or a root that is a record itself.
    if (XmlNameIs(scan.name(), "list")) {
        while (scan.nextChild()) {
            if (!XmlNameIs(scan.name(), "record")) {
                if (!scan.skip())
                    return false;
                continue;
            }
            if (!scanRecord(scan, record))
                return false;
            sink.record(record);
        }
    } else if (XmlNameIs(scan.name(), "record")) {
        if (!scanRecord(scan, record))
            return false;
        sink.record(record);
    } else if (!scan.skip()) {
        return false;
    }
    return scan.finish();
}

QList<PaipaiItem> ReadPaipaiItems(QStringView text)
{
    XmlCursor xml;
    xml.load(text);
    return readItems(xml);
}

QList<PaipaiItem> ReadPaipaiItems(QByteArrayView utf8)
{
    XmlCursor xml;
    xml.load(utf8);
    return readItems(xml);
}

QString ThumbnailAddress(const QString &address)
{
    QString out = address;
    out.replace(QStringLiteral("jpg.2"), QStringLiteral("160x160"));
    return out;
}

QString CreditIconNumber(const QString &credit)
{
    const QStringView c(credit);
    const qsizetype i = c.indexOf(u"seller");
    QStringView piece = i >= 0 ? c.mid(i + 6) : (c.size() > 5 ? c.mid(5) : QStringView());
    const qsizetype j = piece.indexOf(u".gif");
    piece = j >= 0 ? piece.left(j) : QStringView();
    const int n = Wtoi(piece);
    // In 64 bits: the largest number wtoi gives must not wrap round into a negative icon.
    const long long icon = n != 0 ? static_cast<long long>(n) + 10 : 11;
    return QString::number(icon);
}

bool HasPaipaiResults(QStringView text)
{
    return text.contains(u"imgL");
}

bool HasPaipaiResults(QByteArrayView utf8)
{
    // In UTF-8 no byte of a longer character is an ASCII letter, so a byte search is exact.
    return utf8.contains("imgL");
}

bool HasPaipaiResultsInGbk(QByteArrayView gbk)
{
    // A byte of a letter may be the second byte of a character: only a match that starts where a
    // character starts counts. at only grows, so the walk over the characters goes once.
    const auto *bytes = reinterpret_cast<const unsigned char *>(gbk.data());
    const auto *end = bytes + gbk.size();
    qsizetype character = 0;
    for (qsizetype at = gbk.indexOf("imgL"); at >= 0; at = gbk.indexOf("imgL", at + 1)) {
        while (character < at)
            character += GbkCharacterSize(bytes + character, end);
        if (character == at)
            return true;
    }
    return false;
}
