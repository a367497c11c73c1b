// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "skin/skin_sheet.h"

#include <QStringDecoder>

// Walks the decoded text once, jumping over comments and tracking the open quote, so that braces
// inside strings or comments never count. Property names and values go unchecked: `a{?}` passes.
QString SkinSheetText(const QByteArray &bytes)
{
    // Stateless makes a sequence cut short at the end an error instead of state held for a next
    // call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {};

    int depth = 0;
    int rules = 0;
    bool selectorSeen = false; // text since the last block that can name what the next block styles
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            // An escaped quote does not close the string, and an escaped line feed does not break
            // it.
            if (c == u'\\')
                ++i;
            else if (c == quote)
                quote = QChar();
            else if (c == u'\n')
                return {}; // a string ends on its own line
            continue;
        }
        if (c == u'/' && i + 1 < text.size() && text.at(i + 1) == u'*') {
            const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0)
                return {};
            i = end + 1;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            if (depth == 0)
                selectorSeen = true;
            continue;
        }
        if (c == u'{') {
            if (depth == 0 && !selectorSeen)
                return {};
            ++depth;
            if (depth > 1)
                return {}; // a style sheet has no nested blocks
        } else if (c == u'}') {
            if (depth == 0)
                return {};
            --depth;
            ++rules;
            selectorSeen = false;
        } else if (depth == 0 && !c.isSpace()) {
            selectorSeen = true;
        }
    }
    // `a{} b` ends with depth 0 and one rule, but selectorSeen set by `b` rejects it.
    if (!quote.isNull() || depth != 0 || selectorSeen || rules == 0)
        return {};
    return text;
}
