/* What a KUV header says besides the sound, in GStreamer's terms: its tags
 * and the speakers its channels feed. kuvdec and kuvenc share these, so a
 * tag or a speaker leaves a file under the name it came in with. */
#ifndef VEZAZI_GST_KUV_TAGS_H
#define VEZAZI_GST_KUV_TAGS_H

#include <gst/audio/audio.h>
#include <kuv.h>

G_BEGIN_DECLS

/* The file's tags that GStreamer has a name for, in the file's order; the
 * others are left out. Never null. */
GstTagList* kuv_tags_to_tag_list(const kuv_tag* tags, size_t count);

/* Adds to the file the tags of `list` that KUV has an identifier for, in
 * the list's order. Returns the first code libkuv refused one with (the
 * others are still added), or KUV_OK. */
int kuv_tags_to_encoder(const GstTagList* list, kuv_encoder* encoder);

/* The positions of a file's channel mask, when GStreamer can place them
 * as the file orders its channels: as many speakers as channels, each
 * one GStreamer knows, in GStreamer's order. */
gboolean kuv_speakers_to_positions(guint32 mask, gint channels, GstAudioChannelPosition* positions);

/* The channel mask for a stream's positions, when the file needs one and
 * can hold it (the inverse of the above): not for sound placed nowhere or
 * one channel in the middle. */
gboolean kuv_speakers_to_mask(const GstAudioInfo* audio, guint32* mask);

G_END_DECLS

#endif
