#!/usr/bin/env bash
# Remakes docs/result-line-de.png: the window in German once a conversion is done, its status
# saying where the output went (under a free name, as the proposed one was taken during the
# run's start) with the buttons that open its folder and play it. Runs the built program
# (build/app/brimvale) on a virtual X server with openbox on a generated 3-second source.
#   scripts/result-line-shot.sh [OUTPUT.png]
# Needs, for this picture only: xvfb openbox xdotool x11-utils imagemagick.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/window-shot.sh
out=$(realpath -m "${1:-docs/result-line-de.png}")
app="$PWD/build/app"
[ -x "$app/brimvale" ] || { echo "build first: build/app/brimvale is missing" >&2; exit 1; }

work=$(mktemp -d)
trap shot_cleanup EXIT

shot_app_folder "MP4 H.264"
ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i testsrc=size=320x240:rate=25:duration=3 \
    -f lavfi -i sine=frequency=440:sample_rate=44100:duration=3 \
    -ac 2 -shortest -c:v mpeg4 -c:a pcm_s16le "$work/media/clip.mkv"

shot_display
shot_start_window "$work/media/clip.mkv"
# The window proposed clip.mp4; taken now, the run writes the next free name.
echo "taken" >"$work/media/clip.mp4"
# Alt+K: "&Konvertieren"; the pointer goes where it raises no tooltip.
xdotool key --clearmodifiers alt+k
xdotool mousemove 1020 636
for _ in $(seq 600); do [ -e "$work/media/clip_converted.mp4" ] && break; sleep 0.1; done
[ -e "$work/media/clip_converted.mp4" ] || { echo "the conversion wrote no output" >&2; exit 1; }
# The window sees the end at its next tick.
sleep 2
shot_capture "$out"

# Idle, Ctrl+Q quits without a question.
xdotool key --clearmodifiers ctrl+q
shot_wait_for_end || echo "the window did not end on Ctrl+Q; it is stopped now" >&2
