#!/usr/bin/env bash
# Brimvale's video profiles against their counterparts among HandBrakeCLI's built-in presets, on
# the benchmark corpus (bench/media_bench.sh): each profile through `brimvale-cli convert` and
# its preset through HandBrakeCLI, interleaved over rounds with the order alternating, so both
# see the same machine load. A profile of a fixed size is held only to the 16:9 sources at
# least that size: others it pads or enlarges where the peer does neither.
#   bench/profiles_vs_peer.sh [-r ROUNDS] [-t SECONDS] [-p TITLE_PATTERN] [-s SOURCES]
# (defaults: 3 rounds, 10-second sources, every pair, every source of the corpus).
# Prints, as a Markdown table a source, the medians of wall and CPU time, the file size, SSIM
# and PSNR against the source at the size the output is shown at, and the ratios Brimvale/peer;
# then a table of the worst source and the median source of each pair, and whether it meets the
# catalogue's targets: for H.264, SSIM at least the peer's minus 0.0005 on every source, size at
# most the peer's and wall time at most 0.6 x on the median source; for H.265 and VP9, SSIM at
# least the peer's minus 0.001 on every source.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rounds=3 seconds=10 pattern=. sources=""
while getopts "r:t:p:s:" flag; do
    case $flag in
        r) rounds=$OPTARG ;;
        t) seconds=$OPTARG ;;
        p) pattern=$OPTARG ;;
        s) sources=$OPTARG ;;
        *) sed -n '2,14p' "$0" >&2; exit 2 ;;
    esac
done

# HandBrakeCLI is a peer to measure against, not a dependency of Brimvale: it is installed for
# this benchmark only, from Debian's archive.
if ! command -v HandBrakeCLI >/dev/null; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "bench: needs HandBrakeCLI; as root: apt-get install handbrake-cli" >&2
        exit 2
    fi
    apt-get update -qq && apt-get install -y -qq --no-install-recommends handbrake-cli >/dev/null
fi

# shellcheck source=bench/media_bench.sh
. "$root/bench/media_bench.sh"
bench_start
cli="$app/brimvale-cli"

[ -n "$sources" ] || sources=$(corpus_kinds | awk '{ print $1 }')

# Profile title | the peer's preset | extra peer options | the peer's file extension | encoder |
# the profile's picture height (0: the source's size).
# The peer has no MOV output and no preset without sound: "MOV H.264" is held against the MP4
# preset, "video only" against it with the sound left out (-a none).
all_pairs=(
    "MP4 H.264|Fast 1080p30||mp4|h264|0"
    "MP4 H.264 720p (AAC)|Fast 720p30||mp4|h264|720"
    "MP4 H.264 1080p (AAC)|Fast 1080p30||mp4|h264|1080"
    "Phone MP4 H.264 480p (AAC)|Android 480p30||mp4|h264|480"
    "Tablet MP4 H.264 720p (AAC)|Android 720p30||mp4|h264|720"
    "MP4 H.264 video only (no sound)|Fast 1080p30|-a none|mp4|h264|0"
    "MKV H.264 (AAC)|H.264 MKV 1080p30||mkv|h264|0"
    "MOV H.264 (AAC)|Fast 1080p30||mp4|h264|0"
    "MP4 H.265 (AAC)|H.265 MKV 1080p30||mkv|h265|0"
    "WebM VP9 (Opus)|VP9 MKV 1080p30||mkv|vp9|0"
)
pairs=()
for pair in "${all_pairs[@]}"; do
    grep -qE -- "$pattern" <<<"${pair%%|*}" && pairs+=("$pair")
done
[ ${#pairs[@]} -gt 0 ] || { echo "bench: no profile matches $pattern" >&2; exit 2; }

extension_of() {
    "$cli" profiles | awk -F '\t' -v t="$1" '$1 == t { print $3 }'
}

run_ours() { "$cli" convert --profile "$1" "$2" "$3"; }
run_peer() {
    local -a extra
    read -ra extra <<<"$4"
    HandBrakeCLI -i "$2" -o "$3" -Z "$1" "${extra[@]}"
}

# Whether pair p is held to a source: always at the source's size; a fixed size only on 16:9
# sources at least that high.
applies() {
    local p=$1 source=$2 title preset extra peer_ext encoder height width source_height
    IFS='|' read -r title preset extra peer_ext encoder height <<<"${pairs[p]}"
    [ "$height" -eq 0 ] && return 0
    IFS=, read -r width source_height < <(ffprobe -v error -select_streams v:0 \
        -show_entries stream=width,height -of csv=p=0 "$source")
    [ $((width * 9)) -eq $((source_height * 16)) ] && [ "$source_height" -ge "$height" ]
}

# Times one side of pair p on a source and keeps its output as $work/S-p-SIDE.EXT.
declare -A walls cpus
time_side() {
    local side=$1 p=$2 kind=$3 source=$4 title preset extra peer_ext encoder height output
    IFS='|' read -r title preset extra peer_ext encoder height <<<"${pairs[p]}"
    if [ "$side" = ours ]; then
        output="$work/$kind-$p-ours.$(extension_of "$title")"
        rm -f "$output"
        measure run_ours "$title" "$source" "$output"
    else
        output="$work/$kind-$p-peer.$peer_ext"
        rm -f "$output"
        measure run_peer "$preset" "$source" "$output" "$extra"
    fi
    walls[$kind-$p-$side]+="$wall "
    cpus[$kind-$p-$side]+="$cpu "
}

# What each pair showed on each source, for the summary: "KIND SSIM_MARGIN SIZE_X WALL_X" lines.
declare -A outcomes

report() {
    local kind=$1 source=$2 p title preset extra peer_ext encoder height shape
    shape=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height,avg_frame_rate \
        -of csv=p=0 "$source" | awk -F, '{ split($3, r, "/"); printf "%sx%s, %.3g fps", $1, $2, r[1] / r[2] }')
    printf '\n%s source (%d s, %s), medians of %d rounds; Brimvale / peer\n\n' \
        "$kind" "$seconds" "$shape" "$rounds"
    echo "| profile | peer preset | wall s | × | CPU s | × | size MB | × | SSIM | PSNR dB |"
    echo "|---|---|---|---|---|---|---|---|---|---|"
    for ((p = 0; p < ${#pairs[@]}; p++)); do
        [ -n "${walls[$kind-$p-ours]:-}" ] || continue
        IFS='|' read -r title preset extra peer_ext encoder height <<<"${pairs[p]}"
        local ours peer bw pw bc pc bs ps bq bp pq pp
        ours=$(ls "$work/$kind-$p-ours".*)
        peer="$work/$kind-$p-peer.$peer_ext"
        bw=$(median_of "${walls[$kind-$p-ours]}") pw=$(median_of "${walls[$kind-$p-peer]}")
        bc=$(median_of "${cpus[$kind-$p-ours]}") pc=$(median_of "${cpus[$kind-$p-peer]}")
        bs=$(file_size "$ours") ps=$(file_size "$peer")
        read -r bq bp _ < <(picture_quality "$ours" "$source")
        read -r pq pp _ < <(picture_quality "$peer" "$source")
        printf '| %s | %s%s | %.1f / %.1f | %.2f | %.0f / %.0f | %.2f | %.2f / %.2f | %.2f | %.4f%s / %.4f%s | %.2f / %.2f |\n' \
            "$title" "$preset" "${extra:+ $extra}" "$bw" "$pw" "$(calc "$bw / $pw")" \
            "$bc" "$pc" "$(calc "$bc / $pc")" "$(calc "$bs / 1e6")" "$(calc "$ps / 1e6")" \
            "$(calc "$bs / $ps")" "$bq" "$(shown_mark "$ours")" "$pq" "$(shown_mark "$peer")" \
            "$bp" "$pp"
        outcomes[$p]+="$kind $(calc "$bq - $pq") $(calc "$bs / $ps") $(calc "$bw / $pw")"$'\n'
    done
    for ((p = 0; p < ${#pairs[@]}; p++)); do
        [ -n "${walls[$kind-$p-ours]:-}" ] || continue
        IFS='|' read -r title preset extra peer_ext encoder height <<<"${pairs[p]}"
        stored_note "$title" "$(ls "$work/$kind-$p-ours".*)" "$source"
        stored_note "$preset" "$work/$kind-$p-peer.$peer_ext" "$source"
    done
}

# A mark on the figures of an output stored with non-square pixels, which are taken at the size
# it is shown at, and a note under the table with its figures at its stored size.
shown_mark() {
    local width height display aspect
    read -r width height display aspect < <(picture_shape "$1")
    [ "$display" = "$width" ] || echo "*"
}
stored_note() {
    local name=$1 output=$2 source=$3 width height display aspect q p
    read -r width height display aspect < <(picture_shape "$output")
    [ "$display" != "$width" ] || return 0
    read -r q p _ < <(picture_quality "$output" "$source" stored)
    printf '\n\\* %s stores %sx%s with a pixel aspect of %s, shown at %sx%s: its SSIM and PSNR are taken there, its picture scaled bicubic like the source. At %sx%s against the source scaled to that they are %.4f and %.2f dB.\n' \
        "$name" "$width" "$height" "$aspect" "$display" "$height" "$width" "$height" "$q" "$p"
}

# The worst source and the median source of every pair, and the targets it meets there.
summary() {
    local p title preset extra peer_ext encoder height worst size wall count
    printf '\nall sources: the worst SSIM against the peer, and the median ratios\n\n'
    echo "| profile | peer preset | sources | worst SSIM − peer's (source) | median size × | median wall × | targets |"
    echo "|---|---|---|---|---|---|---|"
    for ((p = 0; p < ${#pairs[@]}; p++)); do
        [ -n "${outcomes[$p]:-}" ] || continue
        IFS='|' read -r title preset extra peer_ext encoder height <<<"${pairs[p]}"
        worst=$(grep . <<<"${outcomes[$p]}" | sort -g -k2 | head -1)
        count=$(grep -c . <<<"${outcomes[$p]}")
        size=$(grep . <<<"${outcomes[$p]}" | awk '{ print $3 }' | median)
        wall=$(grep . <<<"${outcomes[$p]}" | awk '{ print $4 }' | median)
        printf '| %s | %s%s | %d | %+.4f (%s) | %.2f | %.2f | %s |\n' "$title" "$preset" \
            "${extra:+ $extra}" "$count" "$(awk '{ print $2 }' <<<"$worst")" "${worst%% *}" "$size" "$wall" \
            "$(targets "$encoder" "$(awk '{ print $2 }' <<<"$worst")" "$size" "$wall")"
    done
}

# Which targets a pair meets: its worst SSIM margin, its median size and wall ratios.
targets() {
    local encoder=$1 margin=$2 size=$3 wall=$4 missed=()
    if [ "$encoder" = h264 ]; then
        awk "BEGIN { exit !($margin >= -0.0005) }" || missed+=("SSIM")
        awk "BEGIN { exit !($size <= 1.0) }" || missed+=("size")
        awk "BEGIN { exit !($wall <= 0.6) }" || missed+=("time")
    else
        awk "BEGIN { exit !($margin >= -0.001) }" || missed+=("SSIM")
    fi
    if [ ${#missed[@]} -eq 0 ]; then echo "met"; else echo "missed: ${missed[*]}"; fi
}

printf '%s against %s\n' "$("$cli" --version | head -1)" \
    "$(HandBrakeCLI --version 2>/dev/null | grep -m1 HandBrake)"
printf 'machine: %s, %s logical CPUs, %s; %s\n' \
    "$(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1)" "$(nproc)" \
    "$(. /etc/os-release && echo "$PRETTY_NAME")" "$(date -u +%Y-%m-%d)"
for kind in $sources; do
    source=$(bench_source "$kind" "$seconds")
    held=()
    for ((p = 0; p < ${#pairs[@]}; p++)); do
        applies "$p" "$source" && held+=("$p")
    done
    [ ${#held[@]} -gt 0 ] || continue
    for round in $(seq "$rounds"); do
        echo "bench: $kind source, round $round of $rounds" >&2
        for ((k = 0; k < ${#held[@]}; k++)); do
            p=${held[(k + round - 1) % ${#held[@]}]}
            if [ $(((round + k) % 2)) -eq 0 ]; then
                time_side ours "$p" "$kind" "$source"
                time_side peer "$p" "$kind" "$source"
            else
                time_side peer "$p" "$kind" "$source"
                time_side ours "$p" "$kind" "$source"
            fi
        done
    done
    report "$kind" "$source"
done
summary
