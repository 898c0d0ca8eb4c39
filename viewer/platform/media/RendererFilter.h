#pragma once
// A renderer: a filter with one input pin that ends one kind of stream. The graph links a
// stream to it when a pin is rendered; until then the renderer owns no pipeline elements (an
// unlinked sink would keep the pipeline from prerolling). Internal to the media layer.

#include "platform/media/Filter.h"

typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;

namespace platform::media
{

class RendererFilter : public Filter
{
public:
    RendererFilter(const Clsid& clsid, MediaKind accepts, const QString& pinName);

    MediaKind Accepts() const { return m_accepts; }
    std::shared_ptr<Pin> InputPin() const { return Pins().front(); }

    // Builds the renderer's elements inside `pipeline` and links `source` to them.
    virtual HRESULT LinkStream(GstElement* pipeline, GstPad* source) = 0;
    // Unlinks and removes the elements again.
    virtual void UnlinkStream() = 0;
    // The pipeline is going away on its own: drop the element pointers without touching them.
    virtual void ForgetElements() = 0;

    void LeaveGraph() override;

private:
    MediaKind m_accepts;
};

} // namespace platform::media
