#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times whole tamrel-cli jobs of 1 and 3 passes (at the window's defaults, as the figures
# measured before have them) against cat of the same file in the same run, on
# each file system named, for each length of demo recording, and counts the bytes each job and
# each copy sent to the disk. Source, temporary files and target all lie on the file system under
# test, and the source is in the page cache. The job syncs its result before it replaces the
# target, which cat does not: a copy synced the same way (cat FILE > COPY && sync COPY) shows what
# that costs, and each job's time is also given against it (/synced). Ends with the tool's peak
# memory.
#
# Usage: bench/job_vs_cat.sh [BUILD_DIR]     (default: build/ beside the sources)
# Environment:
#   DIRS      directories to run in, one per file system (default: the build directory, which
#             is on the disk, and /dev/shm, a tmpfs)
#   MINUTES   lengths of audio (default: "10 60")
#   RUNS      repetitions of each command; the median is reported (default 5)
#   PIN       a CPU list to run every command on, e.g. "3-6" (default: not pinned); a pass filters
#             on one thread while another copies its output, so one CPU alone serialises them
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
cli=$build/cli/tamrel-cli
demo=$build/tools/tamrel-demo-wav
device_writes=$build/bench/tamrel-device-writes
dirs=${DIRS:-$build /dev/shm}
minutes=${MINUTES:-10 60}
runs=${RUNS:-5}
pin=()
if [[ -n ${PIN:-} ]]; then
    pin=(taskset -c "$PIN")
fi
target_memory_kb=8192

for program in "$cli" "$demo" "$device_writes"; do
    if [[ ! -x $program ]]; then
        echo "job_vs_cat: $program is missing; build it first (cmake --build $build)" >&2
        exit 1
    fi
done

# Whole-job targets against cat FILE > COPY on the same file system: file-system type, passes.
target_ratio() {
    case "$1:$2" in
    tmpfs:1) echo 1.5 ;;
    tmpfs:3) echo 4 ;;
    *:1) echo 3 ;;
    *:3) echo 8 ;;
    esac
}

work_dirs=()
trap 'rm -rf "${work_dirs[@]}"' EXIT

# Median of the arguments.
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
megabytes() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1e6 }'; }

# Runs a command $runs times; sets ns and bytes to the medians of its wall time and of the bytes
# it sent to the disk. $cleanup runs after each run, untimed.
cleanup=:
measure() {
    local times=() writes=() start end i
    for ((i = 0; i < runs; i++)); do
        start=$(date +%s%N)
        "${pin[@]}" "$device_writes" "$work/bytes" "$@"
        end=$(date +%s%N)
        times+=($((end - start)))
        writes+=("$(cat "$work/bytes")")
        $cleanup
    done
    ns=$(median "${times[@]}")
    bytes=$(median "${writes[@]}")
}

verdict=ok
printf '%-9s %-6s %-13s %10s %9s %9s %9s %12s %8s %7s\n' \
    "fs" "min" "what" "median s" "/cat>null" "/cat>copy" "/synced" "disk MB" "result" "target"
for dir in $dirs; do
    fs=$(df --output=fstype "$dir" | tail -n 1)
    for length in $minutes; do
        work=$(mktemp -d "$dir/tamrel-bench-XXXXXX")
        work_dirs+=("$work")
        mkdir "$work/tmp"
        source_file=$work/long.wav
        "$demo" "$source_file" $((length * 60)) >/dev/null
        result_mb=$(megabytes "$(stat -c %s "$source_file")")
        cat "$source_file" >/dev/null # the page cache holds the source for every run below

        cleanup=:
        measure sh -c 'cat "$0" >/dev/null' "$source_file"
        null_ns=$ns
        printf '%-9s %-6s %-13s %10s %9s %9s %9s %12s %8s\n' "$fs" "$length" "cat>null" \
            "$(seconds "$ns")" 1.00 "" "" "$(megabytes "$bytes")" ""
        cleanup="rm -f $work/copy.wav"
        measure sh -c 'cat "$0" >"$1"' "$source_file" "$work/copy.wav"
        copy_ns=$ns
        printf '%-9s %-6s %-13s %10s %9s %9s %9s %12s %8s\n' "$fs" "$length" "cat>copy" \
            "$(seconds "$ns")" "$(ratio "$ns" "$null_ns")" 1.00 "" "$(megabytes "$bytes")" ""
        measure sh -c 'cat "$0" >"$1" && sync "$1"' "$source_file" "$work/copy.wav"
        synced_ns=$ns
        printf '%-9s %-6s %-13s %10s %9s %9s %9s %12s %8s\n' "$fs" "$length" "cat>copy+sync" \
            "$(seconds "$ns")" "$(ratio "$ns" "$null_ns")" "$(ratio "$ns" "$copy_ns")" 1.00 \
            "$(megabytes "$bytes")" ""

        cleanup="rm -f $work/out.wav"
        for passes in 1 3; do
            measure "$cli" -q -y --window-defaults --temp-dir "$work/tmp" -n "$passes" \
                "$source_file" "$work/out.wav"
            to_copy=$(ratio "$ns" "$copy_ns")
            target=$(target_ratio "$fs" "$passes")
            printf '%-9s %-6s %-13s %10s %9s %9s %9s %12s %8s %7s\n' "$fs" "$length" \
                "$passes pass" "$(seconds "$ns")" "$(ratio "$ns" "$null_ns")" "$to_copy" \
                "$(ratio "$ns" "$synced_ns")" "$(megabytes "$bytes")" "$result_mb" "${target}x"
            if awk -v r="$to_copy" -v t="$target" 'BEGIN { exit !(r > t) }'; then
                verdict="over a target"
            fi
            if awk -v b="$bytes" -v r="$result_mb" 'BEGIN { exit !(b / 1e6 > r * 1.05) }'; then
                verdict="over a target"
            fi
        done
        rm -rf "$work"
    done
done
echo "Targets: a whole job within the ratio shown of cat > COPY on the same file system, and at"
echo "most the result's size + 5 % sent to the disk: $verdict"
echo "(/synced: against cat > COPY && sync COPY, which, like the job, makes the copy durable)"
echo

if [[ ! -x /usr/bin/time ]]; then
    echo "Peak memory: not measured, /usr/bin/time is missing (Debian package 'time')"
    exit 0
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/tamrel-bench-XXXXXX")
work_dirs+=("$work")
mkdir "$work/tmp"
peak_kb() {
    "$demo" "$work/in.wav" "$1" >/dev/null
    /usr/bin/time -v "$cli" -q -y --window-defaults --temp-dir "$work/tmp" -n 3 "$work/in.wav" "$work/out.wav" 2>&1 \
        >/dev/null | awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }'
    rm -f "$work/out.wav" "$work/in.wav"
}
memory=ok
echo "Peak memory of tamrel-cli, 3 passes (maximum resident set size):"
for length in 10 600; do
    kb=$(peak_kb "$length")
    printf '  %4s s of audio: %6s KB\n' "$length" "$kb"
    if ((kb >= target_memory_kb)); then
        memory="over ${target_memory_kb} KB"
    fi
done
echo "Target: under ${target_memory_kb} KB whatever the length: $memory"
