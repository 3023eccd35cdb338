/* The plugin's elements in pipelines, with GStreamer's check library:
 * exact seeks, playbin to the end, damage, files cut short, hostile files,
 * an encoder that cannot finish its header, and tags and speakers through
 * the encoder and back.
 *
 * KUV_GST_SOUNDS names the folder tests/gst/make_sounds.sh made: NAME.kuv
 * and the kuv tool's samples of it, NAME.s16. Run through with_gst.sh. */
#include <string.h>

#include <glib/gstdio.h>
#include <gst/app/gstappsink.h>
#include <gst/audio/audio.h>
#include <gst/base/gsttypefindhelper.h>
#include <gst/check/gstcheck.h>
#include <gst/gsttagsetter.h>

/* ---- The sounds -------------------------------------------------------------- */

typedef struct {
  gchar* kuv;      /* path */
  gint16* samples; /* the kuv tool's, interleaved */
  gsize count;     /* samples */
} Sound;

static const gchar* sounds_dir(void) {
  const gchar* dir = g_getenv("KUV_GST_SOUNDS");
  fail_unless(dir != NULL, "KUV_GST_SOUNDS is not set");
  return dir;
}

static GPtrArray* sound_paths(void) {
  GDir* dir = g_dir_open(sounds_dir(), 0, NULL);
  fail_unless(dir != NULL, "no folder %s", sounds_dir());
  GPtrArray* paths = g_ptr_array_new_with_free_func(g_free);
  const gchar* name;
  while ((name = g_dir_read_name(dir)) != NULL) {
    if (g_str_has_suffix(name, ".kuv"))
      g_ptr_array_add(paths, g_build_filename(sounds_dir(), name, NULL));
  }
  g_dir_close(dir);
  g_ptr_array_sort(paths, (GCompareFunc)g_strcmp0);
  fail_unless(paths->len >= 10, "only %u sounds in %s", paths->len, sounds_dir());
  return paths;
}

static Sound load_sound(const gchar* kuv) {
  Sound sound = {g_strdup(kuv), NULL, 0};
  gchar* base = g_strndup(kuv, strlen(kuv) - strlen(".kuv"));
  gchar* s16 = g_strconcat(base, ".s16", NULL);
  gchar* bytes;
  gsize size;
  fail_unless(g_file_get_contents(s16, &bytes, &size, NULL), "cannot read %s", s16);
  sound.samples = (gint16*)g_memdup2(bytes, size);
  sound.count = size / 2;
  for (gsize i = 0; i < sound.count; ++i) sound.samples[i] = GINT16_FROM_LE(sound.samples[i]);
  g_free(bytes);
  g_free(s16);
  g_free(base);
  return sound;
}

static void free_sound(Sound* sound) {
  g_free(sound->kuv);
  g_free(sound->samples);
}

/* A file's bytes, to be damaged. */
static GBytes* file_bytes(const gchar* path) {
  gchar* data;
  gsize size;
  fail_unless(g_file_get_contents(path, &data, &size, NULL), "cannot read %s", path);
  return g_bytes_new_take(data, size);
}

static gchar* write_temporary(const gchar* name, const guint8* data, gsize size) {
  gchar* path = g_build_filename(g_get_tmp_dir(), name, NULL);
  fail_unless(g_file_set_contents(path, (const gchar*)data, (gssize)size, NULL));
  return path;
}

/* ---- Pipelines ----------------------------------------------------------------- */

/* `filesrc ! ELEMENTS ! appsink`, paused and prerolled or failed. */
static GstElement* decoding_pipeline(const gchar* path, const gchar* elements) {
  gchar* description =
      g_strdup_printf("filesrc location=\"%s\" ! %s ! appsink name=out sync=false", path, elements);
  GError* error = NULL;
  GstElement* pipeline = gst_parse_launch(description, &error);
  fail_unless(pipeline != NULL, "%s: %s", description, error ? error->message : "");
  g_free(description);
  return pipeline;
}

static GstAppSink* app_sink(GstElement* pipeline) {
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
  gst_object_unref(sink); /* the pipeline keeps it */
  return GST_APP_SINK(sink);
}

static void stop(GstElement* pipeline) {
  fail_unless_equals_int(gst_element_set_state(pipeline, GST_STATE_NULL), GST_STATE_CHANGE_SUCCESS);
  gst_object_unref(pipeline);
}

/* A sample's shape and its values as the kuv tool gives them: 8-bit
 * ones widened by a shift. */
typedef struct {
  gint rate;
  gint channels;
  gboolean eight_bit;
} Shape;

static Shape sample_shape(GstSample* sample) {
  GstAudioInfo info;
  fail_unless(gst_audio_info_from_caps(&info, gst_sample_get_caps(sample)));
  Shape shape = {GST_AUDIO_INFO_RATE(&info), GST_AUDIO_INFO_CHANNELS(&info),
                 GST_AUDIO_INFO_FORMAT(&info) == GST_AUDIO_FORMAT_U8};
  fail_unless(shape.eight_bit || GST_AUDIO_INFO_FORMAT(&info) == GST_AUDIO_FORMAT_S16LE);
  return shape;
}

static gint16 value_at(const GstMapInfo* map, const Shape* shape, gsize i) {
  if (shape->eight_bit) return (gint16)(guint16)((map->data[i] ^ 0x80u) << 8);
  return (gint16)(guint16)((guint)map->data[2 * i] | (guint)map->data[2 * i + 1] << 8);
}

/* Checks a buffer's samples against the tool's from `frame` on; returns
 * the frames it holds. */
static gsize check_samples(GstBuffer* buffer, const Shape* shape, const Sound* sound, guint64 frame,
                           const gchar* what) {
  GstMapInfo map;
  fail_unless(gst_buffer_map(buffer, &map, GST_MAP_READ));
  const gsize width = shape->eight_bit ? 1 : 2;
  const gsize frames = map.size / width / shape->channels;
  const gsize first = (gsize)frame * shape->channels;
  fail_unless(first + frames * shape->channels <= sound->count, "%s: %s: past the end", sound->kuv,
              what);
  for (gsize i = 0; i < frames * shape->channels; ++i) {
    fail_unless(value_at(&map, shape, i) == sound->samples[first + i],
                "%s: %s: sample %" G_GSIZE_FORMAT " of frame %" G_GUINT64_FORMAT " is %d, not %d",
                sound->kuv, what, i, frame, value_at(&map, shape, i), sound->samples[first + i]);
  }
  gst_buffer_unmap(buffer, &map);
  return frames;
}

static GstClockTime time_of_frame(const Shape* shape, guint64 frame) {
  return gst_util_uint64_scale_int(frame, GST_SECOND, shape->rate);
}

/* ---- Seeking ------------------------------------------------------------------- */

GST_START_TEST(seeks_land_on_the_frame_asked_for) {
  GPtrArray* paths = sound_paths();
  for (guint p = 0; p < paths->len; ++p) {
    Sound sound = load_sound(g_ptr_array_index(paths, p));
    GstElement* pipeline = decoding_pipeline(sound.kuv, "kuvdec");
    GstAppSink* sink = app_sink(pipeline);
    gst_element_set_state(pipeline, GST_STATE_PAUSED);
    GstSample* sample = gst_app_sink_pull_preroll(sink);
    fail_unless(sample != NULL, "%s: no preroll", sound.kuv);
    const Shape shape = sample_shape(sample);
    gst_sample_unref(sample);
    const guint64 frames = sound.count / shape.channels;
    gint64 duration = -1;
    fail_unless(gst_element_query_duration(pipeline, GST_FORMAT_TIME, &duration));
    fail_unless_equals_uint64(duration, time_of_frame(&shape, frames));

    /* Times on a frame, between two frames, in the last block, at 0. */
    const guint64 on_frames[] = {frames / 3, frames / 2 + 1, frames - frames / 50 - 7, 0};
    for (guint s = 0; s < G_N_ELEMENTS(on_frames); ++s) {
      for (guint between = 0; between < 2; ++between) {
        const guint64 frame = on_frames[s] + between;
        const GstClockTime asked = time_of_frame(&shape, frame) - between;
        fail_unless(gst_element_seek_simple(pipeline, GST_FORMAT_TIME,
                                            GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE, asked));
        sample = gst_app_sink_pull_preroll(sink);
        fail_unless(sample != NULL, "%s: no sound after a seek", sound.kuv);
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        fail_unless_equals_uint64(GST_BUFFER_PTS(buffer), time_of_frame(&shape, frame));
        check_samples(buffer, &shape, &sound, frame, "after a seek");
        gst_sample_unref(sample);
      }
    }
    stop(pipeline);
    free_sound(&sound);
  }
  g_ptr_array_unref(paths);
}
GST_END_TEST;

/* ---- Playing --------------------------------------------------------------------- */

/* Waits for the end or an error; the warnings met on the way are counted. */
static GstMessage* run_to_end(GstElement* pipeline, guint* warnings) {
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* end = NULL;
  *warnings = 0;
  while (!end) {
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus, GST_CLOCK_TIME_NONE, GST_MESSAGE_EOS | GST_MESSAGE_ERROR | GST_MESSAGE_WARNING);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_WARNING) {
      ++*warnings;
      gst_message_unref(message);
    } else {
      end = message;
    }
  }
  gst_object_unref(bus);
  return end;
}

static void fail_on_error(GstMessage* end, const gchar* what) {
  if (GST_MESSAGE_TYPE(end) == GST_MESSAGE_ERROR) {
    GError* error;
    gchar* debug;
    gst_message_parse_error(end, &error, &debug);
    fail("%s: %s (%s)", what, error->message, debug);
  }
}

GST_START_TEST(playbin_plays_every_sound_to_its_end) {
  GPtrArray* paths = sound_paths();
  for (guint p = 0; p < paths->len; ++p) {
    const gchar* path = g_ptr_array_index(paths, p);
    GstElement* playbin = gst_element_factory_make("playbin", NULL);
    fail_unless(playbin != NULL);
    gchar* uri = gst_filename_to_uri(path, NULL);
    GstElement* sink = gst_element_factory_make("fakesink", NULL);
    g_object_set(sink, "sync", FALSE, NULL);
    g_object_set(playbin, "uri", uri, "audio-sink", sink, NULL);
    g_free(uri);
    gst_element_set_state(playbin, GST_STATE_PLAYING);
    guint warnings;
    GstMessage* end = run_to_end(playbin, &warnings);
    fail_on_error(end, path);
    fail_unless_equals_int(GST_MESSAGE_TYPE(end), GST_MESSAGE_EOS);
    fail_unless_equals_int(warnings, 0);
    gst_message_unref(end);
    stop(playbin);
  }
  g_ptr_array_unref(paths);
}
GST_END_TEST;

/* Pulls a whole stream, checking it against the tool's samples up to
 * `checked_frames`; returns the frames played. */
static guint64 pull_all(GstElement* pipeline, const Sound* sound, guint64 checked_frames) {
  GstAppSink* sink = app_sink(pipeline);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  guint64 played = 0;
  GstSample* sample;
  while ((sample = gst_app_sink_pull_sample(sink)) != NULL) {
    const Shape shape = sample_shape(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    fail_unless_equals_uint64(GST_BUFFER_PTS(buffer), time_of_frame(&shape, played));
    const gsize frames = gst_buffer_get_size(buffer) / (shape.eight_bit ? 1 : 2) / shape.channels;
    if (played + frames <= checked_frames) check_samples(buffer, &shape, sound, played, "played");
    played += frames;
    gst_sample_unref(sample);
  }
  return played;
}

/* 16-bit stereo music, long enough for damage and cuts in its middle. */
static Sound test_sound(void) {
  gchar* path = g_build_filename(sounds_dir(), "music_s16_2ch_44100-wav.kuv", NULL);
  Sound sound = load_sound(path);
  g_free(path);
  return sound;
}

/* A copy of the sound's file with one byte changed well inside the
 * blocks (35 % of the way, before the table at the end). */
static gchar* write_damaged_copy(const Sound* sound) {
  GBytes* bytes = file_bytes(sound->kuv);
  gsize size;
  guint8* data = g_memdup2(g_bytes_get_data(bytes, &size), g_bytes_get_size(bytes));
  data[54 + (size - 54) * 35 / 100] ^= 0x10;
  gchar* damaged = write_temporary("damaged.kuv", data, size);
  g_free(data);
  g_bytes_unref(bytes);
  return damaged;
}

GST_START_TEST(a_damaged_block_is_muted_with_a_warning_and_the_sound_plays_on) {
  Sound sound = test_sound();
  gchar* damaged = write_damaged_copy(&sound);

  GstElement* pipeline = decoding_pipeline(damaged, "decodebin");
  const guint64 played = pull_all(pipeline, &sound, 0);
  guint warnings;
  GstMessage* end = run_to_end(pipeline, &warnings);
  fail_unless_equals_int(GST_MESSAGE_TYPE(end), GST_MESSAGE_EOS);
  gst_message_unref(end);
  fail_unless(warnings >= 1, "no warning for the damaged block");
  stop(pipeline);

  /* What was played is every frame of the file. */
  GstElement* again = decoding_pipeline(sound.kuv, "kuvdec");
  const guint64 whole = pull_all(again, &sound, G_MAXUINT64);
  stop(again);
  fail_unless_equals_uint64(played, whole);

  g_unlink(damaged);
  g_free(damaged);
  free_sound(&sound);
}
GST_END_TEST;

/* The warning says where the damage is. */
GST_START_TEST(the_damage_warning_gives_its_time) {
  Sound sound = test_sound();
  gchar* damaged = write_damaged_copy(&sound);
  GstElement* pipeline = decoding_pipeline(damaged, "kuvdec");
  pull_all(pipeline, &sound, 0);
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* warning = gst_bus_pop_filtered(bus, GST_MESSAGE_WARNING);
  fail_unless(warning != NULL);
  const GstStructure* details = NULL;
  gst_message_parse_warning_details(warning, &details);
  fail_unless(details != NULL);
  guint64 position = 0, frame = 0;
  fail_unless(gst_structure_get_uint64(details, "position", &position));
  fail_unless(gst_structure_get_uint64(details, "frame", &frame));
  /* In the middle third of the file, where the byte was changed. */
  const guint64 frames = sound.count / 2;
  fail_unless(frame > frames / 5 && frame < frames / 2, "damage at frame %" G_GUINT64_FORMAT,
              frame);
  fail_unless(position > 0);
  gst_message_unref(warning);
  gst_object_unref(bus);
  stop(pipeline);
  g_unlink(damaged);
  g_free(damaged);
  free_sound(&sound);
}
GST_END_TEST;

/* The error is asked of kuvdec alone. decodebin drops the errors of an
 * element it plugs until the thread that plugged it takes the element off
 * its filter, after handing it the stream: on a busy machine a whole short
 * file is played, and its error dropped, before that thread runs again.
 * Through decodebin the same whole blocks play. */
GST_START_TEST(a_file_cut_short_plays_its_whole_blocks_then_says_so) {
  Sound sound = test_sound();
  GBytes* bytes = file_bytes(sound.kuv);
  gsize size;
  const guint8* data = g_bytes_get_data(bytes, &size);
  gchar* cut = write_temporary("cut.kuv", data, size * 6 / 10);

  GstElement* pipeline = decoding_pipeline(cut, "kuvdec");
  const guint64 played = pull_all(pipeline, &sound, G_MAXUINT64);
  guint warnings;
  GstMessage* end = run_to_end(pipeline, &warnings);
  fail_unless_equals_int(GST_MESSAGE_TYPE(end), GST_MESSAGE_ERROR);
  GError* error;
  gst_message_parse_error(end, &error, NULL);
  fail_unless(strstr(error->message, "incomplete") != NULL, "%s", error->message);
  g_error_free(error);
  gst_message_unref(end);
  stop(pipeline);
  const guint64 frames = sound.count / 2;
  fail_unless(played > frames / 3 && played < frames, "played %" G_GUINT64_FORMAT, played);

  GstElement* player = decoding_pipeline(cut, "decodebin");
  fail_unless_equals_uint64(pull_all(player, &sound, G_MAXUINT64), played);
  stop(player);

  g_unlink(cut);
  g_free(cut);
  g_bytes_unref(bytes);
  free_sound(&sound);
}
GST_END_TEST;

/* ---- Hostile files ------------------------------------------------------------- */

/* Deterministic bytes for hostile files. */
static guint32 next_random(guint32* state) {
  *state ^= *state << 13;
  *state ^= *state >> 17;
  *state ^= *state << 5;
  return *state;
}

/* A hostile file, through the decoder directly and as a player finds it
 * (the typefinder): an error or the end, never a crash or a hang. */
static void play_hostile(const gchar* path) {
  const gchar* ways[] = {"kuvdec", "decodebin"};
  for (guint w = 0; w < G_N_ELEMENTS(ways); ++w) {
    GstElement* pipeline = decoding_pipeline(path, ways[w]);
    /* An error may end the stream before any sound: the sink is not
     * waited on, only the bus; so it must not hold the end of the stream
     * back until its one kept buffer is taken. (Through decodebin the
     * error itself may be lost, if it comes while decodebin is still
     * trying the element: then the end of the stream is all there is.) */
    g_object_set(app_sink(pipeline), "drop", TRUE, "max-buffers", 1, "wait-on-eos", FALSE, NULL);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    guint warnings;
    GstMessage* end = run_to_end(pipeline, &warnings);
    fail_unless(
        GST_MESSAGE_TYPE(end) == GST_MESSAGE_EOS || GST_MESSAGE_TYPE(end) == GST_MESSAGE_ERROR,
        "%s through %s", path, ways[w]);
    gst_message_unref(end);
    stop(pipeline);
  }
}

GST_START_TEST(hostile_files_end_in_an_error_or_the_end_never_a_crash) {
  Sound sound = test_sound();
  GBytes* bytes = file_bytes(sound.kuv);
  gsize size;
  const guint8* kuv = g_bytes_get_data(bytes, &size);
  guint32 state = 0x2545F491u;
  /* Cut in the header; a header and noise; the header with noise in its
   * own fields; the whole file with every 97th byte changed. */
  const gsize cut_at[] = {4, 12, 30, 53};
  for (guint c = 0; c < G_N_ELEMENTS(cut_at) + 3; ++c) {
    GByteArray* file = g_byte_array_new();
    if (c < G_N_ELEMENTS(cut_at)) {
      g_byte_array_append(file, kuv, (guint)cut_at[c]);
    } else if (c == G_N_ELEMENTS(cut_at)) {
      g_byte_array_append(file, kuv, 54);
      for (int i = 0; i < 20000; ++i) {
        const guint8 noise = (guint8)next_random(&state);
        g_byte_array_append(file, &noise, 1);
      }
    } else if (c == G_N_ELEMENTS(cut_at) + 1) {
      g_byte_array_append(file, kuv, (guint)size);
      for (gsize i = 12; i < 54; ++i) file->data[i] = (guint8)next_random(&state);
    } else {
      g_byte_array_append(file, kuv, (guint)size);
      for (gsize i = 12; i < size; i += 97) file->data[i] ^= (guint8)(next_random(&state) | 1);
    }
    gchar* path = write_temporary("hostile.kuv", file->data, file->len);
    play_hostile(path);
    g_unlink(path);
    g_free(path);
    g_byte_array_unref(file);
  }
  g_bytes_unref(bytes);
  free_sound(&sound);

  /* And the files the reader fuzzer found. */
  const gchar* folder = g_getenv("KUV_GST_HOSTILE");
  fail_unless(folder != NULL, "KUV_GST_HOSTILE is not set");
  GDir* dir = g_dir_open(folder, 0, NULL);
  fail_unless(dir != NULL, "no folder %s", folder);
  guint found = 0;
  for (const gchar* name; (name = g_dir_read_name(dir)) != NULL;) {
    if (!g_str_has_suffix(name, ".kuv")) continue;
    gchar* path = g_build_filename(folder, name, NULL);
    play_hostile(path);
    g_free(path);
    ++found;
  }
  g_dir_close(dir);
  fail_unless(found > 0, "no hostile files in %s", folder);
}
GST_END_TEST;

/* ---- The encoder ------------------------------------------------------------------- */

GST_START_TEST(the_encoder_says_it_needs_an_output_it_can_seek_in) {
  GError* parse_error = NULL;
  GstElement* pipeline = gst_parse_launch(
      "audiotestsrc num-buffers=5 ! audio/x-raw,format=S16LE,rate=44100,channels=2 ! kuvenc ! "
      "fakesink",
      &parse_error);
  fail_unless(pipeline != NULL);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  guint warnings;
  GstMessage* end = run_to_end(pipeline, &warnings);
  fail_unless_equals_int(GST_MESSAGE_TYPE(end), GST_MESSAGE_ERROR);
  GError* error;
  gst_message_parse_error(end, &error, NULL);
  fail_unless(strstr(error->message, "seek") != NULL, "%s", error->message);
  g_error_free(error);
  gst_message_unref(end);
  stop(pipeline);
}
GST_END_TEST;

/* `audiotestsrc ! CAPS ! kuvenc ! filesink` to the end, with `tags` given
 * through kuvenc's GstTagSetter; returns the file's path. */
static gchar* encode_test_sound(const gchar* caps, const GstTagList* tags) {
  gchar* path = g_build_filename(g_get_tmp_dir(), "encoded.kuv", NULL);
  gchar* description = g_strdup_printf(
      "audiotestsrc num-buffers=4 samplesperbuffer=1000 ! %s ! kuvenc name=enc ! "
      "filesink location=\"%s\"",
      caps, path);
  GstElement* pipeline = gst_parse_launch(description, NULL);
  fail_unless(pipeline != NULL, "%s", description);
  GstElement* encoder = gst_bin_get_by_name(GST_BIN(pipeline), "enc");
  if (tags) gst_tag_setter_merge_tags(GST_TAG_SETTER(encoder), tags, GST_TAG_MERGE_REPLACE);
  gst_object_unref(encoder);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  guint warnings;
  GstMessage* end = run_to_end(pipeline, &warnings);
  fail_on_error(end, description);
  fail_unless_equals_int(warnings, 0);
  gst_message_unref(end);
  stop(pipeline);
  g_free(description);
  return path;
}

/* A file through kuvdec up to its first sound: the caps of that sound, and
 * every tag on the bus by then (the sink posts those it is given). */
static GstCaps* decoded_caps_and_tags(const gchar* path, GstTagList** tags) {
  GstElement* pipeline = decoding_pipeline(path, "kuvdec");
  gst_element_set_state(pipeline, GST_STATE_PAUSED);
  GstSample* sample = gst_app_sink_pull_preroll(app_sink(pipeline));
  fail_unless(sample != NULL, "%s: no preroll", path);
  GstCaps* caps = gst_caps_ref(gst_sample_get_caps(sample));
  gst_sample_unref(sample);
  *tags = gst_tag_list_new_empty();
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* message;
  while ((message = gst_bus_pop_filtered(bus, GST_MESSAGE_TAG)) != NULL) {
    GstTagList* some;
    gst_message_parse_tag(message, &some);
    gst_tag_list_insert(*tags, some, GST_TAG_MERGE_APPEND);
    gst_tag_list_unref(some);
    gst_message_unref(message);
  }
  gst_object_unref(bus);
  stop(pipeline);
  return caps;
}

/* Every tag KUV and GStreamer both have a name for goes into the file and
 * comes back, the file's own tags as a whole file's. */
GST_START_TEST(tags_go_through_kuvenc_and_come_back_from_kuvdec) {
  GstDateTime* date = gst_date_time_new_ymd(2024, 5, 1);
  GstTagList* wanted =
      gst_tag_list_new(GST_TAG_TITLE, "Un été", GST_TAG_ARTIST, "Les Quatre", GST_TAG_ALBUM,
                       "Saisons", GST_TAG_COMMENT, "prise deux", GST_TAG_COPYRIGHT, "(c) 2024",
                       GST_TAG_GENRE, "Chanson", GST_TAG_DATE_TIME, date, GST_TAG_TRACK_NUMBER, 7,
                       GST_TAG_ENCODER, "vezazi", GST_TAG_KEYWORDS, "été; pluie", NULL);
  gst_tag_list_add(wanted, GST_TAG_MERGE_APPEND, GST_TAG_ARTIST, "Une Autre", NULL);
  gst_date_time_unref(date);
  gchar* path = encode_test_sound("audio/x-raw,format=S16LE,rate=44100,channels=2", wanted);
  GstTagList* tags;
  gst_caps_unref(decoded_caps_and_tags(path, &tags));
  gst_tag_list_remove_tag(tags, GST_TAG_AUDIO_CODEC);
  gst_tag_list_remove_tag(tags, GST_TAG_CONTAINER_FORMAT);
  fail_unless(gst_tag_list_is_equal(tags, wanted), "came back as %" GST_PTR_FORMAT, tags);
  gst_tag_list_unref(tags);
  g_unlink(path);
  g_free(path);
  gst_tag_list_unref(wanted);
}
GST_END_TEST;

/* The speakers in the caps go into the file as its channel mask and come
 * back in kuvdec's caps; those a KUV file cannot say come back unplaced
 * (channel-mask 0), and plain mono and stereo as they were. */
GST_START_TEST(channel_positions_go_through_kuvenc_and_come_back_from_kuvdec) {
  const struct {
    const gchar* caps;
    guint64 mask_back; /* G_MAXUINT64: no channel-mask field at all */
  } cases[] = {
      {"channels=1", G_MAXUINT64},
      {"channels=2", 0x3},
      {"channels=2,channel-mask=(bitmask)0xc00", 0xc00}, /* side left and right */
      {"channels=4,channel-mask=(bitmask)0x33", 0x33},   /* front and rear pairs */
      {"channels=6,channel-mask=(bitmask)0x3f", 0x3f},
      {"channels=6,channel-mask=(bitmask)0x0", 0x0},
      /* Top front left, right and centre: WAV orders the centre second. */
      {"channels=3,channel-mask=(bitmask)0x7000", 0x0},
  };
  for (guint c = 0; c < G_N_ELEMENTS(cases); ++c) {
    gchar* caps = g_strdup_printf("audio/x-raw,format=S16LE,rate=44100,%s", cases[c].caps);
    gchar* path = encode_test_sound(caps, NULL);
    GstTagList* tags;
    GstCaps* back = decoded_caps_and_tags(path, &tags);
    guint64 mask = G_MAXUINT64;
    gst_structure_get(gst_caps_get_structure(back, 0), "channel-mask", GST_TYPE_BITMASK, &mask,
                      NULL);
    fail_unless(mask == cases[c].mask_back, "%s came back as %" GST_PTR_FORMAT, caps, back);
    gst_caps_unref(back);
    gst_tag_list_unref(tags);
    g_unlink(path);
    g_free(path);
    g_free(caps);
  }
}
GST_END_TEST;

GST_START_TEST(the_typefinder_knows_kuv_by_its_header_and_its_name) {
  GstTypeFindFactory* factory = NULL;
  GList* factories = gst_type_find_factory_get_list();
  for (GList* f = factories; f; f = f->next) {
    GstCaps* caps = gst_type_find_factory_get_caps(f->data);
    if (caps && gst_structure_has_name(gst_caps_get_structure(caps, 0), "audio/x-kuv"))
      factory = f->data;
  }
  fail_unless(factory != NULL, "no typefinder gives audio/x-kuv");
  const gchar* const* extensions = gst_type_find_factory_get_extensions(factory);
  fail_unless(extensions && g_strv_contains(extensions, "kuv"));

  Sound sound = test_sound();
  GBytes* bytes = file_bytes(sound.kuv);
  GstBuffer* buffer = gst_buffer_new_wrapped_bytes(bytes);
  GstTypeFindProbability probability;
  GstCaps* caps = gst_type_find_helper_for_buffer(NULL, buffer, &probability);
  fail_unless(caps != NULL);
  fail_unless(gst_structure_has_name(gst_caps_get_structure(caps, 0), "audio/x-kuv"));
  fail_unless_equals_int(probability, GST_TYPE_FIND_MAXIMUM);
  gst_caps_unref(caps);
  gst_buffer_unref(buffer);
  g_bytes_unref(bytes);
  gst_plugin_feature_list_free(factories);
  free_sound(&sound);
}
GST_END_TEST;

static Suite* kuv_suite(void) {
  Suite* suite = suite_create("kuv");
  TCase* tests = tcase_create("elements");
  /* Each test's time is bounded by CTest, not here. */
  tcase_set_timeout(tests, 0);
  tcase_add_test(tests, seeks_land_on_the_frame_asked_for);
  tcase_add_test(tests, playbin_plays_every_sound_to_its_end);
  tcase_add_test(tests, a_damaged_block_is_muted_with_a_warning_and_the_sound_plays_on);
  tcase_add_test(tests, the_damage_warning_gives_its_time);
  tcase_add_test(tests, a_file_cut_short_plays_its_whole_blocks_then_says_so);
  tcase_add_test(tests, hostile_files_end_in_an_error_or_the_end_never_a_crash);
  tcase_add_test(tests, the_encoder_says_it_needs_an_output_it_can_seek_in);
  tcase_add_test(tests, tags_go_through_kuvenc_and_come_back_from_kuvdec);
  tcase_add_test(tests, channel_positions_go_through_kuvenc_and_come_back_from_kuvdec);
  tcase_add_test(tests, the_typefinder_knows_kuv_by_its_header_and_its_name);
  suite_add_tcase(suite, tests);
  return suite;
}

GST_CHECK_MAIN(kuv);
