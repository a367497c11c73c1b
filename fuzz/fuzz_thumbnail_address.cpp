// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "fuzz_support.h"
#include "listings/paipai_items.h"

// The picture address of a Paipai record, as the answer gives it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString address = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString thumb = ThumbnailAddress(address);

    // Every "jpg.2" is gone, and everything between them is kept as it was.
    FUZZ_CHECK(!thumb.contains(u"jpg.2"));
    const qsizetype n = address.count(u"jpg.2");
    FUZZ_CHECK(thumb.size() == address.size() + 2 * n);
    qsizetype from = 0, at = 0;
    for (qsizetype i; (i = address.indexOf(u"jpg.2", from)) >= 0; from = i + 5) {
        FUZZ_CHECK(QStringView(thumb).mid(at, i - from) == QStringView(address).mid(from, i - from));
        at += i - from;
        FUZZ_CHECK(QStringView(thumb).mid(at, 7) == u"160x160");
        at += 7;
    }
    FUZZ_CHECK(QStringView(thumb).mid(at) == QStringView(address).mid(from));
    // A thumbnail address is its own thumbnail.
    FUZZ_CHECK(ThumbnailAddress(thumb) == thumb);
    return 0;
}
