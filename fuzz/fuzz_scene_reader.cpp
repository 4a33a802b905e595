// Reads arbitrary bytes as a scene file (plain or gzip: the reader takes
// both) through ReadSceneFile into a fresh scene of a fresh engine state set
// up as a universe's: port state and a geometry cache per input, over the
// process-wide string lists and localised names of the port resource file. Every drive letter maps into a
// scratch folder of this process that holds the files the seeds include
// (T:\Voriz\Runtime\...), so the input reaches nothing else; the Voriz
// folder is the engine current folder and nothing is writable.
//
// Invariants: the result is 0, -1 or -2; the read leaves no keyword reader,
// no key-clearing range, no include chain and the loading flag as it was;
// the scene's frame count stays at least 1 and its current frame inside it;
// every channel's keys rise strictly from a first key at frame 0.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/channels/KeyTrack.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/Scene.h"
#include "engine/scenefile/SceneReader.h"
#include "fuzz/FuzzSceneUniverse.h"
#include "platform/win32/Win32Path.h"

using fuzz_support::Check;
using fuzz_support::CheckKeyTracks;

namespace {

// Files the seeds name, written once into the scratch folder.
void WriteFixtures(const std::string& root) {
    const std::pair<const char*, const char*> files[] = {
        {"Voriz/Runtime/inc.pz3", "{\nversion { number 4.2 }\nmovieInfo { numFrames 12 }\nreadScript :Runtime:inner.pz3\n}\n"},
        {"Voriz/Runtime/inner.pz3", "{\nsetChannelWarning 1\nreadScript :Runtime:inc.pz3\n}\n"},
        {"Voriz/Runtime/geometries/ball.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"},
        {"Voriz/Runtime/Sounds/voice.wav", "RIFF"},
        {"Voriz/Runtime/pose.p2z", "{ thighLength 1 }\n"},
    };
    for (const auto& [name, text] : files) {
        const std::filesystem::path path = std::filesystem::path(root) / name;
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }
}

bool Setup() {
    const std::string root = fuzz_support::MapSceneDrives("scene");
    if (root.empty()) return false;
    WriteFixtures(root);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Setup();
    Check(ready);
    std::string host;
    Check(Win32MapPath("T:\\Voriz\\input.pz3", &host));
    std::ofstream(host, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));

    const fuzz_support::SceneUniverse universe;
    {
        Scene scene(nullptr, nullptr);
        const int32_t result = ReadSceneFile(&scene, ":input.pz3", 1, nullptr, 1);
        Check(result == 0 || result == kSceneReadFailed || result == kSceneReadNoMemory);
        Check(scene.keywordReader == nullptr);
        Check(scene.keyClearFirst == 0 && scene.keyClearLast == 0);
        CheckKeyTracks(scene);
        const FileIoState& io = GetFileIoState();
        Check(io.includeDepth == 0 && io.includeChain == nullptr);
        Check(io.SceneLoadingFlag == 0);
        if (MovieInfo* movie = scene.movieInfo) {
            Check(movie->GetFrameCount() >= 1);
            Check(movie->GetCurrentFrame() >= 0.0f &&
                  movie->GetCurrentFrame() < static_cast<float>(movie->GetFrameCount()));
        }
    }
    return 0;
}
