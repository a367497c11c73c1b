// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// Answers cut off anywhere read as far as they go. The rule: a record or category counts when
// its end tag (or its empty-element tag) was read before the cut; the one the cut falls in is
// left out whole, never shown half read; the wrappers around them (list, itemcats_get_response,
// item_cats) need not be closed. Each row cuts a complete answer at one place and names how many
// of its records or categories that leaves.
#include "categories/category_answer.h"
#include "listings/paipai_items.h"
#include "listings/result_page.h"
#include "paipai_answer.h"
#include "text/gbk.h"

#include <QTest>

namespace {
QString zh(const char16_t *s)
{
    return QString::fromUtf16(s);
}

QByteArray categoryAnswer()
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<itemcats_get_response><item_cats>";
    const char16_t *const names[] = {u"女装/女士精品", u"男装", u"手机数码", u"家居用品", u"运动户外"};
    // Gives cids 16 to 20, with is_parent true for 16, 18 and 20. Each entry ends in one line
    // feed, which the cut offsets in the rows below count on.
    for (int i = 0; i < 5; ++i) {
        xml += "<item_cat><cid>" + QByteArray::number(16 + i) + "</cid><is_parent>" + (i % 2 ? "false" : "true")
            + "</is_parent><name>" + zh(names[i]).toUtf8() + "</name><parent_cid>0</parent_cid></item_cat>\n";
    }
    return xml + "</item_cats></itemcats_get_response>\n";
}

// Makes one comparable string of the entries, as in "16|1|name;17|0|name". An entry without any
// fields becomes "|0|", and no entries give an empty string.
QString flatten(const std::vector<CategoryEntry> &entries)
{
    QStringList out;
    for (const CategoryEntry &e : entries)
        out << e.cid + u'|' + QString::number(e.isParent) + u'|' + e.name;
    return out.join(u';');
}

// The offset of the n-th (1-based) occurrence of what in bytes, plus shift.
qsizetype nth(const QByteArray &bytes, const QByteArray &what, int n, qsizetype shift = 0)
{
    // Starting at -1 makes the first search begin at offset 0. Each later one begins one byte past
    // the previous hit, so the same occurrence isn't found twice.
    qsizetype at = -1;
    for (int i = 0; i < n; ++i)
        at = bytes.indexOf(what, at + 1);
    Q_ASSERT(at >= 0);
    return at + shift;
}

ResultPageSettings settings()
{
    return ResultPageSettings::fromBuild();
}
} // namespace

class TestCutAnswers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void paipai_data();
    void paipai();
    void categories_data();
    void categories();
};

void TestCutAnswers::paipai_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("records"); // -1: the not-found page
    const QByteArray full = PaipaiAnswer::gbk(5);
    // Encoded as the answer is, so that it can be found in its bytes. The number in the title
    // makes it unique, which is why the rows look for occurrence 1.
    const QByteArray title3 = TextToGbk(zh(u"女装 连衣裙 第3款"));
    auto row
        = [](const char *name, const QByteArray &answer, int records) { QTest::newRow(name) << answer << records; };
    row("whole answer", full, 5);
    row("cut inside the 3rd record", full.left(nth(full, "<nick>", 3)), 2);
    row("cut inside the 3rd record's title", full.left(nth(full, title3, 1, 4)), 2);
    // These characters take two bytes each in GBK: a shift of 4 in the row above ends after two
    // whole characters, while 3 splits the second one.
    row("cut inside a two-byte character of the 3rd title", full.left(nth(full, title3, 1, 3)), 2);
    row("cut inside the 3rd record's start tag", full.left(nth(full, "<record>", 3, 4)), 2);
    row("cut inside a field's end tag", full.left(nth(full, "</addr>", 3, 4)), 2);
    row("cut inside the 3rd record's end tag", full.left(nth(full, "</record>", 3, 5)), 2);
    // "</record>" has 9 bytes, so a shift of 9 keeps the whole tag and the 3rd record counts. With
    // 5, as above, only "</rec" is left and it doesn't.
    row("cut right after the 3rd record's end tag", full.left(nth(full, "</record>", 3, 9)), 3);
    row("cut after the 3rd record and a line end", full.left(nth(full, "</record>", 3, 10)), 3);
    row("cut inside the list's end tag", full.left(nth(full, "</list>", 1, 4)), 5);
    row("cut before the list's end tag", full.left(nth(full, "</list>", 1)), 5);
    // This row and the next lie on either side of the choice between two pages. With the first
    // imgL read but no record complete, the page is composed from empty content; cut before that
    // imgL, it is the not-found page.
    row("cut inside the 1st record, after its imgL", full.left(nth(full, "<link>", 1)), 0);
    row("cut before the 1st record's imgL", full.left(nth(full, "<imgL>", 1)), -1);
    row("text with no element", QByteArray("Service Unavailable"), -1);
    row("empty", QByteArray(), -1);
}

void TestCutAnswers::paipai()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, records);
    // The reference is read from the complete answer as text, without the GBK step, and each row
    // expects its first few items.
    const QList<PaipaiItem> all = ReadPaipaiItems(PaipaiAnswer::text(5));
    QCOMPARE(all.size(), 5);
    QString content;
    if (records < 0) {
        // For -1 only the page is compared, not the list of items.
        content = notFoundPage();
    } else {
        const QList<PaipaiItem> read = ReadPaipaiItems(GbkToText(answer));
        QCOMPARE(read, all.first(records));
        for (const PaipaiItem &item : all.first(records))
            content += RenderItem(item, settings());
    }
    // Compares the whole page, so a half-read item that slipped into the output would show even if
    // the list above were right.
    QCOMPARE(PaipaiResultPage(answer, settings()), ComposeResultPage(content, settings()));
}

void TestCutAnswers::categories_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("entries");
    QTest::addColumn<QString>("more"); // categories read beyond the first entries of the whole answer
    const QByteArray full = categoryAnswer();
    const QByteArray name3 = zh(u"手机数码").toUtf8();
    auto row = [](const char *name, const QByteArray &answer, int entries, const QString &more = QString()) {
        QTest::newRow(name) << answer << entries << more;
    };
    row("whole answer", full, 5);
    row("cut inside the 3rd entry", full.left(nth(full, "<is_parent>", 3)), 2);
    // In UTF-8 each character of this name takes three bytes: 6 cuts after the second character, 4
    // inside it and 1 inside the first.
    row("cut inside the 3rd entry's name", full.left(nth(full, name3, 1, 6)), 2);
    row("cut inside a three-byte character of the 3rd name", full.left(nth(full, name3, 1, 4)), 2);
    row("cut after the first byte of the 3rd name", full.left(nth(full, name3, 1, 1)), 2);
    row("cut inside an element name", full.left(nth(full, "<name>", 3, 3)), 2);
    row("cut inside an end tag's name", full.left(nth(full, "</name>", 3, 4)), 2);
    row("cut inside the 3rd entry's end tag", full.left(nth(full, "</item_cat>", 3, 6)), 2);
    // A ">" of text is no end of a tag: the entry it stands in is still open.
    row("cut after a \">\" of text behind an end tag", full.left(nth(full, "</cid>", 3, 6)) + "> x >", 2);
    row("cut right after the 3rd entry", full.left(nth(full, "</item_cat>", 3, 11)), 3);
    row("cut after the 3rd entry and a comment", full.left(nth(full, "</item_cat>", 3, 11)) + "<!-- more -->", 3);
    row("cut inside a comment after the 3rd entry", full.left(nth(full, "</item_cat>", 3, 11)) + "<!-- mo", 3);
    // A shift of 12 is the 11 bytes of "</item_cat>" and the line feed after it, so the new start
    // tag stands where the 4th entry began.
    row("cut inside an attribute of the 4th entry", full.left(nth(full, "</item_cat>", 3, 12)) + "<item_cat id=\"4", 3);
    // The empty-element tag closes only the field. The entry around it is still open and is left
    // out.
    row("cut after an empty-element field of the 3rd entry", full.left(nth(full, "<is_parent>", 3)) + "<is_parent/>",
        2);
    // Here the empty-element tag is the entry itself, so it counts as a third category with no cid
    // or name, which flatten() writes as "|0|".
    row("cut after an empty 3rd entry", full.left(nth(full, "<item_cat>", 3)) + "<item_cat/>", 2,
        QStringLiteral("|0|"));
    row("cut inside the wrappers' end tags", full.left(nth(full, "</itemcats_get_response>", 1, 9)), 5);
    row("wrappers never closed", full.left(nth(full, "</item_cats>", 1)), 5);
    // The 7 is the length of "</name>". Reading stops at the mismatch, so the 4th and 5th entries
    // don't count either, though their bytes are complete.
    row("mismatched end tag in the 3rd entry", QByteArray(full).replace(nth(full, "</name>", 3), 7, "</nam>"), 2);
    // Unlike the Paipai rows there is no -1 here: an answer without elements simply gives no
    // categories.
    row("text with no element", QByteArray("Service Unavailable"), 0);
}

void TestCutAnswers::categories()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, entries);
    QFETCH(QString, more);
    // The reader gets a bare pointer with no length, so it relies on the zero byte that QByteArray
    // keeps after its data.
    const std::vector<CategoryEntry> all = ReadCategoryAnswer(categoryAnswer().constData());
    // Checks the reading of the whole answer against fixed text first, since the rows are then
    // compared with parts of that same reading.
    QCOMPARE(flatten(all), zh(u"16|1|女装/女士精品;17|0|男装;18|1|手机数码;19|0|家居用品;20|1|运动户外"));
    const std::vector<CategoryEntry> before(all.begin(), all.begin() + entries);
    // For the empty 3rd entry this becomes the first two categories followed by ";|0|". Rows with
    // 0 entries expect an empty string.
    QStringList expected {flatten(before)};
    if (!more.isEmpty())
        expected << more;
    QCOMPARE(flatten(ReadCategoryAnswer(answer.constData())), expected.join(u';'));
}

QTEST_APPLESS_MAIN(TestCutAnswers)
#include "tst_cut_answers.moc"
