// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// GBK as code page 936 has it (0x80 is the euro sign), both ways, through the C library's
// converter.

// Wide text from GBK bytes. What does not decode becomes U+FFFD, never an error: a lead byte
// followed by a trail byte is one character, replaced whole when code page 936 has none there;
// any other byte that does not decode is replaced alone, and the next byte is read afresh (so a
// lead byte before ASCII keeps the ASCII, and a lead byte at the very end is replaced).
QString GbkToText(QByteArrayView bytes);

// GBK bytes of a wide text. A character GBK cannot hold becomes "?": one "?" for a character
// outside the basic plane (its surrogate pair), one for an unpaired surrogate.
QByteArray TextToGbk(QStringView text);
