#!/usr/bin/env bash
# How much faster `brimvale-cli batch` converts many files than converting them one after
# another with `brimvale-cli convert`, on all cores and on two (taskset -c 0,1). Runs are
# interleaved, the order alternating, so both sides see the same machine load.
#   bench/batch_vs_sequential.sh [ROUNDS] [FILES] [CORES]   (defaults 3, 20, "all two")
# Prints the median wall times, their ratio batch/sequential and the batch's peak memory (the
# resident memory of all its processes together, sampled every 0.1 s).
set -euo pipefail
# The figures are printed and read with a decimal point, whatever the user's locale.
export LC_ALL=C
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rounds=${1:-3}
files=${2:-20}
core_sets=${3:-all two}
profile="MP4 H.264"

"$root/scripts/bootstrap.sh" >/dev/null
cli="$root/build/app/brimvale-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"

echo "bench: making $files 10-second 720p clips"
mkdir -p "$work/in"
for i in $(seq -w 1 "$files"); do
    ffmpeg -hide_banner -loglevel error -y \
        -f lavfi -i "testsrc2=size=1280x720:rate=30:duration=10,hue=h=$((10#$i * 17))" \
        -f lavfi -i "sine=frequency=$((200 + 10#$i * 20)):sample_rate=48000:duration=10" \
        -c:v libx264 -preset ultrafast -crf 18 -c:a aac -ac 2 "$work/in/clip$i.mkv"
done

now() { date +%s.%N; }
calc() { awk "BEGIN { print $1 }"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Runs a command in a session of its own and prints "wall_seconds peak_kib": the peak is the
# largest sum of the resident memory of the session's processes seen while it ran.
measure() {
    local t0 t1 pid peak=0 rss
    t0=$(now)
    setsid "$@" >/dev/null 2>&1 &
    pid=$!
    while kill -0 "$pid" 2>/dev/null; do
        rss=$(ps -o rss= --sid "$pid" 2>/dev/null | awk '{ s += $1 } END { print s + 0 }')
        [ "$rss" -gt "$peak" ] && peak=$rss
        sleep 0.1
    done
    wait "$pid" || { echo "bench: a run failed: $*" >&2; exit 1; }
    t1=$(now)
    echo "$(calc "$t1 - $t0") $peak"
}

run_batch() {
    rm -rf "$work/out" && mkdir -p "$work/out"
    "$@" "$cli" batch --profile "$profile" --output-dir "$work/out" "$work/in"
}
run_sequential() {
    rm -rf "$work/out" && mkdir -p "$work/out"
    local source
    for source in "$work"/in/*.mkv; do
        "$@" "$cli" convert --profile "$profile" "$source" "$work/out/$(basename "${source%.mkv}").mp4"
    done
}
export -f run_batch run_sequential
export cli profile work

for cores in $core_sets; do
    pin=()
    [ "$cores" = two ] && pin=(taskset -c "0,1")
    : >"$work/batch.$cores"
    : >"$work/sequential.$cores"
    for round in $(seq 1 "$rounds"); do
        if [ $((round % 2)) -eq 1 ]; then
            measure bash -c 'run_batch "$@"' _ "${pin[@]}" >>"$work/batch.$cores"
            measure bash -c 'run_sequential "$@"' _ "${pin[@]}" >>"$work/sequential.$cores"
        else
            measure bash -c 'run_sequential "$@"' _ "${pin[@]}" >>"$work/sequential.$cores"
            measure bash -c 'run_batch "$@"' _ "${pin[@]}" >>"$work/batch.$cores"
        fi
        echo "bench: $cores cores, round $round of $rounds done"
    done
done

echo
echo "$files clips of 10 s at 720p, profile \"$profile\", $rounds rounds, medians ($(nproc) cores here):"
for cores in $core_sets; do
    batch=$(cut -d' ' -f1 "$work/batch.$cores" | median)
    sequential=$(cut -d' ' -f1 "$work/sequential.$cores" | median)
    peak=$(cut -d' ' -f2 "$work/batch.$cores" | median)
    printf '%s cores: batch %.1f s, one after another %.1f s, ratio %.2f; batch peak memory %.0f MiB\n' \
        "$cores" "$batch" "$sequential" "$(calc "$batch / $sequential")" "$(calc "$peak / 1024")"
done
