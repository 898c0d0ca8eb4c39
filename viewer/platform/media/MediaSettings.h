#pragma once
// Settings of the media layer. Environment variables override the stored settings so that a
// headless test run can choose a silent sink without touching any configuration.
//
//   audio sink  QUORVEL_AUDIO_SINK / "Media/AudioSink"  element and properties, e.g.
//               "fakesink sync=true" (default "autoaudiosink")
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
    static int WaitLimitMs();

    // Splits an element description "factory name=value ..." into the factory and its
    // property assignments. Returns false for an empty or malformed description.
    static bool SplitElementDescription(
        const QString& description, QString* factory, QStringList* properties);
};

} // namespace platform::media
