/*
 * Builds the audio branch that a decoded stream pad feeds. LinkStream first probes the configured
 * sink, then chains convert, resample, volume and sink into one bin and links that bin to the
 * pipeline. m_volume is kept whether or not a stream is linked: LinkStream applies it to the new
 * volume element, and SetVolume updates that element while it exists. UnlinkStream removes the
 * bin, then clears the element pointers through ForgetElements.
 */
#include "platform/media/AudioRenderer.h"

#include "platform/media/GstUtil.h"
#include "platform/media/MediaSettings.h"

#include <cmath>

namespace platform::media
{

AudioRenderer::AudioRenderer()
    : RendererFilter(CLSID_DSoundRender, MediaKind::Audio, QStringLiteral("Audio Input pin"))
{
}

AudioRenderer::~AudioRenderer()
{
    if (m_source)
        gst_object_unref(m_source);
}

double AudioRenderer::LinearVolume(long volume)
{
    // At -100 dB and below the output is muted outright.
    if (volume <= -10000)
        return 0.0;
    // The volume is in 1/100 dB, so the factor is 10^(volume/2000): -2000 gives 0.1 and 0 gives
    // 1.0.
    return std::pow(10.0, static_cast<double>(volume) / 2000.0);
}

HRESULT AudioRenderer::LinkStream(GstElement* pipeline, GstPad* source)
{
    // A renderer carries one stream, so a second link is refused until m_bin is cleared.
    if (m_bin)
        return VFW_E_ALREADY_CONNECTED;
    GstElement* sink = gstutil::MakeElementFromDescription(
        MediaSettings::EffectiveAudioSink(MediaSettings::AudioSink(), MediaSettings::HasSoundOutput()));
    if (!sink)
        return VFW_E_NO_AUDIO_HARDWARE;
    // A sink that cannot open its device would break the whole pipeline; without one the file
    // plays silently, as it does on a machine without sound.
    if (gst_element_set_state(sink, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
        gst_element_set_state(sink, GST_STATE_NULL);
        gst_object_unref(sink);
        return VFW_E_NO_AUDIO_HARDWARE;
    }
    // The READY probe only checks that the device opens; the sink goes back to NULL so the
    // pipeline drives its state.
    gst_element_set_state(sink, GST_STATE_NULL);
    GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement* resample = gst_element_factory_make("audioresample", nullptr);
    GstElement* volume = gst_element_factory_make("volume", nullptr);
    if (!convert || !resample || !volume) {
        for (GstElement* e : { convert, resample, volume, sink })
            if (e)
                gst_object_unref(e);
        return VFW_E_CANNOT_RENDER;
    }
    g_object_set(volume, "volume", LinearVolume(m_volume), nullptr);
    GstElement* bin = gstutil::MakeSinkBin("audio-renderer", { convert, resample, volume, sink });
    if (!bin || !gstutil::LinkIntoPipeline(pipeline, source, bin))
        return VFW_E_CANNOT_RENDER;
    m_pipeline = pipeline;
    m_bin = bin;
    m_volumeElement = volume;
    // The renderer holds one reference to the latest source pad, released here when replaced or in
    // the destructor.
    if (m_source)
        gst_object_unref(m_source);
    m_source = GST_PAD(gst_object_ref(source));
    return S_OK;
}

void AudioRenderer::UnlinkStream()
{
    if (m_bin && m_pipeline)
        gstutil::RemoveFromPipeline(m_pipeline, m_source, m_bin);
    ForgetElements();
}

void AudioRenderer::ForgetElements()
{
    // Only the pointers are cleared, with no unref; m_source stays held.
    m_bin = nullptr;
    m_pipeline = nullptr;
    m_volumeElement = nullptr;
}

HRESULT AudioRenderer::SetVolume(long volume)
{
    // Only -10000..0 is accepted; m_volume is left unchanged otherwise.
    if (volume > 0 || volume < -10000)
        return E_INVALIDARG;
    m_volume = volume;
    if (m_volumeElement)
        g_object_set(m_volumeElement, "volume", LinearVolume(volume), nullptr);
    return S_OK;
}

} // namespace platform::media
