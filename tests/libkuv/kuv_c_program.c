/* A C program that uses libkuv as another project would: only kuv.h, built
 * with pkg-config against an installed tree.
 *
 *   kuv_c_program decode FILE.kuv REFERENCE.wav
 *     decodes the whole file (from its name, from memory and through
 *     callbacks) and compares every sample with the WAV, then seeks to
 *     frames spread over the file and compares what follows each;
 *   kuv_c_program encode INPUT.wav OUTPUT.kuv
 *     encodes the WAV's samples and checks the file decodes back to them.
 *
 * Says what differs and exits 1 on the first fault. */
#include <kuv.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct {
  unsigned char *bytes;
  long size;
} Blob;

typedef struct {
  int channels, bits;
  double rate;
  long frames;
  int16_t *samples; /* as the decoder gives them: 8-bit values shifted up */
} Sound;

static int fail(const char *what, const char *file) {
  fprintf(stderr, "kuv_c_program: %s: %s\n", file, what);
  return 1;
}

static int fail_code(const char *what, const char *file, long code) {
  fprintf(stderr, "kuv_c_program: %s: %s: %s (%ld)\n", file, what, kuv_strerror((int)code), code);
  return 1;
}

static int load(const char *path, Blob *blob) {
  FILE *f = fopen(path, "rb");
  if (!f) return 0;
  fseek(f, 0, SEEK_END);
  blob->size = ftell(f);
  fseek(f, 0, SEEK_SET);
  blob->bytes = malloc(blob->size > 0 ? (size_t)blob->size : 1);
  const int ok = blob->bytes && fread(blob->bytes, 1, (size_t)blob->size, f) == (size_t)blob->size;
  fclose(f);
  return ok;
}

static unsigned le16(const unsigned char *p) { return p[0] | p[1] << 8; }
static unsigned long le32(const unsigned char *p) {
  return le16(p) | (unsigned long)le16(p + 2) << 16;
}

/* The PCM WAVs vezazi writes: a format chunk and a data chunk. */
static int read_wav(const char *path, Sound *sound) {
  Blob blob;
  if (!load(path, &blob) || blob.size < 12 || memcmp(blob.bytes, "RIFF", 4) != 0) return 0;
  const unsigned char *fmt = NULL, *data = NULL;
  unsigned long data_bytes = 0;
  for (long at = 12; at + 8 <= blob.size;) {
    const unsigned long size = le32(blob.bytes + at + 4);
    if (memcmp(blob.bytes + at, "fmt ", 4) == 0) fmt = blob.bytes + at + 8;
    if (memcmp(blob.bytes + at, "data", 4) == 0) {
      data = blob.bytes + at + 8;
      data_bytes = size;
    }
    at += 8 + (long)size + (long)(size & 1);
  }
  if (!fmt || !data) return 0;
  sound->channels = (int)le16(fmt + 2);
  sound->rate = (double)le32(fmt + 4);
  sound->bits = (int)le16(fmt + 14);
  const int width = sound->bits <= 8 ? 1 : 2;
  sound->frames = (long)(data_bytes / ((unsigned long)width * sound->channels));
  const long count = sound->frames * sound->channels;
  sound->samples = malloc((size_t)(count > 0 ? count : 1) * sizeof *sound->samples);
  for (long i = 0; i < count; ++i) {
    sound->samples[i] = width == 1 ? (int16_t)((data[i] - 128) * 256)
                                   : (int16_t)le16(data + 2 * i);
  }
  free(blob.bytes);
  return 1;
}

/* Reads `frames` frames in pieces of odd sizes and compares them with the
 * reference from frame `from` on. */
static int compare_read(kuv_decoder *d, const Sound *ref, long from, long frames,
                        const char *file) {
  int16_t piece[777 * 8];
  const long most = (long)(sizeof piece / sizeof *piece) / ref->channels;
  for (long done = 0; done < frames;) {
    const long want = frames - done < most ? frames - done : most;
    const long got = kuv_decoder_read_s16(d, piece, want);
    if (got < 0) return fail_code("read", file, got);
    if (got == 0) return fail("ends early", file);
    const int16_t *expected = ref->samples + (from + done) * ref->channels;
    if (memcmp(piece, expected, (size_t)(got * ref->channels) * sizeof *piece) != 0) {
      fprintf(stderr, "kuv_c_program: %s: samples differ in frames %ld-%ld\n", file,
              from + done, from + done + got - 1);
      return 1;
    }
    done += got;
  }
  return 0;
}

static int compare_whole(kuv_decoder *d, const Sound *ref, const char *file) {
  kuv_stream_info info;
  if (kuv_decoder_info(d, &info) != KUV_OK) return fail("no info", file);
  /* A WAV's rate is a whole number; KUV keeps a fraction. */
  if (info.channels != ref->channels || (long)info.frames != ref->frames ||
      info.sample_rate < ref->rate || info.sample_rate >= ref->rate + 1) {
    fprintf(stderr, "kuv_c_program: %s: %d channels, %.1f Hz, %ld frames; expected %d, %.1f, %ld\n",
            file, info.channels, info.sample_rate, (long)info.frames, ref->channels, ref->rate,
            ref->frames);
    return 1;
  }
  if (compare_read(d, ref, 0, ref->frames, file)) return 1;
  int16_t after[8 * 127];
  const long end = kuv_decoder_read_s16(d, after, 1);
  if (end != 0) return fail_code("no end after the last frame", file, end);
  return 0;
}

/* Seeks to frames spread over the file (and its ends), in an order that
 * jumps back and forth, and compares what follows each. */
static int compare_seeks(kuv_decoder *d, const Sound *ref, const char *file) {
  unsigned long state = 12345;
  for (int i = 0; i < 24; ++i) {
    state = state * 1103515245u + 12345u;
    long frame = ref->frames > 0 ? (long)((state >> 8) % (unsigned long)ref->frames) : 0;
    if (i == 0) frame = 0;
    if (i == 1) frame = ref->frames > 0 ? ref->frames - 1 : 0;
    const int err = kuv_decoder_seek(d, (uint64_t)frame);
    if (err != KUV_OK) return fail_code("seek", file, err);
    if ((long)kuv_decoder_tell(d) != frame) return fail("tell after seek", file);
    const long left = ref->frames - frame;
    if (compare_read(d, ref, frame, left < 3000 ? left : 3000, file)) return 1;
  }
  if (kuv_decoder_seek(d, (uint64_t)ref->frames + 1) == KUV_OK) {
    return fail("seek past the end taken", file);
  }
  return 0;
}

typedef struct {
  FILE *file;
} Callbacks;

static long cb_read(void *user, void *buffer, long bytes) {
  return (long)fread(buffer, 1, (size_t)bytes, ((Callbacks *)user)->file);
}

static int64_t cb_seek(void *user, int64_t offset, int whence) {
  FILE *f = ((Callbacks *)user)->file;
  if (fseek(f, (long)offset, whence) != 0) return -1;
  return ftell(f);
}

static int decode(const char *kuv, const char *wav) {
  Sound ref;
  if (!read_wav(wav, &ref)) return fail("not a PCM WAV", wav);
  int err;
  kuv_decoder *d = kuv_decoder_open(kuv, &err);
  if (!d) return fail_code("open", kuv, err);
  if (compare_whole(d, &ref, kuv) || compare_seeks(d, &ref, kuv)) return 1;
  kuv_damage damage;
  if (kuv_decoder_damage(d, &damage) != KUV_OK || damage.damaged_blocks != 0) {
    return fail("damage found in a whole file", kuv);
  }
  kuv_decoder_close(d);

  Blob blob;
  if (!load(kuv, &blob)) return fail("cannot load", kuv);
  d = kuv_decoder_open_memory(blob.bytes, (size_t)blob.size, &err);
  if (!d) return fail_code("open from memory", kuv, err);
  if (compare_whole(d, &ref, kuv) || compare_seeks(d, &ref, kuv)) return 1;
  kuv_decoder_close(d);
  free(blob.bytes);

  Callbacks user = {fopen(kuv, "rb")};
  const kuv_io io = {cb_read, NULL, cb_seek};
  d = kuv_decoder_open_io(&io, &user, &err);
  if (!d) return fail_code("open through callbacks", kuv, err);
  if (compare_whole(d, &ref, kuv) || compare_seeks(d, &ref, kuv)) return 1;
  kuv_decoder_close(d);
  fclose(user.file);
  free(ref.samples);
  return 0;
}

static int encode(const char *wav, const char *kuv) {
  Sound in;
  if (!read_wav(wav, &in)) return fail("not a PCM WAV", wav);
  kuv_encoder_settings settings;
  kuv_encoder_default_settings(&settings, in.channels, in.bits, in.rate);
  int err;
  kuv_encoder *e = kuv_encoder_open(kuv, &settings, &err);
  if (!e) return fail_code("open for writing", kuv, err);
  /* In uneven pieces, as a program's own buffers would come. */
  for (long at = 0; at < in.frames;) {
    const long n = in.frames - at < 1000 ? in.frames - at : 1000;
    err = kuv_encoder_write_s16(e, in.samples + at * in.channels, n);
    if (err != KUV_OK) return fail_code("write", kuv, err);
    at += n;
  }
  err = kuv_encoder_close(e);
  if (err != KUV_OK) return fail_code("close", kuv, err);
  kuv_decoder *d = kuv_decoder_open(kuv, &err);
  if (!d) return fail_code("open what was written", kuv, err);
  const int differs = compare_whole(d, &in, kuv);
  kuv_decoder_close(d);
  free(in.samples);
  return differs;
}

int main(int argc, char **argv) {
  if (argc == 2 && strcmp(argv[1], "version") == 0) {
    printf("%s\n", kuv_version());
    return 0;
  }
  if (argc != 4) {
    fprintf(stderr, "usage: kuv_c_program decode FILE.kuv REF.wav | encode IN.wav OUT.kuv\n");
    return 2;
  }
  if (strcmp(argv[1], "decode") == 0) return decode(argv[2], argv[3]);
  if (strcmp(argv[1], "encode") == 0) return encode(argv[2], argv[3]);
  return 2;
}
