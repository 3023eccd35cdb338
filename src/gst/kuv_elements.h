/* The elements of the GStreamer plugin `kuv`, registered by kuv_plugin.c. */
#ifndef VEZAZI_GST_KUV_ELEMENTS_H
#define VEZAZI_GST_KUV_ELEMENTS_H

#include <gst/gst.h>

G_BEGIN_DECLS

/* The media type of a KUV byte stream. */
#define KUV_MEDIA_TYPE "audio/x-kuv"

#define KUV_TYPE_DEC (kuv_dec_get_type())
G_DECLARE_FINAL_TYPE(KuvDec, kuv_dec, KUV, DEC, GstElement)

#define KUV_TYPE_ENC (kuv_enc_get_type())
G_DECLARE_FINAL_TYPE(KuvEnc, kuv_enc, KUV, ENC, GstElement)

G_END_DECLS

#endif
