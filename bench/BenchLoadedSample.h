// The sample scene (data/sample) for the benchmarks that draw it: the
// Voriz folder and Wave.pz3 copied into a scratch folder of the process,
// mapped as drive T: and loaded through a scene cache; the copy is removed
// when the object goes. scene is null (with a message) when the sample
// cannot be read.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "host/LoadedSceneCache.h"
#include "host/VorizSceneInterface.h"
#include "platform/toolbox/ToolboxStartup.h"
#include "platform/win32/Win32Path.h"

struct BenchLoadedSample {
    std::filesystem::path root;
    std::unique_ptr<LoadedSceneCache> cache;
    VorizSceneInterface* loaded = nullptr;
    Scene* scene = nullptr;

    // name: the scratch folder's name before the process id.
    explicit BenchLoadedSample(const char* name) {
        namespace fs = std::filesystem;
        std::error_code ec;
        root = fs::temp_directory_path(ec) / (std::string(name) + std::to_string(::getpid()));
        fs::remove_all(root, ec);
        fs::create_directories(root, ec);
        fs::copy(VORIZ_SAMPLE_DATA "/Voriz", root / "Voriz", fs::copy_options::recursive, ec);
        fs::copy_file(VORIZ_SAMPLE_DATA "/Wave.pz3", root / "Wave.pz3", ec);
        Win32SetDriveRoot('T', root.string().c_str());
        ToolboxSetPortResourceFolder(fs::path(VORIZ_PORT_RESOURCE_FILE).parent_path().string().c_str());
        cache = std::make_unique<LoadedSceneCache>();
        if (cache->StartUniverse(GFile("T:\\Voriz")) != 0 || cache->Load("T:\\Wave.pz3", &loaded) != 0 || !loaded ||
            loaded->MakeCurrent() != 0 || !loaded->scene) {
            std::fprintf(stderr, "the sample cannot be read\n");
            return;
        }
        scene = loaded->scene;
    }
    ~BenchLoadedSample() {
        if (loaded) cache->Release(loaded);
        cache.reset();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    BenchLoadedSample(const BenchLoadedSample&) = delete;
    BenchLoadedSample& operator=(const BenchLoadedSample&) = delete;
};
