#pragma once
// Settings of the media layer. Environment variables override the stored settings so that a
// headless test run can choose a silent sink without touching any configuration.
//
//   audio sink  QUORVEL_AUDIO_SINK / "Media/AudioSink"  element and properties, e.g.
//               "fakesink sync=true" (default "autoaudiosink"; without any sound output
//               the automatic choice is "fakesink sync=true")
//   wait limit  QUORVEL_MEDIA_TIMEOUT_MS / "Media/WaitLimitMs"  longest wait on the pipeline
//               while opening or cueing (default 10000)

#include <QString>
#include <QStringList>

namespace platform::media
{

class MediaSettings
{
public:
    static QString AudioSink();
    // The sink to build for the configured one: the automatic choice on a machine that has no
    // way to play sound is a silent sink that keeps time, so that files still play at their pace
    // and no device error reaches the console; any other choice is left as it is.
    static QString EffectiveAudioSink(const QString& configured, bool hasSoundOutput);
    // Whether sound can be played: a sound server of the user's session (PULSE_SERVER, or the
    // PulseAudio or PipeWire socket in the runtime folder) or an ALSA playback device in the
    // device folder. Empty folders mean the system's own (XDG_RUNTIME_DIR, /dev/snd).
    static bool HasSoundOutput(const QString& deviceFolder = {}, const QString& runtimeFolder = {});
    static int WaitLimitMs();

    // Splits an element description "factory name=value ..." into the factory and its
    // property assignments. Returns false for an empty or malformed description.
    static bool SplitElementDescription(
        const QString& description, QString* factory, QStringList* properties);
};

} // namespace platform::media
