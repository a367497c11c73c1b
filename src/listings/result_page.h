// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "listings/paipai_items.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The outside addresses inside a result page.
struct ResultPageSettings
{
    QString shopHost; // a shop is "http://" + host + "/" + the seller's number
    QString imageHost; // credit icon n is "/module/icon/credit/credit_s" + n + ".gif" there
    QString qqStatusHost; // the online picture of number q is "/pa?p=1:" + q + ":16" there
    QString counterScriptUrl;
    QString counterHomeUrl;
    QString counterImageUrl;

    // The addresses compiled into the program (build settings).
    static ResultPageSettings fromBuild();
};

// The head of every result page, ASCII: its title "1/4000" gives a Paipai listing its 99 pages,
// and its Content-Security-Policy lets pictures and the page's own styles load, nothing else.
QByteArray pageHead();
// The foot: the hidden statistics counter and the closing tags.
QByteArray pageFoot(const ResultPageSettings &settings);
// What a page shows instead of results when an answer has none.
QString notFoundPage();

// A value for a place between attribute quotes: "&", '"', "<" and ">" as character references,
// so that the value stays one attribute value whatever it holds.
QString AttributeValue(const QString &value);

// The block of one result. Values shown as text keep the inline markup of a keyword highlight
// (InlineMarkup: a title's <span class="h"> takes effect, a link or frame does not); values
// inside attributes go in as AttributeValue.
QString RenderItem(const PaipaiItem &item, const ResultPageSettings &settings);

// Head, the content in GBK ("?" for what GBK cannot hold), foot. The page holds no zero byte.
QByteArray ComposeResultPage(const QString &content, const ResultPageSettings &settings);

// The whole way from a Paipai answer, as received (GBK, up to a first zero byte), to the page
// its tab shows: the not-found page without "imgL", otherwise one block per record that the
// answer holds complete (none for an answer without records).
QByteArray PaipaiResultPage(QByteArrayView body, const ResultPageSettings &settings);
