/* Tags and speakers between a KUV header and GStreamer (kuv_tags.h). */
#include "kuv_tags.h"

#include <string.h>

/* A KUV tag identifier (that of a WAV file's LIST/INFO chunk) and the
 * GStreamer tag of the same meaning. Text goes over as it is; a number or
 * a date only when it reads back as the same text, so that what kuvdec
 * gives, kuvenc writes again unchanged. */
typedef struct {
  const char* id;
  const char* tag;
} TagName;

static const TagName tag_names[] = {
    {"INAM", GST_TAG_TITLE},     {"IART", GST_TAG_ARTIST},       {"IPRD", GST_TAG_ALBUM},
    {"ICMT", GST_TAG_COMMENT},   {"ICOP", GST_TAG_COPYRIGHT},    {"IGNR", GST_TAG_GENRE},
    {"ICRD", GST_TAG_DATE_TIME}, {"ITRK", GST_TAG_TRACK_NUMBER}, {"ISFT", GST_TAG_ENCODER},
    {"IKEY", GST_TAG_KEYWORDS},
};

/* The speakers of a WAV channel mask, bit by bit, as GStreamer names them. */
static const GstAudioChannelPosition speakers[] = {
    GST_AUDIO_CHANNEL_POSITION_FRONT_LEFT,
    GST_AUDIO_CHANNEL_POSITION_FRONT_RIGHT,
    GST_AUDIO_CHANNEL_POSITION_FRONT_CENTER,
    GST_AUDIO_CHANNEL_POSITION_LFE1,
    GST_AUDIO_CHANNEL_POSITION_REAR_LEFT,
    GST_AUDIO_CHANNEL_POSITION_REAR_RIGHT,
    GST_AUDIO_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER,
    GST_AUDIO_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER,
    GST_AUDIO_CHANNEL_POSITION_REAR_CENTER,
    GST_AUDIO_CHANNEL_POSITION_SIDE_LEFT,
    GST_AUDIO_CHANNEL_POSITION_SIDE_RIGHT,
    GST_AUDIO_CHANNEL_POSITION_TOP_CENTER,
    GST_AUDIO_CHANNEL_POSITION_TOP_FRONT_LEFT,
    GST_AUDIO_CHANNEL_POSITION_TOP_FRONT_CENTER,
    GST_AUDIO_CHANNEL_POSITION_TOP_FRONT_RIGHT,
    GST_AUDIO_CHANNEL_POSITION_TOP_REAR_LEFT,
    GST_AUDIO_CHANNEL_POSITION_TOP_REAR_CENTER,
    GST_AUDIO_CHANNEL_POSITION_TOP_REAR_RIGHT,
};

/* ---- Tags ------------------------------------------------------------------ */

static const TagName* name_of_id(const char* id) {
  for (guint i = 0; i < G_N_ELEMENTS(tag_names); ++i)
    if (strcmp(tag_names[i].id, id) == 0) return &tag_names[i];
  return NULL;
}

static const TagName* name_of_tag(const char* tag) {
  for (guint i = 0; i < G_N_ELEMENTS(tag_names); ++i)
    if (strcmp(tag_names[i].tag, tag) == 0) return &tag_names[i];
  return NULL;
}

/* The text of a tag's value at `index`, as a KUV file holds it; null for
 * none. */
static gchar* text_of_value(const GstTagList* list, const char* tag, guint index) {
  const GType type = gst_tag_get_type(tag);
  if (type == G_TYPE_STRING) {
    const gchar* text;
    return gst_tag_list_peek_string_index(list, tag, index, &text) ? g_strdup(text) : NULL;
  }
  if (type == G_TYPE_UINT) {
    guint number;
    return gst_tag_list_get_uint_index(list, tag, index, &number) ? g_strdup_printf("%u", number)
                                                                  : NULL;
  }
  GstDateTime* date;
  if (type != GST_TYPE_DATE_TIME || !gst_tag_list_get_date_time_index(list, tag, index, &date))
    return NULL;
  gchar* text = gst_date_time_to_iso8601_string(date);
  gst_date_time_unref(date);
  return text;
}

/* GStreamer's text is UTF-8: a file's text that is not is taken as Latin-1,
 * as older WAV writers wrote it. */
static void add_text(GstTagList* list, const char* tag, const char* text) {
  gchar* utf8 = g_utf8_validate(text, -1, NULL)
                    ? g_strdup(text)
                    : g_convert(text, -1, "UTF-8", "ISO-8859-1", NULL, NULL, NULL);
  if (utf8) gst_tag_list_add(list, GST_TAG_MERGE_APPEND, tag, utf8, NULL);
  g_free(utf8);
}

/* A number or a date, when it is written as GStreamer would write it. */
static void add_value(GstTagList* list, const char* tag, const char* text) {
  GstTagList* value = gst_tag_list_new_empty();
  if (gst_tag_get_type(tag) == G_TYPE_UINT) {
    guint64 number;
    if (g_ascii_string_to_unsigned(text, 10, 0, G_MAXUINT, &number, NULL))
      gst_tag_list_add(value, GST_TAG_MERGE_APPEND, tag, (guint)number, NULL);
  } else {
    GstDateTime* date = gst_date_time_new_from_iso8601_string(text);
    if (date) {
      gst_tag_list_add(value, GST_TAG_MERGE_APPEND, tag, date, NULL);
      gst_date_time_unref(date);
    }
  }
  gchar* again = text_of_value(value, tag, 0);
  if (g_strcmp0(again, text) == 0) gst_tag_list_insert(list, value, GST_TAG_MERGE_APPEND);
  g_free(again);
  gst_tag_list_unref(value);
}

GstTagList* kuv_tags_to_tag_list(const kuv_tag* tags, size_t count) {
  GstTagList* list = gst_tag_list_new_empty();
  for (size_t i = 0; i < count; ++i) {
    const TagName* name = name_of_id(tags[i].id);
    if (!name) continue;
    if (gst_tag_get_type(name->tag) == G_TYPE_STRING)
      add_text(list, name->tag, tags[i].text);
    else
      add_value(list, name->tag, tags[i].text);
  }
  return list;
}

int kuv_tags_to_encoder(const GstTagList* list, kuv_encoder* encoder) {
  int refused = KUV_OK;
  const gint tags = gst_tag_list_n_tags(list);
  for (gint t = 0; t < tags; ++t) {
    const gchar* tag = gst_tag_list_nth_tag_name(list, (guint)t);
    const TagName* name = name_of_tag(tag);
    if (!name) continue;
    const guint values = gst_tag_list_get_tag_size(list, tag);
    for (guint v = 0; v < values; ++v) {
      gchar* text = text_of_value(list, tag, v);
      const int error = text && *text ? kuv_encoder_add_tag(encoder, name->id, text) : KUV_OK;
      if (refused == KUV_OK) refused = error;
      g_free(text);
    }
  }
  return refused;
}

/* ---- Speakers ---------------------------------------------------------------- */

gboolean kuv_speakers_to_positions(guint32 mask, gint channels,
                                   GstAudioChannelPosition* positions) {
  gint placed = 0;
  for (guint bit = 0; bit < 32; ++bit) {
    if (!(mask & (1u << bit))) continue;
    if (bit >= G_N_ELEMENTS(speakers) || placed == channels) return FALSE;
    positions[placed++] = speakers[bit];
  }
  /* GStreamer orders some top speakers otherwise than WAV does: such sound
   * would need its channels moved, and is played unplaced instead. */
  return placed == channels && gst_audio_check_valid_channel_positions(positions, channels, TRUE);
}

gboolean kuv_speakers_to_mask(const GstAudioInfo* audio, guint32* mask) {
  const gint channels = GST_AUDIO_INFO_CHANNELS(audio);
  if (GST_AUDIO_INFO_IS_UNPOSITIONED(audio) || channels > (gint)G_N_ELEMENTS(audio->position) ||
      (channels == 1 && audio->position[0] == GST_AUDIO_CHANNEL_POSITION_MONO))
    return FALSE;
  guint32 bits = 0;
  guint last = 0;
  for (gint c = 0; c < channels; ++c) {
    guint bit = 0;
    while (bit < G_N_ELEMENTS(speakers) && speakers[bit] != audio->position[c]) ++bit;
    /* A speaker WAV has no bit for, or the channels in another order than
     * WAV's: the file could not say where they go. */
    if (bit == G_N_ELEMENTS(speakers) || (c > 0 && bit <= last)) return FALSE;
    bits |= 1u << bit;
    last = bit;
  }
  *mask = bits;
  return TRUE;
}
