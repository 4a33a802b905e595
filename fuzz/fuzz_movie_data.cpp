// Runs MovieInfo::ReadOldMovieData over arbitrary bytes read through
// OpenStream, plain or gzip-compressed. The first byte sets the run: bit 0
// stores the text gzip-compressed, bit 1 sets the merge-load flag, bit 2
// makes the file version 2.0 (the reader then reads nothing), bits 3 to 7
// the frame count before the read (1 to 32). Invariants checked: the stream
// is still open after the read, the frame count stays at least 1, the loop
// range and the current frame stay inside it, a version-2.0 file changes
// nothing and a merge never shrinks the count.
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "engine/fileio/FileIoStateTesting.h"
#include "engine/fileio/OpenStream.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "fuzz/FuzzSupport.h"
#include "platform/win32/Win32Path.h"

using fuzz_support::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = fuzz_support::MapScratchFolder("movie");
    Check(ready);
    if (size < 1) return 0;
    const uint8_t header = data[0];
    const uint8_t* text = data + 1;
    const size_t textLength = size - 1;

    std::string host;
    Check(Win32MapPath("T:\\movie.pz3", &host));
    const std::string bytes = (header & 1) ? fuzz_support::Gzip(text, textLength)
                                           : std::string(reinterpret_cast<const char*>(text), textLength);
    std::ofstream(host, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));

    SceneStateScope sceneState;
    FileIoStateScope fileState;
    fileState.State().KeepSceneSettings = (header & 2) ? 1 : 0;
    fileState.State().SceneFileVersion = (header & 4) ? 2.0f : 1.0f;

    Scene scene(nullptr, nullptr);
    MovieInfo* movie = scene.movieInfo;
    Check(movie != nullptr);
    const int32_t before = 1 + (header >> 3);
    Check(before == 1 || movie->SetFrameCount(before, 0, false) == 0);

    std::unique_ptr<FileStream> stream(OpenStream("T:\\movie.pz3", kStreamRead, 0));
    Check(stream != nullptr);
    const int32_t status = movie->ReadOldMovieData(stream.get());
    Check(status == 0 || status == kOldMovieDataBadNumber);
    Check(stream->IsOpen());

    const int32_t count = movie->GetFrameCount();
    Check(count >= 1);
    Check(movie->loopStart >= 0 && movie->loopStart < count);
    Check(movie->loopEnd < count);
    Check(movie->GetCurrentFrame() >= 0.0f && movie->GetCurrentFrame() < static_cast<float>(count));
    if (header & 4) Check(count == before && status == 0);
    if (header & 2) Check(count >= before);
    stream->Close();
    return 0;
}
