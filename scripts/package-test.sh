#!/usr/bin/env bash
# Builds the Debian package from build/ and checks it as a user would get it:
#   - unpacked into a throw-away root: the programs, links, desktop entry, icon, AppStream entry,
#     man pages and the control fields; lintian finds no error;
#   - as root only (CI): installed with apt-get, a short sample converted with the installed
#     brimvale-cli by root and by nobody (for whom the application folder is read-only), then
#     purged. A trap purges it on any failure or interruption, so the machine is left as it was.
# test.sh runs it in CI (--package); it expects build/ configured, as scripts/bootstrap.sh does.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

fail() {
    echo "package-test: $*" >&2
    exit 1
}

work=$(mktemp -d)
installed_by_us=false
cleanup() {
    if $installed_by_us; then
        echo "package-test: purging brimvale" >&2
        DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq brimvale >/dev/null ||
            echo "package-test: could not purge brimvale; remove it by hand" >&2
    fi
    rm -rf "$work"
}
trap cleanup EXIT
# An interruption still goes through the EXIT trap.
trap 'exit 130' INT TERM HUP

cmake --build build --target package >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log" >&2
    fail "cpack could not make the package"
}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)
deb="$PWD/build/brimvale_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $deb"

# --- the control fields ---
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = brimvale ] || fail "package name is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "version '$(field Version)', project() says $version"
[ "$(field Section)" = video ] || fail "section is '$(field Section)'"
depends=$(field Depends)
# ffmpeg is named by hand; the libraries come from dpkg-shlibdeps.
for dependency in ffmpeg qt6-qpa-plugins libqt6svg6 libavformat59 libqt6widgets6 libc6; do
    grep -Eq "(^|, )$dependency( |,|$)" <<<"$depends" || fail "Depends lacks $dependency: $depends"
done

# --- the file layout ---
root="$work/root"
dpkg-deb -x "$deb" "$root"
app="$root/usr/lib/brimvale"
for program in brimvale brimvale-cli convert brimvale-pfile; do
    [ -x "$app/$program" ] && [ ! -L "$app/$program" ] || fail "no program /usr/lib/brimvale/$program"
done
for file in config/pfile.cf config/ui.xml config/config.ini config/lang/en.ini config/lang/de.ini; do
    [ -f "$app/$file" ] || fail "no /usr/lib/brimvale/$file"
done
for link in brimvale brimvale-cli; do
    [ -L "$root/usr/bin/$link" ] || fail "/usr/bin/$link is not a link"
    # Relative, so it points into the package wherever it is unpacked.
    [ "$(readlink "$root/usr/bin/$link")" = "../lib/brimvale/$link" ] ||
        fail "/usr/bin/$link points to $(readlink "$root/usr/bin/$link")"
done
cmp -s data/brimvale.desktop "$root/usr/share/applications/brimvale.desktop" ||
    fail "no desktop entry /usr/share/applications/brimvale.desktop"
cmp -s data/brimvale.svg "$root/usr/share/icons/hicolor/scalable/apps/brimvale.svg" ||
    fail "no icon in the hicolor theme"
metainfo="$root/usr/share/metainfo/org.brimvale.Brimvale.metainfo.xml"
[ -f "$metainfo" ] || fail "no AppStream entry in /usr/share/metainfo"
grep -q '<launchable type="desktop-id">brimvale.desktop</launchable>' "$metainfo" ||
    fail "the AppStream entry does not name brimvale.desktop"
for page in brimvale brimvale-cli; do
    man_page="$root/usr/share/man/man1/$page.1.gz"
    gzip -t "$man_page" 2>/dev/null || fail "no man page $page(1)"
    zcat "$man_page" | grep -q "^\.TH \"\?${page^^}\"\? \"\?1\"\?" || fail "$page(1) has no title line"
done
# The page made from the help lists every command of the overview.
for command in profiles probe command convert batch; do
    zcat "$root/usr/share/man/man1/brimvale-cli.1.gz" | grep -q "^\.SS $command$" ||
        fail "brimvale-cli(1) has no section for $command"
done
[ -f "$root/usr/share/doc/brimvale/copyright" ] || fail "no copyright file"

# --- lintian ---
if ! lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1; then
    cat "$work/lintian.log" >&2
    fail "lintian found errors"
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "package-test: layout and lintian passed; installing it needs root, skipped"
    exit 0
fi

# --- installed, as root and as nobody ---
if dpkg-query -W -f='${Status}' brimvale 2>/dev/null | grep -q 'ok installed'; then
    fail "brimvale is installed already; this test installs and purges it, so remove it first"
fi
# Every dependency is among scripts/debian-packages.txt, so installing brings in nothing else
# and purging brimvale alone leaves the machine as it was.
extra=$(apt-get install -s --no-install-recommends "$deb" | sed -n 's/^Inst \([^ ]*\).*/\1/p' |
    grep -vx brimvale || true)
[ -z "$extra" ] || fail "installing would also bring in: $extra (add them to scripts/debian-packages.txt)"
installed_by_us=true
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >"$work/apt.log" 2>&1 || {
    cat "$work/apt.log" >&2
    fail "apt-get could not install $deb"
}

ffmpeg -nostdin -loglevel error -f lavfi -i testsrc=size=160x120:rate=10:duration=1 \
    -f lavfi -i sine=frequency=440:duration=1 -shortest "$work/sample.mkv"
chmod 755 "$work"
chmod 644 "$work/sample.mkv"

# Converts the sample with the installed program as the user named in $1 (with setpriv), in a
# home of that user's own, into that home; checks the output is H.264 and where it went.
convert_as() {
    local user=$1 home="$work/home-$1"
    mkdir -p "$home/out"
    chown -R "$user:" "$home"
    local -a as_user=()
    [ "$user" = root ] ||
        as_user=(setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" --clear-groups)
    local output status=0
    output=$(env -i PATH=/usr/bin:/bin LANG=C.UTF-8 HOME="$home" XDG_CONFIG_HOME="$home/config" \
        XDG_STATE_HOME="$home/state" XDG_DOCUMENTS_DIR="$home/out" \
        "${as_user[@]}" /usr/bin/brimvale-cli convert --profile "MP4 H.264" \
        "$work/sample.mkv" "$home/out/sample.mp4" 2>"$home/stderr") || status=$?
    if [ "$status" -ne 0 ]; then
        cat "$home/stderr" >&2
        fail "the installed brimvale-cli failed for $user with exit status $status"
    fi
    [ "$output" = "$home/out/sample.mp4" ] || fail "for $user the output went to '$output'"
    [ "$(stat -c %U "$output")" = "$user" ] || fail "the output of $user is owned by $(stat -c %U "$output")"
    local codec
    codec=$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name -of csv=p=0 "$output")
    [ "$codec" = h264 ] || fail "the output of $user has video '$codec', not h264"
    # The log goes to the user's own state folder, so the run used the XDG folders it was given.
    [ -s "$home/state/brimvale/brimvale.log" ] || fail "no log in $user's XDG_STATE_HOME"
}
convert_as root
convert_as nobody

DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq brimvale >"$work/apt.log" 2>&1 || {
    cat "$work/apt.log" >&2
    fail "apt-get could not purge brimvale"
}
installed_by_us=false
# Nothing of it stays behind: no file the programs wrote into their folder outlives the package.
for path in /usr/lib/brimvale /usr/bin/brimvale /usr/bin/brimvale-cli /usr/share/doc/brimvale; do
    [ ! -e "$path" ] && [ ! -L "$path" ] || fail "$path is still there after the purge"
done
echo "package-test: $(basename "$deb") unpacked, lintian-clean, installed, converted as root and nobody, purged"
