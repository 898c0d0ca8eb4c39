/*
 * Checks the signed trailer of an update program and turns a verified download into the file that
 * may be started. VerifySignedProgram works on bytes in memory: it walks the trailer backwards
 * from the file's end, checks its magic, format and version text, then has OpenSSL verify the
 * Ed25519 signature over everything before the signature. VerifyUpdateProgram reads the file once,
 * runs that check, demands a version newer than the running one and writes back exactly the bytes
 * it checked; every failure after its start deletes the file through Refuse.
 */
#include "update/UpdateSignature.h"

#include "platform/TextFileWriter.h"
#include "update/UpdateSettings.h"
#include "update/VersionFunctions.h"
#include "update/VersionNumbers.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/evp.h>

#include <cstring>
#include <memory>

namespace
{

// Little-endian: the bytes 07 00 00 00 read as 7. Each byte goes through unsigned char so that one
// above 0x7F is not sign-extended into the upper bits.
quint32 ReadU32(const char* p)
{
    const auto b = [p](int i) { return quint32(static_cast<unsigned char>(p[i])); };
    return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}

bool Ed25519Verify(const QByteArray& publicKey, const char* message, size_t length, const char* signature)
{
    struct PkeyFree {
        void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
    };
    struct CtxFree {
        void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
    };
    std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
        reinterpret_cast<const unsigned char*>(publicKey.constData()), size_t(publicKey.size())));
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(EVP_MD_CTX_new());
    // Ed25519 takes no digest (null here) and is verified in one call over the whole message
    // rather than by updates.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // The caller guarantees kSignatureSize bytes at signature; only a result of exactly 1 counts
    // as valid, so error results are refusals too.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature),
               UpdateSignature::kSignatureSize, reinterpret_cast<const unsigned char*>(message), length)
        == 1;
}

bool Fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

// Deletes the refused program so that nothing can start it later, then reports why.
bool Refuse(const QString& path, QString* error, const QString& why)
{
    QFile::remove(path);
    return Fail(error, why);
}

} // namespace

bool VerifySignedProgram(
    const QByteArray& file, const QByteArray& publicKey, SignedProgram* info, QString* error)
{
    using namespace UpdateSignature;
    if (publicKey.size() != kPublicKeySize)
        return Fail(error, QStringLiteral("no valid trusted public key"));
    const qint64 size = file.size();
    // At least one byte must come before the fixed 80 trailer bytes, or the offsets below could
    // point before the data.
    if (size < kFixedTrailerSize + 1)
        return Fail(error, QStringLiteral("file too short to carry a signature"));

    const char* data = file.constData();
    // Offsets counted from the end: for a 1000-byte file the signature starts at 936, the magic at
    // 928, the format at 924 and the version length at 920.
    const qint64 signatureAt = size - kSignatureSize;
    const qint64 magicAt = signatureAt - 8;
    const qint64 formatAt = magicAt - 4;
    const qint64 lengthAt = formatAt - 4;
    if (std::memcmp(data + magicAt, kMagic, sizeof kMagic) != 0)
        return Fail(error, QStringLiteral("no signature trailer"));
    if (ReadU32(data + formatAt) != kFormat)
        return Fail(error, QStringLiteral("unknown signature trailer format"));
    const quint32 versionLength = ReadU32(data + lengthAt);
    // A version length below lengthAt keeps at least one program byte: with lengthAt 20, a length
    // of 20 is refused and 19 leaves a one-byte program at offset 0.
    if (versionLength == 0 || versionLength > quint32(kMaxVersionLength) || qint64(versionLength) >= lengthAt)
        return Fail(
            error, QStringLiteral("bad version length in the signature trailer, or no program before it"));
    const qint64 versionAt = lengthAt - versionLength;
    const QString version = QString::fromLatin1(data + versionAt, versionLength);
    if (!ParseVersionNumbers(version))
        return Fail(error, QStringLiteral("bad version text in the signature trailer"));

    // The signed message is bytes 0 up to signatureAt, so the version text and the length, format
    // and magic fields are covered as well as the program.
    if (!Ed25519Verify(publicKey, data, size_t(signatureAt), data + signatureAt))
        return Fail(error, QStringLiteral("the signature does not verify"));

    if (info) {
        info->programSize = versionAt;
        info->version = version;
    }
    return true;
}

bool VerifyUpdateProgram(const QString& path, QString* error)
{
    return VerifyUpdateProgram(path, UpdateSettings::TrustedPublicKey(),
        GetVersionInfoString(nullptr, QStringLiteral("FileVersion")), error);
}

bool VerifyUpdateProgram(
    const QString& path, const QByteArray& publicKey, const QString& runningVersion, QString* error)
{
    const QFileInfo fileInfo(path);
    // isFile follows links, so the link test must come first for a link to a regular file to be
    // refused.
    if (fileInfo.isSymLink() || !fileInfo.isFile())
        return Refuse(path, error, QStringLiteral("not a regular file: %1").arg(path));
    if (fileInfo.size() > UpdateSignature::kMaxProgramFileSize)
        return Refuse(path, error, QStringLiteral("file too large: %1").arg(path));

    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return Refuse(path, error, QStringLiteral("cannot read %1: %2").arg(path, in.errorString()));
    // One byte more than the limit is read, so a file that grew past it after the size test is
    // still caught below.
    const QByteArray bytes = in.read(UpdateSignature::kMaxProgramFileSize + 1);
    const bool readFailed = in.error() != QFileDevice::NoError;
    in.close();
    if (readFailed || bytes.size() > UpdateSignature::kMaxProgramFileSize)
        return Refuse(path, error, QStringLiteral("cannot read %1").arg(path));

    SignedProgram signedProgram;
    QString why;
    if (!VerifySignedProgram(bytes, publicKey, &signedProgram, &why))
        return Refuse(path, error, why);

    // Our own format, so no decimal reading: four numbers compared part by part, and the running
    // version must be one too, or nothing can be shown to be newer.
    const std::optional<VersionNumbers> offered = ParseVersionNumbers(signedProgram.version);
    const std::optional<VersionNumbers> running = ParseVersionNumbers(runningVersion);
    if (!running)
        return Refuse(
            path, error, QStringLiteral("the running version %1 is not four numbers").arg(runningVersion));
    if (!offered || !(*offered > *running))
        return Refuse(path, error,
            QStringLiteral("signed version %1 is not newer than the running %2")
                .arg(signedProgram.version, runningVersion));

    // Put exactly the verified bytes in place, as a new file of ours that nobody else holds open.
    // Every byte must reach the disk: a cut-off program never takes the name.
    const platform::WriteResult written
        = platform::WriteFileAtomically(path, bytes, platform::SymlinkPolicy::Refuse);
    if (!written.ok)
        return Refuse(path, error, QStringLiteral("cannot write %1: %2").arg(path, written.error));
    // Owner read, write and execute; group and others read and execute: mode 0755.
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    if (!QFile::setPermissions(path, mode))
        return Refuse(path, error, QStringLiteral("cannot make %1 executable").arg(path));
    if (error)
        error->clear();
    return true;
}
