#!/usr/bin/env bash
# Makes the real-sound fixtures the tests read: speech recorded for the ALSA
# speaker test and a tracker module from Frozen-Bubble, turned by sox into
# every shape the readers must handle (and a few they must refuse).
#
#   tests/corpus/make_corpus.sh OUTDIR
#
# Installs what is missing when it may (root or sudo); without the packages it
# says so and exits 0, and the tests that need the corpus skip (with
# VEZAZI_REQUIRE_FIXTURES set, as CI sets it, it exits 1 and they fail). Deterministic
# for the same package versions (sox -R fixes its dither seed and AIFF stamps).
# 6-channel WAV is written both with format tag 1 (-t wavpcm) and, as sox
# writes it by default, in the extensible form; a 24-bit extensible one is
# among the refused files.
# Writes OUTDIR/MANIFEST.tsv: file, type, rate, bits, channels, frames, as sox
# reads them: the second opinion the readers are tested against.
set -euo pipefail
export LC_ALL=C

OUT=${1:?usage: make_corpus.sh OUTDIR}
PKGS=(sox perl alsa-utils fb-music-high openmpt123)
VERSION=4  # bump when the files below change

mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
stamp="$OUT/.made-by-version"
if [ -f "$OUT/MANIFEST.tsv" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$VERSION" ]; then
  exit 0
fi

missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=; [ "$(id -u)" -eq 0 ] || SUDO="sudo -n"
  echo "make_corpus: installing ${missing[*]}" >&2
  install() { $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
                --no-install-recommends "${missing[@]}" >&2; }
  if ! install && ! { $SUDO apt-get update -q >&2 && install; }; then
    echo "make_corpus: cannot install ${missing[*]}; the corpus tests will skip" >&2
    # Where fixtures are required (CI), a corpus that cannot be made fails.
    [ -z "${VEZAZI_REQUIRE_FIXTURES:-}" ] || exit 1
    exit 0
  fi
fi

ALSA=/usr/share/sounds/alsa
XM=/usr/share/games/frozen-bubble/snd/frozen-mainzik-2p.xm
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
sx() { sox -R -V1 "$@"; }

# Source material: the eight announcements one after another, and 30 s of
# the tracker module rendered at 44100 and 48000 Hz.
sx "$ALSA"/Front_Left.wav "$ALSA"/Front_Center.wav "$ALSA"/Front_Right.wav \
   "$ALSA"/Rear_Left.wav "$ALSA"/Rear_Center.wav "$ALSA"/Rear_Right.wav \
   "$ALSA"/Side_Left.wav "$ALSA"/Side_Right.wav "$T/speech.wav"
for rate in 44100 48000; do
  openmpt123 -q --batch --stdout --samplerate $rate --channels 2 --float --end-time 40 "$XM" \
    > "$T/xm$rate.f32" 2>/dev/null
done
XM44=(-t f32 -r 44100 -c 2 "$T/xm44100.f32")
XM48=(-t f32 -r 48000 -c 2 "$T/xm48000.f32")

cd "$OUT"
rm -f -- *.wav *.aiff *.aifc MANIFEST.tsv
sx "${XM44[@]}" -b 16 -e signed music_s16_2ch_44100.wav trim 8 12 gain -n -1
sx "${XM44[@]}" -b 8 -e unsigned -c 1 music_u8_1ch_11025.wav trim 8 6 remix - rate 11025
sx "${XM44[@]}" -b 8 -e unsigned music_u8_2ch_22050.wav trim 8 6 rate 22050
sx "$T/speech.wav" speech_s16_1ch_48000.wav
sx "$T/speech.wav" speech_s16_1ch_22050.wav rate 22050
# An odd frame count, so the data chunk carries a pad byte.
sx "$T/speech.wav" -b 8 -e unsigned speech_u8_1ch_11025.wav rate 11025 trim 0 40001s
sx "${XM48[@]}" "$T/front.wav" trim 8 4
sx "$T/front.wav" -c 1 "$T/mid.wav" remix 1v0.5,2v0.5
sx "$T/mid.wav" "$T/lfe.wav" lowpass 120
sx "$T/front.wav" "$T/rear.wav" delay 0.015 0.015 trim 0 4 lowpass 6000 vol 0.5
sx -M "$T/front.wav" "$T/mid.wav" "$T/lfe.wav" "$T/rear.wav" -b 16 -t wavpcm \
   surround_s16_6ch_48000.wav gain -n -1
sx "${XM44[@]}" -b 16 -e signed music_s16_2ch_44100.aiff trim 20 6 gain -n -1
sx "${XM44[@]}" -b 16 -e signed "$T/for12.aiff" trim 26 4 gain -n -1
sx "$T/speech.wav" -b 8 speech_s8_1ch_22050.aiff rate 22050
sx "$T/speech.wav" -b 8 speech_s8_1ch_22254.aiff rate 22254.545454
sx "$T/speech.wav" -t aifc speech_s16_1ch_48000.aifc
sx -D -n -r 44100 -c 2 -b 16 -e signed silence_s16_2ch_44100.wav trim 0 2
sx -D -n -r 11025 -c 1 -b 8 -e unsigned silence_u8_1ch_11025.wav trim 0 1
sx music_s16_2ch_44100.wav short_s16_2ch_44100_50frames.wav trim 100000s 50s
sx "$T/speech.wav" short_s16_1ch_48000_1frame.wav trim 20000s 1s
# sox writes no LIST/INFO chunk: put one after the format chunk, odd texts
# padded, as other writers do.
perl -e '
  local $/; open(my $f, "<:raw", $ARGV[0]) or die; my $d = <$f>; close $f;
  my $list = "INFO";
  for (["INAM", "Fifty frames\0"], ["IART", "vezazi corpus\0"], ["ICMT", "odd\0"]) {
    my ($id, $text) = @$_;
    $list .= $id . pack("V", length $text) . $text . (length($text) % 2 ? "\0" : "");
  }
  substr($d, 36, 0) = "LIST" . pack("V", length $list) . $list;
  substr($d, 4, 4) = pack("V", length($d) - 8);
  open(my $o, ">:raw", $ARGV[1]) or die; print $o $d; close $o;
' short_s16_2ch_44100_50frames.wav short_tagged_s16_2ch_44100_50frames.wav
sx -D -r 44100 -c 2 -n -b 16 -e signed noise_s16_2ch_44100.wav synth 2 whitenoise
sx "$T/speech.wav" -b 24 -t wavpcm refuse_s24_1ch_48000.wav trim 0 0.5
sx "$T/speech.wav" -e floating-point -b 32 refuse_float_1ch_48000.wav trim 0 0.5
sx -M "$T/front.wav" "$T/mid.wav" "$T/lfe.wav" "$T/rear.wav" -b 16 \
   surround_ext_s16_6ch_48000.wav trim 0 1.5
sx -M "$T/front.wav" "$T/mid.wav" "$T/lfe.wav" "$T/rear.wav" -b 24 \
   refuse_extensible_s24_6ch_48000.wav trim 0 0.5

# 12-bit AIFF: sox writes no 12-bit AIFF, so cut a 16-bit one in place: the
# COMM sample size becomes 12 and the low four bits of every sample 0.
perl -e '
  local $/; open(my $f, "<:raw", $ARGV[0]) or die; my $d = <$f>; close $f;
  my $p = 12;
  while ($p + 8 <= length $d) {
    my ($id, $len) = unpack("a4N", substr($d, $p, 8));
    if ($id eq "COMM") { substr($d, $p + 14, 2) = pack("n", 12) }
    if ($id eq "SSND") {
      my $start = $p + 16;
      for (my $i = $start + 1; $i < $p + 8 + $len; $i += 2) {
        substr($d, $i, 1) = chr(ord(substr($d, $i, 1)) & 0xF0);
      }
    }
    $p += 8 + $len + ($len & 1);
  }
  open(my $o, ">:raw", $ARGV[1]) or die; print $o $d; close $o;
' "$T/for12.aiff" music_s12_2ch_44100.aiff

{
  printf 'file\ttype\trate\tbits\tchannels\tframes\n'
  for f in *.wav *.aiff *.aifc; do
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$f" "$(soxi -t "$f")" "$(soxi -r "$f")" \
      "$(soxi -b "$f")" "$(soxi -c "$f")" "$(soxi -s "$f")"
  done
} > MANIFEST.tsv
echo "$VERSION" > "$stamp"
