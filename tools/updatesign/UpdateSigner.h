#pragma once
// Signing of update programs for the update server: Ed25519 key pairs and the signature trailer
// that the viewer checks before it starts a downloaded program (format described in
// viewer/update/UpdateSignature.h):
//
//   program | version (n bytes) | n (u32 LE) | format 1 (u32 LE) | "QVUPDSIG" | signature (64)
//
// where the signature covers every byte before it.

#include <QByteArray>
#include <QString>

namespace updatesign
{

constexpr int kKeySize = 32;

// A fresh key pair: the private key's 32-byte seed and the 32-byte public key.
bool GenerateKeyPair(QByteArray* privateSeed, QByteArray* publicKey, QString* error);
// The public key of a private seed.
bool PublicKeyOf(const QByteArray& privateSeed, QByteArray* publicKey, QString* error);

// Private key files hold the seed in PKCS#8 PEM (what `openssl genpkey -algorithm ed25519` writes).
QByteArray PrivateKeyToPem(const QByteArray& privateSeed);
bool PrivateKeyFromPem(const QByteArray& pem, QByteArray* privateSeed, QString* error);

// True for a version text the viewer accepts in the trailer: four numbers 0 to 65535 joined by
// points ("1.2.0.0"), at most 32 characters.
bool IsValidVersion(const QString& version);
// True when the data already ends in a signature trailer.
bool HasTrailer(const QByteArray& data);

// program followed by the signed trailer for version.
bool SignProgram(const QByteArray& program, const QString& version, const QByteArray& privateSeed,
    QByteArray* signedProgram, QString* error);
// The same without looking at the version bytes: for tests that need a correctly signed trailer
// with a version the viewer must refuse.
bool AppendTrailer(const QByteArray& program, const QByteArray& versionBytes, const QByteArray& privateSeed,
    QByteArray* signedProgram, QString* error);

} // namespace updatesign
