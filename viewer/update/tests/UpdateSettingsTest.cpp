#include "update/UpdateSettings.h"

#include "testing/TestEnv.h"

#include <gtest/gtest.h>

namespace
{

TEST(UpdateSettingsTest, BaseAddressIsSchemeAndHostOnly)
{
    ScopedSettings settings;
    EXPECT_FALSE(UpdateSettings::ServerBaseUrl().isValid()) << "no server unless one is set";
    EXPECT_TRUE(UpdateSettings::ServerAddress(QStringLiteral("/x")).isEmpty());
    const struct {
        const char* stored;
        const char* versionAddress; // empty: not usable
    } cases[] = {
        { "http://updates.example.com", "http://updates.example.com/update/client_program/version.txt" },
        { " https://updates.example.com:8443/ ",
            "https://updates.example.com:8443/update/client_program/version.txt" },
        { "http://127.0.0.1:8080", "http://127.0.0.1:8080/update/client_program/version.txt" },
        { "http://updates.example.com/base", "" },
        { "http://updates.example.com?q=1", "" },
        { "http://user:secret@updates.example.com", "" },
        { "ftp://updates.example.com", "" },
        { "file:///srv/update", "" },
        { "updates.example.com", "" },
        { "http://", "" },
    };
    for (const auto& c : cases) {
        settings.Set(QLatin1String(UpdateSettings::kServerBaseKey), QString::fromLatin1(c.stored));
        EXPECT_EQ(UpdateSettings::ServerAddress(QStringLiteral("/update/client_program/version.txt")),
            QString::fromLatin1(c.versionAddress))
            << c.stored;
    }
}

TEST(UpdateSettingsTest, TimeLimitsFallBackToTheirDefaults)
{
    ScopedSettings settings;
    EXPECT_EQ(UpdateSettings::StallTimeoutMs(), 60000);
    EXPECT_EQ(UpdateSettings::ConnectTimeoutMs(), UpdateSettings::kDefaultConnectTimeoutMs);
    settings.Set(QLatin1String(UpdateSettings::kStallTimeoutKey), 250);
    EXPECT_EQ(UpdateSettings::StallTimeoutMs(), 250);
    for (const char* bad : { "0", "-5", "soon" }) {
        settings.Set(QLatin1String(UpdateSettings::kStallTimeoutKey), QString::fromLatin1(bad));
        EXPECT_EQ(UpdateSettings::StallTimeoutMs(), 60000) << bad;
    }
}

TEST(UpdateSettingsTest, BuiltInKeyIsAnEd25519PublicKey)
{
    ScopedSettings settings;
    EXPECT_EQ(UpdateSettings::BuiltInPublicKey().size(), UpdateSettings::kPublicKeySize);
    EXPECT_EQ(UpdateSettings::TrustedPublicKey(), UpdateSettings::BuiltInPublicKey());
}

} // namespace
