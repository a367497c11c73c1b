// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "categories/category_answer.h"
#include "categories/category_icons.h"

#include "text/utf8.h"

#include <QSet>
#include <QTest>

// Each category read back as "cid|isParent|name", categories joined by ";".
namespace {
// Puts a whole answer into one string, so a single comparison covers the number of entries, their
// order and all three fields. QString::number writes isParent as 1 or 0. An entry with nothing in
// it still shows as "|0|", while no entries at all give an empty string, so the two cases stay
// apart.
QString flatten(const std::vector<CategoryEntry> &entries)
{
    QStringList out;
    for (const CategoryEntry &e : entries)
        out << e.cid + QLatin1Char('|') + QString::number(e.isParent) + QLatin1Char('|') + e.name;
    return out.join(QLatin1Char(';'));
}
} // namespace

// Checks the reading of category answers and the lookup of category icons, with no server or
// window involved. Each data table feeds the slot of the same name: an answer goes through
// ReadCategoryAnswer, flatten turns the result into one string, and that string is compared with
// the row's expectation. The icon slots hold the id list, the map built over it and the top-level
// lookup against each other, so a change to one of them shows up here. The slots share no state
// and can run alone or in any order.
class TestCategoryAnswer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void shapes_data();
    void shapes();
    void bytesReadAsUtf8ToTextReadsThem_data();
    void bytesReadAsUtf8ToTextReadsThem();
    void iconTable();
    void topLevelIcon_data();
    void topLevelIcon();
};

void TestCategoryAnswer::shapes_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("expected");

    QTest::newRow("full answer") << QString::fromUtf16(
        u"<?xml version=\"1.0\" encoding=\"utf-8\"?><itemcats_get_response><item_cats>"
        u"<item_cat><cid>16</cid><is_parent>true</is_parent><name>女装/女士精品</name></item_cat>"
        u"<item_cat><cid>30</cid><is_parent>false</is_parent><name>男装</name></item_cat>"
        u"</item_cats></itemcats_get_response>")
                                 << QString::fromUtf16(u"16|1|女装/女士精品;30|0|男装");
    QTest::newRow("without itemcats_get_response") << QStringLiteral(
        "<item_cats><item_cat><cid>1</cid><is_parent>true</is_parent><name>a</name></item_cat></item_cats>")
                                                   << "1|1|a";
    // There is no single root element here, which strict XML would refuse, and still both
    // categories are read. Without an is_parent field a category reads as 0.
    QTest::newRow("item_cat at the top, several roots") << QStringLiteral(
        "<item_cat><cid>1</cid><name>a</name></item_cat><item_cat><cid>2</cid><name>b</name></item_cat>")
                                                        << "1|0|a;2|0|b";
    QTest::newRow("fields in any order") << QStringLiteral(
        "<item_cats><item_cat><name>a</name><is_parent>true</is_parent><cid>7</cid></item_cat></item_cats>")
                                         << "7|1|a";
    // Only direct children count. The cid 99 inside x does not replace 1, parent_cid is not taken
    // for cid, and the item_cat inside other is not listed. The unknown elements do not stop the
    // reading either, since category 2 after them is still found.
    QTest::newRow("other elements between")
        << QStringLiteral("<itemcats_get_response><total>2</total><item_cats><note/>"
                          "<item_cat><parent_cid>0</parent_cid><cid>1</cid><x><cid>99</cid></x><name>a</name>"
                          "<status>normal</status><is_parent>true</is_parent></item_cat>"
                          "<other><item_cat><cid>9</cid></item_cat></other>"
                          "<item_cat><cid>2</cid><name>b</name></item_cat></item_cats></itemcats_get_response>")
        << "1|1|a;2|0|b";
    // A reader that let later fields overwrite earlier ones would give 2|1|b.
    QTest::newRow("first of repeated fields wins")
        << QStringLiteral("<item_cats><item_cat><cid>1</cid><cid>2</cid><name>a</name><name>b</name>"
                          "<is_parent>false</is_parent><is_parent>true</is_parent></item_cat></item_cats>")
        << "1|0|a";
    // Three items give three entries. An item is kept even when it has no cid, so whoever uses the
    // result can meet an empty id.
    QTest::newRow("missing fields read empty")
        << QStringLiteral("<item_cats><item_cat><name>only a name</name></item_cat><item_cat/>"
                          "<item_cat><cid>5</cid></item_cat></item_cats>")
        << "|0|only a name;|0|;5|0|";
    // The comparison takes case and blanks into account: of the five spellings only the last one,
    // plain lower-case true, gives 1.
    QTest::newRow("is_parent other than exactly true")
        << QStringLiteral("<item_cats><item_cat><cid>1</cid><is_parent>True</is_parent></item_cat>"
                          "<item_cat><cid>2</cid><is_parent>TRUE</is_parent></item_cat>"
                          "<item_cat><cid>3</cid><is_parent> true</is_parent></item_cat>"
                          "<item_cat><cid>4</cid><is_parent>1</is_parent></item_cat>"
                          "<item_cat><cid>5</cid><is_parent>true</is_parent></item_cat></item_cats>")
        << "1|0|;2|0|;3|0|;4|0|;5|1|";
    // Both the named entity and the numeric one are resolved: &#x7537; is the single character
    // U+7537.
    QTest::newRow("entities in names") << QStringLiteral(
        "<item_cats><item_cat><cid>1</cid><name>A &amp; B &#x7537;</name></item_cat></item_cats>")
                                       << QString::fromUtf16(u"1|0|A & B 男");
    QTest::newRow("empty item_cats") << QStringLiteral("<itemcats_get_response><item_cats/></itemcats_get_response>")
                                     << "";
    // An error answer, an HTML page, plain text and an empty item_cats all give the same empty
    // list. The result alone therefore does not say whether the server had no categories or did
    // not answer properly.
    QTest::newRow("error answer of the server")
        << QStringLiteral("<error_response><code>7</code><msg>App Call Limited</msg></error_response>") << "";
    QTest::newRow("HTML error page") << QStringLiteral("<html><body><h1>404 Not Found</h1></body></html>") << "";
    // The second item has a complete cid, but its end tag never comes, so it is left out as a
    // whole instead of showing as 2|0|.
    QTest::newRow("cut answer holds the categories before the cut")
        << QStringLiteral("<item_cats><item_cat><cid>1</cid><name>a</name></item_cat><item_cat><cid>2</cid><na")
        << "1|0|a";
    QTest::newRow("not XML") << QStringLiteral("Service Unavailable") << "";
    QTest::newRow("empty") << QString() << "";
}

void TestCategoryAnswer::shapes()
{
    QFETCH(QString, xml);
    QFETCH(QString, expected);
    QCOMPARE(flatten(ReadCategoryAnswer(xml)), expected);
}

// The name column holds raw bytes that are put into the answer as they are, so the ASCII row
// carries an entity that the reader must resolve. The text column is what must come out.
void TestCategoryAnswer::bytesReadAsUtf8ToTextReadsThem_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("text");
    const QString bad(QChar::ReplacementCharacter);
    QTest::newRow("ASCII") << QByteArray("Shoes &amp; bags") << QStringLiteral("Shoes & bags");
    QTest::newRow("Chinese") << QString::fromUtf16(u"女装/女士精品").toUtf8() << QString::fromUtf16(u"女装/女士精品");
    QTest::newRow("two-byte") << QByteArray("caf\xC3\xA9") << QString::fromUtf16(u"café");
    // The literal is split before the b because b is a hex digit: written together, the escape
    // \x80 would go on and take it in. The rows below are split for the same reason.
    QTest::newRow("four-byte") << QByteArray("a\xF0\x9F\x98\x80"
                                             "b")
                               << QString::fromUtf16(u"a\U0001F600b");
    // Each byte of a malformed sequence gives a replacement character of its own: two here for C1
    // BF, three below for the encoded surrogate ED A0 80.
    QTest::newRow("overlong two-byte") << QByteArray("a\xC1\xBF"
                                                     "b")
                                       << u'a' + bad + bad + u'b';
    QTest::newRow("surrogate") << QByteArray("a\xED\xA0\x80"
                                             "b")
                               << u'a' + bad + bad + bad + u'b';
    QTest::newRow("lone continuation byte") << QByteArray("a\x80"
                                                          "b")
                                            << u'a' + bad + u'b';
    // E4 announces a three-byte character, but two plain letters follow. Only E4 is replaced. Both
    // letters stay, so a broken character cannot swallow the text after it, or the start of the
    // closing tag.
    QTest::newRow("bad continuation") << QByteArray("a\xE4\x41\x41"
                                                    "b")
                                      << u'a' + bad + QStringLiteral("AAb");
    QTest::newRow("FF") << QByteArray("a\xFF"
                                      "b")
                        << u'a' + bad + u'b';
}

// The bytes as the fetch hands them on: what is not UTF-8 becomes replacement characters in the
// name, and the category is still read.
void TestCategoryAnswer::bytesReadAsUtf8ToTextReadsThem()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, text);
    const QByteArray answer = "<item_cats><item_cat><cid>12345678</cid><is_parent>true</is_parent><name>" + name
        + "</name></item_cat></item_cats>";
    // The same bytes are read twice, once handed over directly and once converted by Utf8ToText
    // first. Equal results mean that it makes no difference to the names which way a caller takes.
    QCOMPARE(flatten(ReadCategoryAnswer(answer.constData())), QStringLiteral("12345678|1|") + text);
    QCOMPARE(flatten(ReadCategoryAnswer(Utf8ToText(answer.constData()))), QStringLiteral("12345678|1|") + text);
    // With a byte-order mark in front the answer reads the same.
    const QByteArray marked = "\xEF\xBB\xBF" + answer;
    QCOMPARE(flatten(ReadCategoryAnswer(marked.constData())), QStringLiteral("12345678|1|") + text);
}

// The place of an id in CategoryIconCids is its icon index. The fixed positions catch entries that
// were inserted, dropped or moved, and the loop checks that the map says the same as the list.
void TestCategoryAnswer::iconTable()
{
    QCOMPARE(CategoryIconCids.size(), size_t(83));
    QCOMPARE(CategoryIconCids.front(), u"0");
    QCOMPARE(CategoryIconCids[1], u"27");
    QCOMPARE(CategoryIconCids[52], u"16");
    QCOMPARE(CategoryIconCids.back(), u"50022517");
    QSet<QString> seen;
    for (size_t i = 0; i < CategoryIconCids.size(); ++i) {
        const QString cid = CategoryIconCids[i].toString();
        // A map holds one value per key, so an id listed twice could not give back both of its
        // positions.
        QVERIFY2(!seen.contains(cid), qPrintable(cid));
        seen.insert(cid);
        // The default of -1 makes a missing id fail. With 0 as the default, a missing first entry
        // would pass unnoticed.
        QCOMPARE(CidIconMap().value(cid, -1), int(i));
    }
    // The loop has found all 83 distinct ids in the map, so an equal size means that the map holds
    // nothing else.
    QCOMPARE(CidIconMap().size(), 83);
}

void TestCategoryAnswer::topLevelIcon_data()
{
    QTest::addColumn<QString>("cid");
    QTest::addColumn<int>("icon");
    QTest::newRow("all goods") << "0" << 0;
    QTest::newRow("second entry") << "27" << 1;
    QTest::newRow("women's clothing") << "16" << 52;
    QTest::newRow("men's clothing") << "30" << 56;
    QTest::newRow("last entry") << "50022517" << 82;
    // An unknown id gets icon 0, the same as all goods, so the index 0 does not tell whether the
    // id was found.
    QTest::newRow("not in the table") << "123456" << 0;
    // Ids are not trimmed: with its leading blank, 16 is no longer found and gives 0 instead of
    // 52.
    QTest::newRow("blank around an id") << " 16" << 0;
    QTest::newRow("empty id") << "" << 0;
}

void TestCategoryAnswer::topLevelIcon()
{
    QFETCH(QString, cid);
    QFETCH(int, icon);
    QCOMPARE(TopLevelIconIndex(cid), icon);
}

QTEST_APPLESS_MAIN(TestCategoryAnswer)
#include "tst_category_answer.moc"
