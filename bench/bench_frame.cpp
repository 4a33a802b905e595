// The render context's frame work against plain memory operations on the
// same bytes, measured in the same run:
//   - Clear of a 640 x 480 frame (colour and depth: the depth base advancing,
//     and an exact depth fill) against memset of the colour and depth bytes;
//   - PresentToWindow of the frame against memcpy of its bytes;
//   - AccumulateFrame and ResolveAccumBuffer per frame.
//
//   bench_frame --benchmark_counters_tabular=true
//
// Each row reports bytes_per_second over the frame's bytes (colour, plus
// depth for the clears); the ratio to the reference row is the figure.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/ProcessState.h"
#include "platform/win32/Win32Window.h"
#include "render/context/RenderContext.h"

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int64_t kFrameBytes = int64_t{kWidth} * kHeight * 4;

struct Frame {
    RenderContext* context = nullptr;
    explicit Frame(bool depth) {
        ResetAllProcessState();
        context = new RenderContext;
        context->SetFrameBuffer(kWidth, kHeight, 32, nullptr, false);
        if (depth) context->CreateDepthBuffer();
    }
    ~Frame() {
        context->Release();
        ResetAllProcessState();
    }
};

void MemsetColourAndDepth(benchmark::State& state) {
    std::vector<uint32_t> colour(size_t(kWidth) * kHeight), depth(colour.size());
    for (auto _ : state) {
        std::memset(colour.data(), 0xC0, colour.size() * 4);
        std::memset(depth.data(), 0, depth.size() * 4);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kFrameBytes * 2);
}
BENCHMARK(MemsetColourAndDepth);

// Arg 0: the depth base advances (a real zeroing every eighth frame);
// arg 1: exact depth clears fill every value.
void Clear(benchmark::State& state) {
    Frame frame(true);
    frame.context->SetIntOption(kOptionExactDepthClear, int32_t(state.range(0)));
    for (auto _ : state) {
        frame.context->Clear(nullptr);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kFrameBytes * 2);
}
BENCHMARK(Clear)->Arg(0)->Arg(1);

void MemcpyFrame(benchmark::State& state) {
    std::vector<uint32_t> source(size_t(kWidth) * kHeight, 0x00804020), destination(source.size());
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), source.size() * 4);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kFrameBytes);
}
BENCHMARK(MemcpyFrame);

void PresentToWindow(benchmark::State& state) {
    Frame frame(false);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "BenchFrame";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "BenchFrame", "", 0, 0, 0, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
    frame.context->Clear(nullptr);
    for (auto _ : state) {
        if (!frame.context->PresentToWindow(window, false)) state.SkipWithError("present failed");
        benchmark::ClobberMemory();
    }
    DestroyWindow(window);
    state.SetBytesProcessed(state.iterations() * kFrameBytes);
}
BENCHMARK(PresentToWindow);

void AccumulateFrame(benchmark::State& state) {
    Frame frame(false);
    frame.context->Clear(nullptr);
    frame.context->ClearAccumBuffer();
    for (auto _ : state) {
        frame.context->AccumulateFrame(0.25f);
        benchmark::ClobberMemory();
        // Keep the sums from saturating between rows.
        if (frame.context->buffers.accumWeight > 64.0f) frame.context->ClearAccumBuffer();
    }
    state.SetBytesProcessed(state.iterations() * kFrameBytes);
}
BENCHMARK(AccumulateFrame);

void ResolveAccumBuffer(benchmark::State& state) {
    Frame frame(false);
    frame.context->Clear(nullptr);
    frame.context->ClearAccumBuffer();
    frame.context->AccumulateFrame(1.0f);
    for (auto _ : state) {
        frame.context->ResolveAccumBuffer(0.0f);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kFrameBytes);
}
BENCHMARK(ResolveAccumBuffer);

}  // namespace
