/* kuvenc: raw audio in, a KUV file out, with the stream's tags and the
 * speakers of its channels in the header.
 *
 * libkuv writes the file through callbacks: its bytes are pushed downstream
 * as they come, and its seeks become byte segments, the way a sink such as
 * filesink is told to write elsewhere. A KUV header holds the frame count
 * and is written again when the file is finished, so downstream must be
 * able to seek; that is asked before anything is written. */
#include <string.h>

#include <gst/audio/audio.h>
#include <kuv.h>

#include "kuv_elements.h"
#include "kuv_tags.h"

GST_DEBUG_CATEGORY_STATIC(kuv_enc_debug);
#define GST_CAT_DEFAULT kuv_enc_debug

/* Property ids begin after PROP_0, since GObject does not accept 0 as a property id. */
enum { PROP_0, PROP_EFFORT, PROP_PRECISION, PROP_CHECKSUMS };

#define DEFAULT_EFFORT KUV_EFFORT_DEFAULT
/* For 8-bit input this is capped to the sample width in start_file, so the default 16 keeps 8 bits
   there, which is still lossless. */
#define DEFAULT_PRECISION 16
#define DEFAULT_CHECKSUMS TRUE

struct _KuvEnc {
  GstElement parent;
  GstPad* sinkpad;
  GstPad* srcpad;

  /* Properties, under the object lock. */
  gint effort;
  guint precision;
  gboolean checksums;

  /* The stream, in the streaming thread. */
  GstAudioInfo audio;
  kuv_encoder* encoder;
  /* Moves back when libkuv seeks to rewrite earlier bytes. `length` is the highest byte reached,
     and a seek from the end is measured from it. */
  guint64 position; /* where downstream writes next */
  guint64 length;   /* bytes of the file so far */
  /* Why the last push failed, so the chain function can return downstream's own flow instead of
     posting an encoder error. finish_file stays silent when it is FLUSHING. */
  GstFlowReturn push_flow;
  /* Grown to the largest buffer seen and never shrunk. It is freed only at finalize. */
  gint16* samples; /* 8-bit input widened for libkuv */
  gsize samples_size;
  /* The stream's tags, written with the first sound: the header's tags go
   * before the blocks. */
  GstTagList* tags;
  /* Set by the first write_tags of each file and cleared when the file is finished or dropped, so
     each new file gets its header tags once. */
  gboolean header_written;
};

/* GstTagSetter needs no methods of its own. Its tag list is merged in write_tags. */
G_DEFINE_TYPE_WITH_CODE(KuvEnc, kuv_enc, GST_TYPE_ELEMENT,
                        G_IMPLEMENT_INTERFACE(GST_TYPE_TAG_SETTER, NULL))

static GstStaticPadTemplate sink_template = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("audio/x-raw, format = (string) { S16LE, U8 }, layout = (string) interleaved, "
                    "rate = (int) [ 20, MAX ], channels = (int) [ 1, 127 ]"));

static GstStaticPadTemplate src_template =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS(KUV_MEDIA_TYPE));

#define KUV_TYPE_ENC_EFFORT (kuv_enc_effort_get_type())
static GType kuv_enc_effort_get_type(void) {
  static GType type = 0;
  static const GEnumValue values[] = {
      {KUV_EFFORT_FASTEST, "The quickest", "fastest"},
      {KUV_EFFORT_FAST, "Quick", "fast"},
      {KUV_EFFORT_DEFAULT, "Balanced", "default"},
      {KUV_EFFORT_SMALL, "Small output", "small"},
      {KUV_EFFORT_SMALLEST, "The smallest output", "smallest"},
      {0, NULL, NULL},
  };
  /* g_once_init_enter lets only one thread register the enum, even if two elements are made at
     once. */
  if (g_once_init_enter(&type))
    g_once_init_leave(&type, g_enum_register_static("KuvEncEffort", values));
  return type;
}

/* ---- Downstream as libkuv's byte sink -------------------------------------- */

static long push_bytes(void* user, const void* from, long bytes) {
  KuvEnc* self = user;
  /* libkuv's bytes are copied into a new buffer stamped with the byte range it covers. The
     position advances only after downstream accepts the buffer. */
  GstBuffer* buffer = gst_buffer_new_memdup(from, (gsize)bytes);
  GST_BUFFER_OFFSET(buffer) = self->position;
  GST_BUFFER_OFFSET_END(buffer) = self->position + (guint64)bytes;
  const GstFlowReturn flow = gst_pad_push(self->srcpad, buffer);
  /* Returning -1 tells libkuv the write failed. The flow is kept so kuv_enc_chain can hand it back
     upstream. */
  if (flow != GST_FLOW_OK) {
    self->push_flow = flow;
    return -1;
  }
  self->position += (guint64)bytes;
  /* A header rewritten at byte 0 leaves the length alone. For example, with 1000 bytes written, a
     seek to 0 and a 44-byte write give position 44 and length 1000. */
  self->length = MAX(self->length, self->position);
  return bytes;
}

static int64_t seek_downstream(void* user, int64_t offset, int whence) {
  KuvEnc* self = user;
  /* whence 0 counts from the start, 1 from the current position, and any other value from the
     file's length. */
  const gint64 from = whence == 0 ? 0 : whence == 1 ? (gint64)self->position : (gint64)self->length;
  /* Refuses a target past G_MAXINT64 or before byte 0. Checking `from > G_MAXINT64 - offset` first
     keeps the addition from overflowing. */
  if ((offset > 0 && from > G_MAXINT64 - offset) || from + offset < 0) return -1;
  const guint64 to = (guint64)(from + offset);
  /* A seek to where the writer already is sends nothing. Any other seek becomes a byte segment
     starting at the target, which tells a sink like filesink to write there next. */
  if (to != self->position) {
    GstSegment segment;
    gst_segment_init(&segment, GST_FORMAT_BYTES);
    segment.start = segment.position = segment.time = to;
    if (!gst_pad_push_event(self->srcpad, gst_event_new_segment(&segment))) {
      GST_WARNING_OBJECT(self, "downstream did not move to byte %" G_GUINT64_FORMAT, to);
      return -1;
    }
    self->position = to;
  }
  return (int64_t)to;
}

static const kuv_io downstream_io = {NULL, push_bytes, seek_downstream};

/* ---- The stream ------------------------------------------------------------ */

static gboolean downstream_seekable(KuvEnc* self) {
  GstQuery* query = gst_query_new_seeking(GST_FORMAT_BYTES);
  gboolean seekable = FALSE;
  /* A peer that cannot answer the query counts as not seekable. */
  if (gst_pad_peer_query(self->srcpad, query))
    gst_query_parse_seeking(query, NULL, &seekable, NULL, NULL);
  gst_query_unref(query);
  return seekable;
}

/* Starts the file for the input's shape. */
static gboolean start_file(KuvEnc* self, GstCaps* input) {
  GstAudioInfo audio;
  if (!gst_audio_info_from_caps(&audio, input)) return FALSE;
  /* A second caps event with the same shape keeps the running file. Only a real change of shape is
     refused. */
  if (self->encoder) {
    if (gst_audio_info_is_equal(&audio, &self->audio)) return TRUE;
    GST_ELEMENT_ERROR(self, CORE, NEGOTIATION, ("A KUV file holds sound of one shape only"),
                      ("the input's caps changed to %" GST_PTR_FORMAT, input));
    return FALSE;
  }
  /* The KUV caps and a byte segment from 0 go downstream before the seeking query and before
     libkuv writes anything through the callbacks. */
  GstCaps* caps = gst_caps_new_empty_simple(KUV_MEDIA_TYPE);
  const gboolean accepted = gst_pad_push_event(self->srcpad, gst_event_new_caps(caps));
  gst_caps_unref(caps);
  if (!accepted) return FALSE;
  GstSegment segment;
  gst_segment_init(&segment, GST_FORMAT_BYTES);
  gst_pad_push_event(self->srcpad, gst_event_new_segment(&segment));
  if (!downstream_seekable(self)) {
    GST_ELEMENT_ERROR(self, STREAM, ENCODE,
                      ("kuvenc needs an output it can seek in, such as filesink: a KUV file's "
                       "header is written again when the file is finished"),
                      ("downstream does not seek in bytes"));
    return FALSE;
  }

  const int bits = GST_AUDIO_INFO_WIDTH(&audio);
  kuv_encoder_settings settings;
  kuv_encoder_default_settings(&settings, GST_AUDIO_INFO_CHANNELS(&audio), bits,
                               GST_AUDIO_INFO_RATE(&audio));
  GST_OBJECT_LOCK(self);
  settings.effort = self->effort;
  /* Precision never exceeds the input width. For U8 with precision 16, libkuv is asked for 8 bits. */
  settings.precision_bits = (int)MIN(self->precision, (guint)bits);
  settings.checksums = self->checksums;
  GST_OBJECT_UNLOCK(self);

  /* The byte counters start over here because libkuv's writes through push_bytes and
     seek_downstream measure from them. */
  self->position = self->length = 0;
  self->push_flow = GST_FLOW_OK;
  int error = KUV_OK;
  self->encoder = kuv_encoder_open_io(&downstream_io, self, &settings, &error);
  if (!self->encoder) {
    GST_ELEMENT_ERROR(self, STREAM, ENCODE,
                      ("A KUV file cannot be started: %s", kuv_strerror(error)),
                      ("kuv_encoder_open_io: %d", error));
    return FALSE;
  }
  /* The shape is stored only once the encoder exists, so the check above compares new caps with
     the shape of the file really being written. */
  self->audio = audio;
  guint32 mask;
  /* Without a mask the speakers can express, no mask is set and the header keeps libkuv's default. */
  if (kuv_speakers_to_mask(&audio, &mask)) kuv_encoder_set_channel_mask(self->encoder, mask);
  return TRUE;
}

/* The stream's tags and the application's (GstTagSetter), merged as it
 * asks, go into the header; a tag KUV cannot hold is said and left out. */
static void write_tags(KuvEnc* self) {
  if (self->header_written) return;
  self->header_written = TRUE;
  GstTagSetter* setter = GST_TAG_SETTER(self);
  GstTagList* tags = gst_tag_list_merge(gst_tag_setter_get_tag_list(setter), self->tags,
                                        gst_tag_setter_get_tag_merge_mode(setter));
  /* gst_tag_list_merge gives NULL when neither list exists, so a file without tags writes none. */
  if (!tags) return;
  const int error = kuv_tags_to_encoder(tags, self->encoder);
  /* A tag KUV cannot hold is only a warning. The rest of the file is still written. */
  if (error != KUV_OK)
    GST_ELEMENT_WARNING(self, STREAM, ENCODE,
                        ("A tag was left out of the KUV file: %s", kuv_strerror(error)),
                        ("kuv_encoder_add_tag: %d", error));
  gst_tag_list_unref(tags);
}

static void add_stream_tags(KuvEnc* self, GstEvent* event) {
  GstTagList* tags;
  gst_event_parse_tag(event, &tags);
  /* Tags that arrive after the header's tags were written are dropped, because the header's tags
     come before the blocks. */
  if (self->header_written) {
    GST_DEBUG_OBJECT(self, "tags after the sound has started are not written: %" GST_PTR_FORMAT,
                     tags);
    return;
  }
  if (!self->tags) self->tags = gst_tag_list_new_empty();
  /* Later stream tags replace earlier ones of the same name. */
  gst_tag_list_insert(self->tags, tags, GST_TAG_MERGE_REPLACE);
}

/* Writes the last block, the block table and the header again. */
static gboolean finish_file(KuvEnc* self) {
  /* EOS before any caps has no file to finish and is not an error. */
  if (!self->encoder) return TRUE;
  /* Writes the tags even for a file that got no sound, so its header still carries them. */
  write_tags(self);
  const int error = kuv_encoder_close(self->encoder);
  self->encoder = NULL;
  self->header_written = FALSE;
  /* A close that failed because downstream was flushing returns FALSE without posting an error. */
  if (error == KUV_OK || self->push_flow == GST_FLOW_FLUSHING) return error == KUV_OK;
  GST_ELEMENT_ERROR(self, STREAM, ENCODE,
                    ("The KUV file cannot be finished: %s", kuv_strerror(error)),
                    ("kuv_encoder_close: %d", error));
  return FALSE;
}

/* The input as 16-bit values: 8-bit samples go in as their top byte. */
static const int16_t* input_samples(KuvEnc* self, const guint8* data, gsize samples) {
  const gboolean eight = GST_AUDIO_INFO_FORMAT(&self->audio) == GST_AUDIO_FORMAT_U8;
  /* S16LE input on a little-endian machine, at an even address, goes to libkuv as it is. Every
     other case is copied into `samples`. */
  if (!eight && G_BYTE_ORDER == G_LITTLE_ENDIAN && ((guintptr)data % sizeof(int16_t)) == 0)
    return (const int16_t*)data;
  if (self->samples_size < samples) {
    self->samples = g_renew(gint16, self->samples, samples);
    self->samples_size = samples;
  }
  for (gsize i = 0; i < samples; ++i) {
    /* U8 is made signed by flipping its top bit, then shifted up: 0xFF becomes 0x7F00 (32512) and
       0x00 becomes 0x8000 (-32768). S16LE bytes 0x34, 0x12 are put together as 0x1234. */
    self->samples[i] = (gint16)(guint16)(eight ? (data[i] ^ 0x80u) << 8
                                               : (guint)data[2 * i] | (guint)data[2 * i + 1] << 8);
  }
  return self->samples;
}

static GstFlowReturn kuv_enc_chain(GstPad* pad, GstObject* parent, GstBuffer* buffer) {
  KuvEnc* self = KUV_ENC(parent);
  (void)pad;
  /* A buffer before any caps has no shape to be encoded with. */
  if (!self->encoder) {
    gst_buffer_unref(buffer);
    GST_ELEMENT_ERROR(self, CORE, NEGOTIATION, (NULL), ("no sound format before the sound"));
    return GST_FLOW_NOT_NEGOTIATED;
  }
  /* Tags are written before the first sound so they land ahead of the blocks. */
  write_tags(self);
  GstMapInfo map;
  gst_buffer_map(buffer, &map, GST_MAP_READ);
  const gint channels = GST_AUDIO_INFO_CHANNELS(&self->audio);
  /* A trailing partial frame in the buffer is ignored by this division. */
  const gsize frames = map.size / GST_AUDIO_INFO_BPF(&self->audio);
  const int16_t* samples = input_samples(self, map.data, frames * channels);
  const int error = kuv_encoder_write_s16(self->encoder, samples, (long)frames);
  gst_buffer_unmap(buffer, &map);
  gst_buffer_unref(buffer);
  if (error == KUV_OK) return GST_FLOW_OK;
  /* A failure caused by downstream returns downstream's flow, such as FLUSHING or EOS, rather than
     being posted as an encoding error. */
  if (self->push_flow != GST_FLOW_OK) return self->push_flow;
  GST_ELEMENT_ERROR(self, STREAM, ENCODE,
                    ("The sound cannot be written as KUV: %s", kuv_strerror(error)),
                    ("kuv_encoder_write_s16: %d", error));
  return GST_FLOW_ERROR;
}

static gboolean kuv_enc_sink_event(GstPad* pad, GstObject* parent, GstEvent* event) {
  KuvEnc* self = KUV_ENC(parent);
  switch (GST_EVENT_TYPE(event)) {
    /* The caps event is consumed. Downstream got the KUV caps from start_file instead. */
    case GST_EVENT_CAPS: {
      GstCaps* caps;
      gst_event_parse_caps(event, &caps);
      const gboolean started = start_file(self, caps);
      gst_event_unref(event);
      return started;
    }
    case GST_EVENT_TAG:
      /* Into the file; downstream is a byte stream. */
      add_stream_tags(self, event);
      gst_event_unref(event);
      return TRUE;
    case GST_EVENT_SEGMENT:
      /* Downstream gets byte segments, from start_file and libkuv's seeks. */
      gst_event_unref(event);
      return TRUE;
    /* EOS goes downstream only after the block table and header are rewritten. If finishing fails,
       the EOS is dropped. */
    case GST_EVENT_EOS:
      if (!finish_file(self)) {
        gst_event_unref(event);
        return FALSE;
      }
      return gst_pad_push_event(self->srcpad, event);
    default:
      return gst_pad_event_default(pad, parent, event);
  }
}

static GstStateChangeReturn kuv_enc_change_state(GstElement* element, GstStateChange transition) {
  KuvEnc* self = KUV_ENC(element);
  /* Chaining up first deactivates the pads, so no chain call can reach the encoder while it is
     closed below. */
  const GstStateChangeReturn result =
      GST_ELEMENT_CLASS(kuv_enc_parent_class)->change_state(element, transition);
  if (transition == GST_STATE_CHANGE_PAUSED_TO_READY) {
    /* Stopped before the end: the file is left unfinished, as any cut
     * short. The pads are inactive now, so nothing more reaches it. */
    if (self->encoder) kuv_encoder_close(self->encoder);
    self->encoder = NULL;
    g_clear_pointer(&self->tags, gst_tag_list_unref);
    self->header_written = FALSE;
  }
  return result;
}

/* ---- The type ------------------------------------------------------------------ */

static void kuv_enc_set_property(GObject* object, guint id, const GValue* value, GParamSpec* spec) {
  KuvEnc* self = KUV_ENC(object);
  /* Properties are read under the same lock in start_file, so a change takes effect with the next
     file, not the one being written. */
  GST_OBJECT_LOCK(self);
  switch (id) {
    case PROP_EFFORT:
      self->effort = g_value_get_enum(value);
      break;
    case PROP_PRECISION:
      self->precision = g_value_get_uint(value);
      break;
    case PROP_CHECKSUMS:
      self->checksums = g_value_get_boolean(value);
      break;
    default:
      G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
  }
  GST_OBJECT_UNLOCK(self);
}

static void kuv_enc_get_property(GObject* object, guint id, GValue* value, GParamSpec* spec) {
  KuvEnc* self = KUV_ENC(object);
  GST_OBJECT_LOCK(self);
  switch (id) {
    case PROP_EFFORT:
      g_value_set_enum(value, self->effort);
      break;
    case PROP_PRECISION:
      g_value_set_uint(value, self->precision);
      break;
    case PROP_CHECKSUMS:
      g_value_set_boolean(value, self->checksums);
      break;
    default:
      G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
  }
  GST_OBJECT_UNLOCK(self);
}

static void kuv_enc_finalize(GObject* object) {
  KuvEnc* self = KUV_ENC(object);
  /* Closes an encoder still open if the element is dropped without passing PAUSED to READY. */
  if (self->encoder) kuv_encoder_close(self->encoder);
  g_free(self->samples);
  g_clear_pointer(&self->tags, gst_tag_list_unref);
  G_OBJECT_CLASS(kuv_enc_parent_class)->finalize(object);
}

static void kuv_enc_class_init(KuvEncClass* klass) {
  GObjectClass* object_class = G_OBJECT_CLASS(klass);
  GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
  object_class->set_property = kuv_enc_set_property;
  object_class->get_property = kuv_enc_get_property;
  object_class->finalize = kuv_enc_finalize;
  element_class->change_state = kuv_enc_change_state;

  const GParamFlags flags = G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS;
  g_object_class_install_property(
      object_class, PROP_EFFORT,
      g_param_spec_enum("effort", "Effort", "From the quickest to the smallest output",
                        KUV_TYPE_ENC_EFFORT, DEFAULT_EFFORT, flags));
  g_object_class_install_property(
      object_class, PROP_PRECISION,
      g_param_spec_uint("precision", "Precision",
                        "Bits kept per sample: 16 (8 for 8-bit sound) is lossless, fewer is lossy",
                        2, 16, DEFAULT_PRECISION, flags));
  g_object_class_install_property(
      object_class, PROP_CHECKSUMS,
      g_param_spec_boolean("checksums", "Checksums",
                           "An integrity record in every block, so damage is found when played",
                           DEFAULT_CHECKSUMS, flags));
  /* Marks the effort enum as part of the plugin's public API, so GStreamer's documentation tools
     describe it. */
  gst_type_mark_as_plugin_api(KUV_TYPE_ENC_EFFORT, 0);

  gst_element_class_add_static_pad_template(element_class, &sink_template);
  gst_element_class_add_static_pad_template(element_class, &src_template);
  gst_element_class_set_static_metadata(
      element_class, "KUV encoder", "Codec/Encoder/Audio",
      "Encodes sound as KUV, vezazi's losslessly compressed format", "vezazi");
  GST_DEBUG_CATEGORY_INIT(kuv_enc_debug, "kuvenc", 0, "KUV encoder");
}

static void kuv_enc_init(KuvEnc* self) {
  self->sinkpad = gst_pad_new_from_static_template(&sink_template, "sink");
  gst_pad_set_chain_function(self->sinkpad, kuv_enc_chain);
  gst_pad_set_event_function(self->sinkpad, kuv_enc_sink_event);
  gst_element_add_pad(GST_ELEMENT(self), self->sinkpad);

  self->srcpad = gst_pad_new_from_static_template(&src_template, "src");
  /* Fixed caps make the src pad answer caps queries with only the KUV caps that start_file sent. */
  gst_pad_use_fixed_caps(self->srcpad);
  gst_element_add_pad(GST_ELEMENT(self), self->srcpad);

  /* The defaults here match those declared in the param specs above. */
  self->effort = DEFAULT_EFFORT;
  self->precision = DEFAULT_PRECISION;
  self->checksums = DEFAULT_CHECKSUMS;
}
