// updatesign: keys and signatures for the viewer's update programs.
//
//   updatesign keygen <private-key.pem> <public-key.txt>
//       Makes an Ed25519 key pair. The private key (PKCS#8 PEM, mode 0600) is never overwritten;
//       keep it off the build machines and out of the source tree. The public key file holds one
//       base64 line: the value of the viewer's Update/PublicKey setting or its built-in key.
//   updatesign pubkey <private-key.pem>
//       Prints the base64 public key of a private key.
//   updatesign sign <private-key.pem> <version> <program> <output>
//       Writes program + signature trailer to output (the server's quorvel.bin). version is the
//       program's own version, four numbers such as 1.2.0.0; the viewer starts the program only when this
//       version is newer than its own.
#include "UpdateSigner.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

namespace
{

int Usage()
{
    std::fprintf(stderr,
        "usage: updatesign keygen <private-key.pem> <public-key.txt>\n"
        "       updatesign pubkey <private-key.pem>\n"
        "       updatesign sign <private-key.pem> <version> <program> <output>\n");
    return 2;
}

int Error(const QString& text)
{
    std::fprintf(stderr, "updatesign: %s\n", qPrintable(text));
    return 1;
}

bool ReadFile(const QString& path, QByteArray* data, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    *data = file.readAll();
    return true;
}

bool LoadPrivateKey(const QString& path, QByteArray* seed, QString* error)
{
    QByteArray pem;
    if (!ReadFile(path, &pem, error))
        return false;
    if (!updatesign::PrivateKeyFromPem(pem, seed, error)) {
        *error = path + QStringLiteral(": ") + *error;
        return false;
    }
    return true;
}

int KeyGen(const QString& privatePath, const QString& publicPath)
{
    QByteArray seed;
    QByteArray publicKey;
    QString error;
    if (!updatesign::GenerateKeyPair(&seed, &publicKey, &error))
        return Error(error);
    const QByteArray pem = updatesign::PrivateKeyToPem(seed);
    if (pem.isEmpty())
        return Error(QStringLiteral("cannot encode the private key"));

    QFile privateFile(privatePath);
    if (!privateFile.open(
            QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return Error(QStringLiteral("cannot create %1 (it must not exist yet): %2")
                         .arg(privatePath, privateFile.errorString()));
    if (privateFile.write(pem) != pem.size() || !privateFile.flush())
        return Error(QStringLiteral("cannot write %1").arg(privatePath));
    privateFile.close();

    QSaveFile publicFile(publicPath);
    const QByteArray line = publicKey.toBase64() + '\n';
    if (!publicFile.open(QIODevice::WriteOnly) || publicFile.write(line) != line.size()
        || !publicFile.commit())
        return Error(QStringLiteral("cannot write %1").arg(publicPath));
    std::printf("%s", line.constData());
    return 0;
}

int PubKey(const QString& privatePath)
{
    QByteArray seed;
    QByteArray publicKey;
    QString error;
    if (!LoadPrivateKey(privatePath, &seed, &error) || !updatesign::PublicKeyOf(seed, &publicKey, &error))
        return Error(error);
    std::printf("%s\n", publicKey.toBase64().constData());
    return 0;
}

int Sign(
    const QString& privatePath, const QString& version, const QString& programPath, const QString& outputPath)
{
    QByteArray seed;
    QString error;
    if (!LoadPrivateKey(privatePath, &seed, &error))
        return Error(error);
    QByteArray program;
    if (!ReadFile(programPath, &program, &error))
        return Error(error);
    if (program.isEmpty())
        return Error(QStringLiteral("%1 is empty").arg(programPath));
    if (updatesign::HasTrailer(program))
        return Error(QStringLiteral("%1 is already signed").arg(programPath));
    QByteArray signedProgram;
    if (!updatesign::SignProgram(program, version, seed, &signedProgram, &error))
        return Error(error);
    QSaveFile output(outputPath);
    if (!output.open(QIODevice::WriteOnly) || output.write(signedProgram) != signedProgram.size()
        || !output.commit())
        return Error(QStringLiteral("cannot write %1").arg(outputPath));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 3 && args[0] == QLatin1String("keygen"))
        return KeyGen(args[1], args[2]);
    if (args.size() == 2 && args[0] == QLatin1String("pubkey"))
        return PubKey(args[1]);
    if (args.size() == 5 && args[0] == QLatin1String("sign"))
        return Sign(args[1], args[2], args[3], args[4]);
    return Usage();
}
