// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "update/update_signature.h"
#include "update/update_signing.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Gives an empty array for a file that cannot be opened as well as for an empty one, so a caller
// has to check the size or compare the content to notice a missing file.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives the exit code, or -1 if the program could not be started, took longer than 60 s or
// crashed. On a failed start or a timeout, *out keeps its former content.
int run(const QString &program, const QStringList &args, QByteArray *out = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return -1;
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

int runTool(const QStringList &args, QByteArray *out = nullptr)
{
    return run(QStringLiteral(UPDATE_SIGN_TOOL), args, out);
}

// Plain Ed25519 over the whole message, through the openssl tool.
QByteArray signWhole(const QByteArray &privatePem, const QByteArray &message)
{
    // Holds the private key just for the duration of the call: the folder and all in it are
    // removed on return, after readAll() has taken the signature.
    QTemporaryDir dir;
    const QString key = dir.filePath(QStringLiteral("k.pem")), in = dir.filePath(QStringLiteral("m")),
                  out = dir.filePath(QStringLiteral("s"));
    // Each QFile is closed at the end of its pass, so both files are completely written before
    // openssl opens them.
    for (const auto &[path, bytes] : {std::pair {key, privatePem}, std::pair {in, message}}) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return {};
    }
    // With -rawin the tool takes the input as the message itself and not as a ready-made hash. Any
    // failure, a missing tool included, comes back as an empty array.
    if (run(QStringLiteral("openssl"),
            {QStringLiteral("pkeyutl"), QStringLiteral("-sign"), QStringLiteral("-inkey"), key,
             QStringLiteral("-rawin"), QStringLiteral("-in"), in, QStringLiteral("-out"), out})
        != 0)
        return {};
    return readAll(out);
}
} // namespace

// A signature is Ed25519 over the SHA-512 digest of the file. The tests approach this from several
// sides: the verifier against altered input, the decoding of the public key, the separate signing
// tool, and openssl as an independent signer. They share no state; each makes the keys it needs.
class TestUpdateSignature : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void verify_data();
    void verify();
    void publicKeyHex_data();
    void publicKeyHex();
    void compiledKeyIsTheDemoKey();
    void toolSignsWhatTheProgramAccepts();
    void toolKeepsKeysOutOfWorkTrees();
    void digestOfAStream_data();
    void digestOfAStream();
    void openSslToolSignsTheSameWay();
};

void TestUpdateSignature::verify_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<bool>("accepted");

    const UpdateKeyPair vendor = GenerateUpdateKeyPair();
    const UpdateKeyPair other = GenerateUpdateKeyPair();
    QVERIFY(!vendor.privatePem.isEmpty() && !other.privatePem.isEmpty());
    // The literal is split after \x7f because E is a hex digit and would otherwise be read as part
    // of the escape. 18 bytes repeated 500 times give 9000, so the byte at 4000 changed below lies
    // well inside.
    const QByteArray file = QByteArray("\x7f"
                                       "ELF program bytes ",
                                       18)
                                .repeated(500);
    const QByteArray good = SignUpdate(vendor.privatePem, file);
    QCOMPARE(good.size(), kUpdateSignatureSize);

    QByteArray tamperedFile = file;
    // XOR with a single bit surely changes the byte, whatever its value, and leaves the length
    // alone.
    tamperedFile[4000] = char(tamperedFile[4000] ^ 0x01);
    QByteArray tamperedSig = good;
    tamperedSig[10] = char(tamperedSig[10] ^ 0x80);

    QTest::newRow("vendor signature") << file << good << vendor.publicKey << true;
    QTest::newRow("one bit of the file changed") << tamperedFile << good << vendor.publicKey << false;
    QTest::newRow("one bit of the signature changed") << file << tamperedSig << vendor.publicKey << false;
    QTest::newRow("signed by another key") << file << SignUpdate(other.privatePem, file) << vendor.publicKey << false;
    QTest::newRow("truncated file") << file.left(file.size() - 1) << good << vendor.publicKey << false;
    QTest::newRow("no signature") << file << QByteArray() << vendor.publicKey << false;
    QTest::newRow("signature cut short") << file << good.left(63) << vendor.publicKey << false;
    // A valid signature followed by one more byte is refused: the length has to match exactly, and
    // nothing is cut off to make it fit.
    QTest::newRow("signature with a byte more") << file << good + 'x' << vendor.publicKey << false;
    // The vendor's key over the digest of nothing: an empty file is still refused.
    const QByteArray emptyDigest
        = QByteArray::fromHex("cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
                              "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e");
    // SignUpdateDigest() takes the digest directly, so the signature is a real one by the right
    // key. The refusal therefore rests on the file being empty, not on a mismatch.
    QTest::newRow("empty file, signed") << QByteArray() << SignUpdateDigest(vendor.privatePem, emptyDigest)
                                        << vendor.publicKey << false;
    // A signature over the file itself, as an older tool made it, is not one over its digest.
    QTest::newRow("signed the file, not its digest")
        << file << signWhole(vendor.privatePem, file) << vendor.publicKey << false;
    // A missing or short key must lead to a plain refusal. An Ed25519 public key has 32 bytes, so
    // 31 is one too few.
    QTest::newRow("no key") << file << good << QByteArray() << false;
    QTest::newRow("key cut short") << file << good << vendor.publicKey.left(31) << false;
}

void TestUpdateSignature::verify()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, signature);
    QFETCH(QByteArray, key);
    QFETCH(bool, accepted);
    QCOMPARE(VerifyUpdateSignature(file, signature, key), accepted);
}

void TestUpdateSignature::publicKeyHex_data()
{
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QByteArray>("raw");
    const QByteArray raw = QByteArray::fromHex("00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF");
    QTest::newRow("lower and upper case")
        << QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF") << raw;
    QTest::newRow("63 digits") << QStringLiteral("0011223344556677889aabbccddeeff00112233445566778899aabbccddeeff")
                               << QByteArray();
    QTest::newRow("65 digits") << QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff0")
                               << QByteArray();
    // These have the right length of 64 characters, and just the last two are not hex digits, so a
    // length check alone would let them through.
    QTest::newRow("not hex") << QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeegg")
                             << QByteArray();
    // Also 64 characters, with a blank in place of one digit. QByteArray::fromHex() skips
    // characters that are not hex digits, so the decoder has to refuse such text itself.
    QTest::newRow("blank inside") << QStringLiteral("00112233445566778899aabbccddeeff 0112233445566778899aabbccddeeff")
                                  << QByteArray();
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestUpdateSignature::publicKeyHex()
{
    QFETCH(QString, hex);
    QFETCH(QByteArray, raw);
    QCOMPARE(DecodePublicKeyHex(hex), raw);
}

void TestUpdateSignature::compiledKeyIsTheDemoKey()
{
    // Stands before the skip, so a build with a vendor key still has the size of its key checked.
    QCOMPARE(VendorPublicKey().size(), kUpdatePublicKeySize);
    const QString demoKey = QStringLiteral(UPDATE_DEMO_PRIVATE_KEY);
    if (demoKey.isEmpty())
        QSKIP("built with a vendor key; there is no demo key to compare with");
    // The demo key lives in the build directory, never in the source tree (CTest says where
    // the build directory is).
    const QString binary = qEnvironmentVariable("QUELVAR_TEST_BINARY_DIR");
    // Canonical paths resolve links on both sides, and the path of a missing file is empty, so a
    // missing key fails here too. The slash at the end keeps a neighbour such as "build2" from
    // passing as a part of "build".
    if (!binary.isEmpty())
        QVERIFY(QFileInfo(demoKey).canonicalFilePath().startsWith(QDir(binary).canonicalPath() + u'/'));
    QCOMPARE(PublicKeyOfPrivatePem(readAll(demoKey)), VendorPublicKey());
}

void TestUpdateSignature::toolSignsWhatTheProgramAccepts()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString keys = dir.filePath(QStringLiteral("keys"));
    QByteArray printed;
    QCOMPARE(runTool({QStringLiteral("keygen"), keys}, &printed), 0);
    const QString priv = QDir(keys).filePath(QStringLiteral("update-private.pem"));
    const QByteArray pubHex = readAll(QDir(keys).filePath(QStringLiteral("update-public.hex"))).trimmed();
    QCOMPARE(printed.trimmed(), pubHex);
    // Masks out the read bits for group and others and expects nothing to be left, so just those
    // two are tested.
    QCOMPARE(QFile::permissions(priv) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    // A second keygen never overwrites a key.
    QVERIFY(runTool({QStringLiteral("keygen"), keys}) != 0);
    QCOMPARE(PublicKeyOfPrivatePem(readAll(priv)).toHex(), pubHex);

    const QString release = dir.filePath(QStringLiteral("qvr.exe"));
    QFile f(release);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // 70000 bytes are more than 64 KiB (65536), so signing in pieces of that size takes more than
    // one read.
    f.write(QByteArray(70000, 'r'));
    // Flushes the buffered bytes; without it the tool, a separate process, could sign a file that
    // is still incomplete.
    f.close();
    QCOMPARE(runTool({QStringLiteral("sign"), priv, release}), 0);
    const QByteArray sig = readAll(release + QStringLiteral(".sig"));
    QCOMPARE(sig.size(), kUpdateSignatureSize);
    // The signature made by the tool goes through the same function and key decoding that the
    // update code offers, so the two cannot drift apart unnoticed. The tool's own verify command
    // then has to agree.
    QVERIFY(VerifyUpdateSignature(readAll(release), sig, DecodePublicKeyHex(QString::fromLatin1(pubHex))));
    QCOMPARE(
        runTool({QStringLiteral("verify"), QString::fromLatin1(pubHex), release, release + QStringLiteral(".sig")}), 0);
    QCOMPARE(runTool({QStringLiteral("pubkey"), priv}, &printed), 0);
    QCOMPARE(printed.trimmed(), pubHex);

    // Another key's verdict on the same signature.
    QCOMPARE(runTool({QStringLiteral("keygen"), dir.filePath(QStringLiteral("other"))}, &printed), 0);
    // printed now holds the public key of the second pair, since the keygen call above replaced
    // its content.
    QVERIFY(runTool({QStringLiteral("verify"), QString::fromLatin1(printed.trimmed()), release,
                     release + QStringLiteral(".sig")})
            != 0);
}

void TestUpdateSignature::toolKeepsKeysOutOfWorkTrees()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The .git folder marks the top of a work tree. The key folder asked for lies two levels below
    // it and does not exist yet, so the tool has to look through the parent folders.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("project/.git")));
    const QString keys = dir.filePath(QStringLiteral("project/secrets/keys"));
    QVERIFY(runTool({QStringLiteral("keygen"), keys}) != 0);
    // The refusal has to come before anything is created, so not even an empty key folder may be
    // left.
    QVERIFY(!QFileInfo::exists(keys));
}

void TestUpdateSignature::digestOfAStream_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("one byte") << 1;
    QTest::newRow("one read piece") << 64 * 1024;
    // 3 * 65536 + 17 is 196625 bytes: three full pieces and a short last one, which must enter the
    // digest with its 17 bytes and not as a full buffer.
    QTest::newRow("pieces and a remainder") << 3 * 64 * 1024 + 17;
}

void TestUpdateSignature::digestOfAStream()
{
    QFETCH(int, size);
    QByteArray bytes(size, Qt::Uninitialized);
    // A fixed pattern, so a failure can be repeated. The largest product, 196624 * 131, is about
    // 25.8 million and fits an int.
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 131) >> 3);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f"));
    QFile w(path);
    QVERIFY(w.open(QIODevice::WriteOnly) && w.write(bytes) == size);
    w.close();
    QFile r(path);
    QVERIFY(r.open(QIODevice::ReadOnly));
    // r was opened anew and stands at the start of the file, so the digest covers all of it.
    const QByteArray streamed = UpdateFileDigest(r);
    QCOMPARE(streamed.size(), kUpdateDigestSize);
    QCOMPARE(streamed, UpdateDigest(bytes));
    // Compares with Qt's own SHA-512 as well; otherwise the two functions could agree with each
    // other on a wrong digest.
    QCOMPARE(streamed, QCryptographicHash::hash(bytes, QCryptographicHash::Sha512));
}

// The format is plain Ed25519 over the SHA-512 digest, so that a vendor can sign with the
// openssl tool alone; and the signing tool reads its file as a stream.
void TestUpdateSignature::openSslToolSignsTheSameWay()
{
    const UpdateKeyPair vendor = GenerateUpdateKeyPair();
    const QByteArray file = QByteArray("release ").repeated(40000);
    // Here the digest is the message that openssl signs, in contrast to verify_data(), where it
    // signs the file itself and the result is refused.
    const QByteArray viaTool = signWhole(vendor.privatePem, UpdateDigest(file));
    if (viaTool.isEmpty())
        QSKIP("no openssl tool");
    QVERIFY(VerifyUpdateSignature(file, viaTool, vendor.publicKey));
    // Equality is stricter than the check before it: both signers must give the same bytes, not
    // just two signatures that verify.
    QCOMPARE(viaTool, SignUpdate(vendor.privatePem, file)); // Ed25519 signatures are deterministic
}

QTEST_GUILESS_MAIN(TestUpdateSignature)
#include "tst_update_signature.moc"
