/* libkuv: reading and writing KUV, vezazi's losslessly compressed sound.
 *
 * A KUV file holds 8- or 16-bit PCM sound of any rate and of 1 to 127
 * channels, in blocks of a tenth of a second, with a table of block
 * positions at the end that makes seeking cheap. Every function returns an
 * error code or reports one: nothing here aborts, throws or prints, and
 * every reader is safe on any input, however damaged or hostile.
 *
 * Reading a file:
 *
 *     int err;
 *     kuv_decoder *d = kuv_decoder_open("song.kuv", &err);
 *     if (!d) { fprintf(stderr, "%s\n", kuv_strerror(err)); return 1; }
 *     kuv_stream_info info;
 *     kuv_decoder_info(d, &info);
 *     int16_t *frames = malloc(4096 * info.channels * sizeof *frames);
 *     long n;
 *     while ((n = kuv_decoder_read_s16(d, frames, 4096)) > 0)
 *       use(frames, n);             // n frames, channels interleaved
 *     if (n < 0) fprintf(stderr, "%s\n", kuv_strerror((int)n));
 *     kuv_decoder_close(d);
 *
 * Link with `pkg-config --cflags --libs kuv`. Functions of one decoder or
 * encoder may not be called from two threads at once; separate objects are
 * independent.
 */
#ifndef KUV_H
#define KUV_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Error codes: 0 for success, negative otherwise. The system's own codes
 * keep their numbers, negated: the `kuv` tool's "error 674" is
 * KUV_ERR_CORRUPT here. */
#define KUV_OK 0
#define KUV_ERR_NO_MEMORY (-108)
#define KUV_ERR_ARGUMENT (-50)   /* a null pointer, a value out of range */
#define KUV_ERR_CREATE (-45)     /* the output could not be created */
#define KUV_ERR_NOT_FOUND (-43)  /* no such file, or it cannot be opened */
#define KUV_ERR_SEEK (-40)       /* the source cannot seek there */
#define KUV_ERR_END_OF_FILE (-39)
#define KUV_ERR_IO (-36)
#define KUV_ERR_WRITE (-34)      /* a block could not be written whole */
#define KUV_ERR_BUG (-666)
#define KUV_ERR_UNSUPPORTED (-672) /* a form of sound KUV cannot hold */
#define KUV_ERR_NOT_KUV (-673)     /* not a KUV file at all */
#define KUV_ERR_CORRUPT (-674)     /* a KUV header that cannot be read */
#define KUV_ERR_DAMAGED (-676)     /* an encoded block did not decode back */
#define KUV_ERR_TOO_LARGE (-677)   /* the file would pass 2 GiB */
#define KUV_ERR_DISK_FULL (-678)
#define KUV_ERR_INCOMPLETE (-681)  /* cut short, or its writer never finished */

/* The message of an error code, in English; never null. */
const char *kuv_strerror(int error);

/* The library's version, "major.minor.patch". */
const char *kuv_version(void);

/* A byte source or sink of the caller's: `read` returns the bytes read (0 at
 * the end, negative on error); `write` the bytes written; `seek` moves to
 * `offset` from the start (whence 0), the current position (1) or the end
 * (2) and returns the new position, or a negative number on error. A
 * decoder needs read and seek, an encoder write and seek (the header is
 * rewritten when the file is finished); the rest may be null. */
typedef struct kuv_io {
  long (*read)(void *user, void *buffer, long bytes);
  long (*write)(void *user, const void *buffer, long bytes);
  int64_t (*seek)(void *user, int64_t offset, int whence);
} kuv_io;

typedef struct kuv_stream_info {
  int channels;
  int bits_per_sample; /* 8 or 16: the width the samples were recorded at */
  int stored_bits;     /* the precision kept, 2 to 16 (lower when lossy) */
  double sample_rate;  /* frames per second */
  uint64_t frames;     /* frames in the stream */
} kuv_stream_info;

/* ---- Decoding ---------------------------------------------------------- */

typedef struct kuv_decoder kuv_decoder;

/* Opens a KUV file by name, from `bytes` bytes of memory (which must stay
 * valid until the decoder is closed), or from the caller's callbacks.
 * Returns null on failure and stores the reason in *error when error is not
 * null. */
kuv_decoder *kuv_decoder_open(const char *path, int *error);
kuv_decoder *kuv_decoder_open_memory(const void *data, size_t bytes, int *error);
kuv_decoder *kuv_decoder_open_io(const kuv_io *io, void *user, int *error);

/* Fills *info with the stream's shape. */
int kuv_decoder_info(const kuv_decoder *decoder, kuv_stream_info *info);

/* Decodes up to `frames` frames into `interleaved` (frames × channels
 * values). Returns the frames decoded, 0 at the end of the stream, or a
 * negative error code; an error met after some frames is returned by the
 * next call, and a file cut short gives its whole blocks and then
 * KUV_ERR_INCOMPLETE. Sound stored at 8 bits comes as 16-bit values shifted
 * up by 8; precision dropped by a lossy encoding is restored the same way,
 * as vezazi plays it. */
long kuv_decoder_read_s16(kuv_decoder *decoder, int16_t *interleaved, long frames);

/* Moves to `frame` (0 up to the frame count), exact to the frame: the next
 * read starts there. The first seek reads the file's block table, or walks
 * the block heads of a file without a usable one; only the block holding
 * the frame is decoded. A failed seek leaves the decoder where it was. */
int kuv_decoder_seek(kuv_decoder *decoder, uint64_t frame);

/* The frame the next read starts at. */
uint64_t kuv_decoder_tell(const kuv_decoder *decoder);

/* What the decoder found wrong so far. A damaged block (its checksum, its
 * frame count or its records do not hold) is delivered as far as it can be
 * decoded, with any channel lacking a record muted, and counted here. */
typedef struct kuv_damage {
  uint32_t damaged_blocks;
  uint32_t checked_blocks;      /* blocks whose checksum matched */
  uint64_t first_damaged_frame; /* UINT64_MAX while none is damaged */
} kuv_damage;
int kuv_decoder_damage(const kuv_decoder *decoder, kuv_damage *damage);

/* A tag: four characters that say what it is, in the vocabulary of a WAV
 * file's LIST/INFO chunk ("INAM" title, "IART" artist, "IPRD" album,
 * "ICMT" comment, "ICRD" date, "IGNR" genre, "ITRK" track, "ICOP"
 * copyright, ...), and its text, as the file holds it. */
typedef struct kuv_tag {
  const char *id;
  const char *text;
} kuv_tag;

/* The stream's tags: sets *tags to an array of them (valid until the
 * decoder is closed) and returns how many there are, 0 when none. */
size_t kuv_decoder_tags(const kuv_decoder *decoder, const kuv_tag **tags);

/* The speakers the channels feed, as a WAV file's channel mask (bit 0
 * front left, 1 front right, 2 front centre, 3 low frequency, ...; the
 * channels in the order of their bits). Returns 1 and sets *mask when the
 * file names them, 0 (and *mask 0) when it does not: then one channel is
 * front centre, two are front left and right, and more are placed nowhere
 * in particular. */
int kuv_decoder_channel_mask(const kuv_decoder *decoder, uint32_t *mask);

/* Closes the source and frees the decoder; null is allowed. */
void kuv_decoder_close(kuv_decoder *decoder);

/* ---- Encoding ---------------------------------------------------------- */

/* From the quickest to the smallest output. */
enum kuv_effort {
  KUV_EFFORT_FASTEST = 0,
  KUV_EFFORT_FAST = 1,
  KUV_EFFORT_DEFAULT = 2,
  KUV_EFFORT_SMALL = 3,
  KUV_EFFORT_SMALLEST = 4
};

typedef struct kuv_encoder_settings {
  int channels;        /* 1 to 127 */
  int bits_per_sample; /* 8 or 16 */
  double sample_rate;  /* frames per second, 20 Hz or more */
  int effort;          /* an enum kuv_effort */
  int precision_bits;  /* bits kept per sample: 16 (or 8) is lossless */
  int checksums;       /* non-zero: an integrity record in every block */
} kuv_encoder_settings;

/* Fills *settings with the defaults for a shape: default effort, lossless,
 * checksums on. */
void kuv_encoder_default_settings(kuv_encoder_settings *settings, int channels,
                                  int bits_per_sample, double sample_rate);

typedef struct kuv_encoder kuv_encoder;

/* Starts a KUV file. Opened by name, the file is written under a hidden
 * name in the same folder and takes `path` (replacing any file there) only
 * when kuv_encoder_close succeeds. */
kuv_encoder *kuv_encoder_open(const char *path, const kuv_encoder_settings *settings,
                              int *error);
kuv_encoder *kuv_encoder_open_io(const kuv_io *io, void *user,
                                 const kuv_encoder_settings *settings, int *error);

/* Adds a tag (see kuv_tag) to the file, before the first frame is
 * written. KUV_ERR_ARGUMENT for an id that is not four printable ASCII
 * characters, an empty text, or a call after the first frame;
 * KUV_ERR_TOO_LARGE when the file's tags would no longer fit the 64 KB the
 * format gives them (the tag is then not added). */
int kuv_encoder_add_tag(kuv_encoder *encoder, const char *id, const char *text);

/* Names the speakers the channels feed (see kuv_decoder_channel_mask),
 * before the first frame is written; KUV_ERR_ARGUMENT after it. Any mask
 * is taken, as vezazi takes it from an extensible WAV file, and as there
 * one channel at front centre or two at front left and right are what a
 * file without a mask says already, and are not written. */
int kuv_encoder_set_channel_mask(kuv_encoder *encoder, uint32_t mask);

/* Adds `frames` frames of interleaved samples. For 8-bit sound each value's
 * top byte is kept, the inverse of the decoder's shift. Returns 0 or an
 * error code; after an error the encoder only waits to be closed. */
int kuv_encoder_write_s16(kuv_encoder *encoder, const int16_t *interleaved, long frames);

/* Writes the last block, the block table and the final header, closes the
 * output and frees the encoder. Returns the first error met since it was
 * opened (then a named output is removed); the file is complete only when
 * this returns 0. Null is allowed. */
int kuv_encoder_close(kuv_encoder *encoder);

#ifdef __cplusplus
}
#endif

#endif /* KUV_H */
