#!/usr/bin/env bash
# Builds Brimvale and runs the whole test suite; non-zero on any failure.
#   ./test.sh           format check and every test
#   ./test.sh --tsan    also the runner's, the run object's, the queue's and the window's run
#                       tests under ThreadSanitizer
#   ./test.sh --asan    also every test but the window's under AddressSanitizer and
#                       UndefinedBehaviorSanitizer, the programs they launch included
#   ./test.sh --german  also every test again under de_DE.UTF-8 (built when missing)
#   ./test.sh --package also the Debian package: its layout and lintian, and as root installed,
#                       used by root and by nobody, and purged (scripts/package-test.sh)
# The flags combine (./test.sh --tsan --asan --german); in CI (CI=true) all four are always on.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

tsan=false
asan=false
german=false
package=false
if [ "${CI:-}" = "true" ]; then
    tsan=true
    asan=true
    german=true
    package=true
fi
for arg in "$@"; do
    case "$arg" in
        --tsan) tsan=true ;;
        --asan) asan=true ;;
        --german) german=true ;;
        --package) package=true ;;
        *)
            echo "usage: $0 [--tsan] [--asan] [--german] [--package]" >&2
            exit 2
            ;;
    esac
done

# The German run needs de_DE.UTF-8; it is built first, so that a machine where that cannot be
# done says so at once rather than after a whole suite. As the bootstrap does for packages,
# without root or a usable sudo it prints the line to run as root and stops.
if $german && ! locale -a | grep -qix 'de_DE\.utf-\?8'; then
    make_locale=(localedef -i de_DE -f UTF-8 de_DE.UTF-8)
    refuse() {
        echo "test.sh: --german needs the de_DE.UTF-8 locale and cannot build it: $1" >&2
        echo "test.sh: run this as root (for example after 'su -'), then start test.sh again:" >&2
        echo "    ${make_locale[*]}" >&2
        exit 1
    }
    sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null 2>&1; then
            refuse "this is not root, and there is no sudo"
        elif sudo -n true 2>/dev/null; then
            sudo=(sudo -n)
        elif (: </dev/tty) 2>/dev/null; then
            echo "test.sh: sudo asks for your password to build the de_DE.UTF-8 locale" >&2
            sudo=(sudo)
        else
            refuse "sudo needs a password, and there is no terminal to ask for it on"
        fi
    fi
    "${sudo[@]}" "${make_locale[@]}" || refuse "localedef failed (see above)"
fi

scripts/bootstrap.sh
cmake --build build --target format-check
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 300

if $german; then
    # A decimal comma and German texts: the window's QApplication takes the user's locale, and
    # every number must still reach ffmpeg, a script or JSON with a decimal point.
    LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8 ctest --test-dir build --output-on-failure -j"$(nproc)" \
        --timeout 300
fi

if $package; then
    scripts/package-test.sh
fi

if $tsan; then
    cmake -S . -B build-tsan -DBRIMVALE_TSAN=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
    cmake --build build-tsan -j"$(nproc)" --target engine_tests fake_converter ui_tests
    ctest --test-dir build-tsan --output-on-failure -L tsan --timeout 300
fi

if $asan; then
    cmake -S . -B build-asan -DBRIMVALE_ASAN=ON -DBRIMVALE_BUILD_UI=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
    cmake --build build-asan -j"$(nproc)"
    # Reports go to files because many tests run convert or the fake converter and look only at
    # the outcome, so a leak found at a child's exit would pass unseen. GCC's UBSan runtime
    # ignores log_path beside ASan's: undefined behaviour stays on stderr and shows through the
    # process it ends, the test's own or a child whose exit status a test checks.
    reports="$PWD/build-asan/sanitizer-reports"
    rm -rf "$reports"
    mkdir -p "$reports"
    export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:log_path=$reports/asan:log_exe_name=1"
    export UBSAN_OPTIONS="print_stacktrace=1"
    status=0
    ctest --test-dir build-asan --output-on-failure -j"$(nproc)" --timeout 300 || status=$?
    if [ -n "$(ls -A "$reports")" ]; then
        cat "$reports"/*
        echo "test.sh: the sanitizers reported the faults above" >&2
        [ "$status" -ne 0 ] || status=1
    fi
    exit "$status"
fi
