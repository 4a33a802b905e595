// Reads an old-layout parameter list from arbitrary bytes through OpenStream,
// plain or gzip-compressed, into an actor that has the standard channels: a
// body part, or a prop (whose list starts with a token and a word), after
// whose list the rest is read word by word.
// The first byte sets the run: bit 0 stores the text gzip-compressed, bit 1
// makes the file version 1.0 instead of 4.2 (no initial values), bits 2 to 6
// the movie's frame count (1 + k), bit 7 reads into a prop.
// Invariants checked: the read gives 0 or -1; the actor keeps its channels,
// in order, and every track keeps its key frames; nothing runs out of memory;
// a list read twice in a row gives the same status; every word read after a
// prop's list answers 0 or -1, holds at most 31 characters and none of NUL,
// LF, CR or space, and a word that answers 0 is followed by one of those.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/channels/ChannelState.h"
#include "engine/channels/KeyTrack.h"
#include "engine/fileio/FileIoStateTesting.h"
#include "engine/fileio/OpenStream.h"
#include "engine/figures/Prop.h"
#include "engine/math/MathStateTesting.h"
#include "engine/names/NamesState.h"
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

// The channels of the actor and the key frames of each.
struct Shape {
    std::vector<const Channel*> channels;
    std::vector<std::vector<int32_t>> frames;
};

Shape Take(const Actor& actor) {
    Shape s;
    for (int32_t i = 1; i <= actor.channels->Count(); ++i) {
        const auto* c = static_cast<const Channel*>(actor.channels->GetAt(i));
        s.channels.push_back(c);
        std::vector<int32_t> frames;
        for (int32_t k = 0; k < c->keyTrack->KeyCount(); ++k) frames.push_back(c->keyTrack->KeyAt(k)->frame);
        s.frames.push_back(frames);
    }
    return s;
}

bool EndsWord(int32_t c) { return c == '\0' || c == '\n' || c == '\r' || c == ' '; }

// The words after a prop's list, up to the end of the stream.
void ReadWords(FileStream* stream) {
    char word[kStreamWordBytes + 1];
    for (;;) {
        word[kStreamWordBytes] = '\x7f';
        const int32_t result = ReadStreamWord(stream, word);
        Check(result == 0 || result == -1);
        Check(word[kStreamWordBytes] == '\x7f');
        const size_t length = std::strlen(word);
        Check(length < static_cast<size_t>(kStreamWordBytes));
        for (size_t i = 0; i < length; ++i) Check(!EndsWord(static_cast<unsigned char>(word[i])));
        if (result == -1) break;
        // The character that ended the word is next.
        Check(EndsWord(stream->Getc()));
    }
}

int32_t ReadOnce(Actor* actor, bool prop) {
    const Shape before = Take(*actor);
    std::unique_ptr<FileStream> stream(OpenStream("T:\\Parms.pz3", kStreamRead, 0));
    Check(stream != nullptr);
    const int32_t status = actor->ReadParameterList(stream.get());
    if (prop) ReadWords(stream.get());
    stream->Close();
    Check(status == 0 || status == -1);
    const Shape after = Take(*actor);
    Check(after.channels == before.channels);
    Check(after.frames == before.frames);
    return status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = fuzz_support::MapScratchFolder("parameter_list");
    Check(ready);
    if (size < 1) return 0;
    const uint8_t header = data[0];
    const uint8_t* text = data + 1;
    const size_t textLength = size - 1;
    fuzz_support::WriteMappedFile("T:\\Parms.pz3", (header & 1) ? fuzz_support::Gzip(text, textLength)
                                            : std::string(reinterpret_cast<const char*>(text), textLength));

    PortStateScope portState;
    SceneStateScope sceneState;
    FileIoStateScope fileState;
    ChannelStateScope channelState;
    MathStateScope mathState;
    NamesStateScope namesState;
    fileState.State().SceneFileVersion = (header & 2) ? 1.0f : 4.2f;
    Scene scene(nullptr, nullptr);
    const int32_t frames = 1 + ((header >> 2) & 31);
    const bool prop = (header & 0x80) != 0;
    Check(frames == scene.movieInfo->GetFrameCount() || scene.movieInfo->SetFrameCount(frames, 0, false) == 0);

    auto* actor = static_cast<Actor*>(CreateObjectByType(prop ? kPropCode : kBodyPartCode, &scene, nullptr));
    Check(actor != nullptr);
    scene.actors->Append(actor);
    if (prop) actor->InitDefaults();
    actor->CreateStandardChannels();
    Check(actor->channels->Count() == 10);

    const int32_t first = ReadOnce(actor, prop);
    const int32_t second = ReadOnce(actor, prop);
    Check(first == second);
    Check(OutOfMemoryFlag() == 0);
    return 0;
}
