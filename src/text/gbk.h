// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// GBK as code page 936 has it (0x80 is the euro sign), both ways.

// Wide text from GBK bytes. A byte or pair that does not decode becomes U+FFFD, never an error:
// a lead byte whose second byte is no GBK trail byte is replaced alone and the second byte is
// read afresh, and a lead byte at the very end is replaced too.
QString GbkToText(QByteArrayView bytes);

// The same text as UTF-8 bytes, for readers that take UTF-8 (one conversion instead of two).
QByteArray GbkToUtf8(QByteArrayView bytes);

// GBK bytes of a wide text. A character GBK cannot hold becomes "?": one "?" for a character
// outside the basic plane (its surrogate pair), one for an unpaired surrogate.
QByteArray TextToGbk(QStringView text);

// Writes at out the GBK bytes of the text of UTF-8 bytes, exactly as TextToGbk of
// QString::fromUtf8 of them would give them, and returns the end of what it wrote, when the
// bytes are plain: ASCII and well-formed two- and three-byte characters, no surrogate and no
// byte-order mark (which Qt would drop). Otherwise it returns null; what it wrote is then
// garbage. out must have room for utf8.size() bytes: no character takes more in GBK.
char *WriteGbkOfPlainUtf8(QByteArrayView utf8, char *out);
