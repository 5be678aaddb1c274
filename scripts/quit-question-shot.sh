#!/usr/bin/env bash
# Remakes docs/quit-question-de.png: the window in German, asked to close during a conversion.
# Runs the built program (build/app/brimvale) on a virtual X server with openbox, starts a
# conversion of a generated 60-second source, closes the window, captures the window with the
# question over it, then answers "stop and quit".
#   scripts/quit-question-shot.sh [OUTPUT.png]
# Needs, for this picture only: xvfb openbox xdotool x11-utils imagemagick.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
out=$(realpath -m "${1:-docs/quit-question-de.png}")
app="$PWD/build/app"
[ -x "$app/brimvale" ] || { echo "build first: build/app/brimvale is missing" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid="" wm_pid="" app_pid=""
cleanup() {
    for pid in $app_pid $wm_pid $xvfb_pid; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# An application folder of its own, so that the shot neither reads nor changes the build's
# settings; the slow 1080p profile keeps the run going while the question is up.
mkdir -p "$work/app/config" "$work/home" "$work/media"
ln -s "$app/brimvale" "$app/convert" "$work/app/"
cp -r "$app/config/." "$work/app/config/"
printf '[convert]\nRegPath=Software\\Brimvale\\Shot\nLastProfileItem=MP4 H.264 1080p (AAC)\n' \
    >"$work/app/config/config.ini"
ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i testsrc=size=320x240:rate=10:duration=60 \
    -f lavfi -i sine=frequency=440:sample_rate=44100:duration=60 \
    -ac 2 -shortest -c:v mpeg4 -c:a pcm_s16le "$work/media/long.mkv"

Xvfb -displayfd 3 -screen 0 1024x640x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
DISPLAY=":$(cat "$work/display")"
export DISPLAY
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_STATE_HOME="$work/home/.state"
openbox >/dev/null 2>&1 &
wm_pid=$!
sleep 1

# The language pack follows LANG.
LANG=de_DE.UTF-8 LC_ALL="" LC_MESSAGES="" BRIMVALE_APP_DIR="$work/app" QT_QPA_PLATFORM=xcb \
    "$app/brimvale" "$work/media/long.mkv" >/dev/null 2>&1 &
app_pid=$!
window=$(xdotool search --sync --onlyvisible --pid "$app_pid" | head -1)
sleep 1
xdotool windowactivate --sync "$window"
# Convert sits at 510,214 (120x32) in the window's layout (config/ui.xml).
xdotool mousemove --window "$window" 570 230 click 1
sleep 3
xdotool key --clearmodifiers alt+F4

question=""
for _ in $(seq 50); do
    question=$(xdotool search --onlyvisible --pid "$app_pid" | grep -vx "$window" | head -1 || true)
    [ -n "$question" ] && break
    sleep 0.1
done
[ -n "$question" ] || { echo "no question appeared: did the conversion start?" >&2; exit 1; }
sleep 1

# The window with its frame, as the window manager draws it; the question lies over it.
# xwininfo gives the client area's place on the screen, the frame extents what lies around it.
geometry() { xwininfo -id "$window" | awk -v key="$1" -F: '$1 ~ key { print $2 + 0 }'; }
read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS | cut -d= -f2 | tr ',' ' ')
width=$(($(geometry Width) + left + right))
height=$(($(geometry Height) + top + bottom))
x=$(($(geometry 'Absolute upper-left X') - left))
y=$(($(geometry 'Absolute upper-left Y') - top))
import -window root -crop "${width}x${height}+${x}+${y}" +repage "$out"
echo "wrote $out"

# The focus is on "stop and quit"; Space presses it (Enter presses nothing in this dialog).
xdotool key --window "$question" space
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app_pid" 2>/dev/null; then
    echo "the window did not end on the answer; it is stopped now" >&2
fi
