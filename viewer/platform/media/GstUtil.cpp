#include "platform/media/GstUtil.h"

#include "platform/HeapPolicy.h"
#include "platform/media/MediaSettings.h"

#include <mutex>

namespace platform::media::gstutil
{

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

GstElement* MakeSinkBin(const char* name, std::initializer_list<GstElement*> chain)
{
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
    if (!linked) {
        gst_element_set_state(bin, GST_STATE_NULL);
        gst_bin_remove(GST_BIN(pipeline), bin);
        return false;
    }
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

} // namespace platform::media::gstutil
