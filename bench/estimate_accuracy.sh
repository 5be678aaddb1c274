#!/bin/sh
# The size and time estimate against the real conversion: generated sources (clean, grainy, low
# and high motion; 30 s to 3 min, small pictures) through "MP4 H.264" and "WebM VP9 (Opus)", each
# estimated with `brimvale-cli estimate --json` and then converted with `brimvale-cli convert`.
# Prints one line per run (predicted and real size and time, their errors, the estimate's cost as
# a share of the conversion's time), then the median and 90th percentile of the size and time
# errors, and the median cost for sources over a minute.
# Usage: bench/estimate_accuracy.sh [BUILD_APP_DIR]
set -eu
APP=${1:-build/app}
CLI="$APP/brimvale-cli"
FFMPEG=${BRIMVALE_FFMPEG:-ffmpeg}
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
ROWS="$DIR/rows"
: >"$ROWS"

now() { date +%s.%N; }

source_clip() { # name seconds filter
    "$FFMPEG" -nostdin -hide_banner -loglevel error -y -f lavfi -i "$3" \
        -f lavfi -i "sine=frequency=440:sample_rate=48000" -t "$2" \
        -c:v libx264 -preset veryfast -crf 16 -c:a aac -b:a 128k "$DIR/$1.mkv"
}

source_clip clean-static 60 "testsrc=size=480x270:rate=25"
source_clip clean-motion 180 "testsrc2=size=480x270:rate=25"
source_clip grain-static 90 "testsrc=size=480x270:rate=25,noise=alls=30:allf=t"
source_clip grain-motion 30 "testsrc2=size=480x270:rate=25,noise=alls=30:allf=t"
source_clip mandel-motion 120 "mandelbrot=size=480x270:rate=25"

for profile in "MP4 H.264" "WebM VP9 (Opus)"; do
    for clip in clean-static clean-motion grain-static grain-motion mandel-motion; do
        src="$DIR/$clip.mkv"
        start=$(now)
        json=$("$CLI" estimate --profile "$profile" --json "$src")
        cost=$(echo "$(now) - $start" | bc)
        out="$DIR/out"
        rm -f "$out".*
        start=$(now)
        path=$("$CLI" convert --profile "$profile" "$src" "$out.$(echo "$profile" | sed 's/^WebM.*/webm/;s/^MP4.*/mp4/')" 2>/dev/null)
        real=$(echo "$(now) - $start" | bc)
        bytes=$(stat -c %s "$path")
        length=$("$FFMPEG" -hide_banner -i "$src" 2>&1 | sed -n 's/.*Duration: \([0-9:.]*\).*/\1/p' |
            awk -F: '{print $1 * 3600 + $2 * 60 + $3}')
        echo "$json" | tr -d ' \n' | sed 's/[{}"]//g' | tr ',' '\n' | awk -F: \
            -v p="$profile" -v c="$clip" -v b="$bytes" -v t="$real" -v k="$cost" -v l="$length" '
            { v[$1] = $2 }
            END {
                es = (v["bytes"] - b) / b; et = (v["seconds"] - t) / t
                printf "%-16s %-14s %4d s  size %9d / %9d  %+6.1f %%  time %6.2f / %6.2f s  %+6.1f %%  cost %5.1f %%\n",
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
