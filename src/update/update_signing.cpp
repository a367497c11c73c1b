// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "update/update_signing.h"

#include "update/update_signature.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using BioPtr = std::unique_ptr<BIO, decltype(&BIO_free)>;

// Null for text that does not parse as a private key and for a key of another type, such as RSA.
// The memory BIO reads pem in place without copying it, so pem has to stay unchanged until the
// parse is done.
KeyPtr readPrivateKey(const QByteArray &pem)
{
    BioPtr bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())), &BIO_free);
    KeyPtr key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr, &EVP_PKEY_free);
    if (key && EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        key.reset();
    return key;
}

QByteArray rawPublicKey(EVP_PKEY *key)
{
    QByteArray raw(kUpdatePublicKeySize, '\0');
    size_t len = static_cast<size_t>(raw.size());
    // len goes in as the room in the buffer and comes back as the bytes written.
    if (EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char *>(raw.data()), &len) != 1
        || len != static_cast<size_t>(kUpdatePublicKeySize))
        return {};
    return raw;
}

} // namespace

UpdateKeyPair GenerateUpdateKeyPair()
{
    UpdateKeyPair pair;
    KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free);
    if (!key)
        return pair;
    BioPtr bio(BIO_new(BIO_s_mem()), &BIO_free);
    // No cipher is given, so the PEM text holds the private key unencrypted.
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return pair;
    char *data = nullptr;
    const long len = BIO_get_mem_data(bio.get(), &data);
    // The public half is read first, and the private one is filled in only if that worked: the
    // caller gets both or two empty arrays. data points into the BIO's own buffer, so the bytes
    // are copied before bio is freed on return.
    pair.publicKey = rawPublicKey(key.get());
    if (!pair.publicKey.isEmpty())
        pair.privatePem = QByteArray(data, static_cast<qsizetype>(len));
    return pair;
}

QByteArray PublicKeyOfPrivatePem(const QByteArray &privatePem)
{
    KeyPtr key = readPrivateKey(privatePem);
    return key ? rawPublicKey(key.get()) : QByteArray();
}

QByteArray SignUpdateDigest(const QByteArray &privatePem, const QByteArray &digest)
{
    KeyPtr key = readPrivateKey(privatePem);
    if (!key || digest.size() != kUpdateDigestSize)
        return {};
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // The digest type stays null as in VerifyUpdateDigest, and the 64 digest bytes are the
    // message. Both sides have to agree on this, or no signature made here would verify there.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return {};
    QByteArray signature(kUpdateSignatureSize, '\0');
    size_t len = static_cast<size_t>(signature.size());
    // Ed25519 signs in this single call; OpenSSL offers no piecewise update for it.
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &len,
                       reinterpret_cast<const unsigned char *>(digest.constData()), static_cast<size_t>(digest.size()))
            != 1
        || len != static_cast<size_t>(kUpdateSignatureSize))
        return {};
    return signature;
}

QByteArray SignUpdate(const QByteArray &privatePem, const QByteArray &data)
{
    // Empty data gives an empty digest, which fails the size check and so yields an empty
    // signature.
    return SignUpdateDigest(privatePem, UpdateDigest(data));
}
