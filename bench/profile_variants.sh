#!/usr/bin/env bash
# Measures variants of one profile's encoder settings on a source of the benchmark corpus: the
# ffmpeg command the profile runs, with some of its options replaced, run directly and
# interleaved over rounds.
# This is how the catalogue's quality and speed values were chosen (docs/profiles.md).
#   bench/profile_variants.sh [-r ROUNDS] [-s KIND] [-t SECONDS] TITLE VARIANT...
# A VARIANT is options with their values, such as "-preset fast -crf 22"; each replaces the
# option of that name in the profile's command, or is added when the command has none. The
# empty variant "" is the profile as it stands. Prints median wall and CPU seconds, the file
# size and SSIM/PSNR against the source at the size the output is shown at, one line a variant.
# KIND is one of the corpus's sources (bench/media_bench.sh, corpus_kinds); natural unless given.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rounds=3 kind=natural seconds=30
while getopts "r:s:t:" flag; do
    case $flag in
        r) rounds=$OPTARG ;;
        s) kind=$OPTARG ;;
        t) seconds=$OPTARG ;;
        *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -ge 2 ] || { sed -n '2,11p' "$0" >&2; exit 2; }
title=$1
shift
variants=("$@")

# shellcheck source=bench/media_bench.sh
. "$root/bench/media_bench.sh"
bench_start
source=$(bench_source "$kind" "$seconds")

# The ffmpeg arguments convert makes of the profile's converter arguments, without the output.
extension=$("$app/brimvale-cli" profiles | awk -F '\t' -v t="$title" '$1 == t { print $3 }')
[ -n "$extension" ] || { echo "bench: no profile titled \"$title\"" >&2; exit 2; }
mapfile -t converter_args < <("$app/brimvale-cli" command --args --profile "$title" \
    "$source" "$work/out.$extension")
mapfile -t base_args < <("$app/convert" --dry-run "${converter_args[@]:1}")
base_args=("${base_args[@]:1:${#base_args[@]}-2}")

# The base arguments with a variant's options put in; the output options follow the last -i.
variant_args() {
    local -a changes args=("${base_args[@]}")
    read -ra changes <<<"$1"
    local i j last_input=0
    for ((j = 0; j < ${#args[@]}; j++)); do
        [ "${args[j]}" = "-i" ] && last_input=$j
    done
    for ((i = 0; i + 1 < ${#changes[@]}; i += 2)); do
        for ((j = last_input + 2; j < ${#args[@]}; j++)); do
            if [ "${args[j]}" = "${changes[i]}" ]; then
                args[j + 1]=${changes[i + 1]}
                continue 2
            fi
        done
        args+=("${changes[i]}" "${changes[i + 1]}")
    done
    printf '%s\n' "${args[@]}"
}

declare -A walls cpus
for round in $(seq "$rounds"); do
    # Each round starts one variant further on, so none always runs on a cooler machine.
    for ((k = 0; k < ${#variants[@]}; k++)); do
        v=$(((k + round - 1) % ${#variants[@]}))
        mapfile -t args < <(variant_args "${variants[v]}")
        rm -f "$work/v$v.$extension"
        measure ffmpeg -nostdin -y "${args[@]}" "file:$work/v$v.$extension"
        walls[$v]+="$wall "
        cpus[$v]+="$cpu "
    done
done

printf '%s, %s source, %d s, median of %d rounds\n' "$title" "$kind" "$seconds" "$rounds"
printf '%-44s %8s %8s %10s %8s %7s\n' variant wall_s cpu_s size_kB ssim psnr
for ((v = 0; v < ${#variants[@]}; v++)); do
    read -r ssim psnr _ < <(picture_quality "$work/v$v.$extension" "$source")
    printf '%-44s %8.2f %8.1f %10d %8.4f %7.2f\n' "${variants[v]:-(as shipped)}" \
        "$(median_of "${walls[$v]}")" "$(median_of "${cpus[$v]}")" \
        $(($(file_size "$work/v$v.$extension") / 1000)) "$ssim" "$psnr"
done
