#!/usr/bin/env bash
# What convert's whole-file check costs a conversion: reading the source's summary before ffmpeg
# starts and verifying the output after it ends, against the wall time of the whole conversion
# through brimvale-cli in the same script.
#   bench/verify_cost.sh [RUNS]      (default 5)
# Prints the median conversion time, the median cost of the check in ms and its share in %; then
# the same for the first reads in a fresh process, which is what each run of convert pays.
set -euo pipefail
# The figures are printed and read with a decimal point, whatever the user's locale.
export LC_ALL=C
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${1:-5}
profile="MP4 H.264 720p (AAC)"

"$root/scripts/bootstrap.sh" >/dev/null
cmake --build "$root/build" --target verify_cost >/dev/null
app="$root/build/app"
verify_cost="$root/build/bench/verify_cost"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"

echo "bench: making a 30-second 1080p source"
ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=30 \
    -f lavfi -i sine=frequency=440:sample_rate=48000:duration=30 \
    -c:v libx264 -preset ultrafast -crf 18 -c:a aac -ac 2 "$work/source.mkv"

# Asked while out.mp4 does not exist yet, else the engine would name a free one instead.
mapfile -t converter_args < <("$app/brimvale-cli" command --args --profile "$profile" \
    "$work/source.mkv" "$work/out.mp4")

now() { date +%s.%N; }
calc() { awk "BEGIN { print $1 }"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Each conversion is followed by the check's reads of its source and its output, so both see
# the same machine load and the output in the page cache, as convert's own check does.
convert_times=()
check_times=()
first_times=()
for i in $(seq "$runs"); do
    rm -f "$work/out.mp4"
    t0=$(now)
    "$app/brimvale-cli" convert --profile "$profile" "$work/source.mkv" "$work/out.mp4" >/dev/null 2>&1
    wall=$(calc "$(now) - $t0")
    result=$("$verify_cost" 20 "${converter_args[@]:1}")
    source_ms=$(awk '$1 == "source" { print $3 }' <<<"$result")
    output_ms=$(awk '$1 == "output" { print $3 }' <<<"$result")
    first_ms=$(awk '$1 == "source" || $1 == "output" { t += $6 } END { print t }' <<<"$result")
    convert_times+=("$wall")
    check_times+=("$(calc "$source_ms + $output_ms")")
    first_times+=("$first_ms")
    printf 'run %d: brimvale-cli convert %.2f s; check %.1f ms (source %.1f ms, output %.1f ms)\n' \
        "$i" "$wall" "$(calc "$source_ms + $output_ms")" "$source_ms" "$output_ms"
done
echo "last run's check, in detail:"
printf '%s\n' "$result" | sed 's/^/  /'

convert_s=$(printf '%s\n' "${convert_times[@]}" | median)
check_ms=$(printf '%s\n' "${check_times[@]}" | median)
printf 'check cost, medians over %d runs: %.1f ms of a %.2f s conversion = %.2f %%\n' "$runs" \
    "$check_ms" "$convert_s" "$(calc "$check_ms / ($convert_s * 1000) * 100")"
first_ms=$(printf '%s\n' "${first_times[@]}" | median)
printf 'first reads in a fresh process, median: %.1f ms = %.2f %%\n' "$first_ms" \
    "$(calc "$first_ms / ($convert_s * 1000) * 100")"
