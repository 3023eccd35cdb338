/* kuvdec: KUV in, raw audio out.
 *
 * libkuv reads the file itself, through callbacks, and finds any frame
 * through the file's block table, so the element pulls bytes from upstream
 * wherever libkuv asks (as a file reader would) and drives the stream from
 * a task on its sink pad. A source that can only push is refused: without
 * reading anywhere, the block table at the end could not be used. */
#include <string.h>

#include <gst/audio/audio.h>
#include <kuv.h>

#include "kuv_elements.h"
#include "kuv_tags.h"

GST_DEBUG_CATEGORY_STATIC(kuv_dec_debug);
#define GST_CAT_DEFAULT kuv_dec_debug

struct _KuvDec {
  GstElement parent;
  GstPad* sinkpad;
  GstPad* srcpad;

  /* Upstream as libkuv reads it: the byte the next pull starts at, the
   * size (-1 when upstream does not say) and why the last pull failed. */
  guint64 offset;
  gint64 upstream_bytes;
  GstFlowReturn pull_flow;

  /* Set up by the streaming task; guarded by the sink pad's stream lock,
   * and the fields queries read also by the object lock. */
  kuv_decoder* decoder;
  GstAudioInfo audio;
  guint64 frames;
  gint rate;
  GstSegment segment;
  gboolean segment_pending;
  guint32 segment_seqnum;
  guint64 next_frame;
  guint32 damaged_blocks_seen;
};

G_DEFINE_TYPE(KuvDec, kuv_dec, GST_TYPE_ELEMENT)

static GstStaticPadTemplate sink_template =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS(KUV_MEDIA_TYPE));

static GstStaticPadTemplate src_template = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_SOMETIMES,
    GST_STATIC_CAPS("audio/x-raw, format = (string) { S16LE, U8 }, layout = (string) interleaved, "
                    "rate = (int) [ 1, MAX ], channels = (int) [ 1, 127 ]"));

/* ---- Frames and times ---------------------------------------------------- */

static GstClockTime time_of_frame(const KuvDec* self, guint64 frame) {
  return gst_util_uint64_scale_int(frame, GST_SECOND, self->rate);
}

/* The first frame whose time is `time` or later, so a seek lands on the
 * frame a buffer stamped at or after the time asked for starts with. */
static guint64 frame_at_time(const KuvDec* self, GstClockTime time) {
  const guint64 frame = gst_util_uint64_scale_int_ceil(time, self->rate, GST_SECOND);
  return MIN(frame, self->frames);
}

/* The frame the current segment stops before. */
static guint64 end_frame(const KuvDec* self) {
  if (GST_CLOCK_TIME_IS_VALID(self->segment.stop)) return frame_at_time(self, self->segment.stop);
  return self->frames;
}

/* ---- Upstream as libkuv's byte source -------------------------------------- */

static long pull_bytes(void* user, void* into, long bytes) {
  KuvDec* self = user;
  if (self->upstream_bytes >= 0 && self->offset >= (guint64)self->upstream_bytes) return 0;
  GstBuffer* buffer = NULL;
  const guint wanted = (guint)MIN(bytes, G_MAXINT);
  const GstFlowReturn flow = gst_pad_pull_range(self->sinkpad, self->offset, wanted, &buffer);
  if (flow == GST_FLOW_EOS) return 0;
  if (flow != GST_FLOW_OK) {
    self->pull_flow = flow;
    return -1;
  }
  const gsize got = gst_buffer_extract(buffer, 0, into, wanted);
  gst_buffer_unref(buffer);
  self->offset += got;
  return (long)got;
}

static int64_t seek_bytes(void* user, int64_t offset, int whence) {
  KuvDec* self = user;
  gint64 from = 0;
  if (whence == 1) {
    from = (gint64)self->offset;
  } else if (whence == 2) {
    if (self->upstream_bytes < 0) return -1;
    from = self->upstream_bytes;
  }
  if ((offset > 0 && from > G_MAXINT64 - offset) || from + offset < 0) return -1;
  self->offset = (guint64)(from + offset);
  return (int64_t)self->offset;
}

static const kuv_io upstream_io = {pull_bytes, NULL, seek_bytes};

/* ---- The stream ------------------------------------------------------------ */

static void close_decoder(KuvDec* self) {
  kuv_decoder_close(self->decoder);
  self->decoder = NULL;
}

static gboolean kuv_dec_src_event(GstPad* pad, GstObject* parent, GstEvent* event);
static gboolean kuv_dec_src_query(GstPad* pad, GstObject* parent, GstQuery* query);

/* The source pad appears once the sound's shape is known, with its caps
 * already set, as a demuxer's does: a player linking it then sees what it
 * links, before any sound flows. */
static void add_src_pad(KuvDec* self) {
  self->srcpad = gst_pad_new_from_static_template(&src_template, "src");
  gst_pad_set_event_function(self->srcpad, kuv_dec_src_event);
  gst_pad_set_query_function(self->srcpad, kuv_dec_src_query);
  gst_pad_use_fixed_caps(self->srcpad);
  gst_pad_set_active(self->srcpad, TRUE);
  gchar* stream_id = gst_pad_create_stream_id(self->srcpad, GST_ELEMENT(self), NULL);
  gst_pad_push_event(self->srcpad, gst_event_new_stream_start(stream_id));
  g_free(stream_id);
  GstCaps* caps = gst_audio_info_to_caps(&self->audio);
  gst_pad_push_event(self->srcpad, gst_event_new_caps(caps));
  gst_caps_unref(caps);
  gst_element_add_pad(GST_ELEMENT(self), self->srcpad);
  gst_element_no_more_pads(GST_ELEMENT(self));
}

static void remove_src_pad(KuvDec* self) {
  if (!self->srcpad) return;
  gst_pad_set_active(self->srcpad, FALSE);
  gst_element_remove_pad(GST_ELEMENT(self), self->srcpad);
  self->srcpad = NULL;
}

/* The sound's format, with its channels where the file's channel mask puts
 * them. Without a mask, one or two channels are where they usually are,
 * and more are placed nowhere in particular, as WAV has it; so are those of
 * a mask GStreamer cannot follow. */
static void set_audio_info(KuvDec* self, const kuv_stream_info* info) {
  GstAudioChannelPosition positions[64];
  guint32 mask;
  const gboolean named = kuv_decoder_channel_mask(self->decoder, &mask);
  const gboolean placed = named && kuv_speakers_to_positions(mask, info->channels, positions);
  gst_audio_info_set_format(
      &self->audio, info->bits_per_sample <= 8 ? GST_AUDIO_FORMAT_U8 : GST_AUDIO_FORMAT_S16LE,
      self->rate, info->channels, placed ? positions : NULL);
  if (!placed && (named || info->channels > 2)) self->audio.flags |= GST_AUDIO_FLAG_UNPOSITIONED;
}

/* Opens the file and learns its shape. This is done as the element
 * starts, so a file that cannot be played fails the start itself: a player
 * trying elements in turn (decodebin) then knows this one did not take. */
static gboolean open_file(KuvDec* self) {
  gint64 bytes = -1;
  if (!gst_pad_peer_query_duration(self->sinkpad, GST_FORMAT_BYTES, &bytes)) bytes = -1;
  self->upstream_bytes = bytes;
  self->offset = 0;
  self->pull_flow = GST_FLOW_OK;

  int error = KUV_OK;
  kuv_decoder* decoder = kuv_decoder_open_io(&upstream_io, self, &error);
  if (!decoder) {
    GST_ELEMENT_ERROR(self, STREAM, DEMUX,
                      ("This KUV file cannot be read: %s", kuv_strerror(error)),
                      ("kuv_decoder_open_io: %d", error));
    return FALSE;
  }
  kuv_stream_info info;
  kuv_decoder_info(decoder, &info);
  /* GStreamer counts whole frames per second: the fraction is dropped, as
   * the kuv tool drops it when it writes the sound as WAV. */
  const double rate = info.sample_rate;
  if (!(rate >= 1.0 && rate <= G_MAXINT) || info.channels < 1 || info.channels > 127) {
    kuv_decoder_close(decoder);
    GST_ELEMENT_ERROR(self, STREAM, DEMUX, ("This KUV file's header is not believable"),
                      ("rate %f, %d channels", info.sample_rate, info.channels));
    return FALSE;
  }

  GST_OBJECT_LOCK(self);
  self->decoder = decoder;
  self->rate = (gint)rate;
  self->frames = info.frames;
  self->segment.duration = time_of_frame(self, info.frames);
  GST_OBJECT_UNLOCK(self);
  self->next_frame = 0;
  self->damaged_blocks_seen = 0;
  set_audio_info(self, &info);
  return TRUE;
}

/* Says downstream what comes out, from the streaming task. */
static void start_stream(KuvDec* self) {
  add_src_pad(self);
  GstTagList* tags =
      gst_tag_list_new(GST_TAG_AUDIO_CODEC, "KUV", GST_TAG_CONTAINER_FORMAT, "KUV", NULL);
  gst_pad_push_event(self->srcpad, gst_event_new_tag(tags));
  /* The file's own tags are of the whole file, as a container's are. */
  const kuv_tag* file_tags;
  const size_t count = kuv_decoder_tags(self->decoder, &file_tags);
  GstTagList* global = kuv_tags_to_tag_list(file_tags, count);
  if (gst_tag_list_is_empty(global)) {
    gst_tag_list_unref(global);
  } else {
    gst_tag_list_set_scope(global, GST_TAG_SCOPE_GLOBAL);
    gst_pad_push_event(self->srcpad, gst_event_new_tag(global));
  }
  self->segment_pending = TRUE;
}

/* Posts a warning for blocks found damaged by the read of frames from
 * `first`: libkuv delivers them with their unreadable channels muted. */
static void warn_of_damage(KuvDec* self, guint64 first) {
  kuv_damage damage;
  kuv_decoder_damage(self->decoder, &damage);
  if (damage.damaged_blocks <= self->damaged_blocks_seen) return;
  /* libkuv keeps the first damaged block's frame; a later one is known to
   * be within the frames just read. */
  const guint64 frame = self->damaged_blocks_seen == 0 ? damage.first_damaged_frame : first;
  const GstClockTime at = time_of_frame(self, frame);
  self->damaged_blocks_seen = damage.damaged_blocks;
  GST_ELEMENT_WARNING_WITH_DETAILS(
      self, STREAM, DECODE,
      ("A damaged block at %" GST_TIME_FORMAT " was muted", GST_TIME_ARGS(at)),
      ("%u damaged blocks so far", damage.damaged_blocks),
      ("position", G_TYPE_UINT64, (guint64)at, "frame", G_TYPE_UINT64, frame, NULL));
}

/* libkuv gives 8-bit sound shifted up by 8: back to unsigned bytes, in
 * place (each byte is written after the sample it comes from is read). */
static void to_unsigned_bytes(guint8* data, gsize samples) {
  const gint16* from = (const gint16*)data;
  for (gsize i = 0; i < samples; ++i) data[i] = (guint8)(((guint16)from[i] >> 8) ^ 0x80);
}

static void to_little_endian(guint8* data, gsize samples) {
#if G_BYTE_ORDER == G_BIG_ENDIAN
  gint16* values = (gint16*)data;
  for (gsize i = 0; i < samples; ++i) values[i] = GINT16_TO_LE(values[i]);
#else
  (void)data;
  (void)samples;
#endif
}

/* Reads the next run of frames into a buffer. */
static GstFlowReturn decode_buffer(KuvDec* self, GstBuffer** out) {
  const guint64 first = self->next_frame;
  const guint64 end = end_frame(self);
  /* At the end of the file one more read says whether it was whole. */
  if (first >= end && end < self->frames) return GST_FLOW_EOS;
  /* Half a block or so, so a damaged block is placed within a twentieth
   * of a second. */
  const guint64 wanted = first < end ? MIN(end - first, (guint64)MAX(self->rate / 20, 64)) : 1;
  const gint channels = GST_AUDIO_INFO_CHANNELS(&self->audio);
  GstBuffer* buffer = gst_buffer_new_allocate(NULL, wanted * channels * sizeof(gint16), NULL);
  GstMapInfo map;
  gst_buffer_map(buffer, &map, GST_MAP_READWRITE);
  const long got = kuv_decoder_read_s16(self->decoder, (int16_t*)map.data, (long)wanted);
  if (got > 0) {
    const gsize samples = (gsize)got * channels;
    if (GST_AUDIO_INFO_FORMAT(&self->audio) == GST_AUDIO_FORMAT_U8)
      to_unsigned_bytes(map.data, samples);
    else
      to_little_endian(map.data, samples);
  }
  gst_buffer_unmap(buffer, &map);
  if (got <= 0) {
    gst_buffer_unref(buffer);
    if (got == 0) return GST_FLOW_EOS;
    if (self->pull_flow == GST_FLOW_FLUSHING) return GST_FLOW_FLUSHING;
    if (got == KUV_ERR_INCOMPLETE) {
      GST_ELEMENT_ERROR(self, STREAM, DECODE,
                        ("This KUV file is incomplete: it was cut short, or its writer never "
                         "finished. Its sound up to %" GST_TIME_FORMAT " was played.",
                         GST_TIME_ARGS(time_of_frame(self, first))),
                        ("kuv_decoder_read_s16: %s", kuv_strerror((int)got)));
    } else {
      GST_ELEMENT_ERROR(self, STREAM, DECODE,
                        ("This KUV file cannot be read past %" GST_TIME_FORMAT ": %s",
                         GST_TIME_ARGS(time_of_frame(self, first)), kuv_strerror((int)got)),
                        ("kuv_decoder_read_s16: %ld", got));
    }
    return GST_FLOW_ERROR;
  }
  warn_of_damage(self, first);
  gst_buffer_set_size(buffer, (gsize)got * GST_AUDIO_INFO_BPF(&self->audio));
  const guint64 next = first + (guint64)got;
  GST_BUFFER_OFFSET(buffer) = first;
  GST_BUFFER_OFFSET_END(buffer) = next;
  GST_BUFFER_PTS(buffer) = time_of_frame(self, first);
  GST_BUFFER_DURATION(buffer) = time_of_frame(self, next) - GST_BUFFER_PTS(buffer);
  if (self->segment_pending) GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DISCONT);
  self->next_frame = next;
  *out = buffer;
  return GST_FLOW_OK;
}

/* What the end of the segment is told downstream. */
static void end_segment(KuvDec* self) {
  if (self->segment.flags & GST_SEGMENT_FLAG_SEGMENT) {
    const gint64 stop = GST_CLOCK_TIME_IS_VALID(self->segment.stop)
                            ? (gint64)self->segment.stop
                            : (gint64)self->segment.duration;
    GstMessage* message = gst_message_new_segment_done(GST_OBJECT(self), GST_FORMAT_TIME, stop);
    gst_message_set_seqnum(message, self->segment_seqnum);
    gst_element_post_message(GST_ELEMENT(self), message);
    GstEvent* event = gst_event_new_segment_done(GST_FORMAT_TIME, stop);
    gst_event_set_seqnum(event, self->segment_seqnum);
    gst_pad_push_event(self->srcpad, event);
  } else {
    GstEvent* event = gst_event_new_eos();
    if (self->segment_seqnum) gst_event_set_seqnum(event, self->segment_seqnum);
    gst_pad_push_event(self->srcpad, event);
  }
}

static void kuv_dec_loop(gpointer data) {
  KuvDec* self = KUV_DEC(GST_PAD_PARENT(GST_PAD(data)));
  GstFlowReturn flow = GST_FLOW_OK;
  GstBuffer* buffer = NULL;
  if (!self->srcpad) start_stream(self);
  if ((flow = decode_buffer(self, &buffer)) != GST_FLOW_OK) goto pause;
  if (self->segment_pending) {
    GstEvent* event = gst_event_new_segment(&self->segment);
    if (self->segment_seqnum) gst_event_set_seqnum(event, self->segment_seqnum);
    gst_pad_push_event(self->srcpad, event);
    self->segment_pending = FALSE;
  }
  GST_OBJECT_LOCK(self);
  self->segment.position = GST_BUFFER_PTS(buffer);
  GST_OBJECT_UNLOCK(self);
  if ((flow = gst_pad_push(self->srcpad, buffer)) != GST_FLOW_OK) goto pause;
  return;

pause:
  GST_DEBUG_OBJECT(self, "pausing: %s", gst_flow_get_name(flow));
  gst_pad_pause_task(self->sinkpad);
  if (flow == GST_FLOW_FLUSHING) return;
  if (flow == GST_FLOW_EOS) {
    end_segment(self);
    return;
  }
  /* Errors met here have been posted; those of downstream are posted by
   * the element that has them, except these two. */
  if (flow == GST_FLOW_NOT_LINKED || flow == GST_FLOW_NOT_NEGOTIATED)
    GST_ELEMENT_FLOW_ERROR(self, flow);
  gst_pad_push_event(self->srcpad, gst_event_new_eos());
}

/* ---- Seeking ----------------------------------------------------------------- */

/* Moves the stream to the segment the seek asks for, exact to the frame. */
static gboolean apply_seek(KuvDec* self, GstEvent* event) {
  gdouble rate;
  GstFormat format;
  GstSeekFlags flags;
  GstSeekType start_type, stop_type;
  gint64 start, stop;
  gst_event_parse_seek(event, &rate, &format, &flags, &start_type, &start, &stop_type, &stop);
  GstSegment segment = self->segment;
  gboolean update;
  if (!gst_segment_do_seek(&segment, rate, format, flags, start_type, start, stop_type, stop,
                           &update))
    return FALSE;
  const guint64 frame = frame_at_time(self, segment.position);
  const int error = kuv_decoder_seek(self->decoder, frame);
  if (error != KUV_OK) {
    GST_WARNING_OBJECT(self, "cannot seek to frame %" G_GUINT64_FORMAT ": %s", frame,
                       kuv_strerror(error));
    return FALSE;
  }
  GST_OBJECT_LOCK(self);
  self->segment = segment;
  GST_OBJECT_UNLOCK(self);
  self->next_frame = frame;
  self->segment_seqnum = gst_event_get_seqnum(event);
  return TRUE;
}

static gboolean handle_seek(KuvDec* self, GstEvent* event) {
  gdouble rate;
  GstFormat format;
  GstSeekFlags flags;
  gst_event_parse_seek(event, &rate, &format, &flags, NULL, NULL, NULL, NULL);
  if (format != GST_FORMAT_TIME || rate <= 0.0) {
    GST_DEBUG_OBJECT(self, "only forward seeks in time are done");
    return FALSE;
  }
  if (GST_PAD_MODE(self->sinkpad) != GST_PAD_MODE_PULL) return FALSE;
  const guint32 seqnum = gst_event_get_seqnum(event);
  const gboolean flush = (flags & GST_SEEK_FLAG_FLUSH) != 0;
  /* Upstream is only read, never flushed: the task stops at its next push
   * (or at once if it is waiting to push) and libkuv's reads stay whole. */
  if (flush) {
    GstEvent* start = gst_event_new_flush_start();
    gst_event_set_seqnum(start, seqnum);
    gst_pad_push_event(self->srcpad, start);
  } else {
    gst_pad_pause_task(self->sinkpad);
  }
  GST_PAD_STREAM_LOCK(self->sinkpad);
  const gboolean done = self->decoder && apply_seek(self, event);
  if (flush) {
    GstEvent* stop = gst_event_new_flush_stop(TRUE);
    gst_event_set_seqnum(stop, seqnum);
    gst_pad_push_event(self->srcpad, stop);
  }
  /* After a flush downstream needs the segment again, sought or not. */
  self->segment_pending = self->segment_pending || done || flush;
  if (done && (flags & GST_SEEK_FLAG_SEGMENT)) {
    GstMessage* message = gst_message_new_segment_start(GST_OBJECT(self), GST_FORMAT_TIME,
                                                        (gint64)self->segment.position);
    gst_message_set_seqnum(message, seqnum);
    gst_element_post_message(GST_ELEMENT(self), message);
  }
  gst_pad_start_task(self->sinkpad, kuv_dec_loop, self->sinkpad, NULL);
  GST_PAD_STREAM_UNLOCK(self->sinkpad);
  return done;
}

/* ---- Pads ---------------------------------------------------------------------- */

static gboolean kuv_dec_src_event(GstPad* pad, GstObject* parent, GstEvent* event) {
  KuvDec* self = KUV_DEC(parent);
  if (GST_EVENT_TYPE(event) == GST_EVENT_SEEK) {
    const gboolean done = handle_seek(self, event);
    gst_event_unref(event);
    return done;
  }
  /* Upstream of this element is a byte source: nothing there to ask. */
  (void)pad;
  gst_event_unref(event);
  return FALSE;
}

static gboolean kuv_dec_src_query(GstPad* pad, GstObject* parent, GstQuery* query) {
  KuvDec* self = KUV_DEC(parent);
  GstFormat format;
  gboolean answered = FALSE;
  GST_OBJECT_LOCK(self);
  const gboolean open = self->rate > 0;
  switch (GST_QUERY_TYPE(query)) {
    case GST_QUERY_DURATION:
      gst_query_parse_duration(query, &format, NULL);
      if (open && format == GST_FORMAT_TIME) {
        gst_query_set_duration(query, format, (gint64)time_of_frame(self, self->frames));
        answered = TRUE;
      } else if (open && format == GST_FORMAT_DEFAULT) {
        gst_query_set_duration(query, format, (gint64)self->frames);
        answered = TRUE;
      }
      break;
    case GST_QUERY_POSITION:
      gst_query_parse_position(query, &format, NULL);
      if (open && format == GST_FORMAT_TIME) {
        gst_query_set_position(query, format, (gint64)self->segment.position);
        answered = TRUE;
      }
      break;
    case GST_QUERY_SEEKING:
      gst_query_parse_seeking(query, &format, NULL, NULL, NULL);
      if (format == GST_FORMAT_TIME) {
        gst_query_set_seeking(query, format, open, 0,
                              open ? (gint64)time_of_frame(self, self->frames) : -1);
        answered = TRUE;
      }
      break;
    default:
      GST_OBJECT_UNLOCK(self);
      return gst_pad_query_default(pad, parent, query);
  }
  GST_OBJECT_UNLOCK(self);
  return answered;
}

/* Nothing is pushed to this pad: it only pulls. */
static gboolean kuv_dec_sink_event(GstPad* pad, GstObject* parent, GstEvent* event) {
  (void)pad;
  (void)parent;
  gst_event_unref(event);
  return TRUE;
}

static gboolean kuv_dec_sink_activate(GstPad* pad, GstObject* parent) {
  GstQuery* query = gst_query_new_scheduling();
  const gboolean pull =
      gst_pad_peer_query(pad, query) && gst_query_has_scheduling_mode_with_flags(
                                            query, GST_PAD_MODE_PULL, GST_SCHEDULING_FLAG_SEEKABLE);
  gst_query_unref(query);
  if (!pull) {
    GST_ELEMENT_ERROR(parent, STREAM, FAILED,
                      ("KUV is played from a source read at any place, such as a file"),
                      ("upstream cannot be pulled from"));
    return FALSE;
  }
  return gst_pad_activate_mode(pad, GST_PAD_MODE_PULL, TRUE);
}

static gboolean kuv_dec_sink_activate_mode(GstPad* pad, GstObject* parent, GstPadMode mode,
                                           gboolean active) {
  KuvDec* self = KUV_DEC(parent);
  if (mode != GST_PAD_MODE_PULL) return FALSE;
  if (active) {
    GST_OBJECT_LOCK(self);
    gst_segment_init(&self->segment, GST_FORMAT_TIME);
    self->rate = 0;
    GST_OBJECT_UNLOCK(self);
    self->segment_pending = TRUE;
    self->segment_seqnum = 0;
    return open_file(self) && gst_pad_start_task(pad, kuv_dec_loop, pad, NULL);
  }
  const gboolean stopped = gst_pad_stop_task(pad);
  GST_OBJECT_LOCK(self);
  self->rate = 0;
  GST_OBJECT_UNLOCK(self);
  close_decoder(self);
  remove_src_pad(self);
  return stopped;
}

/* ---- The type ------------------------------------------------------------------ */

static void kuv_dec_finalize(GObject* object) {
  close_decoder(KUV_DEC(object));
  G_OBJECT_CLASS(kuv_dec_parent_class)->finalize(object);
}

static void kuv_dec_class_init(KuvDecClass* klass) {
  GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
  G_OBJECT_CLASS(klass)->finalize = kuv_dec_finalize;
  gst_element_class_add_static_pad_template(element_class, &sink_template);
  gst_element_class_add_static_pad_template(element_class, &src_template);
  gst_element_class_set_static_metadata(
      element_class, "KUV decoder", "Codec/Decoder/Audio",
      "Decodes KUV, vezazi's losslessly compressed sound, seeking exactly through its block table",
      "vezazi");
  GST_DEBUG_CATEGORY_INIT(kuv_dec_debug, "kuvdec", 0, "KUV decoder");
}

static void kuv_dec_init(KuvDec* self) {
  self->sinkpad = gst_pad_new_from_static_template(&sink_template, "sink");
  gst_pad_set_activate_function(self->sinkpad, kuv_dec_sink_activate);
  gst_pad_set_activatemode_function(self->sinkpad, kuv_dec_sink_activate_mode);
  gst_pad_set_event_function(self->sinkpad, kuv_dec_sink_event);
  gst_element_add_pad(GST_ELEMENT(self), self->sinkpad);

  gst_segment_init(&self->segment, GST_FORMAT_TIME);
}
