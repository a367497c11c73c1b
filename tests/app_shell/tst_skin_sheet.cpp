// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "skin/skin_sheet.h"

#include <QFile>
#include <QTest>

// Checks SkinSheetText, which takes a sheet as UTF-8 bytes and hands back its text, or an empty
// string when it refuses the sheet. The table in soundness_data feeds soundness one sheet per row
// with the expected verdict. Broken UTF-8 has a test of its own, since a QString column could not
// carry such bytes, and the last test puts the program's own skin through the same check.
class TestSkinSheet : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void soundness_data();
    void soundness();
    void invalidUtf8IsRefused();
    void programSkinIsSound();
};

void TestSkinSheet::soundness_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<bool>("sound");

    QTest::newRow("one rule") << QStringLiteral("QLabel { color: red; }") << true;
    QTest::newRow("several rules, comments")
        << QStringLiteral("/* a */ QLabel { color: red; }\n/* b */\nQDialog{}") << true;
    QTest::newRow("braces inside strings") << QStringLiteral("QLabel[text=\"{\"] { font-family: \"}\"; }") << true;
    // The sheet itself holds "a\"b". If the escaped quote ended the string, the third quote would
    // open a new one that swallows the block and never closes.
    QTest::newRow("escaped quote in string") << QStringLiteral("QLabel[text=\"a\\\"b\"] { color: red; }") << true;
    QTest::newRow("single-quoted string") << QStringLiteral("QLabel[text='{'] { color: red; }") << true;
    QTest::newRow("Chinese selector") << QString::fromUtf16(u"QLabel[text=\"导航:\"] { font-size: 11px; }") << true;

    QTest::newRow("empty") << QString() << false;
    QTest::newRow("blank") << QStringLiteral(" \n\t ") << false;
    // Braces inside a comment make no rule, so nothing is left here.
    QTest::newRow("comment only") << QStringLiteral("/* QLabel { color: red; } */") << false;
    QTest::newRow("unclosed comment") << QStringLiteral("QLabel { color: red; } /* and then") << false;
    QTest::newRow("block never closed") << QStringLiteral("QLabel { color: red;") << false;
    QTest::newRow("closing brace too many") << QStringLiteral("QLabel { color: red; } }") << false;
    QTest::newRow("block without selector") << QStringLiteral("{ color: red; }") << false;
    QTest::newRow("second block without selector")
        << QStringLiteral("QLabel { color: red; } { color: blue; }") << false;
    QTest::newRow("nested block") << QStringLiteral("QLabel { QDialog { color: red; } }") << false;
    QTest::newRow("selector without block at the end") << QStringLiteral("QLabel { color: red; } QDialog") << false;
    QTest::newRow("string never closed") << QStringLiteral("QLabel[text=\"a] { color: red; }") << false;
    // The quotes and braces all pair up; only the line break inside the string makes this sheet
    // unsound.
    QTest::newRow("string across lines") << QStringLiteral("QLabel[text=\"a\n\"] { color: red; }") << false;
}

void TestSkinSheet::soundness()
{
    QFETCH(QString, sheet);
    QFETCH(bool, sound);
    // An accepted sheet must come back character for character, comments included.
    const QString text = SkinSheetText(sheet.toUtf8());
    if (sound)
        QCOMPARE(text, sheet);
    else
        QVERIFY2(text.isEmpty(), qPrintable(text));
}

void TestSkinSheet::invalidUtf8IsRefused()
{
    QByteArray bytes("QLabel { font-family: \"");
    // The quote appended next is 0x22, outside the continuation range 0x80 to 0xBF.
    bytes.append('\xC3'); // a lead byte without its continuation
    bytes.append("\"; }");
    QVERIFY(SkinSheetText(bytes).isEmpty());
}

void TestSkinSheet::programSkinIsSound()
{
    // With the variable unset the path would start at /src, and the open below fails, naming it.
    QFile file(qEnvironmentVariable("QUELVAR_TEST_SOURCE_DIR") + QStringLiteral("/src/res/skin.qss"));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QString text = SkinSheetText(file.readAll());
    QVERIFY(!text.isEmpty());
}

QTEST_GUILESS_MAIN(TestSkinSheet)
#include "tst_skin_sheet.moc"
