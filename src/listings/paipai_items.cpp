// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "listings/paipai_items.h"

#include "text/wtoi.h"
#include "text/xml_cursor.h"

bool PaipaiItem::operator==(const PaipaiItem &o) const
{
    return text == o.text && img == o.img && link == o.link && commid == o.commid && nick == o.nick
        && shoplink == o.shoplink && credit == o.credit && expressprice == o.expressprice && money == o.money
        && addr == o.addr && creditIcon == o.creditIcon;
}

namespace {
struct Field
{
    const char *name;
    QString PaipaiItem::*member;
};
// In the order in which a record's fields are read.
const Field fields[] = {
    {"text", &PaipaiItem::text},     {"img", &PaipaiItem::img},
    {"link", &PaipaiItem::link},     {"commid", &PaipaiItem::commid},
    {"nick", &PaipaiItem::nick},     {"shoplink", &PaipaiItem::shoplink},
    {"credit", &PaipaiItem::credit}, {"expressprice", &PaipaiItem::expressprice},
    {"money", &PaipaiItem::money},   {"addr", &PaipaiItem::addr},
};

// The record at the cursor's level, read field by field.
PaipaiItem readItem(XmlCursor &xml)
{
    PaipaiItem item;
    for (const Field &f : fields) {
        xml.rewind();
        if (xml.findNext(f.name))
            item.*f.member = xml.text();
    }
    item.img = ThumbnailAddress(item.img);
    item.creditIcon = CreditIconNumber(item.credit);
    return item;
}
} // namespace

QList<PaipaiItem> ReadPaipaiItems(QStringView text)
{
    XmlCursor xml;
    xml.load(text);
    QList<PaipaiItem> items;
    if (xml.findNext("list"))
        xml.stepInto();
    // A record the text broke off in is the last one there is.
    while (xml.findNext("record") && xml.complete()) {
        xml.stepInto();
        items.append(readItem(xml));
        xml.stepOut();
    }
    return items;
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
