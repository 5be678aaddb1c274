#!/usr/bin/env bash
# Builds Brimvale if needed and runs it.
#   ./run.sh [SOURCE...]         on a desktop: the window (with SOURCE already chosen; several
#                                files bring the window's "Convert all" question)
#   ./run.sh [SOURCE [PROFILE]]  without a display: converts SOURCE from the terminal with
#                                PROFILE (default "MP4 H.264"); without SOURCE, a generated
#                                10-second sample, always into the same output file
set -euo pipefail
# Names given relative to the folder the user is in still mean those files after the cd below.
absolute() {
    case "$1" in
        /*) printf '%s\n' "$1" ;;
        *) printf '%s\n' "$PWD/$1" ;;
    esac
}
files=()
for arg in "$@"; do
    files+=("$(absolute "$arg")")
done
cd "$(dirname "${BASH_SOURCE[0]}")"
# The bootstrap's messages (such as what to install as root) and the build's progress go to
# stderr, so that stdout carries only where a terminal conversion went.
echo "run.sh: building into build/ (the first time takes a few minutes)" >&2
scripts/bootstrap.sh >&2
app="$PWD/build/app"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$app/brimvale" ]; then
    exec "$app/brimvale" "${files[@]}"
fi

profile=${2:-MP4 H.264}
output=()
if [ $# -ge 1 ] && [ -n "$1" ]; then
    source_file=${files[0]}
else
    samples="${XDG_CACHE_HOME:-$HOME/.cache}/brimvale"
    mkdir -p "$samples"
    source_file="$samples/sample.mkv"
    echo "No display and no source: converting a generated 10-second sample ($source_file)."
    ffmpeg -hide_banner -loglevel error -y \
        -f lavfi -i testsrc2=size=640x360:rate=25:duration=10 \
        -f lavfi -i sine=frequency=440:sample_rate=44100:duration=10 \
        -c:v libx264 -preset veryfast -c:a aac -ac 2 -shortest "$source_file"
    # One output name for the sample, replaced on each run, rather than a new free name each
    # time; an unknown profile gets none and is refused by brimvale-cli.
    extension=$("$app/brimvale-cli" profiles | awk -F '\t' -v p="$profile" '$1 == p { print $3 }')
    if [ -n "$extension" ]; then
        output=("$samples/sample-converted.$extension")
        rm -f "${output[0]}"
    fi
fi
converted=$("$app/brimvale-cli" convert --profile "$profile" "$source_file" "${output[@]}")
echo "Converted with \"$profile\": $converted"
