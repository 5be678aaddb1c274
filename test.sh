#!/usr/bin/env bash
# Builds Brimvale and runs the whole test suite; non-zero on any failure.
#   ./test.sh           format check and every test
#   ./test.sh --tsan    also the runner's threaded tests under ThreadSanitizer (always on in CI)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
scripts/bootstrap.sh
cmake --build build --target format-check
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 300

if [ "${1:-}" = "--tsan" ] || [ "${CI:-}" = "true" ]; then
    cmake -S . -B build-tsan -DBRIMVALE_TSAN=ON -DBRIMVALE_BUILD_UI=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
    cmake --build build-tsan -j"$(nproc)" --target engine_tests fake_converter
    ctest --test-dir build-tsan --output-on-failure -L tsan --timeout 300
fi
