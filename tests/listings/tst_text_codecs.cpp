// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "text/gbk.h"
#include "text/utf8.h"
#include "text/wtoi.h"

#include <QTest>

#include <cstring>
#include <memory>

// Pins down how text is read and written at the edges of the program: GBK both ways, UTF-8 to
// text, and text to a number. The weight lies on broken input, where each function must give a
// defined result, keep the intact characters around the fault and stop at the end of its data.
class TestTextCodecs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void gbkDecode_data();
    void gbkDecode();
    void gbkEncode_data();
    void gbkEncode();
    void gbkRoundTripOfEveryPair();
    void utf8ToText_data();
    void utf8ToText();
    void utf8NeverReadsPastTerminator_data();
    void utf8NeverReadsPastTerminator();
    void wtoi_data();
    void wtoi();
};

void TestTextCodecs::gbkDecode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QByteArray("<a href=\"x\">") << QStringLiteral("<a href=\"x\">");
    QTest::newRow("chinese") << QByteArray("\xCC\xD4\xB1\xA6") << QString::fromUtf16(u"淘宝");
    QTest::newRow("euro at 0x80") << QByteArray("\x80") << QString::fromUtf16(u"€");
    QTest::newRow("gbk extension") << QByteArray("\x81\x40") << QString::fromUtf16(u"丂");
    // The literal is split because a hex escape takes in all hex digits that follow: "\xFFb" would
    // be read as one escape.
    QTest::newRow("0xFF replaced") << QByteArray("a\xFF"
                                                 "b")
                                   << QString::fromUtf16(u"a\uFFFDb");
    // A lead byte with nothing after it gives one replacement character, and no second byte is
    // looked for.
    QTest::newRow("lead at end replaced") << QByteArray("a\xCC") << QString::fromUtf16(u"a\uFFFD");
    // '<' is 0x3C, below the lowest second byte 0x40, so it can't belong to the pair. It must
    // survive, or a broken character would swallow the start of a tag.
    QTest::newRow("lead before ascii: ascii kept") << QByteArray("\xCC<b") << QString::fromUtf16(u"\uFFFD<b");
    QTest::newRow("lead before 0x7F") << QByteArray("\xCC\x7F") << QString::fromUtf16(u"\uFFFD\x7F");
    // Both bytes lie in the ranges of a pair, but the pair has no character: it is consumed whole
    // and gives one replacement, not two.
    QTest::newRow("unmapped pair one replacement") << QByteArray("\xA2\xA0z") << QString::fromUtf16(u"\uFFFDz");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestTextCodecs::gbkDecode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(GbkToText(bytes), text);
}

void TestTextCodecs::gbkEncode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii") << QStringLiteral("a&b") << QByteArray("a&b");
    QTest::newRow("chinese") << QString::fromUtf16(u"淘宝网") << QByteArray("\xCC\xD4\xB1\xA6\xCD\xF8");
    QTest::newRow("full-width yen") << QString::fromUtf16(u"￥") << QByteArray("\xA3\xA4");
    // The euro sign goes back to the single byte 0x80, matching the decoder's row.
    QTest::newRow("euro") << QString::fromUtf16(u"€") << QByteArray("\x80");
    QTest::newRow("not in gbk") << QString::fromUtf16(u"a\u0E01b") << QByteArray("a?b");
    // The character takes two UTF-16 units but must give one '?', so the encoder has to take a
    // surrogate pair as a whole.
    QTest::newRow("outside the plane: one ?") << QString::fromUtf16(u"a\U0001F600b") << QByteArray("a?b");
    // A high surrogate without its partner is replaced alone; the 'b' after it must not be eaten
    // as the second half.
    QTest::newRow("lone high surrogate") << (QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b"))
                                         << QByteArray("a?b");
    QTest::newRow("lone low surrogate at end") << (QStringLiteral("a") + QChar(0xDE00)) << QByteArray("a?");
    // Bytes that failed to decode do not come back: their replacement character is written as '?'.
    QTest::newRow("replacement char") << QString::fromUtf16(u"\uFFFD") << QByteArray("?");
}

void TestTextCodecs::gbkEncode()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(TextToGbk(text), bytes);
}

void TestTextCodecs::gbkRoundTripOfEveryPair()
{
    // Every pair that decodes encodes back to itself, except where code page 936 maps two pairs
    // to one character; count those so that a broken table shows.
    int decoded = 0, back = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const char pair[2] = {char(lead), char(trail)};
            // The length is given because the pair has no terminating zero.
            const QString t = GbkToText(QByteArrayView(pair, 2));
            // Skips pairs without a character. A second byte of 0x7F is not part of a pair and
            // decodes to two characters, so the size test drops it.
            if (t.size() != 1 || t[0] == QChar(0xFFFD))
                continue;
            ++decoded;
            if (TextToGbk(t) == QByteArray(pair, 2))
                ++back;
        }
    }
    // The loops try 126 lead bytes with 191 second bytes, 24066 pairs. The lower bound catches a
    // table with gaps, the next check one whose two directions disagree; both print the count on
    // failure.
    QVERIFY2(decoded > 21000, qPrintable(QString::number(decoded)));
    QVERIFY2(decoded - back < 100, qPrintable(QString::number(decoded - back)));
}

void TestTextCodecs::utf8ToText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("ascii") << QByteArray("cid=27") << QStringLiteral("cid=27");
    // The three bytes carry 4, 6 and 6 bits: 0x6, 0x37 and 0x18 make 0x6DD8.
    QTest::newRow("one chinese character") << QByteArray("\xE6\xB7\x98") << QString(QChar(0x6DD8));
    QTest::newRow("two-byte") << QByteArray("\xC3\xA9") << QString(QChar(0x00E9));
    // U+1F600 is one character: its surrogate pair, not a unit of its low 16 bits.
    QTest::newRow("four-byte is a surrogate pair")
        << QByteArray("\xF0\x9F\x98\x80") << QString::fromUtf16(u"\U0001F600");
    QTest::newRow("mixed") << QByteArray("a\xE6\xB7\x98"
                                         "b")
                           << QString(QStringLiteral("a") + QChar(0x6DD8) + QStringLiteral("b"));
    QTest::newRow("stray continuation byte moves on")
        << QByteArray("\x80"
                      "a")
        << QString(QString(QChar(QChar::ReplacementCharacter)) + QStringLiteral("a"));
    QTest::newRow("0xFF lead") << QByteArray("\xFF") << QString(QChar(QChar::ReplacementCharacter));
    // Here each byte of the cut sequence gives its own replacement, and the '<' after it is kept.
    QTest::newRow("cut sequence before ASCII") << QByteArray("\xE6\xB7<") << QString::fromUtf16(u"\uFFFD\uFFFD<");
}

void TestTextCodecs::utf8ToText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    // Only a pointer is passed, so the end of the text is the terminating zero that QByteArray
    // keeps behind its data.
    QCOMPARE(Utf8ToText(bytes.constData()), text);
}

void TestTextCodecs::utf8NeverReadsPastTerminator_data()
{
    QTest::addColumn<QByteArray>("lead");
    QTest::newRow("3-byte lead alone") << QByteArray("\xE6");
    QTest::newRow("3-byte cut after 2") << QByteArray("\xE6\xB7");
    QTest::newRow("6-byte lead") << QByteArray("\xFC\x80");
    QTest::newRow("4-byte cut") << QByteArray("\xF0\x9F\x98");
}

void TestTextCodecs::utf8NeverReadsPastTerminator()
{
    QFETCH(QByteArray, lead);
    // The bytes sit at the very end of a heap block; ASan flags any read beyond the zero.
    const size_t n = size_t(lead.size()) + 1;
    // Sized exactly to the bytes and their zero; a QByteArray could have spare room behind them
    // that hides a read too far.
    std::unique_ptr<char[]> block(new char[n]);
    std::memcpy(block.get(), lead.constData(), n - 1);
    block[n - 1] = 0;
    const QString text = Utf8ToText(block.get());
    QVERIFY(!text.isEmpty());
    // Broken bytes may give at most one character each, so the text can't outgrow the input.
    QVERIFY(text.size() <= lead.size());
    QVERIFY(text.contains(QChar(QChar::ReplacementCharacter)));
}

void TestTextCodecs::wtoi_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "4000" << 4000;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("no digits") << "abc" << 0;
    QTest::newRow("blanks and sign") << " \t+12" << 12;
    QTest::newRow("negative") << "-7x" << -7;
    QTest::newRow("stops at other") << "12 3" << 12;
    QTest::newRow("sign alone") << "-" << 0;
    // Blanks are skipped only before the sign; one after it ends the number with no digits read,
    // which gives 0.
    QTest::newRow("blank after sign") << "- 5" << 0;
    QTest::newRow("leading zeros") << "007" << 7;
    QTest::newRow("too big clamps") << "99999999999999999999" << 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, so the minimum can't be
    // written as a plain negated literal.
    QTest::newRow("too small clamps") << "-99999999999999999999" << int(-2147483647 - 1);
    QTest::newRow("int min exact") << "-2147483648" << int(-2147483647 - 1);
    QTest::newRow("full-width digits are not digits") << QString::fromUtf16(u"１２") << 0;
}

void TestTextCodecs::wtoi()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(Wtoi(text), value);
}

QTEST_APPLESS_MAIN(TestTextCodecs)
#include "tst_text_codecs.moc"
