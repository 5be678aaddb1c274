#!/usr/bin/env bash
# Remakes docs/source-details-de.png: the window in German with a source chosen, its details line
# read and shown under the source box. Runs the built program (build/app/brimvale) on a virtual X
# server with openbox, named a generated 80-second 720p source on its command line, and captures
# the window once it has read the source.
#   scripts/source-details-shot.sh [OUTPUT.png]
# Needs, for this picture only: xvfb openbox xdotool x11-utils imagemagick.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
out=$(realpath -m "${1:-docs/source-details-de.png}")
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
# settings.
mkdir -p "$work/app/config" "$work/home" "$work/media"
ln -s "$app/brimvale" "$app/convert" "$work/app/"
cp -r "$app/config/." "$work/app/config/"
printf '[convert]\nRegPath=Software\\Brimvale\\Shot\nLastProfileItem=MP4 H.264\n' \
    >"$work/app/config/config.ini"
ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i testsrc2=size=1280x720:rate=30000/1001:duration=80 \
    -f lavfi -i sine=frequency=440:sample_rate=48000:duration=80 \
    -ac 2 -c:v libx264 -preset ultrafast -crf 30 -c:a aac "$work/media/Urlaub am See.mp4"

Xvfb -displayfd 3 -screen 0 1024x720x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
DISPLAY=":$(cat "$work/display")"
export DISPLAY
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_STATE_HOME="$work/home/.state"
openbox >/dev/null 2>&1 &
wm_pid=$!
sleep 1

# The language pack and the numbers both follow the locale.
LANG=de_DE.UTF-8 LC_ALL="" LC_MESSAGES="" LC_NUMERIC="" BRIMVALE_APP_DIR="$work/app" \
    QT_QPA_PLATFORM=xcb "$app/brimvale" "$work/media/Urlaub am See.mp4" >/dev/null 2>&1 &
app_pid=$!
window=$(xdotool search --sync --onlyvisible --pid "$app_pid" | head -1)
xdotool windowactivate --sync "$window"
# The source is read off the window's thread; a second is plenty for a local file.
sleep 2

# The window with its frame, as the window manager draws it.
# xwininfo gives the client area's place on the screen, the frame extents what lies around it.
geometry() { xwininfo -id "$window" | awk -v key="$1" -F: '$1 ~ key { print $2 + 0 }'; }
read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS | cut -d= -f2 | tr ',' ' ')
width=$(($(geometry Width) + left + right))
height=$(($(geometry Height) + top + bottom))
x=$(($(geometry 'Absolute upper-left X') - left))
y=$(($(geometry 'Absolute upper-left Y') - top))
import -window root -crop "${width}x${height}+${x}+${y}" +repage "$out"
echo "wrote $out"
