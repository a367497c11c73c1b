// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// The vendor's signing tool for program updates.
//   quelvar-sign keygen DIR            key pair into DIR/update-private.pem and DIR/update-public.hex
//   quelvar-sign pubkey PRIVATE.pem    prints the public key as 64 hex digits (the build setting)
//   quelvar-sign sign PRIVATE.pem FILE [SIG]   64-byte raw signature into SIG (default FILE.sig)
//   quelvar-sign verify PUBLIC_HEX FILE SIG    exit 0 when the signature is good
// The signature is Ed25519 over the file's SHA-512 digest, and the file is read as a stream,
// so that a release of any size is signed without holding it in memory. The same with the
// openssl tool:
//   openssl dgst -sha512 -binary FILE > FILE.sha512
//   openssl pkeyutl -sign -inkey PRIVATE.pem -rawin -in FILE.sha512 -out FILE.sig
#include "update/update_signature.h"
#include "update/update_signing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <sys/stat.h>

namespace {

int usage()
{
    std::fputs("usage: quelvar-sign keygen DIR\n"
               "       quelvar-sign pubkey PRIVATE.pem\n"
               "       quelvar-sign sign PRIVATE.pem FILE [SIG]\n"
               "       quelvar-sign verify PUBLIC_HEX FILE SIG\n",
               stderr);
    return 2;
}

int fail(const QString &message)
{
    std::fprintf(stderr, "quelvar-sign: %s\n", message.toLocal8Bit().constData());
    return 1;
}

// The file's digest, read piece by piece; empty when it cannot be read or is empty.
QByteArray fileDigest(const QString &path, QString *problem)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *problem = QStringLiteral("cannot read %1").arg(path);
        return {};
    }
    const QByteArray digest = UpdateFileDigest(f);
    if (digest.isEmpty())
        *problem = f.size() == 0 ? QStringLiteral("%1 is empty; an empty file is never accepted as an update").arg(path)
                                 : QStringLiteral("cannot read %1").arg(path);
    return digest;
}

bool readFile(const QString &path, QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    bytes = f.readAll();
    return f.error() == QFileDevice::NoError;
}

bool writeFile(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    f.setPermissions(permissions);
    return f.write(bytes) == bytes.size() && f.flush();
}

// A key inside a git work tree is one "git add" away from being published.
QString enclosingWorkTree(const QString &dir)
{
    // Walks up by name: the folder itself and some of its parents may not exist yet.
    QString path = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    for (;;) {
        if (QFileInfo::exists(path + QStringLiteral("/.git")))
            return path;
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            return {};
        path = parent;
    }
}

int keygen(const QString &dir)
{
    const QString tree = enclosingWorkTree(dir);
    if (!tree.isEmpty())
        return fail(QStringLiteral("%1 is inside the git work tree %2; keep private keys outside any repository")
                        .arg(dir, tree));
    if (!QDir().mkpath(dir))
        return fail(QStringLiteral("cannot make %1").arg(dir));
    const UpdateKeyPair pair = GenerateUpdateKeyPair();
    if (pair.privatePem.isEmpty())
        return fail(QStringLiteral("key generation failed"));
    const QString priv = QDir(dir).filePath(QStringLiteral("update-private.pem"));
    const QString pub = QDir(dir).filePath(QStringLiteral("update-public.hex"));
    ::umask(077);
    if (!writeFile(priv, pair.privatePem, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fail(QStringLiteral("cannot write %1 (it must not exist yet)").arg(priv));
    if (!writeFile(pub, pair.publicKey.toHex() + '\n',
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther))
        return fail(QStringLiteral("cannot write %1").arg(pub));
    std::printf("%s\n", pair.publicKey.toHex().constData());
    return 0;
}

int pubkey(const QString &keyFile)
{
    QByteArray pem;
    if (!readFile(keyFile, pem))
        return fail(QStringLiteral("cannot read %1").arg(keyFile));
    const QByteArray pub = PublicKeyOfPrivatePem(pem);
    if (pub.isEmpty())
        return fail(QStringLiteral("%1 holds no Ed25519 private key").arg(keyFile));
    std::printf("%s\n", pub.toHex().constData());
    return 0;
}

int sign(const QString &keyFile, const QString &file, const QString &sigFile)
{
    QByteArray pem;
    if (!readFile(keyFile, pem))
        return fail(QStringLiteral("cannot read %1").arg(keyFile));
    QString problem;
    const QByteArray digest = fileDigest(file, &problem);
    if (digest.isEmpty())
        return fail(problem);
    const QByteArray signature = SignUpdateDigest(pem, digest);
    if (signature.isEmpty())
        return fail(QStringLiteral("%1 holds no Ed25519 private key").arg(keyFile));
    QFile::remove(sigFile);
    if (!writeFile(sigFile, signature,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther))
        return fail(QStringLiteral("cannot write %1").arg(sigFile));
    return 0;
}

int verify(const QString &publicHex, const QString &file, const QString &sigFile)
{
    const QByteArray key = DecodePublicKeyHex(publicHex);
    if (key.isEmpty())
        return fail(QStringLiteral("the public key must be 64 hex digits"));
    QByteArray signature;
    if (!readFile(sigFile, signature))
        return fail(QStringLiteral("cannot read %1").arg(sigFile));
    QString problem;
    const QByteArray digest = fileDigest(file, &problem);
    if (digest.isEmpty())
        return fail(problem);
    if (!VerifyUpdateDigest(digest, signature, key))
        return fail(QStringLiteral("the signature of %1 does not verify").arg(file));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const QString command = args.value(0);
    if (command == QLatin1String("keygen") && args.size() == 2)
        return keygen(args[1]);
    if (command == QLatin1String("pubkey") && args.size() == 2)
        return pubkey(args[1]);
    if (command == QLatin1String("sign") && (args.size() == 3 || args.size() == 4))
        return sign(args[1], args[2], args.size() == 4 ? args[3] : args[2] + QStringLiteral(".sig"));
    if (command == QLatin1String("verify") && args.size() == 4)
        return verify(args[1], args[2], args[3]);
    return usage();
}
