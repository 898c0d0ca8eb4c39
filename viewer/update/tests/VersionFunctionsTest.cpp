#include "update/VersionFunctions.h"

#include "platform/VersionResource.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QMap>

namespace
{

class FakeVersionResource : public platform::VersionResource
{
public:
    bool loads = true;
    std::optional<QByteArray> translation;
    QMap<QString, QString> values; // full path -> text
    mutable QStringList queried;

    bool Load() const override { return loads; }
    std::optional<QByteArray> QueryTranslation() const override { return translation; }
    std::optional<QString> QueryValue(const QString& path) const override
    {
        queried << path;
        auto it = values.find(path);
        if (it == values.end())
            return std::nullopt;
        return *it;
    }
};

QByteArray Translation(std::initializer_list<std::pair<std::uint16_t, std::uint16_t>> pairs)
{
    QByteArray b;
    for (auto [lang, cp] : pairs) {
        b.append(char(lang & 0xFF)).append(char(lang >> 8));
        b.append(char(cp & 0xFF)).append(char(cp >> 8));
    }
    return b;
}

} // namespace

struct NormalizeCase {
    const char16_t* input;
    const char16_t* expected;
};

class NormalizeVersionTest : public ::testing::TestWithParam<NormalizeCase>
{
};

TEST_P(NormalizeVersionTest, MatchesTable)
{
    const auto& c = GetParam();
    EXPECT_EQ(NormalizeVersion(QString::fromUtf16(c.input)), QString::fromUtf16(c.expected))
        << QString::fromUtf16(c.input).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, NormalizeVersionTest,
    ::testing::Values(NormalizeCase { u"1.1.0.0", u"1.100" }, NormalizeCase { u"2.0", u"2.0" },
        NormalizeCase { u"1.2.3", u"1.23" }, NormalizeCase { u"1.10.2.0", u"1.1020" },
        NormalizeCase { u"7", u"" }, NormalizeCase { u"", u"" }, NormalizeCase { u"1..2", u"1.2" },
        NormalizeCase { u"1.", u"1." }, NormalizeCase { u" 1.1.0.0 ", u"1.100" },
        NormalizeCase { u"1. 2. 3", u"1.23" }, NormalizeCase { u"1 .2", u"1 .2" },
        NormalizeCase { u"   ", u"" }, NormalizeCase { u".5", u".5" },
        NormalizeCase { u"\t3.4.5\n", u"3.45" }),
    [](const ::testing::TestParamInfo<NormalizeCase>& info) { return "Case" + std::to_string(info.index); });

TEST(GetVersionInfoStringTest, ProgramFileVersionComesFromTheBuild)
{
    EXPECT_EQ(GetVersionInfoString(nullptr, QStringLiteral("FileVersion")), QStringLiteral("1.1.0.0"));
    EXPECT_EQ(GetVersionInfoString(nullptr, QStringLiteral("ProductVersion")), QStringLiteral("1.1.0.0"));
    EXPECT_EQ(
        GetVersionInfoString(nullptr, QStringLiteral("ProductName")), QStringLiteral("Quorvel Media Player"));
    EXPECT_EQ(NormalizeVersion(GetVersionInfoString(nullptr, QStringLiteral("FileVersion"))),
        QStringLiteral("1.100"));
}

TEST(GetVersionInfoStringTest, MissingValueOfProgramIsEmpty)
{
    EXPECT_TRUE(GetVersionInfoString(nullptr, QStringLiteral("SpecialBuild")).isEmpty());
    EXPECT_TRUE(GetVersionInfoString(nullptr, QString()).isEmpty());
}

TEST(GetVersionInfoStringTest, SingleTranslationBuildsItsBlockPath)
{
    FakeVersionResource res;
    res.translation = Translation({ { 0x0412, 0x03B5 } });
    res.values[QStringLiteral("\\StringFileInfo\\041203B5\\FileVersion")] = QStringLiteral("3.2.1.0");
    EXPECT_EQ(GetVersionInfoString(&res, QStringLiteral("FileVersion"), 0x0409), QStringLiteral("3.2.1.0"));
    ASSERT_EQ(res.queried.size(), 1);
    EXPECT_EQ(res.queried.front(), QStringLiteral("\\StringFileInfo\\041203B5\\FileVersion"));
}

TEST(GetVersionInfoStringTest, TwoTranslationsFallBackToUserLanguageWithUnicodeCodePage)
{
    FakeVersionResource res;
    res.translation = Translation({ { 0x0412, 0x03B5 }, { 0x0409, 0x04E4 } });
    res.values[QStringLiteral("\\StringFileInfo\\041203B5\\FileVersion")] = QStringLiteral("wrong");
    res.values[QStringLiteral("\\StringFileInfo\\040704B0\\FileVersion")] = QStringLiteral("1.2.0.0");
    EXPECT_EQ(GetVersionInfoString(&res, QStringLiteral("FileVersion"), 0x0407), QStringLiteral("1.2.0.0"));
    EXPECT_EQ(res.queried.back(), QStringLiteral("\\StringFileInfo\\040704B0\\FileVersion"));
}

TEST(GetVersionInfoStringTest, NoOrMalformedTranslationFallsBackToUserLanguage)
{
    for (const std::optional<QByteArray>& t :
        { std::optional<QByteArray> {}, std::optional<QByteArray> { QByteArray() },
            std::optional<QByteArray> { QByteArray("\x12\x04\xB5", 3) } }) {
        FakeVersionResource res;
        res.translation = t;
        res.values[QStringLiteral("\\StringFileInfo\\041204B0\\FileVersion")] = QStringLiteral("5.0");
        EXPECT_EQ(GetVersionInfoString(&res, QStringLiteral("FileVersion"), 0x0412), QStringLiteral("5.0"));
    }
}

TEST(GetVersionInfoStringTest, MissingBlockOrValueGivesEmpty)
{
    FakeVersionResource unloaded;
    unloaded.loads = false;
    unloaded.translation = Translation({ { 0x0412, 0x03B5 } });
    unloaded.values[QStringLiteral("\\StringFileInfo\\041203B5\\FileVersion")] = QStringLiteral("1.0");
    EXPECT_TRUE(GetVersionInfoString(&unloaded, QStringLiteral("FileVersion"), 0x0412).isEmpty());
    EXPECT_TRUE(unloaded.queried.isEmpty());

    FakeVersionResource lacking;
    lacking.translation = Translation({ { 0x0412, 0x03B5 } });
    EXPECT_TRUE(GetVersionInfoString(&lacking, QStringLiteral("FileVersion"), 0x0412).isEmpty());
    EXPECT_TRUE(
        NormalizeVersion(GetVersionInfoString(&lacking, QStringLiteral("FileVersion"), 0x0412)).isEmpty());
}

TEST(GetVersionInfoStringTest, UserLanguageIdFollowsTheLocale)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
    EXPECT_EQ(platform::UserDefaultLangID(), 0x0412);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(platform::UserDefaultLangID(), 0x0407);
    QLocale::setDefault(QLocale(QLocale::Zulu));
    EXPECT_EQ(platform::UserDefaultLangID(), 0x0400);
    QLocale::setDefault(saved);
}
