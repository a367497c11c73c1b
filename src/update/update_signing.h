// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QByteArray>

// The vendor's side of update signing, for the signing tool and the tests; the program itself
// only verifies. A private key lives in a PEM file (PKCS#8, the form the openssl tool reads and
// writes) that never enters the repository.
struct UpdateKeyPair
{
    QByteArray privatePem; // empty when no key could be made
    QByteArray publicKey; // 32 raw bytes
};

UpdateKeyPair GenerateUpdateKeyPair();

// The raw public key of a PEM private key; empty when it is no Ed25519 key.
QByteArray PublicKeyOfPrivatePem(const QByteArray &privatePem);

// The 64-byte raw signature of a file's digest (UpdateFileDigest); empty on failure.
QByteArray SignUpdateDigest(const QByteArray &privatePem, const QByteArray &digest);
// The same for a file in memory; empty for an empty file, which is never accepted.
QByteArray SignUpdate(const QByteArray &privatePem, const QByteArray &data);
