// Reads arbitrary bytes as a scene file and, when the read succeeds, writes
// the scene with WriteScene and reads it back, twice: input -> S1 -> W1 -> S2
// -> W2 -> S3 -> W3. The first round may drop what the format cannot carry
// (an infinite value, say); from then on the text is stable. Each read goes
// into a fresh scene of a fresh engine state set up as a universe's, over the
// process-wide string lists and localised names of the port resource file.
// Every drive letter maps into a scratch folder of this process (as for the
// scene reader's target); its T:\Voriz is the engine current folder and the
// only writable one.
//
// Invariants: nothing crashes; every written scene reads back with result
// 0; W2 and W3 are equal byte for byte; no temporary file stays.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/fileio/OpenSceneStream.h"
#include "engine/scene/Scene.h"
#include "engine/scenefile/SceneReader.h"
#include "engine/scenefile/SceneWriter.h"
#include "fuzz/FuzzSceneUniverse.h"
#include "platform/win32/Win32Path.h"

using fuzz_support::CheckAt;

#define CHECK(condition) CheckAt((condition), __LINE__)

namespace {

bool Setup() {
    const std::string root = fuzz_support::MapSceneDrives("round-trip");
    if (root.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(root) / "Voriz", ec);
    return !ec;
}

std::string HostText(const char* winPath) {
    std::string host;
    CHECK(Win32MapPath(winPath, &host));
    std::ifstream in(host, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Reads the engine path into a fresh state and scene. When it reads (0) and
// out is given, writes the scene to out (a file of T:\Voriz) and sets
// *written to the file's bytes. The read's result.
int32_t ReadAndWrite(const char* path, const char* out, std::string* written) {
    const fuzz_support::SceneUniverse universe(true);
    int32_t result = 0;
    {
        Scene scene(nullptr, nullptr);
        // Read as the host reads a scene: the new scene left the options
        // idle, which would read the file as a library into its figure.
        GetFileIoState().SceneFileOptions = kReaderOptionsSceneRead;
        result = ReadSceneFile(&scene, path, 1, nullptr, 0);
        if (result == 0 && out) {
            GetFileIoState().SceneFileOptions = kReaderOptionsIdle;
            std::unique_ptr<FileStream> stream(OpenSceneStream(out, 1, nullptr, 0));
            CHECK(stream != nullptr);
            CHECK(WriteScene(&scene, stream.get(), 0));
            stream.reset();
            *written = HostText((std::string("T:\\Voriz\\") + (out + 1)).c_str());
        }
    }
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Setup();
    CHECK(ready);
    std::string host;
    CHECK(Win32MapPath("T:\\Voriz\\input.pz3", &host));
    std::ofstream(host, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));

    std::string first, second, third;
    if (ReadAndWrite(":input.pz3", ":w1.pz3", &first) != 0) return 0;
    CHECK(ReadAndWrite(":w1.pz3", ":w2.pz3", &second) == 0);
    CHECK(ReadAndWrite(":w2.pz3", ":w3.pz3", &third) == 0);
    CHECK(second == third);
    for (const auto& entry : std::filesystem::directory_iterator(Win32DriveRoot('T') + "/Voriz"))
        CHECK(entry.path().extension() != ".TMP");
    return 0;
}
