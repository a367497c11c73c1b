// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QString>
#include <QStringView>
#include <QTime>

#include <initializer_list>

// One value for FormatPath: "%s" takes a text, "%d" a decimal integer.
struct PathArg
{
    PathArg(const QString &t)
        : text(t)
    { }
    PathArg(const char16_t *t)
        : text(QString::fromUtf16(t))
    { }
    PathArg(int n)
        : text(QString::number(n))
    { }
    QString text;
};

// printf-style formatting of a fixed request format. Values go in as they are: no trimming,
// escaping or percent-encoding, user input included. "%%" is a percent sign; a directive without
// a value left stays empty.
QString FormatPath(QStringView format, std::initializer_list<PathArg> args);

// Hour, minute and second of the local time as "%d%d%d" (9:05:07 gives "957"). Only makes
// request addresses differ; nothing parses it.
QString MakeTimestamp();
QString TimestampFor(const QTime &time);
