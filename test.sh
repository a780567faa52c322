#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
# One test more than there are cores: the tests on the virtual X screen spend much of their
# time waiting for the program's windows, and a core would stand idle meanwhile.
ctest --test-dir build --output-on-failure -j "$(($(nproc) + 1))" "$@"
