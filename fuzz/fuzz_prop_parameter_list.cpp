// Reads a prop's parameter list, then words, from arbitrary bytes through
// OpenStream, plain or gzip-compressed. The first byte sets the run: bit 0
// stores the text gzip-compressed, bit 1 gives the prop its default
// channels before the read.
// Invariants checked: the parameter list answers 0 or -1; every word read
// after it answers 0 or -1, holds at most 31 characters and none of NUL,
// LF, CR or space, and a word that answers 0 is followed by one of those
// four characters; no allocation fails.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "engine/fileio/FileIoStateTesting.h"
#include "engine/fileio/OpenStream.h"
#include "engine/figures/Prop.h"
#include "engine/port/DynArray.h"
#include "engine/port/PortStateTesting.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "fuzz/FuzzSupport.h"
#include "platform/win32/Win32Path.h"

#define Check(condition) fuzz_support::CheckAt((condition), __LINE__)

namespace {

bool EndsWord(int32_t c) { return c == '\0' || c == '\n' || c == '\r' || c == ' '; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = fuzz_support::MapScratchFolder("prop_parameter_list");
    Check(ready);
    if (size < 1) return 0;
    const uint8_t header = data[0];
    const uint8_t* text = data + 1;
    const size_t textLength = size - 1;
    fuzz_support::WriteMappedFile("T:\\Params.txt", (header & 1) ? fuzz_support::Gzip(text, textLength)
                                             : std::string(reinterpret_cast<const char*>(text), textLength));

    PortStateScope portState;
    SceneStateScope sceneState;
    FileIoStateScope fileState;
    Scene scene(nullptr, nullptr);
    auto* prop = static_cast<Prop*>(CreateObjectByType(kPropCode, &scene, nullptr));
    Check(prop != nullptr);
    scene.actors->Append(prop);
    prop->InitDefaults();
    if (header & 2) prop->CreateDefaultChannels("yzx", "scale", "yrot", "zrot", "xrot");

    std::unique_ptr<FileStream> stream(OpenStream("T:\\Params.txt", kStreamRead, 0));
    Check(stream != nullptr);
    const int32_t status = prop->ReadParameterList(stream.get());
    Check(status == 0 || status == -1);

    char word[kStreamWordBytes + 1];
    for (;;) {
        word[kStreamWordBytes] = '\x7f';
        const int32_t result = ReadStreamWord(stream.get(), word);
        Check(result == 0 || result == -1);
        Check(word[kStreamWordBytes] == '\x7f');
        const size_t length = std::strlen(word);
        Check(length < static_cast<size_t>(kStreamWordBytes));
        for (size_t i = 0; i < length; ++i) Check(!EndsWord(static_cast<unsigned char>(word[i])));
        if (result == -1) break;
        // The character that ended the word is next.
        Check(EndsWord(stream->Getc()));
    }
    stream->Close();
    Check(OutOfMemoryFlag() == 0);
    return 0;
}
