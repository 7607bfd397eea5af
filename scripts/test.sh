#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds everything and runs all tests: the unit and window tests under CTest, then the engine's
# layers again under AddressSanitizer and UndefinedBehaviorSanitizer, then each fuzz target for a
# bounded time on a copy of the seed corpus. Some tests mount small file systems, make device
# nodes or give files to another user; run as root (as CI does) to include them, otherwise they
# skip. As root, the cases about permissions run as the user nobody. The last line gives the
# tests that passed, failed and were skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test

jobs=$(nproc)
# The window tests drive real widgets without a display.
export QT_QPA_PLATFORM=offscreen
passed=0
failed=0
skipped=0
corpus=""
# The tally is the last line, also when a step stops the script early.
finish() {
    local status=$?
    [ -z "$corpus" ] || rm -rf "$corpus"
    [ "$status" -eq 0 ] || echo "test.sh: stopped early by a failing step (exit status $status)"
    echo "test.sh: $passed passed, $failed failed, $skipped skipped"
}
trap finish EXIT
# Runs ctest and adds what its tests came to to the tally. A failing test does not stop the
# script: the remaining runs still report, and the script fails at the end.
run_ctest() {
    local out total failures notrun
    out=$(mktemp)
    ctest "$@" --output-on-failure -j"$jobs" | tee "$out" || true
    total=$(sed -n 's/.* \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\2/p' "$out" | tail -n 1)
    failures=$(sed -n 's/.* \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\1/p' "$out" | tail -n 1)
    # ctest counts a skipped test among those that did not fail, and lists it as not run.
    notrun=$(grep -cE '^\s+[0-9]+ - .* \((Skipped|Disabled)\)$' "$out" || true)
    rm -f "$out"
    if [ -z "$total" ]; then
        echo "test.sh: ctest $* reported no tests"
        failed=$((failed + 1))
        return
    fi
    passed=$((passed + total - failures - notrun))
    failed=$((failed + failures))
    skipped=$((skipped + notrun))
}

# The house format, checked before anything is built.
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMREL_TESTS=ON -DTAMREL_BENCH=ON \
    -DTAMREL_WERROR=ON
cmake --build build -j"$jobs"
run_ctest --test-dir build

# Sanitizers: what reads and writes the files (wave, platform, engine), the review's take-back
# and frame reading, the tool's runs (tamrel-cli included), the whole jobs of the reliability
# tests and the fuzz corpus. No window.
sanitized_tests=(wave flac chunks engine platform review cli reliability fuzz)
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMREL_WERROR=ON \
    -DTAMREL_SANITIZE=ON -DTAMREL_GUI=OFF -DTAMREL_BENCH=OFF
cmake --build build-sanitize -j"$jobs" --target \
    wave_tests flac_tests chunk_tests engine_tests restoration_tests platform_tests review_tests \
    cli_tests reliability_tests fuzz_byte_stream fuzz_chunks fuzz_filter_pass fuzz_job fuzz_flac
for dir in "${sanitized_tests[@]}"; do
    run_ctest --test-dir "build-sanitize/tests/$dir"
done

# Fuzzing with libFuzzer (clang), under both sanitizers. A finding is saved as
# build-fuzz/<target>-crash-* (or -timeout-, -oom-) and fails the run.
fuzz_targets=(byte_stream chunks filter_pass job flac)
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DTAMREL_WERROR=ON \
    -DTAMREL_FUZZ=ON -DTAMREL_SANITIZE=ON -DTAMREL_GUI=OFF -DTAMREL_BENCH=OFF
cmake --build build-fuzz -j"$jobs" --target "${fuzz_targets[@]/#/fuzz_}"
corpus=$(mktemp -d)
for target in "${fuzz_targets[@]}"; do
    mkdir "$corpus/$target"
    cp tests/fuzz/corpus/* "$corpus/$target/"
    # A small quarantine keeps the sanitizer's own memory well inside the fuzzer's RSS limit.
    ASAN_OPTIONS=quarantine_size_mb=32 "build-fuzz/tests/fuzz/fuzz_$target" \
        -max_total_time=20 -rss_limit_mb=512 -timeout=5 -print_final_stats=1 \
        -artifact_prefix="build-fuzz/$target-" "$corpus/$target"
done

# Every other step stops the script on a failure; failed tests fail it here.
[ "$failed" -eq 0 ]
