// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "update/update_signature.h"

#include "build_settings.h"

#include <QString>

#include <openssl/evp.h>

#include <memory>

QByteArray DecodePublicKeyHex(QStringView hex)
{
    if (hex.size() != 2 * kUpdatePublicKeySize)
        return {};
    for (const QChar c : hex) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return {};
    }
    return QByteArray::fromHex(hex.toLatin1());
}

QByteArray VendorPublicKey()
{
    static const QByteArray key = DecodePublicKeyHex(QStringLiteral(QUELVAR_UPDATE_PUBLIC_KEY));
    return key;
}

bool VerifyUpdateSignature(const QByteArray &file, const QByteArray &signature, const QByteArray &publicKey)
{
    if (file.isEmpty() || signature.size() != kUpdateSignatureSize || publicKey.size() != kUpdatePublicKeySize)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(publicKey.constData()),
                                    static_cast<size_t>(publicKey.size())),
        &EVP_PKEY_free);
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 hashes internally: no digest, and the whole message at once.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                            static_cast<size_t>(signature.size()), reinterpret_cast<const unsigned char *>(file.constData()),
                            static_cast<size_t>(file.size()))
        == 1;
}
