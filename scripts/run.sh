#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building and running need, builds Tamrel, cleans a demo recording with the
# command-line tool and opens the window when there is a display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --run

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMREL_TESTS=OFF -DTAMREL_BENCH=OFF
cmake --build build -j"$(nproc)"

build/tools/tamrel-demo-wav build/demo.wav
build/cli/tamrel-cli -y build/demo.wav build/demo-clean.wav
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset), so the window was not opened;"
    echo "        start it later with build/ui/tamrel"
    exit 0
fi
exec build/ui/tamrel
