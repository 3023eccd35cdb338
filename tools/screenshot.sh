#!/usr/bin/env bash
# Pictures of the window for the README, taken under a virtual display as a
# person would see it: at rest, with the File menu open, and while a WAV
# converts to KUV with Monitor on (the panel, its time line and the coder
# trace), at the window's smallest size and at 1000 x 700. Usage: tools/screenshot.sh [FOLDER]   (default: docs)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/docs}")

if [ -z "${VEZAZI_SCREENSHOT_DISPLAY:-}" ]; then
  "$root/tools/ensure_packages.sh" imagemagick xvfb xauth xdotool x11-utils sox
  "$root/tools/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  mkdir -p "$out"
  exec env VEZAZI_SCREENSHOT_DISPLAY=1 xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$0" "$out"
fi

# A fixed folder, so the paths in the pictures read the same every time.
work=/tmp/vezazi
rm -rf "$work" && mkdir -p "$work"
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb
mkdir "$work/music" && cd "$work/music"
sox -q -n -r 44100 -c 2 -b 16 song.wav synth 30 pluck C3 pluck G3 tremolo 3 40 gain -6
sox -q -n -r 44100 -c 1 -b 16 voice.wav synth 4 sine 300-900 gain -9
sox -q -n -r 22050 -c 1 -b 8 bell.aif synth 2 sine 1200 fade 0 2 1.8
mkdir live takes
# Names that differ only at their ends, and a long one, which the browser
# shows whole.
cp voice.wav music.wav
"$root/build/src/kuv" convert -o music.kuv voice.wav 2>/dev/null
cp bell.aif the-long-name-of-a-field-recording-made-on-the-fourth-day.aif

# ImageMagick's tool, not another `convert` that may come first on PATH.
magick=/usr/bin/convert
# shellcheck source=find_window.sh
. "$root/tools/find_window.sh"
shoot() {  # the window's area of the screen, menus over it included
  eval "$(xdotool getwindowgeometry --shell "$main")"
  import -window root "$work/screen.png"
  "$magick" "$work/screen.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out/$1"
  echo "screenshot: $out/$1"
}

"$root/build/src/vezazi" >"$work/vezazi.log" 2>&1 &
pid=$!
main=$(window '^vezazi$')
xdotool windowfocus --sync "$main"
shoot window.png

# The menu is a window of its own: wait until it is shown.
windows=$(xdotool search --onlyvisible --pid "$pid" | wc -l)
xdotool key alt+f
for _ in $(seq 50); do
  [ "$(xdotool search --onlyvisible --pid "$pid" | wc -l)" -gt "$windows" ] && break
  sleep 0.1
done
shoot window-file-menu.png
xdotool key Escape

# Monitor on, so the conversion goes at the pace of playing and can be seen.
# The client area starts below the menu bar: the panel's frame is its first
# dark line.
eval "$(xdotool getwindowgeometry --shell "$main")"
import -window root "$work/screen.png"
menu=$("$magick" "$work/screen.png" -crop "1x80+$((X + 150))+$Y" +repage txt:- |
  awk 'NR > 1 { split($0, f, "  "); if (NR == 2) top = f[2]; else if (f[2] != top) { split($0, p, ","); print p[2] + 0; exit } }')
xdotool mousemove --window "$main" 30 $((menu + 122)) click 1
xdotool key alt+f c
dialog=$(window '^Convert$')
xdotool windowfocus --sync "$dialog"
xdotool type --delay 10 "$work/music/song.wav"
xdotool key Return
save=$(window '^Save as:$')
xdotool windowfocus --sync "$save"
xdotool key Return
xdotool windowfocus --sync "$main"
sleep 4  # a few seconds into the conversion
shoot window-converting.png

# The smallest the window can be made (a desktop's window manager keeps it
# there; this display has none, so it is asked for), and a large one, while
# converting.
read -r min_width min_height < <(xprop -id "$main" WM_NORMAL_HINTS |
  sed -n 's/.*minimum size: \([0-9]*\) by \([0-9]*\).*/\1 \2/p')
xdotool windowmove "$main" 0 0
xdotool windowsize "$main" "$min_width" "$min_height"
sleep 1
shoot window-smallest.png
xdotool windowsize "$main" 1000 700
sleep 1
shoot window-large.png

xdotool key alt+f e
wait "$pid" || true
pid=
