// Reads INTERPINFO blocks from arbitrary bytes through OpenStream, plain or
// gzip-compressed, into one key track, then evaluates it. The first byte
// sets the run: bit 0 stores the text gzip-compressed, bit 1 makes the file
// version 4.2 (with "sl" values) instead of 1.3, bit 2 turns
// "loopInterpolation" on, bits 3 to 7 the movie's frame count (1 + 8 k).
// Invariants checked: every read gives 0 or -1; a failed read leaves the
// track as it was; after any read the track has a key at frame 0 and rising
// frames; ValueAt is finite at frames around and between the keys; a track
// with moderate sl values survives a write and read back unchanged; value
// tables and retiming keep the key invariants.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/channels/KeyTrack.h"
#include "engine/fileio/FileIoStateTesting.h"
#include "engine/fileio/OpenStream.h"
#include "engine/port/DynArray.h"
#include "engine/port/PortStateTesting.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "fuzz/FuzzSupport.h"
#include "platform/win32/Win32Path.h"

// A failed check names its line, then aborts so libFuzzer keeps the input.
#define Check(condition) fuzz_support::CheckAt((condition), __LINE__)


namespace {

constexpr int32_t kMaxBlocks = 4;

std::vector<KeyFrame> Snapshot(const KeyTrack& track) {
    std::vector<KeyFrame> keys;
    for (int32_t i = 0; i < track.KeyCount(); ++i) keys.push_back(*track.KeyAt(i));
    return keys;
}

bool SameKeys(const std::vector<KeyFrame>& a, const KeyTrack& track) {
    if (static_cast<int32_t>(a.size()) != track.KeyCount()) return false;
    for (int32_t i = 0; i < track.KeyCount(); ++i) {
        const KeyFrame& k = *track.KeyAt(i);
        if (std::memcmp(&k, &a[static_cast<size_t>(i)], sizeof k) != 0) return false;
    }
    return true;
}

void CheckKeyInvariants(const KeyTrack& track) {
    Check(track.KeyCount() >= 1);
    Check(track.KeyAt(0)->frame == 0);
    for (int32_t i = 1; i < track.KeyCount(); ++i) Check(track.KeyAt(i)->frame > track.KeyAt(i - 1)->frame);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = fuzz_support::MapScratchFolder("interpinfo");
    Check(ready);
    if (size < 1) return 0;
    const uint8_t header = data[0];
    const uint8_t* text = data + 1;
    const size_t textLength = size - 1;
    fuzz_support::WriteMappedFile("T:\\keys.pz3", (header & 1) ? fuzz_support::Gzip(text, textLength)
                                          : std::string(reinterpret_cast<const char*>(text), textLength));

    PortStateScope portState;
    SceneStateScope sceneState;
    FileIoStateScope fileState;
    fileState.State().SceneFileVersion = (header & 2) ? 4.2f : 1.3f;
    Scene scene(nullptr, nullptr);
    scene.display.loopInterpolation = (header & 4) ? 1 : 0;
    const int32_t frames = 1 + 8 * (header >> 3);
    Check(frames == 1 || scene.movieInfo->SetFrameCount(frames, 0, false) == 0);

    KeyTrack* track = KeyTrack::Create();
    Check(track != nullptr);
    std::unique_ptr<FileStream> stream(OpenStream("T:\\keys.pz3", kStreamRead, 0));
    Check(stream != nullptr);
    for (int32_t block = 0; block < kMaxBlocks; ++block) {
        const std::vector<KeyFrame> before = Snapshot(*track);
        const int32_t status = track->ReadInterpInfo(stream.get());
        Check(status == 0 || status == -1);
        if (status != 0) {
            Check(SameKeys(before, *track));
            break;
        }
        CheckKeyInvariants(*track);
    }
    stream->Close();
    Check(OutOfMemoryFlag() == 0);

    // Values from the data, so that evaluation has something to shape.
    for (int32_t i = 0; i < track->KeyCount(); ++i) {
        const auto byte = static_cast<int8_t>(data[static_cast<size_t>(i) % size]);
        track->keys[i].value = static_cast<float>(byte) / 4.0f;
    }
    track->changed = 1;
    const int32_t last = track->KeyAt(track->KeyCount() - 1)->frame;
    auto finite = [&](float f) { Check(std::isfinite(track->ValueAt(f))); };
    for (float f = -2.0f; f <= static_cast<float>(frames) + 2.0f; f += 0.5f) finite(f);
    for (int32_t i = 0; i < track->KeyCount() && i < 64; ++i) {
        const float k = static_cast<float>(track->KeyAt(i)->frame);
        finite(k);
        finite(k + 0.5f);
        finite(k - 0.25f);
    }
    finite(static_cast<float>(last) + 1.5f);

    // Write and read back, for sl values that print and read exactly enough.
    bool moderate = true;
    for (int32_t i = 0; i < track->KeyCount(); ++i) moderate = moderate && std::fabs(track->KeyAt(i)->sl) < 1e6f;
    if (moderate && track->KeyCount() <= 4096) {
        std::string host;
        Check(Win32MapPath("T:\\out.pz3", &host));
        {
            std::unique_ptr<FileStream> out(OpenStream("T:\\out.pz3", kStreamWrite, 0));
            Check(out != nullptr);
            track->WriteInterpInfo(out.get());
            out->Close();
        }
        Check(fileState.State().WriteFailedFlag == 0);
        fileState.State().SceneFileVersion = 4.2f;
        std::unique_ptr<FileStream> in(OpenStream("T:\\out.pz3", kStreamRead, 0));
        Check(in != nullptr);
        char word[16] = {};
        Check(in->ReadToken(word, sizeof word) && std::strcmp(word, "INTERPINFO") == 0);
        KeyTrack* copy = KeyTrack::Create();
        Check(copy != nullptr);
        Check(copy->ReadInterpInfo(in.get()) == 0);
        Check(copy->KeyCount() == track->KeyCount());
        for (int32_t i = 0; i < copy->KeyCount(); ++i) {
            Check(copy->KeyAt(i)->frame == track->KeyAt(i)->frame);
            Check(copy->KeyAt(i)->flags == track->KeyAt(i)->flags);
            Check(std::fabs(copy->KeyAt(i)->sl - track->KeyAt(i)->sl) <= 1e-6f * (1.0f + std::fabs(track->KeyAt(i)->sl)) + 1e-6f);
        }
        in->Close();
        copy->Release();
    }

    // Value table over the movie, then a retime of part of it.
    std::vector<float> table(static_cast<size_t>(frames), 0.0f);
    for (int32_t i = 0; i < track->KeyCount() && track->KeyAt(i)->frame < frames; ++i)
        table[static_cast<size_t>(track->KeyAt(i)->frame)] = track->KeyAt(i)->value;
    track->BakeValues(table.data(), frames, -100.0f, 100.0f, true, true);
    CheckKeyInvariants(*track);
    // An infinite sl (a number too large for a float) is an infinite tension.
    bool finiteSl = true;
    for (int32_t i = 0; i < track->KeyCount(); ++i) finiteSl = finiteSl && std::isfinite(track->KeyAt(i)->sl);
    for (float v : table) Check(!finiteSl || (std::isfinite(v) && v >= -100.0f && v <= 100.0f));
    const int32_t a = size > 2 ? data[1] % frames : 0;
    const int32_t b = a + (size > 3 ? data[2] % 8 : 0);
    track->RetimeKeys(a, b, a / 2, b + 3);
    CheckKeyInvariants(*track);
    finite(static_cast<float>(frames) / 2.0f);
    track->Release();
    return 0;
}
