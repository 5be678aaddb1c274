#!/usr/bin/env bash
# How well `brimvale-cli convert --max-size` fits an output in a size: twelve generated sources
# (clean and grainy, low motion like a talking head, high motion; 10 s to 10 min) through
# "MP4 H.264" and "WebM VP9 (Opus)" at limits of 8, 10, 25 and 50 MB.
#   bench/fit_size.sh [-q] [-f] [-r] [-j JOBS] [-s NAMES] [-l MBS] [-p ENCODER]
# -q: a quick subset (four sources, 8 and 25 MB); -f: the floors' table alone; -r: the tables
# again from the rows the last run kept in build/fit-size-rows; -j: how many source/profile pairs
# run side by side (default 3); -s, -l, -p: only these sources, limits and profile (comma lists
# such as "grain,talk" and "8,25"; the profile by its encoder, libx264 or libvpx-vp9), without
# the floors, and the rows not kept. Run it under `nice`: it keeps several CPUs
# busy for about half an hour.
# Per row: published or refused at the start, the size and the fill (size / limit), the
# re-encodes, what the encoders made of the bit rates they were given (the picture's bytes /
# its rate x length, the sound's likewise), the wall time against one encode of the profile at
# its own quality, SSIM against the source, and HandBrakeCLI's two-pass average-bit-rate encode
# at the video bit rate convert chose (the same sound rate, the encoder preset nearest the
# profile's) with its size and SSIM. Then a summary per profile, the encoders' misses the
# margin is chosen from, and SSIM against bits per pixel for the floors.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
quick=0 floors_only=0 reprint=0 jobs=3 only_sources="" only_limits="" only_profile=""
while getopts "qfrj:s:l:p:" flag; do
    case $flag in
        q) quick=1 ;;
        f) floors_only=1 ;;
        r) reprint=1 ;;
        j) jobs=$OPTARG ;;
        s) only_sources=$OPTARG ;;
        l) only_limits=$OPTARG ;;
        p) only_profile=$OPTARG ;;
        *) sed -n '2,17p' "$0" >&2; exit 2 ;;
    esac
done
command -v HandBrakeCLI >/dev/null || { echo "bench: needs HandBrakeCLI (the peer)" >&2; exit 2; }
[ -x "$root/build/app/brimvale-cli" ] || { echo "bench: build Brimvale first (build/app)" >&2; exit 2; }

# shellcheck source=bench/media_bench.sh
. "$root/bench/media_bench.sh"
cli="$root/build/app/brimvale-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"

# The sources: name | size | frame rate | seconds | what it is. The pictures are made by
# make_fit_picture; all carry a 48 kHz stereo tone.
all_sources=(
    "clean|640x360|30|10|test pattern, sharp edges and flat colour"
    "grain|640x360|30|10|the test pattern under heavy grain"
    "bars-720p|1280x720|30|10|colour bars with moving boxes (animation)"
    "grain-720p|1280x720|30|10|the test pattern under very heavy grain"
    "zoom|640x360|30|20|a zoom into the Mandelbrot set, light grain"
    "cells|640x360|30|20|a scrolling cellular automaton: all detail moves"
    "life|640x360|25|30|the game of life, blocks that change everywhere"
    "talk|640x360|25|60|a talking head: still backdrop, a slowly moving face, light grain"
    "motion|640x360|30|40|the test pattern scrolling fast both ways, light grain"
    "dark|480x270|30|60|a dark low-contrast gradient with sensor noise"
    "talk-long|320x180|25|180|the talking head, small and long"
    "long|320x180|15|600|the test pattern with light grain, ten minutes"
)
limits=(8 10 25 50)
if [ "$quick" = 1 ]; then
    all_sources=("${all_sources[1]}" "${all_sources[5]}" "${all_sources[7]}" "${all_sources[9]}")
    limits=(8 25)
fi
# Profile | encoder | the peer's sound encoder, its rate | its video encoder and the preset nearest
# the profile's speed (x264 fast; libvpx at cpu-used 6) | its container | the extension.
profiles=("MP4 H.264|libx264|av_aac|160|x264|fast|av_mp4|mp4" "WebM VP9 (Opus)|libvpx-vp9|opus|128|VP9|veryfast|av_webm|webm")
subset=0
[ -z "$only_sources$only_limits$only_profile" ] || subset=1
# The entries of a list whose field FIELD is among the comma list NAMES (all when it is empty).
named() {
    local names=$1 field=$2 entry
    shift 2
    for entry in "$@"; do
        [ -n "$names" ] && [[ ",$names," != *",$(cut -d'|' -f"$field" <<<"$entry"),"* ]] || echo "$entry"
    done
}
mapfile -t all_sources < <(named "$only_sources" 1 "${all_sources[@]}")
mapfile -t profiles < <(named "$only_profile" 2 "${profiles[@]}")
[ -z "$only_limits" ] || IFS=, read -ra limits <<<"$only_limits"

# The picture of a source as an ffmpeg filter graph source.
make_fit_picture() {
    local name=$1 size=$2 rate=$3 seconds=$4 w=${2%x*} h=${2#*x}
    local pattern="testsrc2=size=$size:rate=$rate:duration=$seconds"
    local face="drawbox=x=iw*0.4+iw*0.03*sin(t*0.7):y=ih*0.25+ih*0.02*sin(t*0.5):w=iw*0.2:h=ih*0.5:color=0xC89070:t=fill,drawbox=x=iw*0.45+iw*0.03*sin(t*0.7):y=ih*0.6+ih*0.02*sin(t*0.5)+ih*0.01*sin(t*9):w=iw*0.1:h=ih*0.03:color=0x602020:t=fill"
    case $name in
        clean) echo "$pattern" ;;
        grain) echo "$pattern,noise=alls=25:allf=t" ;;
        bars-720p) echo "smptehdbars=size=$size:rate=$rate:duration=$seconds,drawbox=x=mod(t*240\,1280):y=100:w=200:h=160:color=0xE03020:t=fill,drawbox=x=900-mod(t*160\,900):y=420:w=160:h=160:color=0x2040E0:t=fill" ;;
        grain-720p) echo "$pattern,noise=alls=40:allf=t" ;;
        zoom) echo "mandelbrot=size=$((w / 2))x$((h / 2)):rate=$rate:maxiter=200:start_scale=3:end_scale=0.3:end_pts=$seconds,trim=duration=$seconds,scale=$size:flags=bicubic,noise=alls=6:allf=t" ;;
        cells) echo "cellauto=size=$((w / 2))x$((h / 2)):rate=$rate:rule=30:scroll=1,trim=duration=$seconds,scale=$size:flags=neighbor" ;;
        life) echo "life=size=$((w / 4))x$((h / 4)):rate=$rate:mold=10:ratio=0.2:death_color=#C83232:life_color=#00ff00,trim=duration=$seconds,scale=$size:flags=neighbor" ;;
        talk | talk-long) echo "gradients=size=$size:rate=$rate:duration=$seconds:c0=0x304050:c1=0x506070:speed=0.002,$face,noise=alls=5:allf=t" ;;
        motion) echo "$pattern,scroll=h=0.011:v=0.007,noise=alls=6:allf=t" ;;
        dark) echo "gradients=size=$size:rate=$rate:duration=$seconds:c0=0x0a0a12:c1=0x26303c:c2=0x140c10:nb_colors=3:speed=0.02,noise=alls=3:allf=t" ;;
        long) echo "$pattern,noise=alls=6:allf=t" ;;
    esac
}

# The path of a source, made once into build/bench-sources (H.264 at a high quality, so the
# figures compare against nearly the pictures themselves).
fit_source() {
    local name size rate seconds what dir="$root/build/bench-sources" file
    IFS='|' read -r name size rate seconds what <<<"$1"
    file="$dir/fit-$name-${seconds}s.mp4"
    if [ ! -s "$file" ]; then
        mkdir -p "$dir"
        echo "bench: making the $seconds-second $name source" >&2
        ffmpeg -hide_banner -loglevel error -y -f lavfi -i "$(make_fit_picture "$name" "$size" "$rate" "$seconds"),format=yuv420p" \
            -f lavfi -i "sine=frequency=330:sample_rate=48000:duration=$seconds" -t "$seconds" \
            -c:v libx264 -preset veryfast -crf 12 -g 60 -c:a aac -b:a 192k -ac 2 "$file.making.mp4"
        mv "$file.making.mp4" "$file"
    fi
    echo "$file"
}

# What the log of one convert run says: "RATE_KBPS VIDEO_KB AUDIO_KB FIRST_BYTES REENCODES", the
# video bit rate of its first output, the picture's and the sound's kibibytes of that output,
# its size, and how often it was encoded again.
read_log() {
    awk '
        /Output #0/ { out = 1 }
        out && / Video: / && rate == "" { if (match($0, /[0-9]+ kb\/s/)) rate = substr($0, RSTART, RLENGTH - 5) }
        /video:[0-9]+kB audio:[0-9]+kB/ && !/audio:0kB/ && v == "" {
            match($0, /video:[0-9]+/); v = substr($0, RSTART + 6, RLENGTH - 6)
            match($0, /audio:[0-9]+/); a = substr($0, RSTART + 6, RLENGTH - 6)
        }
        /Lsize= *[0-9]+kB/ && size == "" { match($0, /Lsize= *[0-9]+/); s = substr($0, RSTART + 6, RLENGTH - 6); gsub(/ /, "", s); size = s * 1024 }
        /encoding it again/ { again++ }
        END { printf "%s %s %s %s %d\n", rate, v, a, size, again }
    ' "$1"
}

# One source through one profile: its encode at the profile's own quality, then each limit by
# convert and by the peer. Writes one line a row to $work/rows-S-P:
# source|profile|limit|state|size|fill|first fill|reencodes|rate|video miss|audio miss|wall|single wall|ssim|peer size|peer ssim|single size
run_pair() {
    local source_line=$1 profile_line=$2 s=$3 p=$4 file name size rate seconds what
    local title encoder hb_audio hb_audio_rate hb_encoder hb_preset hb_format ext
    IFS='|' read -r name size rate seconds what <<<"$source_line"
    IFS='|' read -r title encoder hb_audio hb_audio_rate hb_encoder hb_preset hb_format ext <<<"$profile_line"
    file=$(fit_source "$source_line")
    local dir="$work/$s-$p" rows="$work/rows-$s-$p" t0 single_wall single_size
    mkdir -p "$dir"
    t0=$(now)
    "$cli" convert --profile "$title" "$file" "$dir/single.$ext" >/dev/null 2>&1
    single_wall=$(calc "$(now) - $t0")
    single_size=$(file_size "$dir/single.$ext")
    rm -f "$dir/single.$ext"
    for limit in "${limits[@]}"; do
        local out="$dir/fit-$limit.$ext" log state wall status=0
        export XDG_STATE_HOME="$dir/state-$limit"
        echo "bench: $name, $title, $limit MB" >&2
        t0=$(now)
        "$cli" convert --profile "$title" --max-size "${limit}M" "$file" "$out" >/dev/null 2>"$dir/err-$limit" || status=$?
        wall=$(calc "$(now) - $t0")
        log="$XDG_STATE_HOME/brimvale/brimvale.log"
        if [ "$status" -ne 0 ]; then
            state=refused
            grep -q "encoding it again\|came out at" "$log" 2>/dev/null && state=over
            printf '%s|%s|%s|%s||||||||%s|%s||||%s|%s\n' "$name" "$title" "$limit" "$state" "$wall" \
                "$single_wall" "$single_size" "$(tail -1 "$dir/err-$limit" | tr '|' '/')" >>"$rows"
            continue
        fi
        local kbps vkb akb first again bytes ssim peer_size peer_ssim
        read -r kbps vkb akb first again < <(read_log "$log")
        bytes=$(file_size "$out")
        read -r ssim _ < <(picture_quality "$out" "$file")
        rm -f "$out"
        HandBrakeCLI -i "$file" -o "$dir/peer.$ext" -f "$hb_format" -e "$hb_encoder" --encoder-preset "$hb_preset" -b "$kbps" --two-pass \
            -E "$hb_audio" -B "$hb_audio_rate" -6 stereo -R 48 --crop-mode none \
            -w "${size%x*}" -l "${size#*x}" --non-anamorphic -r "$rate" --cfr >/dev/null 2>&1
        peer_size=$(file_size "$dir/peer.$ext")
        read -r peer_ssim _ < <(picture_quality "$dir/peer.$ext" "$file")
        rm -f "$dir/peer.$ext"
        printf '%s|%s|%s|published|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s\n' "$name" "$title" "$limit" \
            "$bytes" "$(calc "$bytes / ($limit * 1e6)")" "$(calc "$first / ($limit * 1e6)")" "$again" "$kbps" \
            "$(calc "$vkb * 1024 * 8 / ($kbps * 1000 * $seconds)")" \
            "$(calc "$akb * 1024 * 8 / ($hb_audio_rate * 1000 * $seconds)")" \
            "$wall" "$single_wall" "$ssim" "$peer_size" "$peer_ssim" "$single_size" >>"$rows"
    done
}

# The floors: the first 6 s of the grainy and the moving sources, encoded in two passes by
# ffmpeg with each profile's picture options at a few bits per pixel, and SSIM against them.
sweep_bits=(0.005 0.01 0.02 0.04 0.08 0.16)
sweep_sources=(1 3 4 7 8)
[ "$quick" = 0 ] || sweep_sources=(0 2)
[ "$subset" = 0 ] || sweep_sources=()
sweep() {
    local source_line=$1 encoder=$2 name size rate seconds what file out bpp kbps options first format
    IFS='|' read -r name size rate seconds what <<<"$source_line"
    file=$(fit_source "$source_line")
    # The picture's options of the profile and of convert's passes under a limit.
    if [ "$encoder" = libx264 ]; then
        options=(-c:v libx264 -preset fast -aq-strength 0.8 -g 300 -keyint_min 30) first=(-fastfirstpass 0) format=mp4
    else
        options=(-c:v libvpx-vp9 -deadline good -cpu-used 6 -row-mt 1 -undershoot-pct 5 -overshoot-pct 5) first=() format=webm
    fi
    out="$work/sweep-$name-$encoder"
    for bpp in "${sweep_bits[@]}"; do
        kbps=$(calc "int($bpp * ${size%x*} * ${size#*x} * $rate / 1000)")
        ffmpeg -hide_banner -loglevel error -y -t 6 -i "$file" -an "${options[@]}" "${first[@]}" -b:v "${kbps}k" \
            -pass 1 -passlogfile "$out" -f null - &&
            ffmpeg -hide_banner -loglevel error -y -t 6 -i "$file" -an "${options[@]}" -b:v "${kbps}k" \
                -pass 2 -passlogfile "$out" -f "$format" "$out.media"
        read -r ssim _ < <(picture_quality "$out.media" "$file")
        echo "$encoder|$name|$bpp|$kbps|$ssim|$(calc "$(file_size "$out.media") * 8 / 6 / ($kbps * 1000)")" \
            >>"$work/sweep-$name-$encoder.rows"
        rm -f "$out.media"
    done
    rm -f "$out"*.log*
}

printf '%s against %s\n' "$("$cli" --version | head -1)" "$(HandBrakeCLI --version 2>/dev/null | grep -m1 HandBrake)"
printf 'machine: %s, %s logical CPUs, %s; %s; %d pairs side by side\n' \
    "$(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1)" "$(nproc)" \
    "$(. /etc/os-release && echo "$PRETTY_NAME")" "$(date -u +%Y-%m-%d)" "$jobs"
kept="$root/build/fit-size-rows"
# Every run: the sources, the pairs, the floors' encodes; the rows kept for -r.
run_all() {
    started=$(now)
    # The sources first, one at a time each but side by side: the pairs then only read them.
    for ((s = 0; s < ${#all_sources[@]}; s++)); do
        fit_source "${all_sources[s]}" >/dev/null &
        [ "$(jobs -rp | wc -l)" -lt "$jobs" ] || wait -n
    done
    wait
    if [ "$floors_only" = 0 ]; then
        for ((s = 0; s < ${#all_sources[@]}; s++)); do
            for ((p = 0; p < ${#profiles[@]}; p++)); do
                run_pair "${all_sources[s]}" "${profiles[p]}" "$s" "$p" &
                [ "$(jobs -rp | wc -l)" -lt "$jobs" ] || wait -n
            done
        done
    fi
    for s in "${sweep_sources[@]}"; do
        for encoder in libx264 libvpx-vp9; do
            sweep "${all_sources[s]}" "$encoder" &
            [ "$(jobs -rp | wc -l)" -lt "$jobs" ] || wait -n
        done
    done
    wait
    printf 'wall time of the whole benchmark: %.0f s\n' "$(calc "$(now) - $started")"
    [ "$subset" = 1 ] || { rm -rf "$kept" && mkdir -p "$kept" && cp "$work"/*rows* "$kept"/; }
}
if [ "$reprint" = 1 ]; then
    cp "$kept"/* "$work"/
else
    run_all
fi

# The rows' tables, the summaries and the encoders' misses.
row_tables() {
    rows=$(for ((s = 0; s < ${#all_sources[@]}; s++)); do for ((p = 0; p < ${#profiles[@]}; p++)); do cat "$work/rows-$s-$p"; done; done)

    printf '\nSources\n\n| source | picture | seconds | what it is |\n|---|---|---|---|\n'
    for source_line in "${all_sources[@]}"; do
        IFS='|' read -r name size rate seconds what <<<"$source_line"
        printf '| %s | %s, %s fps | %s | %s |\n' "$name" "$size" "$rate" "$seconds" "$what"
    done

    # The rows: "far" marks a limit above the size of the profile's own quality, where the bit rate
    # is more than the picture needs.
    printf '\nRows (size and fill of the published file; first: the fill of the first output; video, sound: bytes made / bytes asked for)\n\n'
    echo "| source | profile | limit MB | outcome | size MB | fill | first | re-enc | kbit/s | video | sound | wall s | × one pass | SSIM | peer MB | peer SSIM |"
    echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
    awk -F'|' '{
        if ($4 != "published") { printf "| %s | %s | %s | %s: %s | | | | | | | | %.1f | %.2f | | | |\n", $1, $2, $3, $4, $18, $12, $12 / $13; next }
        far = ($17 < $3 * 1e6) ? sprintf(" (far: own quality %.1f MB)", $17 / 1e6) : ""
        printf "| %s | %s | %s | published%s | %.3f | %.3f | %.3f | %d | %d | %.3f | %.3f | %.1f | %.2f | %.4f | %.3f | %.4f |\n",
            $1, $2, $3, far, $5 / 1e6, $6, $7, $8, $9, $10, $11, $12, $12 / $13, $14, $15 / 1e6, $16
    }' <<<"$rows"

    printf '\nSummary per profile (binding: rows whose limit is below the size of the profile'"'"'s own quality)\n\n'
    echo "| profile | rows | refused | published | not done, over | published ≤ limit | median fill | median fill, binding | lowest fill, binding | re-encodes | median wall × one pass | SSIM ≥ peer |"
    echo "|---|---|---|---|---|---|---|---|---|---|---|---|"
    for profile_line in "${profiles[@]}"; do
        title=${profile_line%%|*}
        awk -F'|' -v t="$title" '$2 == t' <<<"$rows" >"$work/profile-rows"
        published=$(awk -F'|' '$4 == "published"' "$work/profile-rows")
        n=$(grep -c . "$work/profile-rows" || true)
        refused=$(awk -F'|' '$4 == "refused"' "$work/profile-rows" | grep -c . || true)
        over=$(awk -F'|' '$4 == "over" || ($4 == "published" && $5 > $3 * 1e6)' "$work/profile-rows" | grep -c . || true)
        np=$(grep -c . <<<"$published" || true)
        within=$(awk -F'|' '$5 <= $3 * 1e6' <<<"$published" | grep -c . || true)
        printf '| %s | %d | %d | %d | %d | %s | %.3f | %.3f | %.3f | %d | %.2f | %s |\n' "$title" "$n" "$refused" "$np" "$over" \
            "$within / $np" \
            "$(awk -F'|' '{ print $6 }' <<<"$published" | median)" \
            "$(awk -F'|' '$17 >= $3 * 1e6 { print $6 }' <<<"$published" | median)" \
            "$(awk -F'|' '$17 >= $3 * 1e6 { print $6 }' <<<"$published" | sort -g | head -1)" \
            "$(awk -F'|' '{ n += $8 } END { print n + 0 }' <<<"$published")" \
            "$(awk -F'|' '{ print $12 / $13 }' <<<"$published" | median)" \
            "$(awk -F'|' '$14 >= $16 { w++ } END { print w + 0 }' <<<"$published") / $np"
    done

    printf '\nWhat the encoders made of their rates (bytes made / bytes asked for), over all published rows\n\n'
    echo "| profile | stream | lowest | median | highest | first output's fill: lowest | median | highest |"
    echo "|---|---|---|---|---|---|---|---|"
    for profile_line in "${profiles[@]}"; do
        title=${profile_line%%|*}
        published=$(awk -F'|' -v t="$title" '$2 == t && $4 == "published"' <<<"$rows")
        for column in 10:video 11:sound; do
            values=$(awk -F'|' -v c="${column%%:*}" '{ print $c }' <<<"$published" | sort -g)
            firsts=$(awk -F'|' '{ print $7 }' <<<"$published" | sort -g)
            printf '| %s | %s | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f |\n' "$title" "${column#*:}" \
                "$(head -1 <<<"$values")" "$(median <<<"$values")" "$(tail -1 <<<"$values")" \
                "$(head -1 <<<"$firsts")" "$(median <<<"$firsts")" "$(tail -1 <<<"$firsts")"
        done
    done

    printf '\nBits per pixel and SSIM (video bit rate / (width x height x frame rate)), every published row\n\n'
    echo "| profile | source | limit MB | bits per pixel | SSIM |"
    echo "|---|---|---|---|---|"
    for source_line in "${all_sources[@]}"; do
        IFS='|' read -r name size rate seconds what <<<"$source_line"
        awk -F'|' -v n="$name" -v px="$(calc "${size%x*} * ${size#*x} * $rate")" '$1 == n && $4 == "published" {
            printf "| %s | %s | %s | %.4f | %.4f |\n", $2, $1, $3, $9 * 1000 / px, $14 }' <<<"$rows"
    done | sort -t'|' -k2,2 -k5,5g
}
[ "$floors_only" = 1 ] || row_tables
[ "$subset" = 0 ] || exit 0

printf '\nSSIM at each bit rate per pixel (and the size made / the size asked for): the first 6 s, two passes by ffmpeg with the profile'"'"'s picture options\n\n'
printf '| encoder | source |'; printf ' %s bpp |' "${sweep_bits[@]}"; printf '\n|---|---|'; printf -- '---|%.0s' "${sweep_bits[@]}"; printf '\n'
for encoder in libx264 libvpx-vp9; do
    for s in "${sweep_sources[@]}"; do
        name=${all_sources[s]%%|*}
        printf '| %s | %s |' "$encoder" "$name"
        awk -F'|' '{ printf " %.4f (%.2f) |", $5, $6 }' "$work/sweep-$name-$encoder.rows"
        printf '\n'
    done
done
