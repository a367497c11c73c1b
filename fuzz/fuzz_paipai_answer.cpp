// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "fuzz_support.h"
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
    static const ResultPageSettings s{QStringLiteral("shop.example:81"),     QStringLiteral("img.example"),
                                      QStringLiteral("status.example"),      QStringLiteral("http://count.example/c.js"),
                                      QStringLiteral("http://count.example/"), QStringLiteral("http://count.example/c.gif")};
    return s;
}

bool isNumber(const QString &s)
{
    bool ok = false;
    s.toLongLong(&ok);
    return ok && !s.startsWith(u'+') && !s.contains(u' ');
}
} // namespace

// A Paipai answer as received: GBK bytes of any kind, read into records and composed into the
// page its tab shows.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView body(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray utf8 = GbkToUtf8(body);
    const QString wide = GbkToText(body);

    // The page is read from UTF-8 straight from GBK; reading the wide text must give the same.
    const QList<PaipaiItem> items = ReadPaipaiItems(QByteArrayView(utf8));
    FUZZ_CHECK(items == ReadPaipaiItems(QStringView(wide)));
    FUZZ_CHECK(HasPaipaiResults(QByteArrayView(utf8)) == HasPaipaiResults(QStringView(wide)));
    FUZZ_CHECK(items.size() <= utf8.count("record"));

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
    }

    // The tree-free reader, wherever it accepts the answer, makes the cursor's page byte for
    // byte; what the cursor cannot read at all it declines.
    FUZZ_CHECK(HasPaipaiResultsInGbk(body) == HasPaipaiResults(QByteArrayView(utf8)));
    QByteArray scanned;
    const bool accepted = PaipaiResultPageByScan(body, settings(), &scanned);
    const QByteArray viaCursor = PaipaiResultPageByCursor(body, settings());
    if (accepted)
        FUZZ_CHECK(scanned == viaCursor);
    if (HasPaipaiResultsInGbk(body)) {
        XmlCursor cursor;
        if (!cursor.loadTaking(utf8))
            FUZZ_CHECK(!accepted);
    }

    // Head and foot frame every page, and no zero byte cuts it short.
    const QByteArray page = PaipaiResultPage(body, settings());
    FUZZ_CHECK(page == viaCursor);
    // The page written straight as GBK is the page made block by block from the records.
    FUZZ_CHECK(page == PaipaiResultPageByItems(body, settings()));
    const QByteArray head = pageHead();
    const QByteArray foot = pageFoot(settings());
    FUZZ_CHECK(page.startsWith(head));
    FUZZ_CHECK(page.endsWith(foot));
    FUZZ_CHECK(!page.contains('\0'));
    if (!HasPaipaiResults(QByteArrayView(utf8))) {
        FUZZ_CHECK(page == ComposeResultPage(notFoundPage(), settings()));
    } else {
        // One block per record, each at most two bytes for each of its characters.
        qsizetype blocks = 0;
        for (const PaipaiItem &item : items)
            blocks += 2 * RenderItem(item, settings()).size();
        FUZZ_CHECK(page.size() <= head.size() + blocks + foot.size());
        FUZZ_CHECK(page.count("<div class=\"li\"><div class=\"div_pic\">") >= items.size());
    }
    return 0;
}
