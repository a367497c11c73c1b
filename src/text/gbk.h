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

// True when TextToGbk of GbkToText of the bytes gives the same bytes back: ASCII without a zero,
// and characters that decode and encode to themselves. Such bytes go into a GBK page as they are.
bool IsPlainGbk(QByteArrayView bytes);

// The size of the character at p, before end, as GbkToText reads it: 2 for a lead byte followed
// by a trail byte, otherwise 1 (ASCII, 0x80, or a byte that decodes alone as a replacement).
inline qsizetype GbkCharacterSize(const unsigned char *p, const unsigned char *end)
{
    return p[0] >= 0x81 && p[0] <= 0xFE && end - p >= 2 && p[1] >= 0x40 && p[1] != 0x7F && p[1] != 0xFF ? 2 : 1;
}
