#pragma once
// A graph built as the player builds one: a windowless video renderer, optionally the audio
// renderer, the file's source, and every stream of it rendered into those renderers. Shared by
// the media layer's tests.

#include "platform/media/AudioRenderer.h"
#include "platform/media/ClassRegistry.h"
#include "platform/media/FilterGraph.h"
#include "platform/media/VideoRenderer.h"

#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace quorvel_test
{

struct Built {
    std::shared_ptr<platform::media::FilterGraph> graph;
    std::shared_ptr<platform::media::Filter> source;
    std::shared_ptr<platform::media::VideoRenderer> video;
    std::shared_ptr<platform::media::AudioRenderer> audio;
    // The source's result; the streams are rendered only when it succeeded.
    HRESULT hr = E_FAIL;
    // Streams rendered into the renderers.
    int rendered = 0;
};

inline Built BuildFor(const QString& path, QWidget* window, bool withAudio = true)
{
    using namespace platform::media;
    Built b;
    std::shared_ptr<FilterGraph> graph;
    EXPECT_EQ(ClassRegistry::Instance().Create(CLSID_FilterGraph, &graph), S_OK);
    b.graph = graph;
    ClassRegistry::Instance().Create(CLSID_VideoMixingRenderer, &b.video);
    b.graph->AddFilter(b.video, QStringLiteral("VMR-7"));
    b.video->SetRenderingMode(RenderingMode::Windowless);
    if (window)
        b.video->SetVideoClippingWindow(window);
    if (withAudio) {
        ClassRegistry::Instance().Create(CLSID_DSoundRender, &b.audio);
        b.graph->AddFilter(b.audio, QStringLiteral("Audio Renderer"));
    }
    b.hr = b.graph->AddSourceFilter(path, QString(), &b.source);
    if (FAILED(b.hr))
        return b;
    for (const auto& pin : b.source->Pins())
        if (SUCCEEDED(b.graph->RenderEx(pin, AM_RENDEREX_RENDERTOEXISTINGRENDERERS, nullptr)))
            ++b.rendered;
    return b;
}

} // namespace quorvel_test
