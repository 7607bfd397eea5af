#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times a FLAC file decoded and encoded again through the FLAC layer (tamrel-flac-transcode)
# against `flac -d` followed by `flac` of the same file, in the same run, on a 10-minute 44.1 kHz
# stereo 16-bit demo recording made into FLAC by the flac command. A FLAC job is to stay within
# 2x of the command pair with its passes included, so the layer alone must not be slower than
# the pair (ratio at most 1), and its encoder not slower than the command's default level.
#
# Usage: bench/flac_vs_command.sh [BUILD_DIR]     (default: build/ beside the sources)
# Environment:
#   DIR       where the files go (default: a new folder in $TMPDIR or /tmp)
#   MINUTES   length of the recording (default 10)
#   RUNS      repetitions of each command; the median is reported (default 5)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
transcode=$build/bench/tamrel-flac-transcode
demo=$build/tools/tamrel-demo-wav
minutes=${MINUTES:-10}
runs=${RUNS:-5}

. "$here/flac_bench_common.sh"
prepare flac_vs_command "$transcode" "$demo"

make_sources
rm "$work/source.wav"
cat "$work/source.flac" >/dev/null # in the page cache for every run below

measure_command_pair
measure "$transcode" "$work/source.flac"
layer_decode=$ns
measure "$transcode" "$work/source.flac" "$work/layer.flac"
layer_pair=$ns
layer_encode=$((layer_pair - layer_decode))

printf '%s minutes of 44.1 kHz stereo 16-bit audio, median of %s runs\n' "$minutes" "$runs"
printf '%-34s %9s %9s\n' "what" "seconds" "ratio"
printf '%-34s %9s %9s\n' "flac -d" "$(seconds "$command_decode")" ""
printf '%-34s %9s %9s\n' "flac (default level)" "$(seconds "$command_encode")" ""
printf '%-34s %9s %9s\n' "flac -d + flac" "$(seconds "$command_pair")" 1.00
printf '%-34s %9s %9s\n' "layer: decode" "$(seconds "$layer_decode")" \
    "$(ratio "$layer_decode" "$command_decode")"
printf '%-34s %9s %9s\n' "layer: encode (difference)" "$(seconds "$layer_encode")" \
    "$(ratio "$layer_encode" "$command_encode")"
printf '%-34s %9s %9s\n' "layer: decode + encode" "$(seconds "$layer_pair")" \
    "$(ratio "$layer_pair" "$command_pair")"
printf 'Sizes: flac %s bytes, layer %s bytes\n' "$(stat -c %s "$work/command.flac")" \
    "$(stat -c %s "$work/layer.flac")"
if cmp -s <(flac --silent -d -c --force-raw-format --endian=little --sign=signed "$work/layer.flac") \
    <(flac --silent -d -c --force-raw-format --endian=little --sign=signed "$work/source.flac"); then
    echo "Samples: the layer's file decodes to the source's"
else
    echo "Samples: the layer's file DIFFERS from the source's"
    exit 1
fi
if awk -v r="$(ratio "$layer_pair" "$command_pair")" 'BEGIN { exit !(r > 1) }'; then
    echo "Target (decode + encode no slower than flac -d + flac): missed"
    exit 1
fi
echo "Target (decode + encode no slower than flac -d + flac): met"
