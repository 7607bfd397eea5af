#!/usr/bin/env bash
# Times whole tamrel-cli jobs of 1, 2 and 3 passes on a 10-minute demo recording against cat of
# the same file in the same run, prints the ratio per pass, and reports the tool's peak memory.
#
# Usage: bench/job_vs_cat.sh [BUILD_DIR]     (default: build/ beside the sources)
# Environment: SECONDS_OF_AUDIO (default 600), RUNS (best of, default 3),
#              WORK_DIR (where the recording goes; default $TMPDIR or /tmp).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
cli=$build/cli/tamrel-cli
demo=$build/tools/tamrel-demo-wav
length=${SECONDS_OF_AUDIO:-600}
runs=${RUNS:-3}
target_ratio=4
target_memory_kb=8192

for program in "$cli" "$demo"; do
    if [[ ! -x $program ]]; then
        echo "job_vs_cat: $program is missing; build it first (cmake --build $build)" >&2
        exit 1
    fi
done

work=$(mktemp -d "${WORK_DIR:-${TMPDIR:-/tmp}}/tamrel-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp"
source_file=$work/long.wav
"$demo" "$source_file" "$length" >/dev/null
"$demo" "$work/short.wav" 10 >/dev/null
bytes=$(stat -c %s "$source_file")

# Nanoseconds of the fastest of $runs runs of a command; $cleanup runs after each, untimed.
cleanup=:
fastest() {
    local best=0 start end i
    for ((i = 0; i < runs; i++)); do
        start=$(date +%s%N)
        "$@"
        end=$(date +%s%N)
        $cleanup
        if ((best == 0 || end - start < best)); then
            best=$((end - start))
        fi
    done
    echo "$best"
}

seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

cat_to_null() { cat "$source_file" >/dev/null; }
cat_to_file() { cat "$source_file" >"$work/copy.wav"; }
job() { "$cli" -q -y --temp-dir "$work/tmp" -n "$1" "$source_file" "$work/out.wav"; }

cat_to_null # brings the file into the page cache, as it is for every run below
cat_null_ns=$(fastest cat_to_null)
cleanup="rm -f $work/copy.wav"
cat_file_ns=$(fastest cat_to_file)

echo "Source: $length s of 16-bit stereo at 44100 Hz, $bytes bytes (best of $runs runs each)"
printf '  cat FILE > /dev/null   %8s s\n' "$(seconds "$cat_null_ns")"
printf '  cat FILE > COPY        %8s s\n' "$(seconds "$cat_file_ns")"
echo
printf '%-7s %10s %10s %24s %24s\n' passes "job (s)" "per pass" "per pass / cat>/dev/null" "per pass / cat>COPY"
cleanup="rm -f $work/out.wav"
verdict=ok
for passes in 1 2 3; do
    ns=$(fastest job "$passes")
    per_pass=$((ns / passes))
    to_null=$(ratio "$per_pass" "$cat_null_ns")
    to_file=$(ratio "$per_pass" "$cat_file_ns")
    printf '%-7s %10s %10s %24s %24s\n' "$passes" "$(seconds "$ns")" "$(seconds "$per_pass")" \
        "$to_null" "$to_file"
    if awk -v r="$to_null" -v t="$target_ratio" 'BEGIN { exit !(r > t) }'; then
        verdict="over ${target_ratio}x"
    fi
done
echo "Target: a whole job within ${target_ratio}x of cat per pass (against cat > /dev/null): $verdict"
echo

if [[ ! -x /usr/bin/time ]]; then
    echo "Peak memory: not measured, /usr/bin/time is missing (Debian package 'time')"
    exit 0
fi
peak_kb() {
    /usr/bin/time -v "$cli" -q -y --temp-dir "$work/tmp" -n 3 "$1" "$work/out.wav" 2>&1 >/dev/null |
        awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }'
    rm -f "$work/out.wav"
}
long_kb=$(peak_kb "$source_file")
short_kb=$(peak_kb "$work/short.wav")
memory=ok
for kb in "$long_kb" "$short_kb"; do
    if ((kb >= target_memory_kb)); then
        memory="over ${target_memory_kb} KB"
    fi
done
echo "Peak memory of tamrel-cli, 3 passes (maximum resident set size):"
printf '  %4s s of audio: %6s KB\n' "$length" "$long_kb" 10 "$short_kb"
echo "Target: under ${target_memory_kb} KB whatever the length: $memory"
