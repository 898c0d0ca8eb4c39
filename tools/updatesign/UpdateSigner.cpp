/*
 * Builds and checks Ed25519 keys and the signed trailer for update programs, using OpenSSL's EVP
 * interface. Keys pass between callers as raw 32-byte seeds. KeyFromSeed rebuilds an EVP_PKEY from
 * a seed on each call, and RawKey copies raw bytes back out. SignProgram checks the version text
 * and hands off to AppendTrailer, which appends version, length, format and magic, then signs all
 * of those bytes and appends the 64-byte signature. HasTrailer looks only for the magic at its
 * fixed distance from the end.
 */
#include "UpdateSigner.h"

#include "update/VersionNumbers.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstring>
#include <memory>

namespace updatesign
{

namespace
{

// The array has no terminating zero, so sizeof kMagic is 8, which is what the append and memcmp
// rely on.
constexpr char kMagic[8] = { 'Q', 'V', 'U', 'P', 'D', 'S', 'I', 'G' };
constexpr quint32 kFormat = 1;
constexpr int kSignatureSize = 64;

// Deleters let unique_ptr free each OpenSSL object on every early return.
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Returns false so callers can write return Fail(...). The error pointer may be null.
bool Fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

// Little-endian: 0x01020304 is appended as the bytes 04 03 02 01.
void AppendU32(QByteArray& out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// Returns null for a seed of the wrong length, such as 31 bytes, or when OpenSSL rejects it.
Pkey KeyFromSeed(const QByteArray& seed)
{
    if (seed.size() != kKeySize)
        return nullptr;
    return Pkey(EVP_PKEY_new_raw_private_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(seed.constData()), kKeySize));
}

// The length is in/out. The call fails if OpenSSL reports anything other than 32 bytes, and out
// stays resized to 32 either way.
bool RawKey(EVP_PKEY* key, bool isPrivate, QByteArray* out)
{
    size_t length = kKeySize;
    out->resize(kKeySize);
    auto* data = reinterpret_cast<unsigned char*>(out->data());
    const int ok = isPrivate ? EVP_PKEY_get_raw_private_key(key, data, &length)
                             : EVP_PKEY_get_raw_public_key(key, data, &length);
    return ok == 1 && length == size_t(kKeySize);
}

} // namespace

bool GenerateKeyPair(QByteArray* privateSeed, QByteArray* publicKey, QString* error)
{
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
    EVP_PKEY* raw = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &raw) != 1)
        return Fail(error, QStringLiteral("cannot generate an Ed25519 key"));
    // The key is freed by Pkey only after keygen succeeded and set raw.
    Pkey key(raw);
    if (!RawKey(key.get(), true, privateSeed) || !RawKey(key.get(), false, publicKey))
        return Fail(error, QStringLiteral("cannot read the generated key"));
    return true;
}

bool PublicKeyOf(const QByteArray& privateSeed, QByteArray* publicKey, QString* error)
{
    Pkey key = KeyFromSeed(privateSeed);
    if (!key || !RawKey(key.get(), false, publicKey))
        return Fail(error, QStringLiteral("not an Ed25519 private key"));
    return true;
}

// Returns empty on any failure. The PEM bytes are copied out of the memory BIO before the BIO is
// freed.
QByteArray PrivateKeyToPem(const QByteArray& privateSeed)
{
    Pkey key = KeyFromSeed(privateSeed);
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    if (!key || !bio
        || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return {};
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, int(length));
}

bool PrivateKeyFromPem(const QByteArray& pem, QByteArray* privateSeed, QString* error)
{
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    if (!bio)
        return Fail(error, QStringLiteral("out of memory"));
    Pkey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    // The type check rejects PEM private keys of other algorithms even when they parse.
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519 || !RawKey(key.get(), true, privateSeed))
        return Fail(error, QStringLiteral("not an Ed25519 private key in PEM"));
    return true;
}

bool IsValidVersion(const QString& version)
{
    return version.size() <= 32 && ParseVersionNumbers(version).has_value();
}

bool HasTrailer(const QByteArray& data)
{
    // The smallest trailer is 64 + 8 + 4 + 4 = 80 bytes. Only the magic is compared, 72 bytes
    // before the end.
    if (data.size() < kSignatureSize + 16)
        return false;
    return std::memcmp(data.constData() + data.size() - kSignatureSize - 8, kMagic, 8) == 0;
}

bool SignProgram(const QByteArray& program, const QString& version, const QByteArray& privateSeed,
    QByteArray* signedProgram, QString* error)
{
    if (!IsValidVersion(version))
        return Fail(error, QStringLiteral("the version must be four numbers 0 to 65535, such as 1.2.0.0"));
    // Valid versions are digits and points, so the Latin-1 conversion is exact.
    return AppendTrailer(program, version.toLatin1(), privateSeed, signedProgram, error);
}

bool AppendTrailer(const QByteArray& program, const QByteArray& versionBytes, const QByteArray& privateSeed,
    QByteArray* signedProgram, QString* error)
{
    Pkey key = KeyFromSeed(privateSeed);
    if (!key)
        return Fail(error, QStringLiteral("not an Ed25519 private key"));

    QByteArray out = program;
    out.append(versionBytes);
    AppendU32(out, quint32(versionBytes.size()));
    AppendU32(out, kFormat);
    out.append(kMagic, sizeof kMagic);

    std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(EVP_MD_CTX_new());
    unsigned char signature[kSignatureSize];
    size_t signatureLength = sizeof signature;
    // Ed25519 takes a null digest and must be signed in one shot with EVP_DigestSign.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1
        || EVP_DigestSign(ctx.get(), signature, &signatureLength,
               reinterpret_cast<const unsigned char*>(out.constData()), size_t(out.size()))
            != 1
        || signatureLength != sizeof signature)
        return Fail(error, QStringLiteral("signing failed"));
    out.append(reinterpret_cast<const char*>(signature), kSignatureSize);
    *signedProgram = out;
    return true;
}

} // namespace updatesign
