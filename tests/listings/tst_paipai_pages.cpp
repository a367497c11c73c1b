// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "listings/inline_markup.h"
#include "listings/paipai_items.h"
#include "listings/result_page.h"
#include "paipai_answer.h"
#include "text/gbk.h"

#include <QCryptographicHash>
#include <QTest>

// Qt Test cases for turning a GBK-encoded XML answer into an HTML result page. The first cases
// check the steps one by one: deriving the thumbnail address and icon number, reading records into
// PaipaiItem values, rendering an item as a block, and filtering the markup in its values. The
// later ones check the composed page and the whole path from answer bytes to page bytes, with
// expected content built by the reader and renderer checked earlier. The cases share fixed
// settings and a sample item, both built afresh at each call, so a case may change its copy
// freely.
Q_DECLARE_METATYPE(PaipaiItem)

namespace {
QString zh(const char16_t *s)
{
    return QString::fromUtf16(s);
}

// The values fill the fields by position, so the order here must follow the struct. Each value is
// different, which makes a swapped pair show up in the rendered block or in the foot.
ResultPageSettings testSettings()
{
    return {QStringLiteral("shop.test:1"),        QStringLiteral("img.test:2"),
            QStringLiteral("qq.test:3"),          QStringLiteral("http://count.test/s.js"),
            QStringLiteral("http://count.test/"), QStringLiteral("http://count.test/p.gif")};
}

// The title carries a highlight tag on purpose, so that rendering is checked with markup that has
// to survive. The icon number is set by hand because it is normally derived while reading:
// seller3.gif gives 3 + 10 = 13.
PaipaiItem sampleItem()
{
    PaipaiItem it;
    it.text = zh(u"<b class=\"h\">手机</b> 100%新");
    it.img = QStringLiteral("http://i/p.160x160.jpg");
    it.link = QStringLiteral("http://g/1");
    it.commid = QStringLiteral("A1");
    it.nick = zh(u"小店");
    it.shoplink = QStringLiteral("12345");
    it.credit = QStringLiteral("seller3.gif");
    it.expressprice = QStringLiteral("10.00");
    it.money = QStringLiteral("99.50");
    it.addr = zh(u"浙江 杭州");
    it.creditIcon = QStringLiteral("13");
    return it;
}
} // namespace

// Rows come from the _data slots, as Qt Test pairs them by name. Cases without such a slot run
// once.
class TestPaipaiPages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void thumbnailAddress_data();
    void thumbnailAddress();
    void creditIconNumber_data();
    void creditIconNumber();
    void readItems_data();
    void readItems();
    void thirtyNineRecordsInOrder();
    void pageHeadIsFixed();
    void renderedItem();
    void renderedItemWithEmptyValues();
    void inlineMarkup_data();
    void inlineMarkup();
    void hostileValuesStayInTheirAttribute_data();
    void hostileValuesStayInTheirAttribute();
    void composedPage();
    void resultPageFromAnswer_data();
    void resultPageFromAnswer();
};

void TestPaipaiPages::thumbnailAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("thumbnail");
    // The piece replaced is "jpg.2", with "160x160" in its place; the final ".jpg" stays as the
    // extension.
    QTest::newRow("one") << "http://a/photo.jpg.2.jpg"
                         << "http://a/photo.160x160.jpg";
    QTest::newRow("none") << "http://a/photo.jpg"
                          << "http://a/photo.jpg";
    QTest::newRow("two") << "x.jpg.2/y.jpg.2.jpg"
                         << "x.160x160/y.160x160.jpg";
    // Matches are taken from left to right without overlap and need no dot in front: "jpg.2",
    // "jpg.2" and a remaining ".2".
    QTest::newRow("no overlap") << "jpg.2jpg.2.2"
                                << "160x160160x160.2";
    QTest::newRow("case matters") << "a.JPG.2.jpg"
                                  << "a.JPG.2.jpg";
    QTest::newRow("empty") << ""
                           << "";
}

void TestPaipaiPages::thumbnailAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, thumbnail);
    QCOMPARE(ThumbnailAddress(address), thumbnail);
}

void TestPaipaiPages::creditIconNumber_data()
{
    QTest::addColumn<QString>("credit");
    QTest::addColumn<QString>("icon");
    // The icon number is the number between "seller" and ".gif" plus 10, here 3 + 10.
    QTest::newRow("seller3") << "http://x/icon/seller3.gif"
                             << "13";
    QTest::newRow("seller5") << "seller5.gif"
                             << "15";
    QTest::newRow("seller12") << "http://x/seller12.gif"
                              << "22";
    // A 0 counts as 1, so this gives 11 and not 10. The same 11 results when no number can be read
    // at all.
    QTest::newRow("seller0") << "seller0.gif"
                             << "11";
    QTest::newRow("seller1") << "seller1.gif"
                             << "11";
    // The number must be followed by ".gif" somewhere, so the 7 here is ignored.
    QTest::newRow("no gif") << "seller7.png"
                            << "11";
    QTest::newRow("empty") << ""
                           << "11";
    // Without "seller" the first five characters are dropped.
    QTest::newRow("no seller") << "abcde4.gif"
                               << "14";
    QTest::newRow("no seller short") << "abc"
                                     << "11";
    QTest::newRow("blanks and sign") << "seller +6.gif"
                                     << "16";
    // Only zero is raised to 1; a negative number is used as it is, -3 + 10 = 7.
    QTest::newRow("negative") << "seller-3.gif"
                              << "7";
    QTest::newRow("digits then text") << "seller8x.gif"
                                      << "18";
    // The number is held at 2147483647 before 10 is added. The sum 2147483657 no longer fits an
    // int, so the addition needs a wider type.
    QTest::newRow("huge clamps") << "seller99999999999999.gif"
                                 << "2147483657";
}

void TestPaipaiPages::creditIconNumber()
{
    QFETCH(QString, credit);
    QFETCH(QString, icon);
    QCOMPARE(CreditIconNumber(credit), icon);
}

void TestPaipaiPages::readItems_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QList<PaipaiItem>>("items");

    // Each text is a different letter, so a value put into the wrong field is noticed. The picture
    // and the credit have the forms that reading converts: p.jpg.2.jpg becomes p.160x160.jpg and
    // seller4.gif gives icon 14.
    const QString full = QStringLiteral(
        "<text>T</text><img>p.jpg.2.jpg</img><link>L</link><commid>C</commid><nick>N</nick><shoplink>S</shoplink>"
        "<credit>seller4.gif</credit><expressprice>E</expressprice><money>M</money><addr>A</addr>");
    PaipaiItem expected;
    expected.text = QStringLiteral("T");
    expected.img = QStringLiteral("p.160x160.jpg");
    expected.link = QStringLiteral("L");
    expected.commid = QStringLiteral("C");
    expected.nick = QStringLiteral("N");
    expected.shoplink = QStringLiteral("S");
    expected.credit = QStringLiteral("seller4.gif");
    expected.expressprice = QStringLiteral("E");
    expected.money = QStringLiteral("M");
    expected.addr = QStringLiteral("A");
    expected.creditIcon = QStringLiteral("14");

    // The total comes before the records and says 9 whatever their number, so the rows also show
    // that it does not decide how many items are read.
    auto wrap = [](const QString &records) {
        return QStringLiteral("<list><total>9</total>") + records + QStringLiteral("</list>");
    };
    QTest::newRow("all fields") << wrap(QStringLiteral("<record>") + full + QStringLiteral("</record>"))
                                << QList<PaipaiItem> {expected};
    // Fields are found by name and not by position. The imgL element must not be taken for img,
    // although its name starts the same way.
    QTest::newRow("fields reversed, extras between") << wrap(
        QStringLiteral("<record><addr>A</addr><x>1</x><money>M</money><expressprice>E</expressprice>"
                       "<credit>seller4.gif</credit><shoplink>S</shoplink><imgL>big</imgL><nick>N</nick>"
                       "<commid>C</commid><!-- c --><link>L</link><img>p.jpg.2.jpg</img><text>T</text></record>"))
                                                     << QList<PaipaiItem> {expected};
    // Absent fields stay empty, but the icon number is still derived: an empty credit gives 11.
    PaipaiItem sparse;
    sparse.text = QStringLiteral("only");
    sparse.creditIcon = QStringLiteral("11");
    QTest::newRow("missing fields") << wrap(QStringLiteral("<record><text>only</text></record>"))
                                    << QList<PaipaiItem> {sparse};
    // The full set of fields follows with a second img, which must not overwrite the first. The
    // value "first" has no "jpg.2" in it and so stays unchanged.
    PaipaiItem twoImg = expected;
    twoImg.img = QStringLiteral("first");
    QTest::newRow("two img: first counts")
        << wrap(QStringLiteral("<record><img>first</img>") + full + QStringLiteral("</record>"))
        << QList<PaipaiItem> {twoImg};
    // Reading resolves the references, so the item holds plain characters; escaping them again is
    // left to the rendering.
    PaipaiItem entities;
    entities.text = QStringLiteral("a<b>&\"c\"");
    entities.link = QStringLiteral("http://g/?a=1&b=2");
    entities.creditIcon = QStringLiteral("11");
    QTest::newRow("entities resolved") << wrap(
        QStringLiteral("<record><text>a&lt;b&gt;&amp;&quot;c&quot;</text><link>http://g/?a=1&amp;b=2</link></record>"))
                                       << QList<PaipaiItem> {entities};
    // The function is called on the spot because the expected list needs two items with their
    // fields set. An element between the records must not end the search.
    QTest::newRow("other elements among records")
        << wrap(QStringLiteral("<record><text>1</text></record><ad>x</ad><record><text>2</text></record>")) << [] {
               PaipaiItem a, b;
               a.text = QStringLiteral("1");
               b.text = QStringLiteral("2");
               a.creditIcon = b.creditIcon = QStringLiteral("11");
               return QList<PaipaiItem> {a, b};
           }();
    // Without a list the records are looked for where the list would have been.
    PaipaiItem top;
    top.text = QStringLiteral("1");
    top.creditIcon = QStringLiteral("11");
    QTest::newRow("no list: top-level records")
        << QStringLiteral("<record><text>1</text></record>") << QList<PaipaiItem> {top};
    // Only the top level and a list are searched, so a record deeper under another element is not
    // found.
    QTest::newRow("records under another element")
        << QStringLiteral("<doc><record><text>1</text></record></doc>") << QList<PaipaiItem> {};
    QTest::newRow("no records") << wrap(QStringLiteral("<imgL>x</imgL>")) << QList<PaipaiItem> {};
    // Text that is not well-formed gives an empty list and no error, the same as an empty answer.
    QTest::newRow("not xml") << QStringLiteral("<html>imgL 404") << QList<PaipaiItem> {};
    QTest::newRow("empty") << QString() << QList<PaipaiItem> {};
}

void TestPaipaiPages::readItems()
{
    QFETCH(QString, xml);
    QFETCH(QList<PaipaiItem>, items);
    const QList<PaipaiItem> got = ReadPaipaiItems(xml);
    // The sizes are compared first because the loop indexes both lists. Comparing field by field
    // lets a failure point at the field that differs.
    QCOMPARE(got.size(), items.size());
    for (qsizetype i = 0; i < got.size(); ++i) {
        QCOMPARE(got[i].text, items[i].text);
        QCOMPARE(got[i].img, items[i].img);
        QCOMPARE(got[i].link, items[i].link);
        QCOMPARE(got[i].commid, items[i].commid);
        QCOMPARE(got[i].nick, items[i].nick);
        QCOMPARE(got[i].shoplink, items[i].shoplink);
        QCOMPARE(got[i].credit, items[i].credit);
        QCOMPARE(got[i].expressprice, items[i].expressprice);
        QCOMPARE(got[i].money, items[i].money);
        QCOMPARE(got[i].addr, items[i].addr);
        QCOMPARE(got[i].creditIcon, items[i].creditIcon);
    }
}

void TestPaipaiPages::thirtyNineRecordsInOrder()
{
    // Through GBK both ways, as the answer arrives.
    const QList<PaipaiItem> items = ReadPaipaiItems(GbkToText(PaipaiAnswer::gbk(39)));
    QCOMPARE(items.size(), 39);
    for (int i = 0; i < 39; ++i) {
        const QString n = QString::number(i + 1);
        QCOMPARE(items[i].text, zh(u"女装 连衣裙 第") + n + zh(u"款"));
        QCOMPARE(items[i].img, QStringLiteral("http://img.example/item/p") + n + QStringLiteral(".160x160.jpg"));
        QCOMPARE(items[i].commid, QStringLiteral("C") + n);
        QCOMPARE(items[i].shoplink, QString::number(10000 + i + 1));
        // The credit numbers run from 1 to 20 and start over: the first record has 1 % 20 + 1 = 2
        // and icon 12, the 20th has 0 + 1 = 1 and icon 11.
        QCOMPARE(items[i].creditIcon, QString::number((i + 1) % 20 + 1 + 10));
        QCOMPARE(items[i].addr, zh(u"浙江 杭州"));
    }
}

void TestPaipaiPages::pageHeadIsFixed()
{
    // The title in the head, 1/4000, has the page/total form that the pager reads.
    const QByteArray head = pageHead();
    // The fixed head of 1256 bytes with the Content-Security-Policy after the character set.
    QCOMPARE(head.size(), 1256 + 160);
    // base-uri and form-action do not fall back to default-src and so have to be named. Inline
    // styles must be allowed, because the head has a style block and the page uses style
    // attributes.
    QVERIFY(head.startsWith("<html><title>1/4000</title><head><meta http-equiv=\"Content-Type\" "
                            "content=\"text/html; charset=GB2312\" /><meta http-equiv=\"Content-Security-Policy\" "
                            "content=\"default-src 'none'; img-src http: https:; style-src 'unsafe-inline'; "
                            "base-uri 'none'; form-action 'none'\" /><style>body{border:1px sold #435455;"));
    QVERIFY(head.contains(".h{color:#ff2900;}"));
    QVERIFY(head.endsWith("</style></head><body leftMargin=0  topMargin=0 style=\"color:#404040;font-size:12px;"
                          "width:100%; border-width=0;\">"));
    // The whole text, so that no character can change unnoticed: without the policy it is the
    // head of 1256 bytes as it always was.
    QByteArray withoutPolicy = head;
    // 160 is the exact length of the policy tag. A change to the policy changes this number and
    // the size above, while the digest stays the same as long as the rest of the head does.
    withoutPolicy.remove(head.indexOf("<meta http-equiv=\"Content-Security-Policy\""), 160);
    QCOMPARE(QCryptographicHash::hash(withoutPolicy, QCryptographicHash::Sha256).toHex(),
             QByteArray("728a05a1572058048817a80b989b6d606cd46917ed228f88d0ba066728e8daf0"));
}

void TestPaipaiPages::renderedItem()
{
    // The whole block is compared, which fixes where each value goes. The link appears twice, the
    // shop number in the shop address, the message address and the status picture, and the goods
    // id as both user ids.
    const QString expected = zh(
        u"<div class=\"li\"><div class=\"div_pic\"><a href=\"http://g/1\"><img src=\"http://i/p.160x160.jpg\" "
        u"/></a></div>"
        u"<div class=\"div_title\"><a href=\"http://g/1\"><span class=\"div_title1\"><b class=\"h\">手机</b> "
        u"100%新</span>"
        u"</a></div><div class=\"div_price\">￥<span class=\"b\">99.50</span></div><div "
        u"class=\"div_30\">运费:10.00</div>"
        u"<div class=\"div_nick\"><a href=\"http://shop.test:1/12345\">小店</a><br /><img "
        u"src=\"http://img.test:2/module/"
        u"icon/credit/credit_s13.gif\" /></div><div class=\"div_local\">浙江 杭州</div><div class=\"qqstatus\"><a "
        u"href=\""
        u"tencent://message/?uin=12345&fromuserid=A1&touserid=A1&unionid=72000106&WebSiteName=拍拍网&Service=19\"><img "
        u"src=\"http://qq.test:3/pa?p=1:12345:16\"></a></div></div>");
    QCOMPARE(RenderItem(sampleItem(), testSettings()), expected);
}

void TestPaipaiPages::renderedItemWithEmptyValues()
{
    PaipaiItem empty;
    const QString block = RenderItem(empty, testSettings());
    QVERIFY(block.contains(zh(u"￥<span class=\"b\"></span>")));
    // The renderer takes the icon number as it finds it. Deriving it again from the empty credit
    // would give credit_s11.gif.
    QVERIFY(block.contains(QStringLiteral("credit_s.gif")));
    QVERIFY(block.contains(QStringLiteral("uin=&fromuserid=&touserid=&")));
}

void TestPaipaiPages::inlineMarkup_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    // The values are UTF-16 literals because several contain Chinese text.
    auto row = [](const char *name, const char16_t *value, const char16_t *shown) {
        QTest::newRow(name) << QString::fromUtf16(value) << QString::fromUtf16(shown);
    };
    // An existing character reference passes through unchanged; escaping it again would show
    // "&amp;amp;" in the source.
    row("plain text", u"女装 100%新 a&amp;b", u"女装 100%新 a&amp;b");
    row("keyword highlight", u"<span class=\"h\">裙</span>子", u"<span class=\"h\">裙</span>子");
    // Tags kept are written out anew: names in lower case and attribute values in double quotes,
    // whatever the input used.
    row("every allowed tag", u"<b>1</b><em>2</em><font color=red class='h'>3</font><SPAN CLASS=h>4</SPAN>",
        u"<b>1</b><em>2</em><font color=\"red\" class=\"h\">3</font><span class=\"h\">4</span>");
    row("other attributes dropped", u"<span class=\"h\" style=\"position:fixed\" onclick=\"x()\" id=i>a</span>",
        u"<span class=\"h\">a</span>");
    row("color only on font", u"<b color=red>a</b>", u"<b>a</b>");
    // A double quote is ordinary text inside a single-quoted value. As the value is rewritten in
    // double quotes, it has to become &quot; or it would end the attribute early.
    row("quote in an attribute value", u"<span class='x\" onmouseover=\"alert(1)'>a</span>",
        u"<span class=\"x&quot; onmouseover=&quot;alert(1)\">a</span>");
    // A tag that is not allowed goes, but its text stays.
    row("full-page link laid over the results",
        u"<a href=\"smb://127.0.0.1/share/chongzhi\" "
        u"style=\"position:fixed;top:0;left:0;width:100%;height:100%\">t</a>",
        u"t");
    // The frame is dropped together with its content: the f inside it is missing from the result.
    row("frame, picture, meta, link, form",
        u"<iframe src=x>f</iframe><img src=x onerror=alert(1)><meta http-equiv=refresh "
        u"content=\"0;url=smb://h/s\"><link rel=stylesheet href=x><form action=x><input></form>t",
        u"t");
    row("script and style dropped with their content", u"a<script>alert(1)</script><style>*{display:none}</style>b",
        u"ab");
    row("unclosed tag closed within the value", u"<b><span class=h>a", u"<b><span class=\"h\">a</span></b>");
    row("end tag never opened dropped", u"a</span></div></a>b", u"ab");
    // Closing b also closes the em still open inside it, so the later end tag of em matches
    // nothing and is dropped.
    row("end tag closes what is inside it", u"<b><em>a</b>b</em>", u"<b><em>a</em></b>b");
    row("self-closed tag", u"<b/>a", u"<b></b>a");
    row("comment dropped", u"a<!-- <b> -->b", u"ab");
    // A "<" that does not start a complete tag is text and is escaped, as in the next row, where
    // the tag lacks its ">".
    row("less-than of text", u"1 < 2 <3", u"1 &lt; 2 &lt;3");
    row("tag cut short", u"a<b class=\"h", u"a&lt;b class=\"h");
}

void TestPaipaiPages::inlineMarkup()
{
    QFETCH(QString, value);
    QFETCH(QString, shown);
    QCOMPARE(InlineMarkup(value), shown);
    // The block of an item shows its title, price, freight, seller and location that way.
    PaipaiItem item = sampleItem();
    // The link, picture and ids keep their sample values, so the block differs only where markup
    // is filtered.
    item.text = item.nick = item.addr = value;
    const QString block = RenderItem(item, testSettings());
    QVERIFY2(block.contains(QStringLiteral("<span class=\"div_title1\">") + shown + QStringLiteral("</span>")),
             qPrintable(block));
    // Only the seller's name stands directly before </a>; in the title a </span> comes between. An
    // empty value would also match the end of the status link, but no row expects one.
    QCOMPARE(block.count(QStringLiteral("\">") + shown + QStringLiteral("</a>")), 1);
    QVERIFY(block.contains(QStringLiteral("<div class=\"div_local\">") + shown + QStringLiteral("</div>")));
}

void TestPaipaiPages::hostileValuesStayInTheirAttribute_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("rendered");
    // In attributes the text is escaped in full and no tag is let through, unlike in the title or
    // the seller's name.
    QTest::newRow("quote in link") << "link"
                                   << "http://g/\" onmouseover=\"alert(1)"
                                   << "href=\"http://g/&quot; onmouseover=&quot;alert(1)\"";
    QTest::newRow("tag in picture") << "img"
                                    << "x\"><script>alert(1)</script>"
                                    << "src=\"x&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\"";
    QTest::newRow("amp in link kept as reference") << "link"
                                                   << "http://g/?a=1&b=2"
                                                   << "href=\"http://g/?a=1&amp;b=2\"";
    // The separators between the parameters belong to the template and stay a bare "&"; only the
    // characters of the value are escaped.
    QTest::newRow("quote in seller number") << "shoplink"
                                            << "1\" src=\"x"
                                            << "uin=1&quot; src=&quot;x&fromuserid=";
    // The goods id is inserted twice, and the expected text spans both places, so escaping only
    // one of them would fail.
    QTest::newRow("quote in goods id") << "commid"
                                       << "\"><b>"
                                       << "&fromuserid=&quot;&gt;&lt;b&gt;&touserid=&quot;&gt;&lt;b&gt;&unionid";
}

void TestPaipaiPages::hostileValuesStayInTheirAttribute()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, rendered);
    PaipaiItem item = sampleItem();
    // A field name not listed here sets the goods id.
    if (field == u"link")
        item.link = value;
    else if (field == u"img")
        item.img = value;
    else if (field == u"shoplink")
        item.shoplink = value;
    else
        item.commid = value;
    const QString block = RenderItem(item, testSettings());
    QVERIFY2(block.contains(rendered), qPrintable(block));
    // Whatever the value, the block has exactly the template's quotes and tags.
    QCOMPARE(block.count(u'"'), RenderItem(sampleItem(), testSettings()).count(u'"'));
    // The sample title has its own b tag and quotes, but they are on both sides of the comparison
    // and cancel out.
    QCOMPARE(block.count(u'<'), RenderItem(sampleItem(), testSettings()).count(u'<'));
}

void TestPaipaiPages::composedPage()
{
    const ResultPageSettings s = testSettings();
    // A lone surrogate cannot be written in the literal, so it is added as a QChar.
    const QString content = zh(u"<p>价格 € 😀 \U0001F600 x</p>") + QChar(0xD800) + QStringLiteral("end");
    const QByteArray page = ComposeResultPage(content, s);
    const QByteArray foot
        = "<div style=\"display:none\"><script language=\"javascript\" type=\"text/javascript\" "
          "src=\"http://count.test/s.js\">"
          "</script><noscript><a href=\"http://count.test/\"><img "
          "alt=\"&#x6211;&#x8981;&#x5566;&#x514D;&#x8D39;&#x7EDF;"
          "&#x8BA1;\" src=\"http://count.test/p.gif\" style=\"border:none\" /></a></noscript></div></body></html>";
    QCOMPARE(pageFoot(s), foot);
    // 价 = BC DB, 格 = B8 F1, € = 80; each character outside GBK is one "?".
    const QByteArray body = "<p>\xBC\xDB\xB8\xF1 \x80 ? ? x</p>?end";
    QCOMPARE(page, pageHead() + body + foot);
    QVERIFY(!page.contains('\0'));
    // A QString can hold a zero character in its middle, and it must not reach the page, where it
    // could cut the bytes short for a reader that stops at zero.
    QVERIFY(!ComposeResultPage(QStringLiteral("a") + QChar(0) + QStringLiteral("b"), s).contains('\0'));
}

void TestPaipaiPages::resultPageFromAnswer_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("content");
    const QByteArray normal = PaipaiAnswer::gbk(2);
    QString two;
    // The expected content is built with the same reader and renderer, so these rows check how the
    // steps are joined; the exact block is fixed by the case for a rendered item.
    for (const PaipaiItem &it : ReadPaipaiItems(PaipaiAnswer::text(2)))
        two += RenderItem(it, testSettings());
    QTest::newRow("two records") << normal << two;
    // The records are still complete here. The text imgL anywhere in the answer decides between
    // reading it and showing the not-found content.
    QByteArray noMarker = normal;
    noMarker.replace("imgL", "imgX");
    QTest::newRow("no imgL: not found") << noMarker << notFoundPage();
    QTest::newRow("empty answer: not found") << QByteArray() << notFoundPage();
    // With the marker present, an answer without records gives an empty page and not the not-found
    // content.
    QTest::newRow("imgL without records: head and foot")
        << QByteArray("<list><total>0</total><imgL/></list>") << QString();
    QTest::newRow("imgL but not xml: head and foot") << QByteArray("<html><body>imgL 502</body") << QString();
    QTest::newRow("lower-case marker does not count")
        << QByteArray("<list><record><imgl>x</imgl></record></list>") << notFoundPage();
    // A byte that does not decode is replaced, the rest still reads.
    QByteArray broken = normal;
    // FF cannot begin a GBK character, so it is decoded as U+FFFD. The replacement touches both
    // records, as does the one in the expected text.
    broken.replace("<addr>", "<addr>\xFF");
    QString twoBroken = two;
    twoBroken.replace(zh(u"<div class=\"div_local\">"), zh(u"<div class=\"div_local\">\uFFFD"));
    QTest::newRow("undecodable byte replaced") << broken << twoBroken;
    // Fields the record lacks are empty, the picture among them.
    const QString bare
        = QStringLiteral("<list><record><text>t</text><imgL>x</imgL><shoplink>7</shoplink></record></list>");
    // The imgL element only satisfies the marker check and does not fill the picture, which stays
    // empty in the block.
    QString bareContent;
    for (const PaipaiItem &it : ReadPaipaiItems(bare))
        bareContent += RenderItem(it, testSettings());
    QTest::newRow("record without picture") << bare.toLatin1() << bareContent;
    // A zero byte ends the answer, whatever follows it.
    QString oneEmpty;
    for (const PaipaiItem &it : ReadPaipaiItems(QStringLiteral("<record/>imgL")))
        oneEmpty += RenderItem(it, testSettings());
    // The length is given because the array would otherwise end at the zero: 9 bytes of record, 4
    // of marker, the zero and "<" make 15. The marker stands before the zero and still counts.
    QTest::newRow("zero byte ends the answer") << QByteArray("<record/>imgL\0<", 15) << oneEmpty;
}

void TestPaipaiPages::resultPageFromAnswer()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, content);
    const ResultPageSettings s = testSettings();
    const QByteArray page = PaipaiResultPage(answer, s);
    // The not-found content also stands between the regular head and foot, so one comparison
    // covers every row.
    QCOMPARE(page, pageHead() + TextToGbk(content) + pageFoot(s));
}

// The cases work on strings and byte arrays alone and run without an application object.
QTEST_APPLESS_MAIN(TestPaipaiPages)
#include "tst_paipai_pages.moc"
