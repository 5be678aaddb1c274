#!/usr/bin/env bash
# Builds Brimvale and runs the whole test suite. Non-zero on any failure.
#   ./test.sh          the suite
#   ./test.sh --tsan   also the runner's tests under ThreadSanitizer (separate build in build-tsan/)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
scripts/bootstrap.sh
cmake --build build --target format-check
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 300
if [ "${1:-}" = "--tsan" ] || [ "${CI:-}" = "true" ]; then
  BRIMVALE_BUILD_DIR=build-tsan BRIMVALE_BUILD_TYPE=Debug scripts/bootstrap.sh >/dev/null 2>&1 || true
  cmake -S . -B build-tsan -DBRIMVALE_TSAN=ON >/dev/null
  cmake --build build-tsan -j"$(nproc)" --target engine_tests fake_converter
  ctest --test-dir build-tsan --output-on-failure -L tsan --timeout 300
fi
