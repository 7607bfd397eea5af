#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window program answers --help and --version on a machine without a display: no window
# system is asked for, the text goes to standard output and the exit status is 0.
# usage: text_only_test.sh TAMREL VERSION
set -euo pipefail
program=$1
version=$2
fail() {
    echo "text_only_test: $*" >&2
    exit 1
}

# As from a console with no display: Qt would try the X server and abort.
run() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@"
}

for asked in --version -v "-platform offscreen --version" "source.wav --version"; do
    # shellcheck disable=SC2086 # the options are words of their own
    out=$(run $asked 2>&1) || fail "$asked ended with status $?: $out"
    [ "$out" = "Tamrel $version" ] || fail "$asked printed: $out"
done
for asked in --help -h --help-all "-reverse --help"; do
    # shellcheck disable=SC2086
    out=$(run $asked 2>&1) || fail "$asked ended with status $?: $out"
    grep -q '^Usage: .*tamrel \[options\] \[file\]$' <<<"$out" || fail "$asked printed no usage: $out"
    grep -q 'The recording to clean' <<<"$out" || fail "$asked does not describe the file: $out"
    if grep -qi '16-bit stereo' <<<"$out"; then
        fail "$asked names one format only: $out"
    fi
done
