#!/usr/bin/env bash
# Builds Brimvale if needed and runs it.
#   ./run.sh [SOURCE]            on a desktop: the window (with SOURCE already chosen)
#   ./run.sh [SOURCE [PROFILE]]  without a display: converts SOURCE from the terminal with
#                                PROFILE (default "MP4 H.264"); without SOURCE, a generated
#                                10-second sample
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
# The build's progress stays quiet; the bootstrap's own messages (on stderr, such as what to
# install as root) and the compiler's errors still show.
scripts/bootstrap.sh >/dev/null
app="$PWD/build/app"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$app/brimvale" ]; then
    exec "$app/brimvale" "$@"
fi

source_file=${1:-}
profile=${2:-MP4 H.264}
if [ -z "$source_file" ]; then
    samples="${XDG_CACHE_HOME:-$HOME/.cache}/brimvale"
    mkdir -p "$samples"
    source_file="$samples/sample.mkv"
    echo "No display and no source: converting a generated 10-second sample ($source_file)."
    ffmpeg -hide_banner -loglevel error -y \
        -f lavfi -i testsrc2=size=640x360:rate=25:duration=10 \
        -f lavfi -i sine=frequency=440:sample_rate=44100:duration=10 \
        -c:v libx264 -preset veryfast -c:a aac -ac 2 -shortest "$source_file"
fi
output=$("$app/brimvale-cli" convert --profile "$profile" "$source_file")
echo "Converted with \"$profile\": $output"
