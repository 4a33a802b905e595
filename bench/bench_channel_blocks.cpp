// Channel blocks read by ReadChannelsBlock: 80 actors of 30 channels, each
// channel with a name, values, limits and a keys block of 10 keys, into
// fresh actors (every channel is made by its block); and one channel whose
// keys block holds 1,000 to 20,000 keys (the time per key must stay flat).
// The reference, measured in the same run, is the block reader skipping the
// same text with nothing registered. Allocations per channel block count
// every heap allocation of a read (C++ objects and port arrays alike).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchCountingHeap.h"
#include "bench/BenchTextFiles.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorState.h"
#include "engine/actors/BodyPartActor.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileIoStateTesting.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/KeywordReader.h"
#include "engine/fileio/OpenStream.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "engine/scenefile/ChannelsBlockReader.h"

namespace {

constexpr int32_t kActors = 80;
constexpr int32_t kChannelsPerActor = 30;
constexpr int32_t kKeysPerChannel = 10;
constexpr int32_t kFrames = 30000;

// Twelve keywords for thirty channels per actor: ChannelText wraps around, so channels 0, 12 and
// 24 are all rotateX and differ only in their chan and name numbers.
const char* const kKeywords[] = {"rotateX", "rotateY", "rotateZ", "translateX", "translateY", "translateZ",
                                 "scale",   "scaleX",  "scaleY",  "scaleZ",     "taperX",     "taperY"};

// Builds one keys block, braces included. Key k sits at frame 3k with value 0.5k - 2, so k = 4
// gives frame 12 and value 0; odd keys are spl and even keys lin, so both kinds are read in equal
// measure.
std::string KeysText(int32_t keys) {
    std::string text = "\t\t\tkeys\n\t\t\t\t{\n\t\t\t\tstatic  0\n";
    // Must hold a whole key entry, since snprintf cuts off what does not fit; the longest entry
    // here, with a five-digit frame, takes about half of it.
    char line[96];
    for (int32_t k = 0; k < keys; ++k) {
        std::snprintf(line, sizeof line, "\t\t\t\tk  %d  %g\n\t\t\t\tsl  1\n\t\t\t\t%s\n\t\t\t\tsm\n", k * 3,
                      0.5 * k - 2.0, k % 2 ? "spl" : "lin");
        text += line;
    }
    return text + "\t\t\t\t}\n";
}

// One complete channel: its header line, its settings and a keys block. The limits of ±100000 are
// wide enough for every generated value; the 20,000th key has the value 9997.5.
std::string ChannelText(int32_t c, int32_t keys) {
    char head[256];
    std::snprintf(head, sizeof head,
                  "\t\t%s chan%d\n\t\t\t{\n\t\t\tname Channel %d\n\t\t\tinitValue 0\n\t\t\thidden 0\n"
                  "\t\t\tforceLimits 0\n\t\t\tmin -100000\n\t\t\tmax 100000\n\t\t\ttrackingScale 1\n",
                  kKeywords[static_cast<size_t>(c) % std::size(kKeywords)], c, c);
    return head + KeysText(keys) + "\t\t\t}\n";
}

// kActors channels blocks, one per actor, one after the other.
std::string ActorsText() {
    // The block is built once and appended for each actor, so all actors read identical text: 80 x
    // 30 = 2,400 channel blocks with 24,000 keys.
    std::string block = "\tchannels\n\t\t{\n";
    for (int32_t c = 0; c < kChannelsPerActor; ++c) block += ChannelText(c, kKeysPerChannel);
    block += "\t\t}\n";
    std::string text;
    for (int32_t a = 0; a < kActors; ++a) text += block;
    return text;
}

std::string LongTrackText(int32_t keys) { return "\tchannels\n\t\t{\n" + ChannelText(0, keys) + "\t\t}\n"; }

// Shared by both kinds of input, which is why each needs its own stem; static, so the object
// outlives the single benchmark runs.
BenchTextFiles& Files() {
    static BenchTextFiles files{"voriz-bench-channels-"};
    return files;
}

const BenchFile& ActorsFile() { return Files().Get("actors", "actors.pz3", "", ActorsText); }

const BenchFile& LongTrackFile(int32_t keys) {
    // The key count is part of the stem, so that the texts of different lengths do not stand in
    // for one another.
    const std::string stem = "keys" + std::to_string(keys);
    return Files().Get(stem, stem + ".pz3", "", [keys] { return LongTrackText(keys); });
}

// The engine state and the actors for one benchmark. Members are built in the order declared and
// destroyed in reverse, so the three state scopes exist before the scene and outlast it; keep them
// first.
struct Reading {
    SceneStateScope sceneState;
    ActorStateScope actorState;
    FileIoStateScope fileState;
    Scene scene{nullptr, nullptr};
    std::vector<Actor*> actors;

    Reading() {
        scene.movieInfo->SetFrameCount(kFrames, 0, false);
        // Has to come after the fileState scope is set up, which the member order ensures.
        GetFileIoState().SceneFileOptions = kReaderOptionsSceneRead;
    }
    // The actors were built with a pointer to the scene, so they are deleted here, before the
    // members are destroyed.
    ~Reading() { DropActors(); }
    void DropActors() {
        for (Actor* a : actors) delete a;
        actors.clear();
    }
    // Replaces the actors of the previous iteration. Reusing them would hand the reader actors
    // that already hold channels.
    void MakeActors(int32_t n) {
        DropActors();
        for (int32_t i = 0; i < n; ++i) actors.push_back(new BodyPartActor(&scene, nullptr));
    }
};

// Aborts rather than returning null. The caller owns the stream and has to close and delete it.
FileStream* Open(const BenchFile& file) {
    FileStream* stream = OpenStream(file.winPlain.c_str(), kStreamRead, 0);
    if (!stream) std::abort();
    return stream;
}

// Reads one channels block per actor; the allocations of those reads.
int64_t ReadInto(const BenchFile& file, std::vector<Actor*>& actors, Scene* scene) {
    FileStream* stream = Open(file);
    int64_t made = 0;
    for (Actor* actor : actors) {
        char token[kKeywordBytes];
        // The reader is called with the keyword already consumed, so the stream stands at the
        // opening brace. The file must hold at least one block per actor.
        stream->ReadToken(token, sizeof token);  // "channels"
        KeywordReader outer;
        outer.scene = scene;
        outer.SetCurrentObject(static_cast<SceneObject*>(actor));
        // Taking the difference around this call alone leaves out the allocations of opening the
        // stream and setting up the outer reader, though both count towards the measured time.
        const int64_t before = g_allocations.load();
        ReadChannelsBlock(stream, &outer, "channels", nullptr, nullptr);
        made += g_allocations.load() - before;
    }
    stream->Close();
    delete stream;
    return made;
}

void SkipInto(const BenchFile& file, int32_t blocks) {
    FileStream* stream = Open(file);
    for (int32_t i = 0; i < blocks; ++i) {
        char token[kKeywordBytes];
        stream->ReadToken(token, sizeof token);  // "channels"
        // A new reader for each block, with no keyword registered. Pass the file's own block
        // count, so that the same text is covered as in ReadInto and the rates compare.
        KeywordReader reader;
        reader.ReadBlock(stream);
    }
    stream->Close();
    delete stream;
}

void BM_ChannelBlocks_80Actors(benchmark::State& state) {
    Reading r;
    const BenchFile& file = ActorsFile();
    int64_t allocations = 0;
    for (auto _ : state) {
        // Deleting the old actors and creating new ones stays outside the measured time.
        state.PauseTiming();
        r.MakeActors(kActors);
        state.ResumeTiming();
        allocations = ReadInto(file, r.actors, &r.scene);
    }
    const int64_t blocks = int64_t{kActors} * kChannelsPerActor;
    state.counters["channelBlocks/s"] =
        benchmark::Counter(static_cast<double>(blocks * state.iterations()), benchmark::Counter::kIsRate);
    // Each iteration overwrites allocations, so this is the last read's total over 2,400 blocks,
    // including a share of what the enclosing channels blocks allocate.
    state.counters["allocs/block"] = static_cast<double>(allocations) / static_cast<double>(blocks);
    state.SetBytesProcessed(state.iterations() * file.textBytes);
}

void BM_SkipUnregistered_80Actors(benchmark::State& state) {
    const BenchFile& file = ActorsFile();
    for (auto _ : state) SkipInto(file, kActors);
    const int64_t blocks = int64_t{kActors} * kChannelsPerActor;
    state.counters["channelBlocks/s"] =
        benchmark::Counter(static_cast<double>(blocks * state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(state.iterations() * file.textBytes);
}

void BM_KeysBlock(benchmark::State& state) {
    Reading r;
    const auto keys = static_cast<int32_t>(state.range(0));
    const BenchFile& file = LongTrackFile(keys);
    for (auto _ : state) {
        state.PauseTiming();
        r.MakeActors(1);
        state.ResumeTiming();
        ReadInto(file, r.actors, &r.scene);
    }
    // An inverted rate is elapsed time over keys, in seconds: 20,000 keys in 2 ms give 1e-7, or
    // 100 ns. The channel's header lines are included, and weigh most at 1,000 keys.
    state.counters["ns/key"] = benchmark::Counter(static_cast<double>(keys * state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(state.iterations() * file.textBytes);
}

void BM_SkipUnregistered_Keys(benchmark::State& state) {
    const auto keys = static_cast<int32_t>(state.range(0));
    const BenchFile& file = LongTrackFile(keys);
    for (auto _ : state) SkipInto(file, 1);
    state.counters["ns/key"] = benchmark::Counter(static_cast<double>(keys * state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(state.iterations() * file.textBytes);
}

BENCHMARK(BM_ChannelBlocks_80Actors)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SkipUnregistered_80Actors)->Unit(benchmark::kMillisecond)->UseRealTime();
// The same key counts as the skipping benchmark below, so each row has its reference. Real time
// makes the rates and the inverted counters use the wall clock, waiting on the file included.
BENCHMARK(BM_KeysBlock)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SkipUnregistered_Keys)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
