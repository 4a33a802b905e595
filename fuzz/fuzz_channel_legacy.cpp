// Reads the old per-frame channel record from arbitrary bytes through
// OpenStream, plain or gzip-compressed, into a channel of the base class or
// an origin-offset channel. The first byte sets the run: bit 0 stores the
// text gzip-compressed, bit 1 takes the origin-offset channel, bit 2 makes
// the file version 1.0 instead of 4.2 (no initial value), bits 3 to 7 the
// movie's frame count (1 + 4 k). The second byte chooses frames that carry
// keys before the read.
// Invariants checked: every read gives 0 or -1; the key frames never change;
// a key changes its value only when the base channel reads it; the
// origin-offset channel stores nothing at all; a successful read leaves the
// owner marked dirty; a record read twice in a row reads the same way.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/channels/ChannelState.h"
#include "engine/channels/KeyTrack.h"
#include "engine/channels/TransformChannels.h"
#include "engine/fileio/FileIoStateTesting.h"
#include "engine/fileio/OpenStream.h"
#include "engine/figures/Props.h"
#include "engine/port/DynArray.h"
#include "engine/port/PortStateTesting.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "fuzz/FuzzSupport.h"
#include "platform/win32/Win32Path.h"

#define Check(condition) fuzz_support::CheckAt((condition), __LINE__)

namespace {

struct Snapshot {
    std::vector<KeyFrame> keys;
    float minValue = 0.0f;
    float maxValue = 0.0f;
    float initValue = 0.0f;
    float value = 0.0f;
};

Snapshot Take(const Channel& c) {
    Snapshot s;
    for (int32_t i = 0; i < c.keyTrack->KeyCount(); ++i) s.keys.push_back(*c.keyTrack->KeyAt(i));
    s.minValue = c.minValue;
    s.maxValue = c.maxValue;
    s.initValue = c.initValue;
    s.value = c.value;
    return s;
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// One read of the record into channel; the status.
int32_t ReadOnce(Channel* channel, bool offset, Actor* owner) {
    const Snapshot before = Take(*channel);
    owner->flags &= ~kActorDirty;
    std::unique_ptr<FileStream> stream(OpenStream("T:\\Legacy.pz3", kStreamRead, 0));
    Check(stream != nullptr);
    const int32_t status = channel->ReadLegacyValues(stream.get());
    stream->Close();
    Check(status == 0 || status == -1);
    Check(channel->legacyFlag == 0);
    const Snapshot after = Take(*channel);
    Check(after.keys.size() == before.keys.size());
    for (size_t i = 0; i < after.keys.size(); ++i) {
        Check(after.keys[i].frame == before.keys[i].frame);
        Check(after.keys[i].flags == before.keys[i].flags);
        Check(SameBits(after.keys[i].sl, before.keys[i].sl));
        if (offset) Check(SameBits(after.keys[i].value, before.keys[i].value));
    }
    if (offset) {
        Check(SameBits(after.minValue, before.minValue) && SameBits(after.maxValue, before.maxValue));
        Check(SameBits(after.initValue, before.initValue) && SameBits(after.value, before.value));
    } else {
        Check(SameBits(after.value, before.value));
        Check(status != 0 || owner->IsDirty());
    }
    return status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = fuzz_support::MapScratchFolder("channel_legacy");
    Check(ready);
    if (size < 2) return 0;
    const uint8_t header = data[0];
    const uint8_t keyMask = data[1];
    const uint8_t* text = data + 2;
    const size_t textLength = size - 2;
    fuzz_support::WriteMappedFile("T:\\Legacy.pz3", (header & 1) ? fuzz_support::Gzip(text, textLength)
                                             : std::string(reinterpret_cast<const char*>(text), textLength));

    PortStateScope portState;
    SceneStateScope sceneState;
    FileIoStateScope fileState;
    ChannelStateScope channelState;
    fileState.State().SceneFileVersion = (header & 4) ? 1.0f : 4.2f;
    Scene scene(nullptr, nullptr);
    const int32_t frames = 1 + 4 * (header >> 3);
    Check(frames == scene.movieInfo->GetFrameCount() || scene.movieInfo->SetFrameCount(frames, 0, false) == 0);

    const bool offset = (header & 2) != 0;
    auto* owner = static_cast<Actor*>(CreateObjectByType(kPropCode, &scene, nullptr));
    Check(owner != nullptr);
    scene.actors->Append(owner);
    auto* channel = static_cast<Channel*>(CreateObjectByType(offset ? 0x8001Eu : kTranslateXChannelCode, nullptr, nullptr));
    Check(channel != nullptr);
    Check(channel->Init(offset ? "xOffsetA" : "xtran", 1, offset ? 17 : 4, owner, 0));
    owner->AddChannel(channel, 0);
    for (int32_t bit = 0; bit < 8; ++bit) {
        const int32_t frame = bit * frames / 8;
        if ((keyMask >> bit) & 1) Check(channel->keyTrack->SetKey(frame, -1.0f));
    }

    const int32_t first = ReadOnce(channel, offset, owner);
    const Snapshot once = Take(*channel);
    const int32_t second = ReadOnce(channel, offset, owner);
    Check(first == second);
    const Snapshot twice = Take(*channel);
    for (size_t i = 0; i < once.keys.size(); ++i) Check(SameBits(once.keys[i].value, twice.keys[i].value));
    Check(SameBits(once.minValue, twice.minValue) && SameBits(once.maxValue, twice.maxValue));
    Check(SameBits(once.initValue, twice.initValue));
    Check(OutOfMemoryFlag() == 0);
    return 0;
}
