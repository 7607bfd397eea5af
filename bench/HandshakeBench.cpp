// SPDX-License-Identifier: GPL-3.0-or-later
// One status posting's round trip to the main thread: a worker hands work to a main thread that
// waits in its queue's loop, as the command-line tool's does, and waits until it has run. The
// argument is the pause between postings in microseconds: the longer the main thread has been
// idle, the longer it takes to wake.

#include "platform/MainThreadQueue.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

void BM_RunAndWait(benchmark::State& state)
{
    std::atomic<platform::MainThreadQueue*> queue{nullptr};
    std::atomic<bool> stop{false};
    std::thread mainThread([&] {
        platform::MainThreadQueue own;
        queue.store(&own);
        while (!stop.load()) {
            own.RunPending(std::chrono::milliseconds(50));
        }
        queue.store(nullptr);
    });
    while (queue.load() == nullptr) {
        std::this_thread::yield();
    }
    const std::chrono::microseconds pause(state.range(0));
    int ran = 0;
    for (auto _ : state) {
        // Busy, as a pass is between postings, rather than asleep.
        const auto resume = std::chrono::steady_clock::now() + pause;
        while (std::chrono::steady_clock::now() < resume) {
        }
        const auto start = std::chrono::steady_clock::now();
        queue.load()->RunAndWait([&] { ++ran; });
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    stop.store(true);
    queue.load()->RunAndWait([] {});
    mainThread.join();
    benchmark::DoNotOptimize(ran);
}

// A fixed count: with manual time, a faster handshake would otherwise buy more long pauses.
BENCHMARK(BM_RunAndWait)
    ->Arg(0)
    ->Arg(300)
    ->Arg(3000)
    ->Iterations(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
