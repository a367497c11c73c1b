// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "fuzz_support.h"
#include "listings/pager.h"
#include "listings/search_queries.h"
#include "text/wtoi.h"

namespace {
// A page rewrite keeps the address up to its first marker verbatim and appends the new page.
void checkPageRewrite(const QString &address, const std::optional<QString> &out, QStringView marker,
                      const QString &tail)
{
    const qsizetype i = address.indexOf(marker);
    FUZZ_CHECK(out.has_value() == (i >= 0));
    if (!out)
        return;
    FUZZ_CHECK(*out == address.left(i) + tail);
}
} // namespace

// Lines: the address the tab shows (or the Paipai query it holds), a page number, a timestamp,
// and which sort order is chosen.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QString> in = fuzz::Lines(data, size, 4);
    const QString &address = in[0];
    const int page = Wtoi(in[1]);
    const QString &timestamp = in[2];
    const int sortIndex = qAbs(Wtoi(in[3]) % 6);

    const QString taobaoTail
        = QStringLiteral("page_no=") + QString::number(page) + QStringLiteral("&timestamp=") + timestamp;
    const QString paipaiTail = QStringLiteral("PageNum=") + QString::number(page) + QStringLiteral("&t=") + timestamp;
    const auto taobao = RewriteTaobaoPage(address, page, timestamp);
    const auto paipai = RewritePaipaiPage(address, page, timestamp);
    checkPageRewrite(address, taobao, u"page_no", taobaoTail);
    checkPageRewrite(address, paipai, u"PageNum", paipaiTail);
    // Turning the page again only changes the page: the kept part never grows or shrinks.
    if (taobao)
        FUZZ_CHECK(RewriteTaobaoPage(*taobao, 7, QStringLiteral("957"))
                   == RewriteTaobaoPage(address, 7, QStringLiteral("957")));
    if (paipai)
        FUZZ_CHECK(RewritePaipaiPage(*paipai, 7, QStringLiteral("957"))
                   == RewritePaipaiPage(address, 7, QStringLiteral("957")));

    // A re-sort puts the key between "sort=" and "&keyword" (or "OrderStyle=" and "&PageSize"),
    // keeps everything else verbatim, and goes to the first page.
    struct Sort
    {
        QStringView name, next;
        QString key;
        std::optional<QString> out;
        std::optional<QString> (*page)(const QString &, int, const QString &);
    };
    Sort sorts[] = {
        {u"sort", u"&keyword", SortKey(sortIndex), RewriteTaobaoSort(address, SortKey(sortIndex), timestamp),
         RewriteTaobaoPage},
        {u"OrderStyle", u"&PageSize", OrderStyleCode(sortIndex),
         RewritePaipaiSort(address, OrderStyleCode(sortIndex), timestamp), RewritePaipaiPage},
    };
    for (const Sort &s : sorts) {
        const qsizetype i = address.indexOf(s.name);
        const qsizetype j = address.indexOf(s.next);
        const bool fits = i >= 0 && j >= 0 && j >= i + s.name.size() + 1;
        if (!fits) {
            FUZZ_CHECK(!s.out);
            continue;
        }
        const QString sorted = address.left(i + s.name.size() + 1) + s.key + address.mid(j);
        const auto expected = s.page(sorted, 1, timestamp);
        FUZZ_CHECK(s.out == expected);
        if (s.out) {
            // The kept part is a prefix of the sorted address, taken as it is.
            const QString tail
                = s.page(QString::fromUtf16(s.name == u"sort" ? u"page_no" : u"PageNum"), 1, timestamp).value();
            FUZZ_CHECK(s.out->endsWith(tail));
            FUZZ_CHECK(sorted.startsWith(s.out->left(s.out->size() - tail.size())));
        }
    }
    return 0;
}
