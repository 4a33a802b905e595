// The frame loop of the benchmarks that walk a scene's frames: step(frame)
// on frames 0 to count - 1, over and over while the benchmark runs. The
// first frame, which may make storage, is stepped before the clock starts;
// started() runs then (where a counter takes its starting value).
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

struct FrameRun {
    int64_t frames = 0;     // timed
    double perFrame = 0.0;  // seconds
};

template <class Step, class Started>
FrameRun RunFrameLoop(benchmark::State& state, long count, Step&& step, Started&& started) {
    long frame = 0;
    step(frame++);
    started();
    FrameRun run;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        step(frame);
        frame = (frame + 1) % count;
        ++run.frames;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.perFrame = run.frames ? seconds / static_cast<double>(run.frames) : 0.0;
    return run;
}

template <class Step>
FrameRun RunFrameLoop(benchmark::State& state, long count, Step&& step) {
    return RunFrameLoop(state, count, step, [] {});
}
