#!/usr/bin/env bash
# Installs what is missing, builds Tamrel, cleans a demo recording with the command-line tool
# and opens the window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"

build/tools/tamrel-demo-wav build/demo.wav
build/cli/tamrel-cli -y build/demo.wav build/demo-clean.wav
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x build/ui/tamrel ]; then
    exec build/ui/tamrel
fi
