#pragma once
// The source filter of a file: filesrc (the path as a property) and decodebin. Each stream the
// decoding chain exposes becomes an output pin. Streams are held back at the pin until the graph
// is complete, so that nothing flows into a stream no renderer has taken yet. Internal to the
// media layer.

#include "platform/media/FileSourceBuilder.h"
#include "platform/media/Filter.h"
#include "platform/media/GraphShared.h"

#include <gst/gst.h>

#include <vector>

namespace platform::media
{

struct SourceShared;

class SourceFilter : public Filter
{
public:
    SourceFilter(const QString& path, GstElement* pipeline, std::shared_ptr<GraphShared> shared);
    ~SourceFilter() override;

    // Adds the elements to the pipeline (which the graph then brings to PAUSED).
    HRESULT Build();
    // Waits at most timeoutMs until the file's streams are known, and makes the pins.
    HRESULT WaitForStreams(int timeoutMs);
    GstPad* PadOf(const Pin* pin) const;
    const QString& Path() const { return m_path; }
    // Streams that no renderer took go to a discarding sink; then every stream may flow.
    void ReleaseStreams();
    // True when the file's container is split by a demuxer that plays backwards.
    bool HasReverseCapableDemuxer() const;
    // True when the file stores its pictures out of the order they are shown in, without the
    // times that tell them apart (B-frames in an AVI).
    bool PicturesReordered() const { return m_facts.picturesReordered; }

    void LeaveGraph() override;
    // The pipeline is going away on its own: drop the element pointers without touching them.
    void ForgetElements();

private:
    QString m_path;
    GstElement* m_pipeline;
    std::shared_ptr<GraphShared> m_shared;
    std::shared_ptr<SourceShared> m_sourceShared;
    GstElement* m_filesrc = nullptr;
    GstElement* m_decodebin = nullptr;
    std::vector<std::pair<std::shared_ptr<Pin>, GstPad*>> m_pinPads;
    bool m_released = false;
    FileFacts m_facts;
};

} // namespace platform::media
