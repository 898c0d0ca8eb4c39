#include "update/VersionFile.h"

#include "platform/FileException.h"
#include "testing/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

namespace
{

struct ServerVersionCase {
    const char* line;
    bool valid;
    float value;
};

class ServerVersionTest : public ::testing::TestWithParam<ServerVersionCase>
{
};

TEST_P(ServerVersionTest, OnlyAVersionNumberIsOne)
{
    const auto& c = GetParam();
    const std::optional<float> v = ParseServerVersion(QString::fromLatin1(c.line));
    ASSERT_EQ(v.has_value(), c.valid) << c.line;
    if (c.valid) {
        EXPECT_EQ(*v, c.value) << c.line;
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, ServerVersionTest,
    ::testing::Values(ServerVersionCase { "1.2", true, 1.2f }, ServerVersionCase { "2", true, 2.0f },
        ServerVersionCase { " 1.100\t", true, 1.1f }, ServerVersionCase { "1.10", true, 1.1f },
        ServerVersionCase { "0.9", true, 0.9f }, ServerVersionCase { "v1.2", false, 0 },
        ServerVersionCase { "", false, 0 }, ServerVersionCase { "   ", false, 0 },
        ServerVersionCase { "<html>", false, 0 }, ServerVersionCase { "404 Not Found", false, 0 },
        ServerVersionCase { "1.2.3", false, 0 }, ServerVersionCase { "-1.2", false, 0 },
        ServerVersionCase { "1e9", false, 0 }, ServerVersionCase { "1,2", false, 0 },
        ServerVersionCase { "\x7f\x45LF", false, 0 },
        // Beyond a float's range (39 nines) or even a double's: no version, and no undefined
        // conversion on the way. The largest float itself still reads.
        ServerVersionCase { "999999999999999999999999999999999999999", false, 0 },
        ServerVersionCase { "340282356779733661637539395458142568448", false, 0 },
        ServerVersionCase {
            "340282346638528859811704183484516925440", true, 3.40282346638528859811704183484516925440e38f },
        ServerVersionCase {
            "1.000000000000000000000000000000000000000000000000000000000000000000000001", true, 1.0f }));

TEST(VersionAsFloatTest, NumbersBeyondAFloatAreTheLargestFloat)
{
    const QString nines(400, QLatin1Char('9'));
    const struct {
        QString text;
        float value;
    } cases[] = {
        { QStringLiteral("1.100"), 1.1f },
        { QString(39, QLatin1Char('9')) + QStringLiteral(".0"), std::numeric_limits<float>::max() },
        { QStringLiteral("-") + QString(39, QLatin1Char('9')) + QStringLiteral(".0"),
            -std::numeric_limits<float>::max() },
        { QStringLiteral("1e39"), std::numeric_limits<float>::max() },
        { nines + QStringLiteral(".1"), 0.0f }, // beyond a double: no leading number at all
    };
    for (const auto& c : cases)
        EXPECT_EQ(VersionAsFloat(c.text), c.value) << c.text.toStdString();
}

TEST(VersionCompareTest, ServerVersionsEqualToOwnAsFloats)
{
    // This program is 1.1.0.0, normalised 1.100.
    const float own = OwnVersionNumber();
    EXPECT_EQ(own, 1.1f);
    for (const char* same : { "1.1", "1.10", "1.100", "1.1000" })
        EXPECT_FALSE(*ParseServerVersion(QString::fromLatin1(same)) > own) << same;
    for (const char* newer : { "1.2", "2", "1.101" })
        EXPECT_TRUE(*ParseServerVersion(QString::fromLatin1(newer)) > own) << newer;
    EXPECT_FALSE(*ParseServerVersion(QStringLiteral("1.09")) > own);
}

struct LeadingNumberCase {
    const char* text;
    double value;
};

class LeadingNumberTest : public ::testing::TestWithParam<LeadingNumberCase>
{
};

TEST_P(LeadingNumberTest, ReadsLikeTheCLibraryInTheCLocale)
{
    const auto& c = GetParam();
    EXPECT_DOUBLE_EQ(ReadLeadingNumber(QString::fromLatin1(c.text)), c.value) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Texts, LeadingNumberTest,
    ::testing::Values(LeadingNumberCase { "1.100", 1.1 }, LeadingNumberCase { "  \t2.5xyz", 2.5 },
        LeadingNumberCase { "+3", 3.0 }, LeadingNumberCase { "-1.5", -1.5 },
        LeadingNumberCase { "1e2", 100.0 }, LeadingNumberCase { ".5", 0.5 },
        LeadingNumberCase { "v1.2", 0.0 }, LeadingNumberCase { "", 0.0 }, LeadingNumberCase { "inf", 0.0 },
        LeadingNumberCase { "nan", 0.0 }, LeadingNumberCase { "+-1", 0.0 }));

TEST(LeadingNumberTest, IgnoresTheNumericLocale)
{
    ScopedNumericLocale german("de_DE.UTF-8");
    if (!german.Active())
        GTEST_SKIP() << "de_DE.UTF-8 not installed";
    EXPECT_DOUBLE_EQ(ReadLeadingNumber(QStringLiteral("1.25")), 1.25);
}

TEST(VersionFileLineTest, FirstLineWithoutItsLineEnd)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        QByteArray content;
        QString line;
    } cases[] = {
        { "1.2\r\n", QStringLiteral("1.2") },
        { "1.2\r\nsecond line\r\n", QStringLiteral("1.2") },
        { "1.3\nrest", QStringLiteral("1.3") },
        { "1.4", QStringLiteral("1.4") },
        { "", QString() },
        { "\r\n1.5\r\n", QString() },
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QStringLiteral("version.txt"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        EXPECT_EQ(ReadVersionFileLine(path), c.line) << c.content.toStdString();
    }
}

TEST(VersionFileLineTest, MissingFileRaisesFileException)
{
    QTemporaryDir dir;
    EXPECT_THROW(ReadVersionFileLine(dir.filePath(QStringLiteral("none.txt"))), platform::FileException);
}

} // namespace
