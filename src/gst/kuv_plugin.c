/* The GStreamer plugin `kuv`: KUV found by its header or name, decoded and
 * encoded with libkuv. */
#include <string.h>

#include <kuv.h>

#include "kuv_elements.h"

/* An IFF form of type kuvA: "FORM", its length, "kuvA". */
static void kuv_type_find(GstTypeFind* find, gpointer caps) {
  const guint8* head = gst_type_find_peek(find, 0, 12);
  if (head && memcmp(head, "FORM", 4) == 0 && memcmp(head + 8, "kuvA", 4) == 0)
    gst_type_find_suggest(find, GST_TYPE_FIND_MAXIMUM, caps);
}

static gboolean plugin_init(GstPlugin* plugin) {
  GstCaps* caps = gst_caps_new_empty_simple(KUV_MEDIA_TYPE);
  const gboolean registered =
      gst_type_find_register(plugin, KUV_MEDIA_TYPE, GST_RANK_PRIMARY, kuv_type_find, "kuv", caps,
                             gst_caps_ref(caps), (GDestroyNotify)gst_caps_unref) &&
      gst_element_register(plugin, "kuvdec", GST_RANK_PRIMARY, KUV_TYPE_DEC) &&
      gst_element_register(plugin, "kuvenc", GST_RANK_PRIMARY, KUV_TYPE_ENC);
  gst_caps_unref(caps);
  return registered;
}

/* The macro leaves the descriptor's reserved fields to be zeroed. */
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, kuv,
                  "KUV, vezazi's losslessly compressed sound: typefinder, decoder and encoder",
                  plugin_init, VEZAZI_VERSION, "unknown", "vezazi", "vezazi")
