#!/usr/bin/env bash
# Remakes docs/quit-question-de.png: the window in German, asked to close during a conversion.
# Runs the built program (build/app/brimvale) on a virtual X server with openbox, starts a
# conversion of a generated 60-second source, closes the window, captures the window with the
# question over it, then answers "stop and quit".
#   scripts/quit-question-shot.sh [OUTPUT.png]
# Needs, for this picture only: xvfb openbox xdotool x11-utils imagemagick.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/window-shot.sh
out=$(realpath -m "${1:-docs/quit-question-de.png}")
app="$PWD/build/app"
[ -x "$app/brimvale" ] || { echo "build first: build/app/brimvale is missing" >&2; exit 1; }

work=$(mktemp -d)
trap shot_cleanup EXIT

# The slow 1080p profile keeps the run going while the question is up.
shot_app_folder "MP4 H.264 1080p (AAC)"
ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i testsrc=size=320x240:rate=10:duration=60 \
    -f lavfi -i sine=frequency=440:sample_rate=44100:duration=60 \
    -ac 2 -shortest -c:v mpeg4 -c:a pcm_s16le "$work/media/long.mkv"

shot_display
shot_start_window "$work/media/long.mkv"
# Alt+K: "&Konvertieren".
xdotool key --clearmodifiers alt+k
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
shot_capture "$out"

# The focus is on "stop and quit"; Space presses it (Enter presses nothing in this dialog).
xdotool key --window "$question" space
shot_wait_for_end || echo "the window did not end on the answer; it is stopped now" >&2
