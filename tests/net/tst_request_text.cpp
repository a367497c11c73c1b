// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "net/request_paths.h"
#include "net/request_text.h"
#include "net/server_settings.h"

#include <QRegularExpression>
#include <QTest>

// Checks the pieces that requests are made of: a time stamp, a path filled in from a format, and
// the host and URL of the server to ask. The data functions supply rows of input and expected
// text, and the function of the same name without _data runs once per row. The last two tests take
// no rows. Nothing here goes over a network, so all results are compared as plain strings or by
// pattern.
class TestRequestText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void timestamp_data();
    void timestamp();
    void formatPath_data();
    void formatPath();
    void formatPathIntegers();
    void serverSwitchReplacesPairWhole();
};

// Hour, minute and second are joined without padding, so 9:05:07 gives "9", "5", "7" and thus
// "957".
void TestRequestText::timestamp_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("stamp");
    QTest::newRow("no leading zeros") << QTime(9, 5, 7) << QStringLiteral("957");
    QTest::newRow("midnight") << QTime(0, 0, 0) << QStringLiteral("000");
    QTest::newRow("longest") << QTime(23, 59, 59) << QStringLiteral("235959");
    // Different times can give the same text; nothing parses it.
    QTest::newRow("1:15:03") << QTime(1, 15, 3) << QStringLiteral("1153");
    QTest::newRow("11:05:03") << QTime(11, 5, 3) << QStringLiteral("1153");
}

void TestRequestText::timestamp()
{
    QFETCH(QTime, time);
    QFETCH(QString, stamp);
    QCOMPARE(TimestampFor(time), stamp);
    // The clock's own stamp can't be known ahead, so only its shape is checked: three digits at
    // least (0:00:00), six at most (23:59:59).
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9]{3,6}$")).match(MakeTimestamp()).hasMatch());
}

void TestRequestText::formatPath_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected");
    QTest::newRow("category query") << QString::fromUtf16(RequestPaths::taobaoCategories)
                                    << QStringList {QStringLiteral("50020485"), QStringLiteral("957")}
                                    << QStringLiteral("/taobao/tb_itemcats.php?parent_cid=50020485&timestamp=957");
    QTest::newRow("paipai category file")
        << QString::fromUtf16(RequestPaths::paipaiCategories) << QStringList {QStringLiteral("50020485")}
        << QStringLiteral("/paipai/xmldata/50020485.xml");
    // The "%41" in the value must not be taken for a placeholder, and the blank stays a blank:
    // escaping is left to HttpGet.
    QTest::newRow("user text unchanged: blank, ampersand, percent")
        << QStringLiteral("/x?keyword=%s&page=%s") << QStringList {QStringLiteral("a b&c=%41"), QStringLiteral("2")}
        << QStringLiteral("/x?keyword=a b&c=%41&page=2");
    QTest::newRow("literal percent") << QStringLiteral("100%%/%s") << QStringList {QStringLiteral("x")}
                                     << QStringLiteral("100%/x");
    QTest::newRow("missing value stays empty")
        << QStringLiteral("a=%s&b=%s") << QStringList {QStringLiteral("1")} << QStringLiteral("a=1&b=");
}

void TestRequestText::formatPath()
{
    QFETCH(QString, format);
    QFETCH(QStringList, args);
    QFETCH(QString, expected);
    QString out;
    // A braced argument list has its length fixed when compiled, so each number of values needs a
    // call of its own. A row with another number fails here instead of comparing an empty out.
    switch (args.size()) {
    case 1:
        out = FormatPath(format, {args[0]});
        break;
    case 2:
        out = FormatPath(format, {args[0], args[1]});
        break;
    default:
        QFAIL("table rows take one or two values");
    }
    QCOMPARE(out, expected);
}

void TestRequestText::formatPathIntegers()
{
    // The int 1 stands between two strings and comes out as "page_no=1". The empty "keyword="
    // belongs to the format, since the three values fill cid, page_no and timestamp.
    QCOMPARE(FormatPath(QString::fromUtf16(RequestPaths::taobaoCategoryListing),
                        {QStringLiteral("0"), 1, QStringLiteral("957")}),
             QStringLiteral("/taobao/tbk_items.php?sort=commissionVolume_desc&keyword=&cid=0&page_no=1&timestamp=957"));
}

void TestRequestText::serverSwitchReplacesPairWhole()
{
    ServerSettings s(QStringLiteral("a.example:1"), QStringLiteral("b.example:2"), QStringLiteral("c:3"));
    // Held across the switch on purpose, to be read again at the end.
    const auto before = s.current();
    QCOMPARE(before->host, QStringLiteral("a.example:1"));
    QCOMPARE(before->url, QStringLiteral("http://a.example:1"));
    s.switchToBackup();
    QCOMPARE(s.serverHost(), QStringLiteral("b.example:2"));
    QCOMPARE(s.serverUrl(), QStringLiteral("http://b.example:2"));
    // A reader that took the old pair keeps a whole, live old pair.
    QCOMPARE(before->url, QStringLiteral("http://a.example:1"));
}

QTEST_GUILESS_MAIN(TestRequestText)
#include "tst_request_text.moc"
