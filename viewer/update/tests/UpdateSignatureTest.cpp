#include "UpdateSigner.h"
#include "testing/TestFiles.h"

#include "testing/CappedChild.h"
#include "testing/TestEnv.h"
#include "update/UpdateSettings.h"
#include "update/UpdateSignature.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <functional>

namespace
{

using testfiles::ReadAllOrEmpty;

struct KeyPair {
    QByteArray seed;
    QByteArray publicKey;
};

KeyPair ThrowawayKey()
{
    KeyPair k;
    QString error;
    EXPECT_TRUE(updatesign::GenerateKeyPair(&k.seed, &k.publicKey, &error)) << error.toStdString();
    return k;
}

QByteArray ProgramBytes()
{
    QByteArray bytes("\x7f"
                     "ELF fake program ");
    QRandomGenerator generator(42);
    for (int i = 0; i < 5000; ++i)
        bytes.append(char(generator.bounded(256)));
    return bytes;
}

QByteArray Signed(const QByteArray& program, const QString& version, const KeyPair& key)
{
    QByteArray out;
    QString error;
    EXPECT_TRUE(updatesign::SignProgram(program, version, key.seed, &out, &error)) << error.toStdString();
    return out;
}

// A correctly signed trailer around any version bytes, even ones the signer would refuse.
QByteArray SignedRaw(const QByteArray& program, const QByteArray& version, const KeyPair& key)
{
    QByteArray out;
    QString error;
    EXPECT_TRUE(updatesign::AppendTrailer(program, version, key.seed, &out, &error)) << error.toStdString();
    return out;
}

bool WriteFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

class VerifyUpdateProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("quorvelupdate"));
    }
    QTemporaryDir dir;
    QString path;
    KeyPair key = ThrowawayKey();
    QByteArray program = ProgramBytes();
};

TEST_F(VerifyUpdateProgramTest, SignedNewerProgramIsAcceptedAndMadeExecutable)
{
    const QByteArray file = Signed(program, QStringLiteral("1.2.0.0"), key);
    ASSERT_TRUE(WriteFile(path, file));
    QString error = QStringLiteral("stale");
    EXPECT_TRUE(VerifyUpdateProgram(path, key.publicKey, QStringLiteral("1.1.0.0"), &error))
        << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(ReadAllOrEmpty(path), file);
    const QFileInfo info(path);
    EXPECT_TRUE(info.isExecutable());
    EXPECT_TRUE(info.permissions() & QFileDevice::ExeOther);
    EXPECT_FALSE(info.permissions() & QFileDevice::WriteOther);

    SignedProgram parts;
    EXPECT_TRUE(VerifySignedProgram(file, key.publicKey, &parts, nullptr));
    EXPECT_EQ(parts.programSize, program.size());
    EXPECT_EQ(parts.version, QStringLiteral("1.2.0.0"));
}

TEST_F(VerifyUpdateProgramTest, EverythingElseIsRefusedAndDeleted)
{
    const KeyPair otherKey = ThrowawayKey();
    const QByteArray good = Signed(program, QStringLiteral("1.2.0.0"), key);
    const auto flip = [](QByteArray data, qsizetype at) {
        data[at] = char(data[at] ^ 0x01);
        return data;
    };
    const qsizetype versionAt = program.size();
    const struct {
        const char* name;
        QByteArray file;
    } cases[] = {
        { "unsigned", program },
        { "empty", QByteArray() },
        { "program byte changed", flip(good, 100) },
        { "first byte changed", flip(good, 0) },
        { "signed version changed",
            [&] {
                QByteArray d = good;
                d[versionAt + 2] = '3'; // 1.2.0.0 -> 1.3.0.0
                return d;
            }() },
        { "signature changed", flip(good, good.size() - 1) },
        { "trailer cut", good.left(good.size() - 10) },
        { "bytes after the signature", good + QByteArray("x") },
        { "trailer moved into the program", good + good.right(64 + 16 + 7) },
        { "other key", Signed(program, QStringLiteral("1.2.0.0"), otherKey) },
        { "signed older", Signed(program, QStringLiteral("1.0.0.0"), key) },
        { "signed equal", Signed(program, QStringLiteral("1.1.0.0"), key) },
        { "signed equal as decimal", SignedRaw(program, "1.10", key) },
        { "only a trailer", Signed(QByteArray(), QStringLiteral("1.2.0.0"), key) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFile(path, c.file));
        QString error;
        EXPECT_FALSE(VerifyUpdateProgram(path, key.publicKey, QStringLiteral("1.1.0.0"), &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(QFile::exists(path)) << "a refused program must not stay to be started";
    }
}

TEST_F(VerifyUpdateProgramTest, SignedVersionIsComparedAsFourNumbers)
{
    // As decimals 1.10.0.0 would be 1.1000 and 1.9.0.0 1.900: an older program would pass.
    const struct {
        const char* offered;
        bool accepted;
    } cases[] = {
        { "1.9.0.0", false },
        { "1.1.0.1", false },
        { "1.10.0.0", false },
        { "1.2.0.0", false },
        { "0.99.0.0", false },
        { "1.09.0.0", false },
        { "1.10.0.1", true },
        { "1.11.0.0", true },
        { "2.0.0.0", true },
        { "1.010.0.1", true },
        { "65535.65535.65535.65535", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offered);
        const QByteArray file = Signed(program, QString::fromLatin1(c.offered), key);
        ASSERT_TRUE(WriteFile(path, file));
        QString error;
        EXPECT_EQ(VerifyUpdateProgram(path, key.publicKey, QStringLiteral("1.10.0.0"), &error), c.accepted)
            << error.toStdString();
        EXPECT_EQ(QFile::exists(path), c.accepted);
        if (c.accepted)
            EXPECT_EQ(ReadAllOrEmpty(path), file);
        else
            EXPECT_FALSE(error.isEmpty());
    }
}

TEST_F(VerifyUpdateProgramTest, SignedVersionThatIsNotFourNumbersIsRefused)
{
    for (const char* version : { "2", "2.0", "2.0.0", "2.0.0.0.0", "2.0.0.65536", "99999999999.0.0.0",
             "2..0.0", ".2.0.0", "2.0.0.", " 2.0.0.0", "2.0.0.0 ", "+2.0.0.0", "2.-1.0.0", "2.0x1.0.0",
             "a.b.c.d", "1e3.0.0.0", "2.0.0.0\n", "\xb2.0.0.0" }) {
        SCOPED_TRACE(version);
        const QByteArray file = SignedRaw(program, version, key);
        EXPECT_FALSE(VerifySignedProgram(file, key.publicKey, nullptr, nullptr));
        ASSERT_TRUE(WriteFile(path, file));
        QString error;
        EXPECT_FALSE(VerifyUpdateProgram(path, key.publicKey, QStringLiteral("1.1.0.0"), &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(QFile::exists(path));
    }
}

TEST_F(VerifyUpdateProgramTest, RunningVersionThatIsNotFourNumbersAcceptsNothing)
{
    const QByteArray file = Signed(program, QStringLiteral("9.0.0.0"), key);
    for (const char* running : { "", "1.1", "1.100", "garbage", "1.1.0.0.0" }) {
        SCOPED_TRACE(running);
        ASSERT_TRUE(WriteFile(path, file));
        QString error;
        EXPECT_FALSE(VerifyUpdateProgram(path, key.publicKey, QString::fromLatin1(running), &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(QFile::exists(path));
    }
}

TEST_F(VerifyUpdateProgramTest, RewriteCutShortByAFullDiskIsAFailure)
{
    // A 6,087-byte signed program on a disk with room for 4,096 bytes per file: the verified
    // rewrite cannot finish, so nothing may be reported as verified, nothing cut-off or executable
    // may stay, and the running program beside it is left alone.
    const QByteArray file = Signed((program + program).left(6087 - 80 - 7), QStringLiteral("1.2.0.0"), key);
    ASSERT_EQ(file.size(), 6087);
    const QString viewer = dir.filePath(QStringLiteral("quorvel"));
    ASSERT_TRUE(WriteFile(viewer, "the running program"));
    ASSERT_TRUE(WriteFile(path, file));

    const int code = ExitCodeOfCappedChild(4096, [&] {
        QString error;
        if (VerifyUpdateProgram(path, key.publicKey, QStringLiteral("1.1.0.0"), &error))
            return 1;
        return error.isEmpty() ? 2 : 0;
    });
    EXPECT_EQ(code, 0) << "1: reported as verified, 2: failure without a reason";
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("quorvel") });
    EXPECT_EQ(ReadAllOrEmpty(viewer), QByteArray("the running program"));

    // With room enough the same file verifies: the limit alone made the difference.
    ASSERT_TRUE(WriteFile(path, file));
    EXPECT_EQ(ExitCodeOfCappedChild(8192,
                  [&] {
                      return VerifyUpdateProgram(path, key.publicKey, QStringLiteral("1.1.0.0"), nullptr) ? 0
                                                                                                          : 1;
                  }),
        0);
    EXPECT_EQ(ReadAllOrEmpty(path), file);
    EXPECT_TRUE(QFileInfo(path).isExecutable());
}

TEST_F(VerifyUpdateProgramTest, TrustedKeyComesFromTheSettingOrTheBuiltInKey)
{
    ScopedSettings settings;
    const QByteArray file = Signed(program, QStringLiteral("1.2.0.0"), key);
    QString error;

    // The throwaway key is not the built-in one.
    ASSERT_NE(UpdateSettings::TrustedPublicKey(), key.publicKey);
    ASSERT_EQ(UpdateSettings::TrustedPublicKey(), UpdateSettings::BuiltInPublicKey());
    ASSERT_TRUE(WriteFile(path, file));
    EXPECT_FALSE(VerifyUpdateProgram(path, &error));
    EXPECT_FALSE(QFile::exists(path));

    settings.Set(QLatin1String(UpdateSettings::kPublicKeyKey), QString::fromLatin1(key.publicKey.toBase64()));
    ASSERT_TRUE(WriteFile(path, file));
    EXPECT_TRUE(VerifyUpdateProgram(path, &error)) << error.toStdString();
    EXPECT_TRUE(QFile::exists(path));

    // A setting that is not a key trusts nothing rather than falling back.
    for (const char* bad : { "not base64 !!", "AAAA", "LafpGmHlg44E1PxsV52uVMgy1Qx3OSGqzym5jxzz5H4=AA" }) {
        settings.Set(QLatin1String(UpdateSettings::kPublicKeyKey), QString::fromLatin1(bad));
        EXPECT_TRUE(UpdateSettings::TrustedPublicKey().isEmpty()) << bad;
        ASSERT_TRUE(WriteFile(path, file));
        EXPECT_FALSE(VerifyUpdateProgram(path, &error)) << bad;
        EXPECT_FALSE(QFile::exists(path));
    }
}

TEST_F(VerifyUpdateProgramTest, LinkInPlaceOfTheProgramIsRemovedNotFollowed)
{
    const QString real = dir.filePath(QStringLiteral("elsewhere"));
    const QByteArray file = Signed(program, QStringLiteral("1.2.0.0"), key);
    ASSERT_TRUE(WriteFile(real, file));
    ASSERT_TRUE(QFile::link(real, path));
    QString error;
    EXPECT_FALSE(VerifyUpdateProgram(path, key.publicKey, QStringLiteral("1.1.0.0"), &error));
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(ReadAllOrEmpty(real), file);
    EXPECT_FALSE(VerifyUpdateProgram(
        dir.filePath(QStringLiteral("missing")), key.publicKey, QStringLiteral("1.1.0.0"), &error));
}

TEST(UpdateSignerTest, RefusesVersionsThatAreNotDotted)
{
    const KeyPair key = ThrowawayKey();
    QByteArray out;
    QString error;
    for (const char* bad : { "", "2", "v1.2", "1.2a", "1..2", "1.2.", "1.2.3.4.5.6.7.8.9.10.11.12.13.14.15",
             "1.2", "1.2.0", "1.2.0.0.0", "1.65536.0.0", "0000000000000000000000000001.2.0.0" })
        EXPECT_FALSE(updatesign::SignProgram("x", QString::fromLatin1(bad), key.seed, &out, &error)) << bad;
    // The signer takes exactly what the viewer reads.
    for (const char* good : { "1.2.0.0", "0.0.0.0", "65535.65535.65535.65535" }) {
        EXPECT_TRUE(updatesign::SignProgram("x", QString::fromLatin1(good), key.seed, &out, &error)) << good;
        SignedProgram parts;
        EXPECT_TRUE(VerifySignedProgram(out, key.publicKey, &parts, nullptr)) << good;
        EXPECT_EQ(parts.version, QString::fromLatin1(good));
    }
    EXPECT_FALSE(updatesign::SignProgram("x", QStringLiteral("1.2"), QByteArray(5, 'k'), &out, &error));
}

#ifdef QUORVEL_UPDATESIGN
TEST(UpdateSignToolTest, KeygenAndSignMakeAProgramTheViewerAccepts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto run = [&](const QStringList& args, QByteArray* out = nullptr) {
        QProcess p;
        p.start(QStringLiteral(QUORVEL_UPDATESIGN), args);
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished(5000);
            return -1;
        }
        if (out)
            *out = p.readAllStandardOutput();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    const QString privateKey = dir.filePath(QStringLiteral("release.pem"));
    const QString publicKey = dir.filePath(QStringLiteral("release.pub"));
    QByteArray printed;
    ASSERT_EQ(run({ QStringLiteral("keygen"), privateKey, publicKey }, &printed), 0);
    EXPECT_EQ(QFileInfo(privateKey).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    EXPECT_EQ(printed, ReadAllOrEmpty(publicKey));
    EXPECT_NE(run({ QStringLiteral("keygen"), privateKey, publicKey }), 0) << "never overwrites a key";
    QByteArray again;
    ASSERT_EQ(run({ QStringLiteral("pubkey"), privateKey }, &again), 0);
    EXPECT_EQ(again, printed);

    const QString built = dir.filePath(QStringLiteral("quorvel"));
    const QString served = dir.filePath(QStringLiteral("quorvel.bin"));
    ASSERT_TRUE(WriteFile(built, ProgramBytes()));
    ASSERT_EQ(run({ QStringLiteral("sign"), privateKey, QStringLiteral("1.2.0.0"), built, served }), 0);
    EXPECT_NE(run({ QStringLiteral("sign"), privateKey, QStringLiteral("1.3.0.0"), served,
                  dir.filePath(QStringLiteral("twice")) }),
        0)
        << "refuses to sign a signed file";
    EXPECT_NE(run({ QStringLiteral("sign"), privateKey, QStringLiteral("2"), built, served }), 0);

    const QByteArray trusted = QByteArray::fromBase64(ReadAllOrEmpty(publicKey).trimmed());
    ASSERT_EQ(trusted.size(), 32);
    const QString target = dir.filePath(QStringLiteral("quorvelupdate"));
    ASSERT_TRUE(QFile::copy(served, target));
    QString error;
    EXPECT_TRUE(VerifyUpdateProgram(target, trusted, QStringLiteral("1.1.0.0"), &error))
        << error.toStdString();
    EXPECT_EQ(ReadAllOrEmpty(target).left(ProgramBytes().size()), ProgramBytes());
}
#endif

} // namespace
