#pragma once
// The self-update's settings (QSettings "Quorvel"/"Quorvel", group "Update"):
//  - ServerBase: the update server's base address, scheme and host only ("http://host[:port]").
//    There is no default: without one the update dialog ends as "not connected".
//  - PublicKey: the trusted Ed25519 public key of update programs, 32 raw bytes in base64. Without
//    one the key built into the program is trusted (its private half is kept by whoever signs
//    releases, never in the source tree); a value that is not a valid key trusts nothing.
//  - StallTimeoutMs: how long a download may go without progress before it is aborted.
//  - ConnectTimeoutMs: the time limit of the connection test.

#include <QByteArray>
#include <QString>
#include <QUrl>

class UpdateSettings
{
public:
    static constexpr const char* kServerBaseKey = "Update/ServerBase";
    static constexpr const char* kPublicKeyKey = "Update/PublicKey";
    static constexpr const char* kStallTimeoutKey = "Update/StallTimeoutMs";
    static constexpr const char* kConnectTimeoutKey = "Update/ConnectTimeoutMs";

    static constexpr int kDefaultStallTimeoutMs = 60000;
    static constexpr int kDefaultConnectTimeoutMs = 10000;
    static constexpr int kPublicKeySize = 32;

    // The stored base address as written (trimmed); empty when none is set.
    static QString ServerBase();
    static void SetServerBase(const QString& base);
    // The base address as a URL with no trailing slash: only http and https with a host and no
    // path, query or fragment are accepted; anything else gives an invalid URL.
    static QUrl ServerBaseUrl();
    // ServerBaseUrl() followed by an absolute path such as "/update/client_program/version.txt";
    // empty when the base address is not usable.
    static QString ServerAddress(const QString& path);

    // The trusted public key (32 bytes); empty when the setting holds something that is not a key.
    static QByteArray TrustedPublicKey();
    // The key built into the program.
    static QByteArray BuiltInPublicKey();

    // Positive milliseconds from the settings, else the defaults above.
    static int StallTimeoutMs();
    static int ConnectTimeoutMs();
};
