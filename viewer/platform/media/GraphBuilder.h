#pragma once
// Building a graph: filters in, a file's source filter, streams rendered to renderers.

#include "platform/media/Filter.h"

#include <QString>
#include <memory>
#include <vector>

namespace platform::media
{

class GraphBuilder
{
public:
    virtual ~GraphBuilder() = default;

    // Adds a filter under a name (the name may be empty). VFW_E_WRONG_STATE when the filter is
    // in another graph.
    virtual HRESULT AddFilter(const std::shared_ptr<Filter>& filter, const QString& name) = 0;
    // Takes a filter out of the graph, disconnecting its pins. VFW_E_NOT_IN_GRAPH when it is not
    // in this graph.
    virtual HRESULT RemoveFilter(const std::shared_ptr<Filter>& filter) = 0;
    virtual std::vector<std::shared_ptr<Filter>> Filters() const = 0;

    // Adds the source filter of a file: its output pins are the file's decodable streams.
    // The file is opened by path (never through a pipeline text). Fails when the file is
    // missing (E_FILE_NOT_FOUND), when nothing understands it (VFW_E_UNKNOWN_FILE_TYPE), or when
    // it does not reveal its streams in time (VFW_E_TIMEOUT).
    virtual HRESULT AddSourceFilter(const QString& path, const QString& name, std::shared_ptr<Filter>* out)
        = 0;

    // Renders an output pin into a renderer already in the graph that takes its kind of stream
    // (video or audio) and is still unconnected. Renderers are never added by the graph itself,
    // so AM_RENDEREX_RENDERTOEXISTINGRENDERERS is the only behaviour. VFW_E_CANNOT_RENDER when
    // no renderer takes the stream.
    virtual HRESULT RenderEx(const std::shared_ptr<Pin>& pin, DWORD flags, void* context) = 0;
};

} // namespace platform::media
