// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "browser/explorer.h"

#include <QTest>
#include <QWebEnginePage>

// The document a browser shows, as the engine writes it back; "(no document)" when the engine
// gives none within the time.
inline QString PageHtml(CExplorer *b, int timeoutMs = 60000)
{
    QString html;
    bool done = false;
    b->page()->toHtml([&](const QString &h) {
        html = h;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, timeoutMs))
        return QStringLiteral("(no document)");
    return html;
}
