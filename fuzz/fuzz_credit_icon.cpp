// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "fuzz_support.h"
#include "listings/paipai_items.h"

#include <climits>

// The credit field of a Paipai record, as the answer gives it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString credit = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString icon = CreditIconNumber(credit);

    // Always a plain decimal number: the number read plus ten, or 11 when none is read. Ten
    // itself never comes out, and nothing wraps round.
    bool ok = false;
    const long long n = icon.toLongLong(&ok);
    FUZZ_CHECK(ok);
    FUZZ_CHECK(icon == QString::number(n));
    FUZZ_CHECK(n != 10);
    FUZZ_CHECK(n >= static_cast<long long>(INT_MIN) + 10 && n <= static_cast<long long>(INT_MAX) + 10);

    // Only what follows the first "seller" counts: anything before it may change freely.
    const qsizetype seller = credit.indexOf(u"seller");
    if (seller >= 0) {
        FUZZ_CHECK(CreditIconNumber(credit.mid(seller)) == icon);
        FUZZ_CHECK(CreditIconNumber(QStringLiteral("http://other.example/") + credit.mid(seller)) == icon);
    }
    // Without a ".gif" after the place of the number no number is read.
    const qsizetype from = seller >= 0 ? seller + 6 : 5;
    if (credit.indexOf(u".gif", from) < 0 || (seller < 0 && credit.size() <= 5))
        FUZZ_CHECK(n == 11);
    return 0;
}
