// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "text/xml_scan.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

// One Paipai result, its fields named after the answer's elements.
struct PaipaiItem
{
    QString text;         // title
    QString img;          // picture address, already turned into its thumbnail address
    QString link;         // goods page
    QString commid;       // goods id
    QString nick;         // seller's nickname
    QString shoplink;     // seller's number
    QString credit;       // name or address of the seller's credit picture
    QString expressprice; // freight
    QString money;        // price
    QString addr;         // seller's location
    QString creditIcon;   // number of the credit icon, from credit

    bool operator==(const PaipaiItem &o) const;
};

// Every record of a Paipai answer, in document order. A record lacking a field has it empty;
// of two elements of one name the first counts.
QList<PaipaiItem> ReadPaipaiItems(QStringView text);
// The same for an answer already in UTF-8.
QList<PaipaiItem> ReadPaipaiItems(QByteArrayView utf8);

// The fields of a record, in the order in which they are read and in which PaipaiItem has them.
enum PaipaiField { FieldText, FieldImg, FieldLink, FieldCommid, FieldNick, FieldShoplink, FieldCredit,
                   FieldExpressprice, FieldMoney, FieldAddr, PaipaiFieldCount };

// A record's fields as the document's own UTF-8 bytes, nothing converted: img as it stands in
// the answer, not yet a thumbnail address. The views hold while the reading runs.
struct PaipaiRecordBytes
{
    QByteArrayView field[PaipaiFieldCount];
};

// Takes the records of an answer one by one, for writers that need no list of items.
class PaipaiRecordSink
{
public:
    virtual ~PaipaiRecordSink() = default;
    // A record whose every field is one piece of text.
    virtual void plain(const PaipaiRecordBytes &record) = 0;
    // Any other record (a field interrupted by a comment or CDATA), read as ReadPaipaiItems reads it.
    virtual void item(const PaipaiItem &item) = 0;
};

// The records of an answer in UTF-8, in document order, exactly those of ReadPaipaiItems. The
// bytes are taken over and parsed where they are.
void ReadPaipaiRecords(QByteArray utf8, PaipaiRecordSink &sink);

// A record's fields as the pieces of character data of their elements in a GBK answer, as
// received: no field has pieces when the record lacks it. The pieces hold while the reading runs.
struct PaipaiRecordText
{
    const XmlScan *scan; // the reader of the answer, which decodes the pieces
    XmlText field[PaipaiFieldCount];
};

// The item ReadPaipaiItems makes of the same record.
PaipaiItem PaipaiItemOf(const PaipaiRecordText &record);

// Takes the records of a GBK answer one by one.
class PaipaiRecordTextSink
{
public:
    virtual ~PaipaiRecordTextSink() = default;
    virtual void record(const PaipaiRecordText &record) = 0;
};

// The records of a GBK answer, exactly those of ReadPaipaiItems of its decoded text, read from
// the bytes as they are, without a document tree. False when the reader declines the answer;
// the records handed on before then are not to be used.
bool ScanPaipaiRecords(QByteArrayView gbk, PaipaiRecordTextSink &sink);

// The 160 x 160 picture of a goods picture address: every "jpg.2" becomes "160x160".
QString ThumbnailAddress(const QString &address);

// The credit icon number of a credit picture name such as ".../seller3.gif" (13), as text.
QString CreditIconNumber(const QString &credit);

// Whether an answer holds results at all.
bool HasPaipaiResults(QStringView text);
bool HasPaipaiResults(QByteArrayView utf8);
// The same for an answer in GBK, as HasPaipaiResults of its decoded text.
bool HasPaipaiResultsInGbk(QByteArrayView gbk);
