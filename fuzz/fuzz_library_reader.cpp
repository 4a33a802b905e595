// Reads arbitrary bytes as a library file onto a scene that holds a figure
// with two hands: the first byte chooses the reader (pose, face, left hand,
// right hand, generic library file, camera library, light set), the rest
// is the file, put
// where that reader looks (T:\Voriz\Runtime\Libraries\...). Every drive
// letter maps into a scratch folder of this process, as for the scene
// reader; the Voriz folder is the engine current folder and nothing is
// writable.
//
// Invariants: the reader answers 0 or 1; the option word is back to 0x21,
// the file-loading flag as it was; the read leaves no keyword reader and no
// include chain; every channel's keys rise strictly from a first key at
// frame 0; the scene's current frame stays inside its frame count.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/channels/KeyTrack.h"
#include "engine/figures/Figure.h"
#include "engine/figures/FigureLibraryFiles.h"
#include "engine/figures/ObjectLibraryFiles.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/Scene.h"
#include "engine/scenefile/SceneReader.h"
#include "fuzz/FuzzSceneUniverse.h"
#include "platform/win32/Win32Path.h"

using fuzz_support::Check;
using fuzz_support::CheckKeyTracks;

namespace {

std::string KeyedChannel(const char* kind, const char* name, const char* value) {
    return std::string("\t\t") + kind + " " + name + "\n\t\t\t{\n\t\t\tkeys\n\t\t\t\t{\n\t\t\t\tk 0 " + value +
           "\n\t\t\t\tk 5 " + value + "\n\t\t\t\t}\n\t\t\t}\n";
}

std::string Part(const char* name, const char* parent) {
    return std::string("actor ") + name + "\n\t{\n\tname " + name + "\n\ton\n\tparent " + parent +
           "\n\tchannels\n\t\t{\n" + KeyedChannel("taperX", "taperX", "0.4") + KeyedChannel("rotateX", "xrot", "10") +
           KeyedChannel("rotateY", "yrot", "20") + KeyedChannel("rotateZ", "zrot", "30") + "\t\t}\n\t}\n";
}

// A figure of a hip and two hands, a camera under the left hand, 10 frames.
std::string HandsScene() {
    return std::string("{\nversion\n\t{\n\tnumber 4.2\n\t}\nmovieInfo\n\t{\n\tnumFrames 10\n\t}\n") +
           "actor UNIVERSE\n\t{\n\ton\n\t}\nfigureResFile :Runtime:Geometries:Stick.obj\n"
           "actor hip\n\t{\n\tstorageOffset 0 0 0\n\tgeomHandlerGeom 13 hip\n\t}\n"
           "actor lHand\n\t{\n\tstorageOffset 0 0 0\n\tgeomHandlerGeom 13 chest\n\t}\n"
           "actor rHand\n\t{\n\tstorageOffset 0 0 0\n\tgeomHandlerGeom 13 chest\n\t}\n" +
           Part("hip", "UNIVERSE") + Part("lHand", "hip") + Part("rHand", "hip") +
           "figure\n\t{\n\tname Hands\n\troot hip\n\taddChild lHand\n\t\thip\n\taddChild rHand\n\t\thip\n\t}\n"
           "camera HANDCAM\n\t{\n\tname HandCam\n\ton\n\tparent lHand\n\t}\n"
           "doc\n\t{\n\taddActor UNIVERSE\n\taddCamera HANDCAM\n\trootActor UNIVERSE\n\t}\n}\n";
}

void WriteFixtures(const std::string& root) {
    const std::pair<const char*, std::string> files[] = {
        {"Voriz/Hands.pz3", HandsScene()},
        {"Voriz/Runtime/Geometries/Stick.obj",
         "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 2 0\nv 1 2 0\ng hip\nf 1 2 3 4\ng chest\nf 4 3 6 5\n"},
        {"Voriz/Runtime/inc.pz3", "{\nreadScript :Runtime:inc.pz3\n}\n"},
    };
    for (const auto& [name, text] : files) {
        const std::filesystem::path path = std::filesystem::path(root) / name;
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }
    for (const char* folder : {"Pose", "Face", "Hand", "Camera", "Light"}) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(root) / "Voriz/Runtime/Libraries" / folder, ec);
    }
}

bool Setup() {
    const std::string root = fuzz_support::MapSceneDrives("library");
    if (root.empty()) return false;
    WriteFixtures(root);
    return true;
}

// The reader of selector and the file it reads, below T:\Voriz.
struct Reader {
    const char* file;
    uint8_t (*read)(Figure*);
};
const Reader kReaders[] = {
    {"Runtime\\Libraries\\Pose\\input.pz2", [](Figure* f) { return ReadPoseFile(f, "input", nullptr, 0, 1, 0, 0, 1); }},
    {"Runtime\\Libraries\\Face\\input.fc2", [](Figure* f) { return ReadFaceFile(f, "input", nullptr, 0); }},
    {"Runtime\\Libraries\\Hand\\input.hd2", [](Figure* f) { return ReadHandFile(f, "input", nullptr, 1, 0); }},
    {"Runtime\\Libraries\\Hand\\input.hd2", [](Figure* f) { return ReadHandFile(f, "input", nullptr, 0, 0); }},
    {"Runtime\\Libraries\\Pose\\input.lib", [](Figure* f) { return f->ReadLibraryFile("input.lib", nullptr, 0, 0); }},
    {"Runtime\\Libraries\\Camera\\input", [](Figure* f) -> uint8_t {
         return ReadCameraLibraryFile(f->scene, ":Runtime:Libraries:Camera:input", nullptr) ? 1 : 0;
     }},
    {"Runtime\\Libraries\\Light\\input", [](Figure* f) -> uint8_t {
         return LoadLightSet(f->scene, ":Runtime:Libraries:Light:input", nullptr, 1) ? 1 : 0;
     }},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Setup();
    Check(ready);
    if (size < 1) return 0;
    const Reader& reader = kReaders[data[0] % (sizeof kReaders / sizeof kReaders[0])];
    std::string host;
    Check(Win32MapPath((std::string("T:\\Voriz\\") + reader.file).c_str(), &host));
    std::ofstream(host, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));

    const fuzz_support::SceneUniverse universe;
    {
        Scene scene(nullptr, nullptr);
        SceneState& state = GetSceneState();
        state.CurrentScene = &scene;
        state.CurrentMovieInfo = scene.movieInfo;
        Check(ReadSceneFile(&scene, ":Hands.pz3", 0, nullptr, 1) == 0);
        FileIoState& io = GetFileIoState();
        io.SceneFileOptions = kReaderOptionsIdle;
        Check(scene.figures && scene.figures->Count() == 1);
        auto* figure = static_cast<Figure*>(scene.figures->GetAt(1));

        const uint8_t result = reader.read(figure);
        Check(result == 0 || result == 1);
        Check(io.SceneFileOptions == kReaderOptionsIdle);
        Check(state.FileLoadingFlag == 0);
        Check(scene.keywordReader == nullptr);
        Check(io.includeDepth == 0 && io.includeChain == nullptr);
        CheckKeyTracks(scene);
        if (MovieInfo* movie = scene.movieInfo) {
            Check(movie->GetFrameCount() >= 1);
            Check(movie->GetCurrentFrame() >= 0.0f &&
                  movie->GetCurrentFrame() < static_cast<float>(movie->GetFrameCount()));
        }
        state.CurrentScene = nullptr;
        state.CurrentMovieInfo = nullptr;
    }
    return 0;
}
