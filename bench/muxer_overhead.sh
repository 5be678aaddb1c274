#!/bin/sh
# Measures each muxer's overhead: the file's size less the sum of its packets' sizes, on a short
# and a long generated clip, so that the fixed part (headers, index) and the part that grows
# with the payload (per-packet framing) can be told apart. Prints one line per muxer and length:
# muxer, seconds, payload bytes, file bytes, overhead bytes, overhead as a share of the payload.
# The figures feed the overhead table of src/protocol/size_budget.cpp.
set -eu
FFMPEG=${BRIMVALE_FFMPEG:-ffmpeg}
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
measure() { # muxer extension seconds video-codec-options... -- audio-codec-options...
    muxer=$1 ext=$2 seconds=$3
    shift 3
    out="$DIR/out.$ext"
    "$FFMPEG" -nostdin -hide_banner -loglevel error -y \
        -f lavfi -i "testsrc2=size=640x360:rate=25,noise=alls=8:allf=t" \
        -f lavfi -i "sine=frequency=440:sample_rate=48000" -t "$seconds" "$@" -f "$muxer" "$out"
    payload=$(ffprobe -v error -show_entries packet=size -of csv=p=0 "$out" | awk '{s+=$1} END {print s}')
    file=$(stat -c %s "$out")
    awk -v m="$muxer" -v t="$seconds" -v p="$payload" -v f="$file" \
        'BEGIN { printf "%-9s %4d s  payload %10d  file %10d  overhead %8d  %.3f %%\n", m, t, p, f, f - p, 100 * (f - p) / p }'
}
for seconds in 10 120; do
    measure mp4 mp4 "$seconds" -c:v libx264 -preset ultrafast -b:v 1000k -c:a aac -b:a 128k -movflags +faststart
    measure mov mov "$seconds" -c:v libx264 -preset ultrafast -b:v 1000k -c:a aac -b:a 128k
    measure matroska mkv "$seconds" -c:v libx264 -preset ultrafast -b:v 1000k -c:a aac -b:a 128k
    measure webm webm "$seconds" -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -b:v 1000k -c:a libopus -b:a 128k
    measure mp4 mp4 "$seconds" -vn -c:a aac -b:a 64k
    measure ipod m4a "$seconds" -vn -c:a aac -b:a 64k
    measure mp3 mp3 "$seconds" -vn -c:a libmp3lame -b:a 64k
    measure ogg ogg "$seconds" -vn -c:a libvorbis -b:a 64k
    measure opus opus "$seconds" -vn -c:a libopus -b:a 64k
    measure asf wma "$seconds" -vn -c:a wmav2 -b:a 64k
    measure ac3 ac3 "$seconds" -vn -c:a ac3 -b:a 64k
done
