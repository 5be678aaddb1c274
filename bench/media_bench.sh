# shellcheck shell=bash disable=SC2034,SC2154
# Shared by the profile benchmarks (sourced, not run): generated sources, timing and picture
# quality. Expects $root (the project folder) to be set; bench_start builds Brimvale and sets
# $app and $work (a scratch folder, removed at exit); measure sets $wall and $cpu for its caller.

# The figures are printed and read with a decimal point, whatever the user's locale.
export LC_ALL=C

# Builds what is missing and gives the runs a scratch folder and settings of their own.
bench_start() {
    "$root/scripts/bootstrap.sh" >/dev/null
    app="$root/build/app"
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
}

now() { date +%s.%N; }
calc() { awk "BEGIN { print $1 }"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# The median of a list of numbers separated by spaces, as the runs collect them.
median_of() { tr ' ' '\n' <<<"$1" | grep . | median; }

# Runs a command and sets $wall and $cpu to its seconds; the CPU time is user + system of every
# process it started and waited for. Ends the benchmark when the command fails.
measure() {
    local t0 times
    TIMEFORMAT='%U %S'
    t0=$(now)
    if ! { time "$@" </dev/null >/dev/null 2>"$work/last-run.log"; } 2>"$work/last-time"; then
        echo "bench: a run failed: $*" >&2
        tail -5 "$work/last-run.log" >&2
        exit 1
    fi
    wall=$(calc "$(now) - $t0")
    times=$(<"$work/last-time")
    cpu=$(calc "${times% *} + ${times#* }")
}

# The generated 1080p30 sources, made once and kept in build/bench-sources (they take a minute):
#   synthetic  ffmpeg's testsrc2 pattern, sharp edges and flat colour
#   natural    a zoom into the Mandelbrot set rendered at 960x540 with film grain, upscaled:
#              soft detail, motion everywhere and noise, as a filmed picture has
# Both have 48 kHz stereo sound and are H.264 at a high quality (crf 14, the grainy one 18), as
# a camera or a download would be; the quality figures compare against the decoded source itself.
bench_source() {
    local kind=$1 seconds=${2:-30}
    local dir="$root/build/bench-sources" file="$root/build/bench-sources/$1-${seconds}s.mp4"
    if [ ! -s "$file" ]; then
        mkdir -p "$dir"
        echo "bench: making the ${seconds}-second $kind source" >&2
        "make_${kind}_source" "$seconds" "$dir/making-$kind.mp4"
        mv "$dir/making-$kind.mp4" "$file"
    fi
    echo "$file"
}

make_synthetic_source() {
    ffmpeg -hide_banner -loglevel error -y \
        -f lavfi -i "testsrc2=size=1920x1080:rate=30:duration=$1" \
        -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$1" \
        -c:v libx264 -preset veryfast -crf 14 -pix_fmt yuv420p -c:a aac -b:a 192k -ac 2 "$2"
}

# The Mandelbrot filter renders on one thread and slows down as it zooms, so the zoom is made as
# ten pieces side by side, each zooming on from where the last one ended.
make_natural_source() {
    local seconds=$1 out=$2 pieces=10 i scale next piece_seconds
    piece_seconds=$(calc "$seconds / $pieces")
    local inputs=() labels=""
    for i in $(seq 0 $((pieces - 1))); do
        scale=$(calc "3 * 0.1 ^ ($i / $pieces)")
        next=$(calc "3 * 0.1 ^ (($i + 1) / $pieces)")
        ffmpeg -hide_banner -loglevel error -y -f lavfi \
            -i "mandelbrot=size=960x540:rate=30:maxiter=300:start_scale=$scale:end_scale=$next:end_pts=$piece_seconds" \
            -t "$piece_seconds" -c:v ffv1 "$work/piece$i.mkv" &
        inputs+=(-i "$work/piece$i.mkv")
        labels+="[$i:v]"
    done
    wait
    ffmpeg -hide_banner -loglevel error -y "${inputs[@]}" \
        -f lavfi -i "sine=frequency=330:sample_rate=48000:duration=$seconds" \
        -filter_complex "${labels}concat=n=$pieces:v=1:a=0,noise=alls=6:allf=t,scale=1920:1080:flags=bicubic,format=yuv420p[v]" \
        -map "[v]" -map "$pieces:a" -c:v libx264 -preset veryfast -crf 18 -c:a aac -b:a 192k \
        -ac 2 "$out"
    rm -f "$work"/piece*.mkv
}

# "WIDTH HEIGHT DISPLAY_WIDTH PIXEL_ASPECT" of an output's picture: its stored size, the width
# it is shown at (the stored one unless its pixels are not square) and the pixel aspect.
picture_shape() {
    ffprobe -v error -select_streams v:0 -show_entries stream=width,height,sample_aspect_ratio \
        -of csv=p=0 "$1" | awk -F, '{
            shown = $1
            if ($3 ~ /^[1-9][0-9]*:[1-9][0-9]*$/) { split($3, a, ":"); shown = int((int($1 * a[1] / a[2]) + 1) / 2) * 2 }
            print $1, $2, shown, $3
        }'
}

# "ssim psnr" of an output's picture against the source, frame by frame in order (containers
# round timestamps differently; the sources are 30 fps), at the size the output is shown at:
# the source is scaled to it bicubic (ffmpeg's default), and so is an output stored with
# non-square pixels, from its stored size to its display size. "stored" as the third argument
# compares at the stored size instead.
picture_quality() {
    local output=$1 source=$2 at=${3:-shown} width height display aspect size shown="" log
    read -r width height display aspect < <(picture_shape "$output")
    size="$width:$height"
    if [ "$at" = shown ] && [ "$display" != "$width" ]; then
        size="$display:$height"
        shown=",scale=$size:flags=bicubic,setsar=1"
    fi
    log=$(ffmpeg -hide_banner -nostats -i "$output" -i "$source" -lavfi \
        "[0:v]settb=1/30,setpts=N$shown,format=yuv420p,split[o1][o2];[1:v]settb=1/30,setpts=N,scale=$size:flags=bicubic,format=yuv420p,split[r1][r2];[o1][r1]ssim=shortest=1;[o2][r2]psnr=shortest=1" \
        -f null - 2>&1)
    echo "$(sed -n 's/.*SSIM .* All:\([0-9.]*\).*/\1/p' <<<"$log") $(sed -n 's/.*PSNR .* average:\([0-9.inf]*\).*/\1/p' <<<"$log")"
}

file_size() { stat -c %s "$1"; }
