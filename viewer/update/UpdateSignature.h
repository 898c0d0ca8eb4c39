#pragma once
// The signature of a downloaded update program and its check.
//
// An update program carries an Ed25519 signature in a trailer appended to the program file
// (the program itself runs unchanged: nothing reads past the end of its image):
//
//   offset          bytes  content
//   0               L      the program
//   L               n      its version, four numbers 0 to 65535 joined by points
//                          ("1.2.0.0", see VersionNumbers.h), 7 to 32 bytes
//   L+n             4      n, unsigned little-endian
//   L+n+4           4      trailer format, unsigned little-endian, 1
//   L+n+8           8      magic "QVUPDSIG"
//   L+n+16          64     Ed25519 signature (RFC 8032, no pre-hash) over bytes 0 .. L+n+16,
//                          that is the program, its version and the three fields above
//
// So the version is signed together with the program bytes and cannot be exchanged, and a
// signature over a file of another format cannot be mistaken for one of ours. tools/updatesign
// makes key pairs and appends this trailer to a built program.

#include <QByteArray>
#include <QString>

namespace UpdateSignature
{
constexpr char kMagic[8] = { 'Q', 'V', 'U', 'P', 'D', 'S', 'I', 'G' };
constexpr quint32 kFormat = 1;
constexpr int kSignatureSize = 64;
constexpr int kPublicKeySize = 32;
constexpr int kMaxVersionLength = 32;
// Trailer bytes besides the version text.
constexpr int kFixedTrailerSize = 4 + 4 + 8 + kSignatureSize;
// Update programs larger than this are refused without being read.
constexpr qint64 kMaxProgramFileSize = qint64(1) << 30;
} // namespace UpdateSignature

struct SignedProgram {
    qint64 programSize = 0; // L: the program's own bytes at the start of the file
    QString version; // the signed version text
};

// Checks the trailer of a whole signed file and its signature against publicKey (32 raw bytes).
// True with *info filled when the signature is valid; otherwise false and *error says why.
bool VerifySignedProgram(
    const QByteArray& file, const QByteArray& publicKey, SignedProgram* info, QString* error);

// The check of a downloaded update program before it is started; the frame's update command runs
// it on the file the update dialog left (program folder + "quorvelupdate") and starts the file
// only when it returns true.
//
// True when all of these hold:
//  - path is a regular file (not a link) of at most kMaxProgramFileSize bytes;
//  - it carries the trailer above, and the signature verifies against the trusted public key
//    (UpdateSettings::TrustedPublicKey: the PublicKey setting or the built-in key);
//  - the signed version is newer than the running program's "FileVersion", both read as four
//    numbers compared part by part (no downgrade, no replay of the same version; a running
//    version that is not four numbers accepts nothing).
// On success the bytes that were verified are written back to path in one step (temporary file,
// every write checked, then rename) as a fresh file of this user, mode 0755, so what is started is
// exactly what was checked and is executable; a write cut short counts as a failure.
// On any failure the file at path is deleted (so it can never be started or handed over at the
// next start), the function returns false and *error (may be null) gets a reason for the log.
bool VerifyUpdateProgram(const QString& path, QString* error);
// The same with the trusted key and the running version (a dotted version such as "1.1.0.0")
// given explicitly.
bool VerifyUpdateProgram(
    const QString& path, const QByteArray& publicKey, const QString& runningVersion, QString* error);
