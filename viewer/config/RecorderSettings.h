#pragma once
// The viewer's settings for the recorder's files. The Wi-Fi passphrase written into the recorder's
// configuration file lives here (never in the source, never in a log or on screen).

#include <QString>

class RecorderSettings
{
public:
    static constexpr const char* kWifiPassphraseKey = "Recorder/WifiPassphrase";
    static constexpr const char* kDefaultWifiPassphrase = "59027316";

    // The stored passphrase, or the default when none is stored.
    static QString WifiPassphrase();
    static void SetWifiPassphrase(const QString& passphrase);
};
