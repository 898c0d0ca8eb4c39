#pragma once
// The audio renderer: converts the stream and plays it through the sink named by the settings
// (MediaSettings::AudioSink), with a volume stage in front of it.

#include "platform/media/RendererFilter.h"

namespace platform::media
{

class AudioRenderer : public RendererFilter
{
public:
    AudioRenderer();
    ~AudioRenderer() override;

    HRESULT LinkStream(GstElement* pipeline, GstPad* source) override;
    void UnlinkStream() override;
    void ForgetElements() override;

    // 1/100 dB, -10000..0; kept when no stream is linked and applied when one is.
    HRESULT SetVolume(long volume);
    long Volume() const { return m_volume; }

    // The linear factor for a volume in 1/100 dB (0 at -10000 and below).
    static double LinearVolume(long volume);

private:
    long m_volume = 0;
    GstElement* m_pipeline = nullptr;
    GstElement* m_bin = nullptr;
    GstElement* m_volumeElement = nullptr;
    GstPad* m_source = nullptr;
};

} // namespace platform::media
