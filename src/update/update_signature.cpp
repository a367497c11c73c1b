// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "update/update_signature.h"

#include "build_settings.h"

#include <QIODevice>
#include <QString>

#include <openssl/evp.h>

#include <memory>

namespace {

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// Large enough that the read calls cost nothing beside the hashing.
constexpr qint64 kReadPiece = 64 * 1024;

// Gives a context ready for data, or null when either the allocation or the initialisation failed,
// so callers have one thing to check.
DigestContext sha512Context()
{
    DigestContext ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha512(), nullptr) != 1)
        ctx.reset();
    return ctx;
}

// Ends the hash, after which the context takes no more data. A failure comes back as an empty
// array, which VerifyUpdateDigest turns down by its size.
QByteArray finish(EVP_MD_CTX *ctx)
{
    QByteArray digest(kUpdateDigestSize, '\0');
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx, reinterpret_cast<unsigned char *>(digest.data()), &len) != 1
        || len != static_cast<unsigned int>(kUpdateDigestSize))
        return {};
    return digest;
}

} // namespace

QByteArray DecodePublicKeyHex(QStringView hex)
{
    if (hex.size() != 2 * kUpdatePublicKeySize)
        return {};
    // fromHex skips characters that are not hex digits instead of failing, so without this loop
    // one stray character would yield a shorter key rather than an empty one.
    for (const QChar c : hex) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return {};
    }
    return QByteArray::fromHex(hex.toLatin1());
}

QByteArray VendorPublicKey()
{
    // Decoded once, on the first call; C++ makes that initialisation thread-safe, so workers may
    // call this at the same time.
    static const QByteArray key = DecodePublicKeyHex(QStringLiteral(QUELVAR_UPDATE_PUBLIC_KEY));
    return key;
}

QByteArray UpdateFileDigest(QIODevice &file)
{
    DigestContext ctx = sha512Context();
    if (!ctx)
        return {};
    QByteArray piece(kReadPiece, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        // A read may deliver less than asked, so only n bytes are hashed. With full reads, a file
        // of 150,000 bytes comes as 65,536, 65,536 and 18,928, and the next read gives 0 and ends
        // the loop.
        const qint64 n = file.read(piece.data(), kReadPiece);
        if (n < 0)
            return {};
        if (n == 0)
            break;
        if (EVP_DigestUpdate(ctx.get(), piece.constData(), static_cast<size_t>(n)) != 1)
            return {};
        total += n;
    }
    // SHA-512 of no data is still a valid 64-byte digest, so the byte count has to tell an empty
    // file apart.
    return total > 0 ? finish(ctx.get()) : QByteArray();
}

QByteArray UpdateDigest(const QByteArray &bytes)
{
    DigestContext ctx = sha512Context();
    if (!ctx || bytes.isEmpty()
        || EVP_DigestUpdate(ctx.get(), bytes.constData(), static_cast<size_t>(bytes.size())) != 1)
        return {};
    return finish(ctx.get());
}

bool VerifyUpdateDigest(const QByteArray &digest, const QByteArray &signature, const QByteArray &publicKey)
{
    // An empty signature from a failed fetch and an empty key from an unusable build setting both
    // end here, before OpenSSL sees them.
    if (digest.size() != kUpdateDigestSize || signature.size() != kUpdateSignatureSize
        || publicKey.size() != kUpdatePublicKeySize)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char *>(publicKey.constData()),
                                    static_cast<size_t>(publicKey.size())),
        &EVP_PKEY_free);
    if (!key)
        return false;
    DigestContext ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 hashes its message itself and takes it whole, with no digest named here; the
    // message is the 64-byte digest of the file.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // OpenSSL returns 1 for a match, 0 for a mismatch and possibly a negative value for other
    // errors. Comparing with 1 keeps an error from counting as true.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                            static_cast<size_t>(signature.size()),
                            reinterpret_cast<const unsigned char *>(digest.constData()),
                            static_cast<size_t>(digest.size()))
        == 1;
}

bool VerifyUpdateSignature(const QByteArray &file, const QByteArray &signature, const QByteArray &publicKey)
{
    return VerifyUpdateDigest(UpdateDigest(file), signature, publicKey);
}
