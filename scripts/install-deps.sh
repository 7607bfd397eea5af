#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages Tamrel needs, when missing.
#   scripts/install-deps.sh          what building, running, testing and benchmarking need
#   scripts/install-deps.sh --test   what building, running and testing need
#   scripts/install-deps.sh --run    only what building and running need
set -euo pipefail

# Building and running: the compiler, CMake and Ninja, Qt 6 Widgets and Multimedia (its CMake
# files need libgl-dev), and the reference FLAC library.
run_packages=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-multimedia-dev libgl-dev
    libflac-dev libflac++-dev
)
# Testing: GoogleTest, Google Benchmark, clang with its sanitizer and libFuzzer runtime (the
# unversioned package follows the default clang), the format check, /usr/bin/time, and the
# readers that the written files are checked with (sox, ffprobe, Python's wave module, the flac
# and metaflac commands), and what the Debian package is built and its AppStream data checked
# with.
test_packages=(
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-dev clang-format git
    time
    sox ffmpeg python3 flac
    dpkg-dev appstream
)
# The restoration-quality benchmark, bench/quality: it decodes, renders and speaks its recordings.
bench_packages=(
    python3-numpy sox libsox-fmt-base fluidsynth fluid-soundfont-gm espeak-ng
)

packages=("${run_packages[@]}")
case "${1:-}" in
--run) ;;
--test) packages+=("${test_packages[@]}") ;;
"") packages+=("${test_packages[@]}" "${bench_packages[@]}") ;;
*)
    echo "usage: $0 [--run | --test]" >&2
    exit 64
    ;;
esac

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

install=(apt-get install -y -qq --no-install-recommends "${missing[@]}")
if [ "$(id -u)" -eq 0 ]; then
    as_root=(env DEBIAN_FRONTEND=noninteractive)
elif command -v sudo >/dev/null 2>&1; then
    # sudo drops the environment, so the setting travels inside the command.
    as_root=(sudo env DEBIAN_FRONTEND=noninteractive)
else
    echo "These Debian packages are missing: ${missing[*]}" >&2
    echo "Install them as root, then run this script again:" >&2
    echo "    apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
    exit 1
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" "${install[@]}"
