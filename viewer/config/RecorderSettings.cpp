/*
 * Keeps the recorder's Wi-Fi passphrase in Qt's per-user native settings store, and falls back to
 * the built-in default whenever nothing is stored under the key.
 */
#include "config/RecorderSettings.h"

#include <QSettings>

namespace
{

QSettings OpenSettings()
{
    return QSettings(
        QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorvel"), QStringLiteral("Quorvel"));
}

} // namespace

QString RecorderSettings::WifiPassphrase()
{
    return OpenSettings()
        .value(QLatin1String(kWifiPassphraseKey), QString::fromLatin1(kDefaultWifiPassphrase))
        .toString();
}

void RecorderSettings::SetWifiPassphrase(const QString& passphrase)
{
    OpenSettings().setValue(QLatin1String(kWifiPassphraseKey), passphrase);
}
