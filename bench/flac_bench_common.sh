# SPDX-License-Identifier: GPL-3.0-or-later
# What the FLAC benchmarks share, sourced by them: timing by median of wall times, and the
# reference they are measured against, `flac -d` followed by `flac` of the same file.
# Expects $runs, $minutes and $demo (tamrel-demo-wav); prepare sets $work.

# Stops with the reason unless every program given after the benchmark's name and the flac
# command are there; then makes $work, a folder of the benchmark's own removed at the end.
prepare() {
    local name=$1 program
    shift
    for program in "$@"; do
        if [[ ! -x $program ]]; then
            echo "$name: $program is missing; build it first (cmake --build $build)" >&2
            exit 1
        fi
    done
    if ! command -v flac >/dev/null; then
        echo "$name: the flac command is missing (Debian package 'flac')" >&2
        exit 1
    fi
    work=$(mktemp -d "${DIR:-${TMPDIR:-/tmp}}/tamrel-$name-XXXXXX")
    trap 'rm -rf "$work"' EXIT
}

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# Runs a command $runs times and sets ns to the median of its wall time.
measure() {
    local times=() start end i
    for ((i = 0; i < runs; i++)); do
        start=$(date +%s%N)
        "$@"
        end=$(date +%s%N)
        times+=($((end - start)))
    done
    ns=$(median "${times[@]}")
}

# Makes $work/source.wav, a demo recording of $minutes, and $work/source.flac from it by the
# flac command.
make_sources() {
    "$demo" "$work/source.wav" $((minutes * 60)) >/dev/null
    flac --silent -f -o "$work/source.flac" "$work/source.wav"
}

# Times the command pair on $work/source.flac: sets command_decode, command_encode and
# command_pair (nanoseconds).
measure_command_pair() {
    measure flac --silent -d -f -o "$work/middle.wav" "$work/source.flac"
    command_decode=$ns
    measure flac --silent -f -o "$work/command.flac" "$work/middle.wav"
    command_encode=$ns
    command_pair=$((command_decode + command_encode))
}
