#include "platform/media/FileSourceBuilder.h"

#include "platform/media/GstUtil.h"
#include "platform/media/RepairedAviSource.h"

#include <QFile>

#include <memory>
#include <mutex>

namespace platform::media
{

namespace
{

using ProgressCount = std::shared_ptr<std::atomic<std::uint64_t>>;

std::mutex g_sourceHookMutex;
FileSourceBuilder::SourceHook& SourceHookSlot()
{
    static FileSourceBuilder::SourceHook hook;
    return hook;
}

GstPadProbeReturn CountBuffer(GstPad*, GstPadProbeInfo*, gpointer data)
{
    (*static_cast<ProgressCount*>(data))->fetch_add(1, std::memory_order_relaxed);
    return GST_PAD_PROBE_OK;
}

void DeleteProgressRef(gpointer data)
{
    delete static_cast<ProgressCount*>(data);
}

void CountBuffersOf(GstPad* pad, const ProgressCount& progress)
{
    // Pushed or pulled alike: a demuxer that pulls from the file shows its progress here too.
    gst_pad_add_probe(pad,
        static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST), CountBuffer,
        new ProgressCount(progress), DeleteProgressRef);
}

gboolean CountSourcePad(GstElement*, GstPad* pad, gpointer data)
{
    CountBuffersOf(pad, *static_cast<ProgressCount*>(data));
    return TRUE;
}

// What the chain's signal handlers need; lives as long as the chain element.
struct Hooks {
    GstElement* pipeline = nullptr; // not owned: the chain's parent
    FileSourceOptions options;
};

void DeleteHooks(gpointer data, GClosure*)
{
    delete static_cast<Hooks*>(data);
}

void OnPadAdded(GstElement*, GstPad* pad, gpointer data)
{
    auto* hooks = static_cast<Hooks*>(data);
    if (hooks->options.onPad && hooks->options.onPad(pad))
        return;
    gstutil::DrainPad(hooks->pipeline, pad);
}

void OnNoMorePads(GstElement*, gpointer data)
{
    auto* hooks = static_cast<Hooks*>(data);
    if (hooks->options.onNoMorePads)
        hooks->options.onNoMorePads();
}

void OnDeepElementAdded(GstBin*, GstBin*, GstElement* element, gpointer data)
{
    auto* hooks = static_cast<Hooks*>(data);
    const int threads = hooks->options.decoderThreads;
    if (threads > 0 && g_object_class_find_property(G_OBJECT_GET_CLASS(element), "max-threads"))
        g_object_set(element, "max-threads", threads, nullptr);
    if (ProgressCount& progress = hooks->options.progress) {
        progress->fetch_add(1, std::memory_order_relaxed);
        gst_element_foreach_src_pad(element, CountSourcePad, &progress);
    }
    if (hooks->options.onElement)
        hooks->options.onElement(element);
}

gboolean OnAutoplugContinue(GstElement*, GstPad*, GstCaps* caps, gpointer)
{
    // Returning false exposes the stream as it is: the sound is neither parsed further nor decoded.
    return caps && gst_caps_get_size(caps) > 0
            && g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), "audio/")
        ? FALSE
        : TRUE;
}

} // namespace

GstElement* FileSourceBuilder::Build(GstElement* pipeline, const QString& path, FileSourceOptions options,
    GstElement** sourceOut, FileFacts* facts)
{
    if (sourceOut)
        *sourceOut = nullptr;
    if (facts)
        *facts = {};
    if (!pipeline || path.isEmpty())
        return nullptr;
    gstutil::EnsureInitialised();
    // An AVI whose index cannot be trusted (the one a power loss leaves) is read through an index
    // rebuilt from its chunks, so that every seek starts decoding at a true key frame.
    AviStudy study = RepairedAviSource::Study(path);
    if (facts)
        facts->picturesReordered = study.reordered;
    GstElement* source = study.repair ? RepairedAviSource::Make(path, std::move(study.repair))
                                      : gst_element_factory_make("filesrc", nullptr);
    GstElement* chain = gst_element_factory_make(
        options.chain == FileSourceOptions::Chain::Parse ? "parsebin" : "decodebin", nullptr);
    if (!source || !chain) {
        if (source)
            gst_object_unref(source);
        if (chain)
            gst_object_unref(chain);
        return nullptr;
    }
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(source), "location"))
        g_object_set(source, "location", QFile::encodeName(path).constData(), nullptr);
    gst_bin_add_many(GST_BIN(pipeline), source, chain, nullptr);
    if (!gst_element_link(source, chain)) {
        gst_bin_remove_many(GST_BIN(pipeline), source, chain, nullptr);
        return nullptr;
    }
    if (options.progress) {
        GstPad* read = gst_element_get_static_pad(source, "src");
        CountBuffersOf(read, options.progress);
        gst_object_unref(read);
    }
    SourceHook hook;
    {
        std::lock_guard lock(g_sourceHookMutex);
        hook = SourceHookSlot();
    }
    if (hook)
        hook(path, source);
    gstutil::HoldReadsUntilPlugged(chain);
    if (!options.decodeSound && options.chain == FileSourceOptions::Chain::Decode)
        g_signal_connect(chain, "autoplug-continue", G_CALLBACK(OnAutoplugContinue), nullptr);
    // One set of hooks, freed with the last of the handlers that share it.
    auto* hooks = new Hooks { pipeline, std::move(options) };
    g_signal_connect_data(
        chain, "deep-element-added", G_CALLBACK(OnDeepElementAdded), hooks, DeleteHooks, GConnectFlags(0));
    g_signal_connect(chain, "pad-added", G_CALLBACK(OnPadAdded), hooks);
    g_signal_connect(chain, "no-more-pads", G_CALLBACK(OnNoMorePads), hooks);
    if (sourceOut)
        *sourceOut = source;
    return chain;
}

void FileSourceBuilder::SetSourceHook(SourceHook hook)
{
    std::lock_guard lock(g_sourceHookMutex);
    SourceHookSlot() = std::move(hook);
}

} // namespace platform::media
