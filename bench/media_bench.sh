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

# The benchmark corpus: one kind a line, "KIND  WHAT IT IS". Every source is made once and kept in
# build/bench-sources (the generated ones take a minute); all have 48 kHz stereo sound (a tone)
# and are H.264 in MP4, so both tools start their pictures at 0. The quality figures compare
# against the decoded source itself.
corpus_kinds() {
    cat <<'KINDS'
synthetic    1920x1080 30 fps, ffmpeg's testsrc2: sharp edges and flat colour
light-grain  1920x1080 30 fps, a zoom into the Mandelbrot set with a light grain
natural      1920x1080 30 fps, the same zoom with a heavy film grain
animation    1920x1080 30 fps, flat colour bars, moving boxes and scrolling text
dark         1920x1080 30 fps, a dark, low-contrast moving gradient with faint noise
box          640x480 29.97 fps, a hand-held camera (opencv-doc)
vtest        768x576 10 fps, a fixed street camera, old MS-MPEG-4 (opencv-doc)
tree         320x240 15 fps, an old Cinepak clip (opencv-doc)
trailer      720x528 23.98 fps, a film trailer (opencv-doc)
box-720p     the hand-held camera, its middle 16:9 scaled to 1280x720 (lanczos)
vtest-1080p  the street camera, its middle 16:9 scaled to 1920x1080 (lanczos)
KINDS
}

# The path of a source of the corpus, SECONDS long (30 unless given; the camera clips are as long
# as they are when shorter), made when missing.
bench_source() {
    local kind=$1 seconds=${2:-30}
    local dir="$root/build/bench-sources" file="$root/build/bench-sources/$1-${seconds}s.mp4"
    if [ ! -s "$file" ]; then
        mkdir -p "$dir"
        echo "bench: making the ${seconds}-second $kind source" >&2
        # Not from our stdin: ffmpeg would read the lines of a caller's loop over the kinds.
        case $kind in
            box | vtest | tree | trailer) make_footage_source "$kind" "$seconds" "" "$dir/making-$kind.mp4" ;;
            box-720p) make_footage_source box "$seconds" 1280:720 "$dir/making-$kind.mp4" ;;
            vtest-1080p) make_footage_source vtest "$seconds" 1920:1080 "$dir/making-$kind.mp4" ;;
            *) "make_${kind//-/_}_source" "$seconds" "$dir/making-$kind.mp4" ;;
        esac </dev/null
        mv "$dir/making-$kind.mp4" "$file"
    fi
    echo "$file"
}

# The tone every source carries, as the inputs and output options of ffmpeg's command.
tone_input() { echo "-f lavfi -i sine=frequency=$1:sample_rate=48000:duration=$2"; }
tone_output=(-c:a aac -b:a 192k -ac 2 -shortest)

make_synthetic_source() {
    # shellcheck disable=SC2046
    ffmpeg -hide_banner -loglevel error -y \
        -f lavfi -i "testsrc2=size=1920x1080:rate=30:duration=$1" $(tone_input 440 "$1") \
        -c:v libx264 -preset veryfast -crf 14 -pix_fmt yuv420p "${tone_output[@]}" "$2"
}

make_natural_source() { make_zoom_source "$1" "$2" 6; }
make_light_grain_source() { make_zoom_source "$1" "$2" 2; }

# The Mandelbrot filter renders on one thread and slows down as it zooms, so the zoom is made as
# ten pieces side by side, each zooming on from where the last one ended; then grain of the
# given strength, and the picture upscaled to 1080p.
make_zoom_source() {
    local seconds=$1 out=$2 grain=$3 pieces=10 i scale next piece_seconds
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
    # shellcheck disable=SC2046
    ffmpeg -hide_banner -loglevel error -y "${inputs[@]}" $(tone_input 330 "$seconds") \
        -filter_complex "${labels}concat=n=$pieces:v=1:a=0,noise=alls=$grain:allf=t,scale=1920:1080:flags=bicubic,format=yuv420p[v]" \
        -map "[v]" -map "$pieces:a" -c:v libx264 -preset veryfast -crf 18 "${tone_output[@]}" "$out"
    rm -f "$work"/piece*.mkv
}

# What cartoons and screen recordings have: large flat areas and sharp edges that move.
make_animation_source() {
    local seconds=$1 out=$2 font
    font=$(fc-match -f '%{file}' 'Liberation Sans:bold')
    # shellcheck disable=SC2046
    ffmpeg -hide_banner -loglevel error -y \
        -f lavfi -i "smptehdbars=size=1920x1080:rate=30:duration=$seconds" $(tone_input 550 "$seconds") \
        -vf "drawbox=x=mod(t*240\,1920):y=160:w=320:h=240:color=0xE03020:t=fill,drawbox=x=1400-mod(t*160\,1400):y=620:w=240:h=240:color=0x2040E0:t=fill,drawtext=fontfile=$font:text='Brimvale benchmark  frame %{n}':fontsize=72:fontcolor=white:box=1:boxcolor=black:x=w-mod(t*300\,w+1400):y=900,format=yuv420p" \
        -c:v libx264 -preset veryfast -qp 0 "${tone_output[@]}" "$out"
}

# A dark film scene: a slow, low-contrast gradient near black with a faint sensor noise, where
# an encoder that smooths too much leaves bands.
make_dark_source() {
    local seconds=$1 out=$2
    # shellcheck disable=SC2046
    ffmpeg -hide_banner -loglevel error -y \
        -f lavfi -i "gradients=size=1920x1080:rate=30:duration=$seconds:c0=0x0a0a12:c1=0x26303c:c2=0x140c10:nb_colors=3:speed=0.02" \
        $(tone_input 220 "$seconds") -vf "noise=alls=2:allf=t,format=yuv420p" \
        -c:v libx264 -preset veryfast -crf 10 "${tone_output[@]}" "$out"
}

# A camera clip of Debian's opencv-doc package, its first SECONDS, stored losslessly (so the
# source is exactly the clip's pictures); with a size, its middle 16:9 scaled up to it.
footage_file() {
    local data=/usr/share/doc/opencv-doc/examples/data
    case $1 in
        box) zcat /usr/share/doc/opencv-doc/opencv4/html/box.mp4.gz >"$work/box.mp4" && echo "$work/box.mp4" ;;
        vtest) echo "$data/vtest.avi" ;;
        tree) echo "$data/tree.avi" ;;
        trailer) echo "$data/Megamind.avi" ;;
    esac
}
make_footage_source() {
    local clip=$1 seconds=$2 size=$3 out=$4 file filters=format=yuv420p
    if [ ! -r /usr/share/doc/opencv-doc/examples/data/vtest.avi ]; then
        if [ "$(id -u)" -ne 0 ]; then
            echo "bench: needs the camera clips; as root: apt-get install opencv-doc" >&2
            exit 2
        fi
        apt-get update -qq && apt-get install -y -qq --no-install-recommends opencv-doc >/dev/null
    fi
    file=$(footage_file "$clip")
    [ -z "$size" ] || filters="crop=iw:iw*9/16,scale=$size:flags=lanczos,$filters"
    # shellcheck disable=SC2046
    ffmpeg -hide_banner -loglevel error -y -i "$file" $(tone_input 440 "$seconds") \
        -map 0:v:0 -map 1:a -t "$seconds" -vf "$filters" \
        -c:v libx264 -preset veryfast -qp 0 "${tone_output[@]}" "$out"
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

# "ssim psnr luma" of an output's picture against the source (ssim: "All" of ffmpeg's ssim
# filter, the three planes by their size; luma: its "Y" alone), frame by frame in order
# (containers round timestamps differently; the sources are 30 fps), at the size the output is
# shown at: the source is scaled to it bicubic (ffmpeg's default), and so is an output stored
# with non-square pixels, from its stored size to its display size. "stored" as the third
# argument compares at the stored size instead.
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
    echo "$(sed -n 's/.*SSIM .* All:\([0-9.]*\).*/\1/p' <<<"$log") $(sed -n 's/.*PSNR .* average:\([0-9.inf]*\).*/\1/p' <<<"$log")" \
        "$(sed -n 's/.*SSIM Y:\([0-9.]*\).*/\1/p' <<<"$log")"
}

file_size() { stat -c %s "$1"; }
