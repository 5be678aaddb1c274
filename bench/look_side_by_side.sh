#!/usr/bin/env bash
# What the profile benchmark measures, to look at: for each video profile with a counterpart
# among HandBrakeCLI's presets (the pairs of bench/profiles_vs_peer.sh), PNGs in docs/look/ of
# one frame as three panels, source | Brimvale | peer, each the same 320x240 region of the frame
# at the output's shown size (where it moves most, or has most edges), a label on each:
#   NAME-motion.png    the frame that differs most from the one before it, a scene cut aside
#   NAME-dark.png      the darkest frame that is not near-black, a scene cut aside
#   NAME-gradient.png  (the first pair only) the middle frame of the dark gradient source with
#                      its contrast stretched four times alike in all panels, so bands show
# Profiles whose video settings and peer preset are the same make the same pictures, so they
# share one: NAME joins their short names with "+" (mp4-h264+mov-h264+...).
#   bench/look_side_by_side.sh [-p TITLE_PATTERN]
# Sources are 10-second clips of the benchmark corpus: the film trailer for the profiles at the
# source's size, 16:9 camera footage at least as high as a fixed-size profile's picture (it has no
# dark scene: its "dark" frame is only its darkest, the label gives its mean luma). Runs the
# programs of $BRIMVALE_APP when set (else builds and runs build/app); prints a table of what each
# PNG shows: the frame, and that frame's SSIM against the source for both sides.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
pattern=.
while getopts "p:" flag; do
    case $flag in
        p) pattern=$OPTARG ;;
        *) sed -n '2,17p' "$0" >&2; exit 2 ;;
    esac
done
if ! command -v HandBrakeCLI >/dev/null; then
    echo "bench: needs HandBrakeCLI; as root: apt-get install handbrake-cli" >&2
    exit 2
fi

# shellcheck source=bench/media_bench.sh
. "$root/bench/media_bench.sh"
if [ -n "${BRIMVALE_APP:-}" ]; then
    app=$BRIMVALE_APP
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
else
    bench_start
fi
cli="$app/brimvale-cli"
out_dir="$root/docs/look"
mkdir -p "$out_dir"
font=$(fc-match -f '%{file}' 'Liberation Sans')
seconds=10
# scdet's score (0-100) from which a frame starts a new scene: there both encoders spend a key
# frame, and the difference is a cut, not motion.
cut=10
# Below this mean luma a frame is nearly black and shows nothing.
near_black=20
# A panel's size; a smaller picture is shown whole.
panel_w=320 panel_h=240

# Profile title | the peer's preset | extra peer options (they only drop the sound) | the peer's
# file extension | the source: the trailer at the source's size, else 16:9 footage as high.
all_pairs=(
    "MP4 H.264|Fast 1080p30||mp4|trailer"
    "MP4 H.264 720p (AAC)|Fast 720p30||mp4|box-720p"
    "MP4 H.264 1080p (AAC)|Fast 1080p30||mp4|vtest-1080p"
    "Phone MP4 H.264 480p (AAC)|Android 480p30||mp4|box-720p"
    "Tablet MP4 H.264 720p (AAC)|Android 720p30||mp4|box-720p"
    "MP4 H.264 video only (no sound)|Fast 1080p30|-a none|mp4|trailer"
    "MKV H.264 (AAC)|H.264 MKV 1080p30||mkv|trailer"
    "MOV H.264 (AAC)|Fast 1080p30||mp4|trailer"
    "MP4 H.265 (AAC)|H.265 MKV 1080p30||mkv|trailer"
    "WebM VP9 (Opus)|VP9 MKV 1080p30||mkv|trailer"
)

short_name() {
    sed -E 's/ *\([^)]*\)//g; s/\.//g; s/[^A-Za-z0-9]+/-/g; s/^-|-$//g' <<<"$1" | tr '[:upper:]' '[:lower:]'
}

# The video part of a profile's command on a source: everything but the sound, the container,
# the names and the converter's own options.
video_options() {
    local line args=() kept=() i
    line=$("$cli" command --profile "$1" "$2" "$work/probe.out")
    eval "args=($line)"
    for ((i = 1; i < ${#args[@]} - 1; i++)); do
        case ${args[i]} in
            -an | -y) ;;
            -i | -ab | -b:a | -ac | -ar | -acodec | -c:a | -vol | -af | -f | -movflags | -rename_postfix) i=$((i + 1)) ;;
            *) kept+=("${args[i]}") ;;
        esac
    done
    echo "${kept[*]}"
}

# Groups all pairs by what they would show, so that a picture's name does not depend on the
# pattern; a group is made when one of its titles matches. By its first pair: names, titles.
declare -A group_of names titles wanted
order=()
for ((p = 0; p < ${#all_pairs[@]}; p++)); do
    IFS='|' read -r title preset extra peer_ext kind <<<"${all_pairs[p]}"
    key="$(video_options "$title" "$(bench_source "$kind" "$seconds")")|$preset|$kind"
    if [ -z "${group_of[$key]:-}" ]; then
        group_of[$key]=$p
        order+=("$p")
        names[$p]=$(short_name "$title")
        titles[$p]=$title
        first=$p
    else
        first=${group_of[$key]}
        names[$first]+="+$(short_name "$title")"
        titles[$first]+=", $title"
    fi
    if grep -qE -- "$pattern" <<<"$title"; then wanted[$first]=1; fi
done
[ ${#wanted[@]} -gt 0 ] || { echo "bench: no profile matches $pattern" >&2; exit 2; }

# Per source frame: "N YAVG_OF_DIFFERENCE_TO_PREVIOUS SCENE_SCORE" and "N YAVG", made once.
frame_stats() {
    local source=$1 kind=$2
    [ -s "$work/$kind.motion" ] && return 0
    ffmpeg -hide_banner -nostats -loglevel error -i "$source" -an -vf \
        "setpts=N,scdet=threshold=$cut,tblend=all_mode=difference,signalstats,metadata=print:file=$work/$kind.m" \
        -f null -
    awk '/^frame:/ { split($2, a, ":"); n = a[2] } /scd.score=/ { split($0, s, "=") }
        /signalstats.YAVG=/ { split($0, y, "="); print n, y[2], s[2] }' "$work/$kind.m" >"$work/$kind.motion"
    ffmpeg -hide_banner -nostats -loglevel error -i "$source" -an -vf \
        "setpts=N,signalstats,metadata=print:key=lavfi.signalstats.YAVG:file=$work/$kind.d" -f null -
    awk '/^frame:/ { split($2, a, ":"); n = a[2] } /YAVG=/ { split($0, y, "="); print n, y[2] }' \
        "$work/$kind.d" >"$work/$kind.luma"
}

# The frame of most motion: the largest mean difference to the frame before that is no cut.
motion_frame() {
    awk -v cut="$cut" '$3 < cut' "$work/$1.motion" | sort -k2,2gr -k1,1n | head -1 | awk '{ print $1 }'
}
# The darkest frame above near-black, not the first of a scene (a key frame for both encoders).
dark_frame() {
    awk -v cut="$cut" '$3 >= cut { print $1 }' "$work/$1.motion" >"$work/$1.cuts"
    awk -v low="$near_black" 'FILENAME == ARGV[1] { cuts[$1] = 1; next } $2 > low && !($1 in cuts)' \
        "$work/$1.cuts" "$work/$1.luma" | sort -k2,2g -k1,1n | head -1
}

# "WIDTH HEIGHT" an output is shown at; the filter that brings its picture there.
shown_size() {
    local width height display
    read -r width height display _ < <(picture_shape "$1")
    echo "$display $height"
}
to_shown() {
    local width height display
    read -r width height display _ < <(picture_shape "$1")
    if [ "$display" != "$width" ]; then echo "scale=$display:$height:flags=bicubic,setsar=1"; else echo "null"; fi
}

# Frame N alone, its time made N so that the filters joining it with another stream's frame N
# pair them (containers round times differently).
frame_at() { printf 'settb=1/30,setpts=N,select=eq(n\\,%s)' "$1"; }

# The SSIM of frame F of an output against the source's, at the size it is shown at.
frame_ssim() {
    local output=$1 source=$2 frame=$3 w h
    read -r w h < <(shown_size "$output")
    ffmpeg -hide_banner -nostats -i "$output" -i "$source" -lavfi \
        "[0:v]$(frame_at "$frame"),$(to_shown "$output"),format=yuv420p[o];[1:v]$(frame_at "$frame"),scale=$w:$h:flags=bicubic,format=yuv420p[r];[o][r]ssim" \
        -frames:v 1 -f null - 2>&1 | sed -n 's/.*SSIM .* All:\([0-9.]*\).*/\1/p' | grep . |
        xargs printf '%.4f' || { echo "bench: no SSIM of frame $frame of $output" >&2; exit 1; }
}

# "X Y" of the panel-sized region of the source frame (scaled to W x H) where the score image
# (motion: the difference to the frame before; otherwise edges) is largest, on a 10-pixel grid.
detailed_region() {
    local source=$1 frame=$2 what=$3 w=$4 h=$5 pick score bw=$(($4 / 10)) bh=$(($5 / 10))
    if [ "$what" = motion ]; then
        pick="select=between(n\,$((frame - 1))\,$frame),scale=$w:$h:flags=bicubic,format=gray,tblend=all_mode=difference"
    else
        pick="select=eq(n\,$frame),scale=$w:$h:flags=bicubic,format=gray,sobel"
    fi
    score="$pick,crop=$((bw * 10)):$((bh * 10)):0:0,scale=$bw:$bh:flags=area"
    ffmpeg -hide_banner -loglevel error -i "$source" -an -vf "$score" -frames:v 1 \
        -f rawvideo -pix_fmt gray - | od -An -v -tu1 -w1 |
        awk -v bw="$bw" -v bh="$bh" -v ww=$((panel_w / 10)) -v wh=$((panel_h / 10)) '
            { i = NR - 1; x = i % bw; y = int(i / bw)
              s[x + 1, y + 1] = $1 + s[x, y + 1] + s[x + 1, y] - s[x, y] }
            END { best = -1
                  for (y = 0; y + wh <= bh; y++) for (x = 0; x + ww <= bw; x++) {
                      v = s[x + ww, y + wh] - s[x, y + wh] - s[x + ww, y] + s[x, y]
                      if (v > best) { best = v; bx = x; by = y } }
                  print bx * 10, by * 10 }'
}

label() {
    echo "drawtext=fontfile=$font:expansion=none:text='$1':fontsize=15:fontcolor=white:box=1:boxcolor=black@0.6:boxborderw=4:x=6:y=6"
}

# One PNG: frame F of source, ours and the peer's, at our output's shown size, cut to the region
# the score picks (the whole frame when small), with STRETCH (a filter) applied alike to all.
side_by_side() {
    local png=$1 source=$2 ours=$3 peer=$4 frame=$5 what=$6 peer_label=$7 stretch=$8 note=$9
    local w h pw ph x y crop ssim_ours ssim_peer
    read -r w h < <(shown_size "$ours")
    pw=$((w < panel_w ? w : panel_w)) ph=$((h < panel_h ? h : panel_h))
    if [ "$what" = centre ]; then
        x=$(((w - pw) / 2)) y=$(((h - ph) / 2))
    elif [ "$pw" -lt "$w" ] || [ "$ph" -lt "$h" ]; then
        read -r x y < <(panel_w=$pw panel_h=$ph detailed_region "$source" "$frame" "$what" "$w" "$h")
    else
        x=0 y=0
    fi
    crop="crop=$pw:$ph:$x:$y"
    ssim_ours=$(frame_ssim "$ours" "$source" "$frame")
    ssim_peer=$(frame_ssim "$peer" "$source" "$frame")
    # The peer's picture is brought to our size too, should its rounding differ by a few pixels.
    # The colour goes to RGB at its own (half) resolution, not interpolated: smaller files.
    ffmpeg -hide_banner -loglevel error -y -i "$source" -i "$ours" -i "$peer" -filter_complex \
        "[0:v]$(frame_at "$frame"),scale=$w:$h:flags=bicubic,format=yuv420p,$crop,$stretch,$(label "source  frame $frame$note")[s];
         [1:v]$(frame_at "$frame"),format=yuv420p,$crop,$stretch,$(label "Brimvale  SSIM $ssim_ours")[o];
         [2:v]$(frame_at "$frame"),$(to_shown "$peer"),scale=$w:$h:flags=bicubic,setsar=1,format=yuv420p,$crop,$stretch,$(label "$peer_label  SSIM $ssim_peer")[p];
         [s][o][p]hstack=inputs=3,scale=flags=neighbor,format=rgb24" -frames:v 1 -pred mixed "$png"
    printf '| %s | %s | %s | %s | %s%s | %s | %s | %.0f kB |\n' "${png#"$root"/}" "$cur_titles" \
        "$peer_label" "$cur_kind" "$frame" "$note" "$ssim_ours" "$ssim_peer" "$(calc "$(file_size "$png") / 1000")"
}

# A packet a frame in all of these codecs (VP9's hidden frames ride in superframes).
frames_of() {
    ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets -of csv=p=0 "$1"
}
# Converts SOURCE both ways into $work/NAME-ours.EXT and $work/NAME-peer.EXT; says when an
# output has a different number of frames, as then the panels show different moments.
convert_both() {
    local title=$1 preset=$2 extra=$3 peer_ext=$4 source=$5 name=$6 ext f n
    local -a extra_args pids
    ext=$("$cli" profiles | awk -F '\t' -v t="$title" '$1 == t { print $3 }')
    read -ra extra_args <<<"$extra"
    # Both at once: nothing is timed here.
    "$cli" convert --profile "$title" "$source" "$work/$name-ours.$ext" >/dev/null 2>"$work/ours.log" &
    pids=($!)
    HandBrakeCLI -i "$source" -o "$work/$name-peer.$peer_ext" -Z "$preset" "${extra_args[@]}" \
        </dev/null >/dev/null 2>"$work/peer.log" &
    pids+=($!)
    if ! wait -n || ! wait -n; then
        kill "${pids[@]}" 2>/dev/null || true
        tail -5 "$work/ours.log" "$work/peer.log" >&2
        exit 1
    fi
    n=$(frames_of "$source")
    for f in "$work/$name-ours.$ext" "$work/$name-peer.$peer_ext"; do
        [ "$(frames_of "$f")" = "$n" ] || echo "bench: $(basename "$f") has $(frames_of "$f") frames, the source $n" >&2
    done
    ours="$work/$name-ours.$ext" peer="$work/$name-peer.$peer_ext"
}

printf '%s against %s, %s\n\n' "$("$cli" --version | head -1)" \
    "$(HandBrakeCLI --version 2>/dev/null | grep -m1 HandBrake)" "$(date -u +%Y-%m-%d)"
echo "| picture | profiles | peer preset | source | frame | SSIM Brimvale | SSIM peer | PNG |"
echo "|---|---|---|---|---|---|---|---|"
for p in "${order[@]}"; do
    [ -n "${wanted[$p]:-}" ] || continue
    IFS='|' read -r title preset extra peer_ext kind <<<"${all_pairs[p]}"
    echo "bench: ${titles[$p]} against $preset on the $kind source" >&2
    source=$(bench_source "$kind" "$seconds")
    convert_both "$title" "$preset" "$extra" "$peer_ext" "$source" "${names[$p]}"
    frame_stats "$source" "$kind"
    cur_titles=${titles[$p]} cur_kind=$kind
    side_by_side "$out_dir/${names[$p]}-motion.png" "$source" "$ours" "$peer" \
        "$(motion_frame "$kind")" motion "peer $preset" null "  most motion"
    # The 16:9 camera clips have no dark scene: the mean luma says how dark "darkest" is.
    read -r frame luma < <(dark_frame "$kind")
    side_by_side "$out_dir/${names[$p]}-dark.png" "$source" "$ours" "$peer" \
        "$frame" dark "peer $preset" null "  darkest, mean luma $(printf %.0f "$luma")"
    if [ "$p" -eq 0 ]; then
        source=$(bench_source dark "$seconds")
        convert_both "$title" "$preset" "$extra" "$peer_ext" "$source" "${names[$p]}-gradient"
        cur_kind=dark
        side_by_side "$out_dir/${names[$p]}-gradient.png" "$source" "$ours" "$peer" \
            "$(($(frames_of "$source") / 2))" centre "peer $preset" \
            "lutyuv=y=clip((val-16)*4+16\,16\,235)" "  contrast ×4"
    fi
done
