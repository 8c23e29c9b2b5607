#include "Platform/Audio/MediaBackendWarmUp.h"

#include <QByteArray>

#if defined(Q_OS_LINUX)
#include <gst/gst.h>
#endif

namespace kv {

#if defined(Q_OS_LINUX)
namespace {

// The elements a media player and its audio output are built from.
constexpr const char* playerElements[] = {
    "uridecodebin", "decodebin",     "typefind",     "input-selector", "queue",
    "queue2",       "volume",        "audioconvert", "audioresample",  "videoconvert",
    "fakesink",     "autoaudiosink", "souphttpsrc",
};

void load(GstPluginFeature* feature) {
    if (GstPluginFeature* loaded = gst_plugin_feature_load(feature))
        gst_object_unref(loaded);
}

void loadPlugins() {
    // Initialising twice is harmless: the backend's own call finds GStreamer ready.
    if (!gst_init_check(nullptr, nullptr, nullptr))
        return;
    for (const char* name : playerElements) {
        if (GstElementFactory* factory = gst_element_factory_find(name)) {
            load(GST_PLUGIN_FEATURE(factory));
            gst_object_unref(factory);
        }
    }
    // The automatic audio sink tries these in turn when a player first opens its output.
    GList* sinks = gst_element_factory_list_get_elements(
        GST_ELEMENT_FACTORY_TYPE_SINK | GST_ELEMENT_FACTORY_TYPE_MEDIA_AUDIO, GST_RANK_MARGINAL);
    for (GList* sink = sinks; sink; sink = sink->next)
        load(GST_PLUGIN_FEATURE(sink->data));
    gst_plugin_feature_list_free(sinks);
}

} // namespace
#endif

void loadMediaBackendPlugins() {
#if defined(Q_OS_LINUX)
    const QByteArray backend = qgetenv("QT_MEDIA_BACKEND");
    if (!backend.isEmpty() && backend != "gstreamer")
        return;
    loadPlugins();
#endif
}

} // namespace kv
