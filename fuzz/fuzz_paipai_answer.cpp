// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "fuzz_support.h"
#include "listings/inline_markup.h"
#include "listings/paipai_items.h"
#include "listings/result_page.h"
#include "text/gbk.h"
#include "text/xml_cursor.h"

#include <QByteArrayView>

namespace {
// Addresses of a build, with markup and quotes in them: they go into attributes unescaped
// by design, and the page must still frame whatever the answer holds.
const ResultPageSettings &settings()
{
    static const ResultPageSettings s {
        QStringLiteral("shop.example:81"),       QStringLiteral("img.example"),
        QStringLiteral("status.example"),        QStringLiteral("http://count.example/c.js"),
        QStringLiteral("http://count.example/"), QStringLiteral("http://count.example/c.gif")};
    return s;
}

bool isNumber(const QString &s)
{
    bool ok = false;
    s.toLongLong(&ok);
    return ok && !s.startsWith(u'+') && !s.contains(u' ');
}

// Every "<" of a value shown as text starts a tag of the highlight: span, b, em or font, with
// only class or color attributes, each one quoted value without a quote.
bool onlyHighlightTags(const QString &shown)
{
    for (qsizetype at = shown.indexOf(u'<'); at >= 0; at = shown.indexOf(u'<', at + 1)) {
        const qsizetype end = shown.indexOf(u'>', at);
        if (end < 0)
            return false;
        QStringView tag = QStringView(shown).mid(at + 1, end - at - 1);
        const bool endTag = tag.startsWith(u'/');
        if (endTag)
            tag = tag.mid(1);
        const qsizetype blank = tag.indexOf(u' ');
        const QStringView name = blank < 0 ? tag : tag.left(blank);
        if (name != u"span" && name != u"b" && name != u"em" && name != u"font")
            return false;
        QStringView rest = blank < 0 ? QStringView() : tag.mid(blank);
        if (endTag && !rest.isEmpty())
            return false;
        while (!rest.isEmpty()) {
            if (rest.startsWith(u" class=\""))
                rest = rest.mid(8);
            else if (name == u"font" && rest.startsWith(u" color=\""))
                rest = rest.mid(8);
            else
                return false;
            const qsizetype quote = rest.indexOf(u'"');
            if (quote < 0)
                return false;
            rest = rest.mid(quote + 1);
        }
    }
    return true;
}
} // namespace

// A Paipai answer as received: GBK bytes of any kind, read into records and composed into the
// page its tab shows.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView body(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString wide = GbkToText(body);
    const QList<PaipaiItem> items = ReadPaipaiItems(QStringView(wide));
    FUZZ_CHECK(items.size() <= wide.count(u"record"));

    for (const PaipaiItem &item : items) {
        FUZZ_CHECK(!item.img.contains(u"jpg.2"));
        FUZZ_CHECK(isNumber(item.creditIcon));
        FUZZ_CHECK(item.creditIcon == CreditIconNumber(item.credit));
        for (const QString *v : {&item.link, &item.img, &item.shoplink, &item.commid, &item.creditIcon}) {
            // A value between attribute quotes stays one value, whatever the answer put in it.
            const QString a = AttributeValue(*v);
            FUZZ_CHECK(!a.contains(u'"') && !a.contains(u'<') && !a.contains(u'>'));
            FUZZ_CHECK(a.size() >= v->size());
        }
        for (const QString *v : {&item.text, &item.money, &item.expressprice, &item.nick, &item.addr}) {
            // Shown as text, a value keeps inline highlights only.
            FUZZ_CHECK(onlyHighlightTags(InlineMarkup(*v)));
        }
    }

    // Head and foot frame every page, and no zero byte cuts it short.
    const QByteArray page = PaipaiResultPage(body, settings());
    const QByteArray head = pageHead();
    const QByteArray foot = pageFoot(settings());
    FUZZ_CHECK(page.startsWith(head));
    FUZZ_CHECK(page.endsWith(foot));
    FUZZ_CHECK(!page.contains('\0'));
    const qsizetype zero = body.indexOf('\0');
    const QString answer = zero < 0 ? wide : GbkToText(body.first(zero));
    if (!HasPaipaiResults(answer)) {
        FUZZ_CHECK(page == ComposeResultPage(notFoundPage(), settings()));
    } else {
        QString content;
        for (const PaipaiItem &item : ReadPaipaiItems(answer))
            content += RenderItem(item, settings());
        FUZZ_CHECK(page == ComposeResultPage(content, settings()));
    }

    // A well-formed answer cut anywhere shows the records that ended before the cut: the first
    // ones of the whole answer, none of them changed. (Records are looked for in the list when
    // there is one, else at the top: a cut before the list reads another level.)
    XmlCursor cursor;
    if (size > 0 && cursor.load(QStringView(wide))) {
        const size_t cut = (size_t(data[0]) * 257 + data[size - 1]) % (size + 1);
        const QString prefix = GbkToText(body.first(qsizetype(cut)));
        const bool listInWhole = cursor.findNext("list");
        cursor.load(QStringView(prefix));
        if (cursor.findNext("list") == listInWhole) {
            const QList<PaipaiItem> before = ReadPaipaiItems(prefix);
            FUZZ_CHECK(before.size() <= items.size());
            FUZZ_CHECK(before == items.first(before.size()));
        }
    }
    return 0;
}
