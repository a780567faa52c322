#!/usr/bin/env bash
# Builds the sanitizer tree (preset "asan": clang with AddressSanitizer and
# UndefinedBehaviorSanitizer, fuzz targets included) and runs the test suite under it. Extra
# arguments go to ctest. The comma-decimal reruns of the headless tests (it_IT.*) are left out:
# they run the same code as the C.UTF-8 ones, which the normal build covers under both locales.
# So is the crash walk (crash_walk.*): it runs suites the sanitizer tree runs anyway, again with a
# copy of the project's folder after every file operation, and the normal build checks it.
# TVX_ASAN_DIR names another tree than build-asan.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TVX_ASAN_DIR:-build-asan}
cmake --preset asan -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)"
. scripts/sanitizer-env.sh
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -E '^it_IT\.|^crash_walk\.' "$@"
