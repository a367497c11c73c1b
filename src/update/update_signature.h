// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QByteArray>
#include <QStringView>

class QIODevice;

// An update is the vendor's only if its Ed25519 signature (64 raw bytes, served beside the
// file) verifies with the vendor's public key (32 raw bytes) over the file's SHA-512 digest
// (64 raw bytes). Signing the digest lets both sides read the file as a stream: neither ever
// holds the file in memory, whatever its size.
inline constexpr int kUpdatePublicKeySize = 32;
inline constexpr int kUpdateSignatureSize = 64;
inline constexpr int kUpdateDigestSize = 64;

// The vendor key compiled into the program (a build setting), raw; empty when it is unusable.
QByteArray VendorPublicKey();

// 64 hex digits to the 32 raw key bytes; empty for anything else.
QByteArray DecodePublicKeyHex(QStringView hex);

// SHA-512 of what the device delivers from its position to its end, read in pieces. Empty
// for an empty file or a read error: an empty file is never a program, whoever signed it.
QByteArray UpdateFileDigest(QIODevice &file);
// The same of bytes in memory.
QByteArray UpdateDigest(const QByteArray &bytes);

// False for an empty digest, a key or signature of the wrong size, or a signature that does
// not verify.
bool VerifyUpdateDigest(const QByteArray &digest, const QByteArray &signature, const QByteArray &publicKey);
// The same over the digest of a file in memory.
bool VerifyUpdateSignature(const QByteArray &file, const QByteArray &signature, const QByteArray &publicKey);
