// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "text/xml_cursor.h"

#include <QTest>

// Each row loads a document and runs a small script of cursor moves; every move writes what it
// answered: 1/0 for the moves that find, "[text]" for a read, "-" for the moves without an answer.
//   f:NAME findNext   i stepInto   o stepOut   w rewind   r reset   t text   c complete
namespace {
// Runs the moves in order on one cursor, whose position carries over from move to move and from
// one call to the next. The answers are joined by single blanks, so they line up with the script:
// "f:r i" gives "1 1" when both succeed. Names cannot hold a blank, since the script is split
// there. Brackets around a text keep an empty one and its outer blanks visible.
QString run(XmlCursor &cursor, const QString &script)
{
    QStringList out;
    const QStringList ops = script.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &op : ops) {
        if (op.startsWith(QLatin1String("f:")))
            out << QString::number(cursor.findNext(op.mid(2).toUtf8().constData()));
        else if (op == QLatin1String("i"))
            out << QString::number(cursor.stepInto());
        else if (op == QLatin1String("o"))
            out << QString::number(cursor.stepOut());
        else if (op == QLatin1String("w"))
            cursor.rewind(), out << QStringLiteral("-");
        else if (op == QLatin1String("r"))
            cursor.reset(), out << QStringLiteral("-");
        else if (op == QLatin1String("c"))
            out << QString::number(cursor.complete());
        else if (op == QLatin1String("t"))
            out << QLatin1Char('[') + cursor.text() + QLatin1Char(']');
        else
            qFatal("unknown move %s", qPrintable(op));
    }
    return out.join(QLatin1Char(' '));
}
} // namespace

// The tests compare whole answer strings, so one wrong move shows up together with what followed
// it. Between them they cover sound documents, broken ones, one cursor loaded repeatedly, and
// UTF-8 bytes against the same document as text.
class TestXmlCursor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void moves_data();
    void moves();
    void notWellFormed_data();
    void notWellFormed();
    void reloadStartsAfresh();
    void utf8LoadsAsText_data();
    void utf8LoadsAsText();
};

void TestXmlCursor::moves_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");

    // The two a elements stand around x and b, so the rows sharing this document can tell order,
    // skipping and repeated names apart.
    const QString nested = QStringLiteral("<r><a>1</a><x/><b>2</b><a>3</a></r>");
    // A search starts after the current element, so the second one finds no further r.
    QTest::newRow("find at the top level") << nested << "f:r f:r"
                                           << "1 0";
    QTest::newRow("into, then siblings in order, others skipped") << nested << "f:r i f:a t f:b t f:a t f:a"
                                                                  << "1 1 1 [1] 1 [2] 1 [3] 0";
    // The search for zz runs through the whole level in vain, yet x, which follows the first a, is
    // still found afterwards.
    QTest::newRow("a search that fails leaves the position") << nested << "f:r i f:a f:zz f:x f:b t"
                                                             << "1 1 1 0 1 1 [2]";
    // x stands before b, so it is already behind the position.
    QTest::newRow("forward only within a level") << nested << "f:r i f:b f:x"
                                                 << "1 1 1 0";
    // After w no element is current, so the last t reads an empty text, while the level stays the
    // same and a is found without another i.
    QTest::newRow("rewind goes back before the first child") << nested << "f:r i f:b w f:a t w t"
                                                             << "1 1 1 - 1 [1] - []";
    // Stepping in stops before the first child. With no element current there, the second i
    // answers 0, as the i before any search does.
    QTest::newRow("into needs an element at the position") << nested << "i f:r i i"
                                                           << "0 1 1 0";
    QTest::newRow("out at the top level does nothing") << nested << "o f:r o t"
                                                       << "0 1 0 []";
    // The text read after o is a's own "1", without the 9 of its child, and the search for b goes
    // on from a.
    QTest::newRow("out lands on the element just left")
        << QStringLiteral("<r><a>1<c>9</c></a><b>2</b></r>") << "f:r i f:a i f:c t o t f:b t"
        << "1 1 1 1 1 [9] 1 [1] 1 [2]";
    QTest::newRow("a level does not look into children")
        << QStringLiteral("<r><a><b>1</b></a></r>") << "f:r i f:b f:a i f:b t"
        << "1 1 0 1 1 1 [1]";
    // From two levels down r returns to before the root: b is out of reach there, and the root is
    // found again.
    QTest::newRow("reset goes back to the top")
        << QStringLiteral("<r><a><b>1</b></a></r>") << "f:r i f:a i f:b r f:b f:r t"
        << "1 1 1 1 1 - 0 1 []";
    QTest::newRow("comments, instructions and text are not elements")
        << QStringLiteral("<?xml version=\"1.0\"?><!-- c --><?pi x?><r>text<!--a--><?p?><a>1</a></r>") << "f:r i f:a t"
        << "1 1 1 [1]";
    QTest::newRow("names are case-sensitive") << QStringLiteral("<R/>") << "f:r f:R"
                                              << "0 1";
    // The two numeric references name the same kind of character in decimal and in hex: 20013 is
    // U+4E2D, and x6587 is U+6587.
    QTest::newRow("entities decoded") << QStringLiteral("<a>x &amp; &lt;y&gt; &quot;&apos; &#20013;&#x6587;</a>")
                                      << "f:a t" << QString::fromUtf16(u"1 [x & <y> \"' 中文]");
    // The pieces "one", " two" and " <three> " are joined with nothing between them, and the
    // markup inside CDATA stays plain characters.
    QTest::newRow("CDATA and text split by a comment")
        << QStringLiteral("<a>one<!-- c --> two<![CDATA[ <three> ]]></a>") << "f:a t"
        << "1 [one two <three> ]";
    QTest::newRow("text around child elements, not inside them") << QStringLiteral("<a>x<b>inner</b>y</a>") << "f:a t"
                                                                 << "1 [xy]";
    QTest::newRow("empty element and element with children only")
        << QStringLiteral("<r><a/><b><c>1</c></b></r>") << "f:r i f:a t f:b t"
        << "1 1 1 [] 1 []";
    QTest::newRow("blanks inside a text are kept") << QStringLiteral("<a>  1 2 </a>") << "f:a t"
                                                   << "1 [  1 2 ]";
    QTest::newRow("Chinese names") << QString::fromUtf16(u"<r><名>女装</名></r>") << QString::fromUtf16(u"f:r i f:名 t")
                                   << QString::fromUtf16(u"1 1 1 [女装]");
    QTest::newRow("declared encoding is ignored, the text is already text")
        << QString::fromUtf16(u"<?xml version=\"1.0\" encoding=\"GBK\"?><a>女装</a>") << "f:a t"
        << QString::fromUtf16(u"1 [女装]");
    QTest::newRow("byte-order mark before the document")
        << QString(QChar(0xFEFF)) + QStringLiteral("<a>1</a>") << "f:a t"
        << "1 [1]";
    // With nothing loaded to stand on, each move answers 0 and the text is empty.
    QTest::newRow("empty text") << QString() << "f:a t i o"
                                << "0 [] 0 0";
}

// What load returns does not enter the comparison here; the answers of the script alone decide.
void TestXmlCursor::moves()
{
    QFETCH(QString, xml);
    QFETCH(QString, script);
    QFETCH(QString, expected);
    XmlCursor cursor;
    cursor.load(xml);
    QCOMPARE(run(cursor, script), expected);
}

// A text that is not well-formed reads as far as it goes; the elements the reading stopped in
// are there with what they held, but not complete.
void TestXmlCursor::notWellFormed_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
    // The first a has its end tag and is complete. The second keeps the 2 read before the cut, but
    // it and r are left open.
    QTest::newRow("cut inside an element") << QStringLiteral("<r><a>1</a><a>2") << "f:r c i f:a c t f:a c t"
                                           << "1 0 1 1 1 [1] 1 0 [2]";
    QTest::newRow("cut after an end tag") << QStringLiteral("<r><a>1</a><a>2</a>") << "f:r c i f:a f:a c t"
                                          << "1 0 1 1 1 1 [2]";
    // An empty-element tag closes itself, so the last a is complete although the document ends
    // right after it.
    QTest::newRow("cut after an empty-element tag") << QStringLiteral("<r><a>1</a><a/>") << "f:r c i f:a f:a c"
                                                    << "1 0 1 1 1 1";
    // The second a is found even though its start tag never ends, and answers 0 for complete.
    QTest::newRow("cut inside a start tag") << QStringLiteral("<r><a>1</a><a x=\"") << "f:r c i f:a f:a c"
                                            << "1 0 1 1 1 0";
    QTest::newRow("cut in a comment after an element") << QStringLiteral("<r><a>1</a><!-- x") << "f:r c i f:a c t"
                                                       << "1 0 1 1 1 [1]";
    // Reading stops at the wrong end tag, which leaves both a and r open. The s behind it is never
    // reached, so the last search fails.
    QTest::newRow("mismatched end tag") << QStringLiteral("<r><a>1</b></r><s/>") << "f:r c i f:a c t o o f:s"
                                        << "1 0 1 1 0 [1] 1 0 0";
    // The br has no end tag, so p becomes its child and the script must step into br to find it.
    // The end tag of body then meets an open p, and all four elements stay incomplete.
    QTest::newRow("HTML page") << QStringLiteral("<html><body><br><p>404</body></html>")
                               << "f:html c i f:body c i f:br c i f:p c t"
                               << "1 0 1 1 0 1 1 0 1 1 0 [404]";
    QTest::newRow("end tag cut") << QStringLiteral("<r><a>1</a></r") << "f:r c i f:a c t"
                                 << "1 0 1 1 1 [1]";
    // Without a current element, complete answers 0 and the text is empty.
    QTest::newRow("no element") << QStringLiteral("just text <") << "f:r c t"
                                << "0 0 []";
}

void TestXmlCursor::notWellFormed()
{
    QFETCH(QString, xml);
    QFETCH(QString, script);
    QFETCH(QString, expected);
    XmlCursor cursor;
    // The refusal comes first, then the script shows that the cursor can still be read after it.
    QVERIFY(!cursor.load(xml));
    QCOMPARE(run(cursor, script), expected);
}

// The four loads share one cursor and their order matters: each has to replace what the one before
// it left, both its elements and its position.
void TestXmlCursor::reloadStartsAfresh()
{
    XmlCursor cursor;
    QVERIFY(cursor.load(QStringLiteral("<r><a>1</a></r>")));
    QCOMPARE(run(cursor, QStringLiteral("f:r c i f:a")), QStringLiteral("1 1 1 1"));
    QVERIFY(cursor.load(QStringLiteral("<s><a>2</a></s>")));
    // The cursor was last inside r. Finding neither a nor r at the top shows that the old position
    // and the old document are both gone; s is then read as new.
    QCOMPARE(run(cursor, QStringLiteral("f:a f:r f:s c i f:a t")), QStringLiteral("0 0 1 1 1 1 [2]"));
    QVERIFY(!cursor.load(QStringLiteral("<s>")));
    QCOMPARE(run(cursor, QStringLiteral("f:s c")), QStringLiteral("1 0"));
    // The failed load just before must not leave its mark: the same name is now complete.
    QVERIFY(cursor.load(QStringLiteral("<s/>")));
    QCOMPARE(run(cursor, QStringLiteral("f:s c")), QStringLiteral("1 1"));
}

void TestXmlCursor::utf8LoadsAsText_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<bool>("bom");
    QTest::addColumn<QString>("script");
    // The declaration says GBK while the bytes made from this text are UTF-8, so a loader that
    // followed it would garble the names and the comparison would fail.
    const QString doc
        = QString::fromUtf16(u"<?xml version=\"1.0\" encoding=\"GBK\"?><r><a>女装 &amp; 男装</a><b/></r>");
    QTest::newRow("Chinese text") << doc << false << "f:r i f:a t f:b t o f:r";
    QTest::newRow("byte-order mark") << doc << true << "f:r i f:a t";
    // Both loads must refuse this one, and both cursors must still find the open a.
    QTest::newRow("not well-formed") << QStringLiteral("<r><a>") << false << "f:r i f:a";
}

// The text cursor supplies the expected answers, so the rows carry none. Each cursor runs the
// script once from its own start.
void TestXmlCursor::utf8LoadsAsText()
{
    QFETCH(QString, xml);
    QFETCH(bool, bom);
    QFETCH(QString, script);
    XmlCursor fromText, fromBytes;
    const bool textOk = fromText.load(xml);
    // Only the bytes get the mark, so equal answers mean it left no trace in the document. The
    // array is a named variable because a QByteArrayView does not own its memory; this one lives
    // until both scripts have run.
    const QByteArray bytes = (bom ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + xml.toUtf8();
    QCOMPARE(fromBytes.load(QByteArrayView(bytes)), textOk);
    QCOMPARE(run(fromBytes, script), run(fromText, script));
}

// The cursor is tested without an application object or an event loop.
QTEST_APPLESS_MAIN(TestXmlCursor)
#include "tst_xml_cursor.moc"
