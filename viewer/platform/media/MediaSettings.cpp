/*
 * Resolves the media layer's settings: each comes from an environment variable first, then from
 * the stored application settings, then from a fixed default when both are empty or invalid.
 * HasSoundOutput decides whether sound can play by checking for a sound server and for ALSA
 * playback device nodes. SplitElementDescription checks that a "factory name=value" description is
 * well formed.
 */
#include "platform/media/MediaSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <unistd.h>

namespace platform::media
{

QString MediaSettings::AudioSink()
{
    const QByteArray env = qgetenv("QUORVEL_AUDIO_SINK");
    // A variable holding only spaces counts as unset, so the stored setting is used instead.
    if (!env.trimmed().isEmpty())
        return QString::fromUtf8(env).trimmed();
    QSettings settings(QStringLiteral("Quorvel"), QStringLiteral("Quorvel"));
    const QString value = settings.value(QStringLiteral("Media/AudioSink")).toString().trimmed();
    return value.isEmpty() ? QStringLiteral("autoaudiosink") : value;
}

QString MediaSettings::EffectiveAudioSink(const QString& configured, bool hasSoundOutput)
{
    // Only the automatic default is swapped. A sink chosen by name, e.g. "alsasink", is returned
    // unchanged even when no sound output exists.
    if (!hasSoundOutput && configured == QLatin1String("autoaudiosink"))
        return QStringLiteral("fakesink sync=true");
    return configured;
}

bool MediaSettings::HasSoundOutput(const QString& deviceFolder, const QString& runtimeFolder)
{
    // A set PULSE_SERVER is enough on its own; the server itself is not contacted.
    if (!qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        return true;
    QString runtime = runtimeFolder;
    if (runtime.isEmpty())
        runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        runtime = QStringLiteral("/run/user/%1").arg(getuid());
    for (const char* socket : { "pulse/native", "pipewire-0" }) {
        if (QFileInfo::exists(runtime + QLatin1Char('/') + QLatin1String(socket)))
            return true;
    }
    // ALSA names playback devices pcmC<card>D<device>p.
    const QDir devices(deviceFolder.isEmpty() ? QStringLiteral("/dev/snd") : deviceFolder);
    // QDir::System is needed because device nodes are not regular files. "pcmC0D3p" matches; the
    // capture node "pcmC0D0c" does not.
    return !devices.entryList({ QStringLiteral("pcmC*D*p") }, QDir::System | QDir::Files).isEmpty();
}

int MediaSettings::WaitLimitMs()
{
    bool ok = false;
    int value = qEnvironmentVariableIntValue("QUORVEL_MEDIA_TIMEOUT_MS", &ok);
    if (!ok) {
        QSettings settings(QStringLiteral("Quorvel"), QStringLiteral("Quorvel"));
        value = settings.value(QStringLiteral("Media/WaitLimitMs"), 10000).toInt(&ok);
    }
    // A negative or zero value from either source falls back to 10000, as does an unparsable
    // stored value.
    if (!ok || value <= 0)
        value = 10000;
    return value;
}

bool MediaSettings::SplitElementDescription(
    const QString& description, QString* factory, QStringList* properties)
{
    const QStringList words = description.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return false;
    QStringList props;
    for (int i = 1; i < words.size(); ++i) {
        const int eq = words[i].indexOf(QLatin1Char('='));
        // eq <= 0 rejects a word with no '=' or with an empty name ("=x"). The second test rejects
        // an empty value ("sync="). "sync=true" passes with eq 4.
        if (eq <= 0 || eq == words[i].size() - 1)
            return false;
        props << words[i];
    }
    // The factory must be a bare element name. A '!' would be pipeline link syntax. The outputs
    // are written only when the whole description is valid.
    if (words[0].contains(QLatin1Char('=')) || words[0].contains(QLatin1Char('!')))
        return false;
    *factory = words[0];
    *properties = props;
    return true;
}

} // namespace platform::media
