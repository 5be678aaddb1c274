#!/usr/bin/env bash
# The size and time estimate against the real conversion: the pictures people convert (camera
# footage, a talking head, fast motion, a zoom, grain, a dark scene; 720p and 1080p, one to five
# minutes) and one small long clip, through "MP4 H.264" and "WebM VP9 (Opus)", each converted
# with `brimvale-cli convert` and then estimated with `brimvale-cli estimate --json`.
# Prints one line per run (predicted and real size and time, their errors, the estimate's cost as
# a share of the conversion's time), then the median and 90th percentile of the size and time
# errors, and the median cost for sources over a minute. Run it on a quiet machine: the time
# figures are wall times. With ROUNDS (default 1) each source is converted and estimated that many
# times, and a line gives the medians of the conversion's time, the estimate's and its cost.
# Usage: bench/estimate_accuracy.sh [BUILD_APP_DIR [ROUNDS]]
set -eu
APP=${1:-build/app}
ROUNDS=${2:-1}
CLI="$APP/brimvale-cli"
FFMPEG=${BRIMVALE_FFMPEG:-ffmpeg}
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
ROWS="$DIR/rows"
: >"$ROWS"
# The sources are made once and kept for the next run.
SOURCES="$(cd "$(dirname "$0")/.." && pwd)/build/bench-sources"
mkdir -p "$SOURCES"

now() { date +%s.%N; }
median() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { print (a[int((NR + 1) / 2)] + a[int(NR / 2) + 1]) / 2 }'; }

face="drawbox=x=iw*0.4+iw*0.03*sin(t*0.7):y=ih*0.25+ih*0.02*sin(t*0.5):w=iw*0.2:h=ih*0.5:color=0xC89070:t=fill"
# name | seconds | the picture as a filter graph source (camera: the street camera clip)
sources=(
    "camera-1080p|79|camera"
    "talk-720p|120|gradients=size=1280x720:rate=25:c0=0x304050:c1=0x506070:speed=0.002,$face,noise=alls=5:allf=t"
    "motion-1080p|60|testsrc2=size=1920x1080:rate=30,scroll=h=0.011:v=0.007,noise=alls=6:allf=t"
    "zoom-720p|90|mandelbrot=size=640x360:rate=30:maxiter=200:start_scale=3:end_scale=0.3:end_pts=2700,scale=1280x720:flags=bicubic,noise=alls=6:allf=t"
    "grain-1080p|60|testsrc2=size=1920x1080:rate=25,noise=alls=12:allf=t"
    "dark-720p|180|gradients=size=1280x720:rate=30:c0=0x0a0a12:c1=0x26303c:c2=0x140c10:nb_colors=3:speed=0.02,noise=alls=3"
    "small-long|300|testsrc2=size=480x270:rate=25"
)

source_clip() { # name seconds picture
    [ -s "$SOURCES/estimate-$1.mkv" ] && return
    echo "bench: making the $2-second $1 source" >&2
    local input=(-f lavfi -i "$3") filters=format=yuv420p
    if [ "$3" = camera ]; then
        input=(-i /usr/share/doc/opencv-doc/examples/data/vtest.avi)
        filters="crop=iw:iw*9/16,scale=1920x1080:flags=lanczos,$filters"
    fi
    "$FFMPEG" -nostdin -hide_banner -loglevel error -y "${input[@]}" \
        -f lavfi -i "sine=frequency=440:sample_rate=48000" -t "$2" -vf "$filters" \
        -map 0:v:0 -map 1:a -c:v libx264 -preset veryfast -crf 16 -g 60 -c:a aac -b:a 128k "$SOURCES/estimate-$1.making.mkv"
    mv "$SOURCES/estimate-$1.making.mkv" "$SOURCES/estimate-$1.mkv"
}

# Side by side: the generators run on one CPU each.
clips=()
for entry in "${sources[@]}"; do
    IFS='|' read -r name seconds picture <<<"$entry"
    source_clip "$name" "$seconds" "$picture" &
    clips+=("$name")
done
wait

for profile in "MP4 H.264" "WebM VP9 (Opus)"; do
    for clip in "${clips[@]}"; do
        src="$SOURCES/estimate-$clip.mkv"
        # The conversion first: on the development machine (a virtual one) the first ffmpeg
        # after half a minute of idleness took half as long again at the same processor time,
        # and the estimate would pay that where the conversion that follows it does not.
        out="$DIR/out"
        reals=() costs=() estimates=()
        for _ in $(seq "$ROUNDS"); do
            rm -f "$out".*
            start=$(now)
            path=$("$CLI" convert --profile "$profile" "$src" "$out.$(echo "$profile" | sed 's/^WebM.*/webm/;s/^MP4.*/mp4/')" 2>/dev/null)
            reals+=("$(echo "$(now) - $start" | bc)")
            start=$(now)
            json=$("$CLI" estimate --profile "$profile" --json "$src")
            costs+=("$(echo "$(now) - $start" | bc)")
            estimates+=("$(echo "$json" | tr -d ' \n' | sed 's/.*"seconds":\([0-9.]*\).*/\1/')")
        done
        real=$(median "${reals[@]}")
        cost=$(median "${costs[@]}")
        json=$(echo "$json" | sed "s/\"seconds\": *[0-9.]*/\"seconds\": $(median "${estimates[@]}")/")
        bytes=$(stat -c %s "$path")
        length=$("$FFMPEG" -hide_banner -i "$src" 2>&1 | sed -n 's/.*Duration: \([0-9:.]*\).*/\1/p' |
            awk -F: '{print $1 * 3600 + $2 * 60 + $3}')
        echo "$json" | tr -d ' \n' | sed 's/[{}"]//g' | tr ',' '\n' | awk -F: \
            -v p="$profile" -v c="$clip" -v b="$bytes" -v t="$real" -v k="$cost" -v l="$length" '
            { v[$1] = $2 }
            END {
                es = (v["bytes"] - b) / b; et = (v["seconds"] - t) / t
                printf "%-16s %-14s %4d s  size %10.0f / %10.0f  %+6.1f %%  time %6.2f / %6.2f s  %+6.1f %%  cost %5.1f %%\n",
                    p, c, l, v["bytes"], b, 100 * es, v["seconds"], t, 100 * et, 100 * k / t
                print (es < 0 ? -es : es), (et < 0 ? -et : et), k / t, l > "/dev/stderr"
            }' 2>>"$ROWS"
        rm -f "$path"
    done
done

quantile() { # column q: of the rows, over all (or, with a third argument, sources over a minute)
    awk -v c="$1" -v m="${3:-0}" '$4 > m { print $c }' "$ROWS" | sort -g |
        awk -v q="$2" '{ a[NR] = $1 } END { i = int(q * (NR - 1) + 0.5) + 1; printf "%.1f %%", 100 * a[i] }'
}
echo "size error: median $(quantile 1 0.5), 90th percentile $(quantile 1 0.9)"
echo "time error: median $(quantile 2 0.5), 90th percentile $(quantile 2 0.9)"
echo "estimate's cost, sources over a minute: median $(quantile 3 0.5 60), 90th percentile $(quantile 3 0.9 60)"
