#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The review of a 60-minute recording: how fast the overview is computed in the real window
# (against the recording's length) and the window's peak memory while a user reviews it, on the
# offscreen platform. The recording is the demo recording, repaired by a real one-pass job whose
# labels list the repairs.
#
# Usage: bench/review_memory.sh [BUILD_DIR]     (default: build/ beside the sources)
# Environment: SECONDS_OF_AUDIO (default 3600), WORK_DIR (default $TMPDIR or /tmp).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
cli=$build/cli/tamrel-cli
demo=$build/tools/tamrel-demo-wav
probe=$build/bench/tamrel-review-probe
length=${SECONDS_OF_AUDIO:-3600}
target_memory_kb=$((64 * 1024))
target_ratio=200

for program in "$cli" "$demo" "$probe"; do
    if [[ ! -x $program ]]; then
        echo "review_memory: $program is missing; build it first (cmake --build $build)" >&2
        exit 1
    fi
done

work=$(mktemp -d "${WORK_DIR:-${TMPDIR:-/tmp}}/tamrel-review-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$demo" "$work/source.wav" "$length" >/dev/null
"$cli" -q -n 1 --labels "$work/labels.txt" "$work/source.wav" "$work/result.wav"
echo "recording: $length s, $(wc -l <"$work/labels.txt") repairs"

QT_QPA_PLATFORM=offscreen /usr/bin/time -f '%M' -o "$work/rss" \
    "$probe" "$work/source.wav" "$work/result.wav" "$work/labels.txt" | tee "$work/out"
peak_kb=$(cat "$work/rss")
ratio=$(sed -n 's/.* \([0-9]*\)x real time/\1/p' "$work/out")
echo "peak memory of the window: $((peak_kb / 1024)) MB (limit $((target_memory_kb / 1024)) MB)"
echo "overview: ${ratio}x real time (target ${target_ratio}x)"
status=0
if ((peak_kb >= target_memory_kb)); then
    echo "review_memory: peak memory over the limit" >&2
    status=1
fi
if ((ratio < target_ratio)); then
    echo "review_memory: overview slower than the target" >&2
    status=1
fi
exit $status
