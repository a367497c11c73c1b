// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "fuzz_support.h"
#include "text/gbk.h"

#include <QByteArrayView>

// GBK both ways. The bytes are decoded as they come; the same bytes read as 16-bit units are
// a wide text to encode.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    // Decoding: one or two bytes per character, every unit of the basic plane.
    const QString text = GbkToText(bytes);
    FUZZ_CHECK(text.size() <= bytes.size());
    FUZZ_CHECK(2 * text.size() >= bytes.size());
    FUZZ_CHECK(text.isValidUtf16());
    for (const QChar c : text)
        FUZZ_CHECK(!c.isSurrogate());
    // ASCII bytes outside any pair stay themselves: the decoded text keeps at least the ASCII
    // bytes that no lead byte (0x81..0xFE) precedes.
    qsizetype ascii = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = quint8(bytes[i]);
        const bool afterLead = i > 0 && quint8(bytes[i - 1]) >= 0x81 && quint8(bytes[i - 1]) <= 0xFE;
        if (b < 0x80 && !afterLead)
            ++ascii;
    }
    qsizetype asciiOut = 0;
    for (const QChar c : text)
        asciiOut += c.unicode() < 0x80 ? 1 : 0;
    FUZZ_CHECK(asciiOut >= ascii);

    // What was decoded encodes back to bytes that decode to the same text; a replacement
    // character is not in GBK and comes back as "?".
    QString expected = text;
    expected.replace(QChar::ReplacementCharacter, u'?');
    FUZZ_CHECK(GbkToText(TextToGbk(text)) == expected);

    // Encoding any wide text: every character comes back as itself or as "?", a surrogate pair
    // as one "?", and the bytes hold no more than two per unit.
    QString wide(qsizetype(size / 2), Qt::Uninitialized);
    if (size >= 2)
        std::memcpy(wide.data(), data, (size / 2) * 2);
    const QByteArray gbk = TextToGbk(wide);
    FUZZ_CHECK(gbk.size() <= 2 * wide.size());
    const QString back = GbkToText(gbk);
    qsizetype j = 0;
    for (qsizetype i = 0; i < wide.size(); ++i, ++j) {
        FUZZ_CHECK(j < back.size());
        const QChar c = wide[i];
        if (c.isHighSurrogate() && i + 1 < wide.size() && wide[i + 1].isLowSurrogate()) {
            FUZZ_CHECK(back[j] == u'?');
            ++i;
        } else if (c.isSurrogate()) {
            FUZZ_CHECK(back[j] == u'?');
        } else {
            FUZZ_CHECK(back[j] == c || back[j] == u'?');
            if (c.unicode() < 0x80)
                FUZZ_CHECK(back[j] == c);
        }
    }
    FUZZ_CHECK(j == back.size());
    return 0;
}
