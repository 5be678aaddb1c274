#!/usr/bin/env bash
# How much Brimvale adds to a conversion and to a probe, against ffmpeg and ffprobe doing the same
# work directly. Runs are interleaved so both sides see the same machine load.
#   bench/convert_overhead.sh [RUNS]      (default 5)
# Prints the median ratio brimvale/direct for each; 1.00 means no overhead.
set -euo pipefail
# The figures are printed and read with a decimal point, whatever the user's locale.
export LC_ALL=C
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${1:-5}
profile="MP4 H.264 720p (AAC)"

"$root/scripts/bootstrap.sh" >/dev/null
app="$root/build/app"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"

echo "bench: making a 30-second 1080p source"
ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=30 \
    -f lavfi -i sine=frequency=440:sample_rate=48000:duration=30 \
    -c:v libx264 -preset ultrafast -crf 18 -c:a aac -ac 2 "$work/source.mkv"

# The converter arguments the engine would run, then the ffmpeg arguments convert makes of them.
mapfile -t converter_args < <("$app/brimvale-cli" command --args --profile "$profile" \
    "$work/source.mkv" "$work/out.mp4")
mapfile -t ffmpeg_args < <("$app/convert" --dry-run "${converter_args[@]:1}")
ffmpeg_args=("${ffmpeg_args[@]:1:${#ffmpeg_args[@]}-2}" "file:$work/direct.mp4")

now() { date +%s.%N; }
calc() { awk "BEGIN { print $1 }"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

run_brimvale() {
    "$app/brimvale-cli" convert --profile "$profile" "$work/source.mkv" "$work/out.mp4" >/dev/null 2>&1
}
run_ffmpeg() { ffmpeg "${ffmpeg_args[@]}" </dev/null >/dev/null 2>&1; }
# "wall cpu" seconds of one run; CPU time (user + system of every process it started) is the
# steadier figure on a shared machine.
measure() {
    local t0 cpu
    TIMEFORMAT='%U %S'
    t0=$(now)
    cpu=$({ time "$@"; } 2>&1)
    echo "$(calc "$(now) - $t0") $(calc "${cpu% *} + ${cpu#* }")"
}

# Every other run goes first, so neither side always meets a warmer or cooler machine.
wall_ratios=()
cpu_ratios=()
for i in $(seq "$runs"); do
    rm -f "$work/out.mp4" "$work/direct.mp4"
    if [ $((i % 2)) -eq 1 ]; then
        read -r a_wall a_cpu < <(measure run_brimvale)
        read -r b_wall b_cpu < <(measure run_ffmpeg)
    else
        read -r b_wall b_cpu < <(measure run_ffmpeg)
        read -r a_wall a_cpu < <(measure run_brimvale)
    fi
    wall_ratios+=("$(calc "$a_wall / $b_wall")")
    cpu_ratios+=("$(calc "$a_cpu / $b_cpu")")
    printf 'run %d: brimvale-cli convert %.2f s (cpu %.2f s), ffmpeg directly %.2f s (cpu %.2f s)\n' \
        "$i" "$a_wall" "$a_cpu" "$b_wall" "$b_cpu"
done
printf 'conversion overhead, median brimvale/ffmpeg over %d runs: wall %.3f, cpu %.3f\n' "$runs" \
    "$(printf '%s\n' "${wall_ratios[@]}" | median)" "$(printf '%s\n' "${cpu_ratios[@]}" | median)"

probe_ratios=()
for i in $(seq $((runs * 4))); do
    t0=$(now)
    "$app/brimvale-cli" probe "$work/source.mkv" >/dev/null
    t1=$(now)
    ffprobe -v error -show_format -show_streams "$work/source.mkv" >/dev/null
    t2=$(now)
    probe_ratios+=("$(calc "($t1 - $t0) / ($t2 - $t1)")")
done
printf 'probe time (median brimvale-cli probe/ffprobe over %d runs): %.3f\n' $((runs * 4)) \
    "$(printf '%s\n' "${probe_ratios[@]}" | median)"
