/*
 * Wraps GStreamer calls the media layer repeats: one-time initialisation, sink bins from element
 * chains, elements from text descriptions, linking bins into a running pipeline and out again,
 * draining pads, and reading caps. HoldReadsUntilPlugged finds a decoding bin's typefinder and
 * blocks pull reads on its source pad with a probe. A have-type handler removes that probe, and it
 * runs after the bin's own handler.
 */
#include "platform/media/GstUtil.h"

#include "platform/HeapPolicy.h"
#include "platform/media/MediaSettings.h"

#include <cmath>
#include <mutex>

namespace platform::media::gstutil
{

namespace
{

// Lives on the heap as long as the have-type handler; open makes a repeated signal do nothing.
struct ReadGate {
    gulong probe = 0;
    bool open = false;
};

GstPadProbeReturn HoldRead(GstPad*, GstPadProbeInfo*, gpointer)
{
    return GST_PAD_PROBE_OK; // a blocking probe: the read waits until the probe is removed
}

// Runs after the bin's own handler of the same signal, which plugs the demuxer and lifts its
// error filter before it returns.
void OpenReadGate(GstElement* typefind, guint, GstCaps*, gpointer data)
{
    auto* gate = static_cast<ReadGate*>(data);
    if (gate->open)
        return;
    gate->open = true;
    if (GstPad* src = gst_element_get_static_pad(typefind, "src")) {
        gst_pad_remove_probe(src, gate->probe);
        gst_object_unref(src);
    }
}

// Runs when the handler goes, as it is disconnected or the typefinder is destroyed.
void DeleteReadGate(gpointer data, GClosure*)
{
    delete static_cast<ReadGate*>(data);
}

// Searches direct children only; returns the first typefinder with a reference the caller must
// drop, or null.
GstElement* FindTypefinder(GstElement* decodebin)
{
    GstElement* found = nullptr;
    ForEachElement(decodebin, false, [&](GstElement* element) {
        if (!g_str_equal(FactoryName(element), "typefind"))
            return true;
        // The iterator's reference ends at its next step, so one is taken to keep the element.
        found = GST_ELEMENT(gst_object_ref(element));
        return false;
    });
    return found;
}

} // namespace

void EnsureInitialised()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The media layer's start is the player's start: the heap policy is in force before the
        // first streaming thread, in the program and in every test or benchmark alike.
        HeapPolicy::Apply();
        gst_init(nullptr, nullptr);
    });
}

void HoldReadsUntilPlugged(GstElement* decodebin)
{
    GstElement* typefind = FindTypefinder(decodebin);
    if (!typefind)
        return;
    // Reads of the typefinder's output in pull mode are the demuxer's; the typefinder's own
    // reads of the file go through its sink pad and are not held.
    if (GstPad* src = gst_element_get_static_pad(typefind, "src")) {
        auto* gate = new ReadGate;
        // The probe has no data of its own; OpenReadGate removes it by the id kept here.
        gate->probe = gst_pad_add_probe(src,
            static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BLOCK | GST_PAD_PROBE_TYPE_PULL), HoldRead,
            nullptr, nullptr);
        g_signal_connect_data(
            typefind, "have-type", G_CALLBACK(OpenReadGate), gate, DeleteReadGate, G_CONNECT_AFTER);
        gst_object_unref(src);
    }
    gst_object_unref(typefind);
}

GstElement* MakeSinkBin(const char* name, std::initializer_list<GstElement*> chain)
{
    // Every element is added even after a failed link, so unreffing the bin frees the whole chain.
    GstElement* bin = gst_bin_new(name);
    GstElement* previous = nullptr;
    bool ok = true;
    for (GstElement* element : chain) {
        gst_bin_add(GST_BIN(bin), element);
        if (previous && !gst_element_link(previous, element))
            ok = false;
        previous = element;
    }
    if (!ok) {
        gst_object_unref(bin);
        return nullptr;
    }
    // The ghost pad is named sink, the name LinkIntoPipeline and RemoveFromPipeline look it up by.
    GstPad* target = gst_element_get_static_pad(*chain.begin(), "sink");
    GstPad* ghost = gst_ghost_pad_new("sink", target);
    gst_object_unref(target);
    gst_pad_set_active(ghost, TRUE);
    gst_element_add_pad(bin, ghost);
    return bin;
}

GstElement* MakeElementFromDescription(const QString& description)
{
    QString factory;
    QStringList properties;
    // A description that does not split, an unknown factory or any unknown property gives null,
    // never a half-set element.
    if (!MediaSettings::SplitElementDescription(description, &factory, &properties))
        return nullptr;
    GstElement* element = gst_element_factory_make(factory.toUtf8().constData(), nullptr);
    if (!element)
        return nullptr;
    for (const QString& assignment : properties) {
        const int eq = assignment.indexOf(QLatin1Char('='));
        const QByteArray key = assignment.left(eq).toUtf8();
        const QByteArray value = assignment.mid(eq + 1).toUtf8();
        if (!g_object_class_find_property(G_OBJECT_GET_CLASS(element), key.constData())) {
            gst_object_unref(element);
            return nullptr;
        }
        // The value text is converted to the property's own type.
        gst_util_set_object_arg(G_OBJECT(element), key.constData(), value.constData());
    }
    return element;
}

bool LinkIntoPipeline(GstElement* pipeline, GstPad* source, GstElement* bin)
{
    gst_bin_add(GST_BIN(pipeline), bin);
    GstPad* sink = gst_element_get_static_pad(bin, "sink");
    const bool linked = gst_pad_link(source, sink) == GST_PAD_LINK_OK;
    gst_object_unref(sink);
    // On failure the bin is stopped and removed, dropping the pipeline's reference to it.
    if (!linked) {
        gst_element_set_state(bin, GST_STATE_NULL);
        gst_bin_remove(GST_BIN(pipeline), bin);
        return false;
    }
    // Only a linked bin is brought to the pipeline's state.
    gst_element_sync_state_with_parent(bin);
    return true;
}

void RemoveFromPipeline(GstElement* pipeline, GstPad* source, GstElement* bin)
{
    GstPad* sink = gst_element_get_static_pad(bin, "sink");
    if (source && sink)
        gst_pad_unlink(source, sink);
    if (sink)
        gst_object_unref(sink);
    gst_element_set_state(bin, GST_STATE_NULL);
    gst_bin_remove(GST_BIN(pipeline), bin);
}

void DrainPad(GstElement* pipeline, GstPad* pad, bool inStepWithClock)
{
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    if (!sink)
        return;
    // async off keeps this sink from holding the pipeline's state change while it waits for a
    // buffer; sync paces it by the clock.
    g_object_set(sink, "sync", inStepWithClock ? TRUE : FALSE, "async", FALSE, nullptr);
    gst_bin_add(GST_BIN(pipeline), sink);
    GstPad* sinkPad = gst_element_get_static_pad(sink, "sink");
    gst_pad_link(pad, sinkPad);
    gst_object_unref(sinkPad);
    gst_element_sync_state_with_parent(sink);
}

GstCaps* CapsOfPad(GstPad* pad)
{
    GstCaps* caps = gst_pad_get_current_caps(pad);
    // Before negotiation a pad has no current caps, so it is queried; either way the caller unrefs
    // the result.
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    return caps;
}

bool PadCapsStartWith(GstPad* pad, const char* prefix)
{
    GstCaps* caps = CapsOfPad(pad);
    // Only the first structure's name is compared.
    const bool match = caps && gst_caps_get_size(caps) > 0
        && g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), prefix);
    if (caps)
        gst_caps_unref(caps);
    return match;
}

bool FrameRateOfCaps(const GstCaps* caps, gint* num, gint* den)
{
    // num and den may be written even when this is false; a rate such as 0/1 counts as none.
    return caps && gst_caps_get_size(caps) > 0
        && gst_structure_get_fraction(gst_caps_get_structure(caps, 0), "framerate", num, den) && *num > 0
        && *den > 0;
}

LONGLONG FrameTimeOfCaps(const GstCaps* caps)
{
    gint num = 0;
    gint den = 0;
    if (!FrameRateOfCaps(caps, &num, &den))
        return 0;
    // Frame time is 1e7 x den / num: 25/1 gives 400000; 30000/1001 gives 333666.67, rounded to
    // 333667.
    return static_cast<LONGLONG>(std::llround(1e7 * den / num));
}

void ForEachElement(GstElement* bin, bool recurse, const std::function<bool(GstElement*)>& visit)
{
    if (!bin || !GST_IS_BIN(bin))
        return;
    GstIterator* it
        = recurse ? gst_bin_iterate_recurse(GST_BIN(bin)) : gst_bin_iterate_elements(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    bool more = true;
    // Elements are borrowed: g_value_reset drops the iterator's reference before the next one.
    while (more && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        more = visit(GST_ELEMENT(g_value_get_object(&item)));
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
}

const char* FactoryName(GstElement* element)
{
    GstElementFactory* factory = element ? gst_element_get_factory(element) : nullptr;
    return factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)) : "";
}

} // namespace platform::media::gstutil
