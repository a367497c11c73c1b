// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// One Paipai result, its fields named after the answer's elements.
struct PaipaiItem
{
    QString text; // title
    QString img; // picture address, already turned into its thumbnail address
    QString link; // goods page
    QString commid; // goods id
    QString nick; // seller's nickname
    QString shoplink; // seller's number
    QString credit; // name or address of the seller's credit picture
    QString expressprice; // freight
    QString money; // price
    QString addr; // seller's location
    QString creditIcon; // number of the credit icon, from credit

    bool operator==(const PaipaiItem &o) const;
};

// Every record of a Paipai answer, in document order. A record lacking a field has it empty;
// of two elements of one name the first counts. An answer cut short gives the records that
// ended before the cut: the one it broke off in is left out, never shown half read.
QList<PaipaiItem> ReadPaipaiItems(QStringView text);

// The 160 x 160 picture of a goods picture address: every "jpg.2" becomes "160x160".
QString ThumbnailAddress(const QString &address);

// The credit icon number of a credit picture name such as ".../seller3.gif" (13), as text.
QString CreditIconNumber(const QString &credit);

// Whether an answer holds results at all: "imgL" occurs in it.
bool HasPaipaiResults(QStringView text);
