#!/usr/bin/env bash
# Automatic quality against the profile's own: converts each source through `brimvale-cli
# convert` with one profile as it stands and with --quality auto (in turn, which goes first
# alternating), and prints a Markdown table: the crf auto chose, both sizes, both SSIM values (at
# the size the output is shown at; "All" and luma), both wall times and the share of the auto
# run's wall time that sampling took (as convert reports it); then the worst source's SSIM of
# each, the fixed profile's median luma, and the median of the per-source size ratios
# auto/fixed. This is how the target SSIM of automatic quality (luma) was set
# (src/converter/quality_plan.h).
#   bench/auto_quality.sh [-p TITLE] [-t SECONDS] [SOURCE...]
# Without sources, every source of the benchmark corpus (bench/media_bench.sh), SECONDS long
# (default 30); the profile defaults to "MP4 H.264".
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
title="MP4 H.264" seconds=30
while getopts "p:t:" flag; do
    case $flag in
        p) title=$OPTARG ;;
        t) seconds=$OPTARG ;;
        *) sed -n '2,10p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))

# shellcheck source=bench/media_bench.sh
. "$root/bench/media_bench.sh"
bench_start

# "NAME PATH" lines: the sources given, else the corpus.
list_sources() {
    local source
    if [ $# -gt 0 ]; then
        for source in "$@"; do
            [ -f "$source" ] || { echo "bench: no such file: $source" >&2; exit 2; }
            echo "$(basename "$source") $(realpath "$source")"
        done
    elif declare -F corpus_sources >/dev/null; then
        corpus_sources "$seconds"
    else
        corpus_kinds | while read -r kind _; do
            echo "$kind $(bench_source "$kind" "$seconds")"
        done
    fi
}

extension=$("$app/brimvale-cli" profiles | awk -F '\t' -v t="$title" '$1 == t { print $3 }')
[ -n "$extension" ] || { echo "bench: no profile titled \"$title\"" >&2; exit 2; }
mapfile -t sources < <(list_sources "$@")
[ ${#sources[@]} -gt 0 ] || { echo "bench: no sources" >&2; exit 2; }

# Converts source into out with the quality given; sets $wall (and $cpu) as measure does, and
# for auto $report: convert's line on what it chose, which brimvale-cli passes on to stderr.
convert() {
    local quality=$1 source=$2 out=$3
    rm -f "$out"
    measure "$app/brimvale-cli" convert --profile "$title" --quality "$quality" "$source" "$out"
    if [ "$quality" = auto ]; then
        report=$(grep 'auto quality chose crf' "$work/last-run.log" || true)
    fi
}

echo "Automatic quality with \"$title\" (target and margin: src/converter/quality_plan.h)"
echo
echo "| source | crf auto | size fixed | size auto | auto/fixed | SSIM fixed | SSIM auto | luma fixed | luma auto | wall fixed | wall auto | sampling share |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
fixed_ssims="" auto_ssims="" fixed_lumas="" auto_lumas="" ratios="" shares=""
n=0
for line in "${sources[@]}"; do
    name=${line%% *} source=${line#* }
    fixed="$work/fixed.$extension" auto="$work/auto.$extension"
    if [ $((n % 2)) -eq 0 ]; then
        convert profile "$source" "$fixed"
        fixed_wall=$wall
        convert auto "$source" "$auto"
        auto_wall=$wall
    else
        convert auto "$source" "$auto"
        auto_wall=$wall
        convert profile "$source" "$fixed"
        fixed_wall=$wall
    fi
    crf=$(sed -n 's/.*auto quality chose crf \([0-9]*\).*/\1/p' <<<"$report")
    sampling=$(sed -n 's/.*, \([0-9.]*\) s of sampling).*/\1/p' <<<"$report")
    read -r fixed_ssim _ fixed_luma < <(picture_quality "$fixed" "$source")
    read -r auto_ssim _ auto_luma < <(picture_quality "$auto" "$source")
    fixed_size=$(file_size "$fixed") auto_size=$(file_size "$auto")
    share=$(calc "${sampling:-0} / $auto_wall")
    printf '| %s | %s | %.2f MB | %.2f MB | %.2f | %.4f | %.4f | %.4f | %.4f | %.1f s | %.1f s | %.1f %% |\n' \
        "$name" "${crf:-?}" "$(calc "$fixed_size / 1e6")" "$(calc "$auto_size / 1e6")" \
        "$(calc "$auto_size / $fixed_size")" "$fixed_ssim" "$auto_ssim" "$fixed_luma" \
        "$auto_luma" "$fixed_wall" "$auto_wall" "$(calc "100 * $share")"
    fixed_ssims+=" $fixed_ssim" auto_ssims+=" $auto_ssim" fixed_lumas+=" $fixed_luma" auto_lumas+=" $auto_luma"
    ratios+=" $(calc "$auto_size / $fixed_size")" shares+=" $share"
    n=$((n + 1))
done
worst() { tr ' ' '\n' <<<"$1" | grep . | sort -g | head -1; }
echo
printf 'Worst source SSIM: fixed %.4f, auto %.4f; luma: fixed %.4f (median %.4f), auto %.4f. Median of the sizes auto/fixed: %.2f. Median sampling share %.1f %%.\n' \
    "$(worst "$fixed_ssims")" "$(worst "$auto_ssims")" "$(worst "$fixed_lumas")" \
    "$(median_of "$fixed_lumas")" "$(worst "$auto_lumas")" "$(median_of "$ratios")" \
    "$(calc "100 * $(median_of "$shares")")"
