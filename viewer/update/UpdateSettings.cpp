/*
 * Reads and writes the self-update settings, each call opening the user-scope native QSettings
 * store of organisation and application "Quorvel". Values are read fresh on every call, so a
 * change made through SetServerBase is seen by the next read. ServerBaseUrl and ServerAddress
 * narrow the stored text to a usable http or https base, and TrustedPublicKey picks the stored key
 * or the built-in one.
 */
#include "update/UpdateSettings.h"

#include <QSettings>

namespace
{

QSettings OpenSettings()
{
    return QSettings(
        QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorvel"), QStringLiteral("Quorvel"));
}

// The release key. Update programs are signed with its private half by the release process
// (tools/updatesign); a build for another publisher replaces this value or sets PublicKey.
constexpr const char* kBuiltInPublicKeyBase64 = "LafpGmHlg44E1PxsV52uVMgy1Qx3OSGqzym5jxzz5H4=";

// A missing, non-numeric, zero or negative value gives the fallback: "0" or "abc" for the stall
// limit yields 60000.
int PositiveSetting(const char* key, int fallback)
{
    bool ok = false;
    const int value = OpenSettings().value(QLatin1String(key)).toInt(&ok);
    return ok && value > 0 ? value : fallback;
}

} // namespace

QString UpdateSettings::ServerBase()
{
    return OpenSettings().value(QLatin1String(kServerBaseKey)).toString().trimmed();
}

void UpdateSettings::SetServerBase(const QString& base)
{
    OpenSettings().setValue(QLatin1String(kServerBaseKey), base);
}

QUrl UpdateSettings::ServerBaseUrl()
{
    QString text = ServerBase();
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    if (text.isEmpty())
        return {};
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty() || !url.path().isEmpty() || url.hasQuery() || url.hasFragment()
        || !url.userInfo().isEmpty())
        return {};
    return url;
}

QString UpdateSettings::ServerAddress(const QString& path)
{
    const QUrl base = ServerBaseUrl();
    if (!base.isValid())
        return {};
    return base.toString(QUrl::FullyEncoded) + path;
}

QByteArray UpdateSettings::TrustedPublicKey()
{
    const QVariant stored = OpenSettings().value(QLatin1String(kPublicKeyKey));
    // A missing or blank value falls back to the built-in key; anything else must decode strictly
    // to exactly 32 bytes, and the empty result otherwise makes VerifySignedProgram refuse every
    // program at its key-size test.
    if (!stored.isValid() || stored.toString().trimmed().isEmpty())
        return BuiltInPublicKey();
    const auto decoded = QByteArray::fromBase64Encoding(
        stored.toString().trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != kPublicKeySize)
        return {};
    return decoded.decoded;
}

QByteArray UpdateSettings::BuiltInPublicKey()
{
    return QByteArray::fromBase64(QByteArray(kBuiltInPublicKeyBase64));
}

int UpdateSettings::StallTimeoutMs()
{
    return PositiveSetting(kStallTimeoutKey, kDefaultStallTimeoutMs);
}

int UpdateSettings::ConnectTimeoutMs()
{
    return PositiveSetting(kConnectTimeoutKey, kDefaultConnectTimeoutMs);
}
