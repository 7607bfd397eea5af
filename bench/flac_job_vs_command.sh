#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times a whole FLAC job (tamrel-cli from a FLAC source to a FLAC target: decoding, the passes,
# encoding, saving) against `flac -d` followed by `flac` of the same file, in the same run, on a
# demo recording (44.1 kHz stereo 16-bit) made into FLAC by the flac command. The job is to stay
# within 2x of the command pair. The same job on WAV files is shown beside it, for what the two
# FLAC stages add.
#
# Usage: bench/flac_job_vs_command.sh [BUILD_DIR]     (default: build/ beside the sources)
# Environment:
#   DIR       where the files go (default: a new folder in $TMPDIR or /tmp)
#   MINUTES   length of the recording (default 10)
#   RUNS      repetitions of each command; the median is reported (default 5)
#   PASSES    passes of the job (default 3, the tool's default preset)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
cli=$build/cli/tamrel-cli
demo=$build/tools/tamrel-demo-wav
minutes=${MINUTES:-10}
runs=${RUNS:-5}
passes=${PASSES:-3}

. "$here/flac_bench_common.sh"
prepare flac_job_vs_command "$cli" "$demo"
mkdir "$work/tmp"

make_sources
cat "$work/source.flac" "$work/source.wav" >/dev/null # in the page cache for every run below

measure_command_pair
job() { "$cli" -q -y -n "$passes" --temp-dir "$work/tmp" "$@"; }
measure job "$work/source.flac" "$work/job.flac"
flac_job=$ns
measure job "$work/source.wav" "$work/job.wav"
wav_job=$ns

printf '%s minutes of 44.1 kHz stereo 16-bit audio, %s passes, median of %s runs\n' \
    "$minutes" "$passes" "$runs"
printf '%-34s %9s %9s\n' "what" "seconds" "ratio"
printf '%-34s %9s %9s\n' "flac -d + flac" "$(seconds "$command_pair")" 1.00
printf '%-34s %9s %9s\n' "job: FLAC to FLAC" "$(seconds "$flac_job")" \
    "$(ratio "$flac_job" "$command_pair")"
printf '%-34s %9s %9s\n' "job: WAV to WAV (for comparison)" "$(seconds "$wav_job")" \
    "$(ratio "$wav_job" "$command_pair")"
if cmp -s <(flac --silent -d -c --force-raw-format --endian=little --sign=signed "$work/job.flac") \
    <(tail -c +45 "$work/job.wav"); then
    echo "Samples: the FLAC job's target decodes to the WAV job's"
else
    echo "Samples: the FLAC job's target DIFFERS from the WAV job's"
    exit 1
fi
if awk -v r="$(ratio "$flac_job" "$command_pair")" 'BEGIN { exit !(r > 2) }'; then
    echo "Target (FLAC job within 2x of flac -d + flac): missed"
    exit 1
fi
echo "Target (FLAC job within 2x of flac -d + flac): met"
