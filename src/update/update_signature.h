// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QByteArray>
#include <QStringView>

// An update is the vendor's only if its Ed25519 signature (64 raw bytes, served beside the
// file) verifies over the whole file with the vendor's public key (32 raw bytes).
inline constexpr int kUpdatePublicKeySize = 32;
inline constexpr int kUpdateSignatureSize = 64;

// The vendor key compiled into the program (a build setting), raw; empty when it is unusable.
QByteArray VendorPublicKey();

// 64 hex digits to the 32 raw key bytes; empty for anything else.
QByteArray DecodePublicKeyHex(QStringView hex);

// False for an empty file, a key or signature of the wrong size, or a signature that does not
// verify. An empty file is never a program, whoever signed it.
bool VerifyUpdateSignature(const QByteArray &file, const QByteArray &signature, const QByteArray &publicKey);
