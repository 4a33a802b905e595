// Imports arbitrary bytes as a scene file the way the host's importer does:
// the bytes become T:\input.pz3 beside T:\Voriz, a copy of the sample
// Voriz folder merged with the test scene's (made once, with its program
// file, which the host profile names); a scene reader opens the file
// through the module's loaded-scene cache, lists its objects, builds a mesh
// at the first frame and updates its vertices at the last. Every drive
// letter maps into the scratch folder of this process, so the input reaches
// nothing else. The universe is started by the first open and kept, as in
// the module.
//
// Invariants: a failed step leaves a status and an error text; a failed
// open leaves no scene and a cache without entries; every face index of the
// built mesh lies inside its vertices, texture vertices and normals (normal
// 0 is never used) and every material index inside the native material's
// entries; a failed update leaves the mesh's vertices and normals as they
// were, a successful one gives the vertices and normals of a fresh build at
// the last frame; closing empties the cache.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "host/LoadedSceneCache.h"
#include "host/VorizSceneInterface.h"
#include "host/VorizSceneReader.h"
#include "platform/host/CWinApp.h"
#include "platform/host/Emulated3DSMesh.h"
#include "platform/host/HostProgram.h"
#include "platform/toolbox/ToolboxStartup.h"
#include "platform/win32/Win32Path.h"

namespace {

#define CHECK(condition) fuzz_support::CheckAt((condition), __LINE__)

bool Setup() {
    if (!fuzz_support::MapScratchFolder("scene-import")) return false;
    const std::string root = Win32DriveRoot('T');
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        if (!Win32SetDriveRoot(letter, root.c_str()) || !HostSetDriveRoot(letter, root.c_str())) return false;
    // The sample's folder, with the test scene's files beside it.
    for (const char* folder : {VORIZ_SAMPLE_DATA "/Voriz", VORIZ_SCENE_DATA "/Voriz"}) {
        std::error_code ec;
        std::filesystem::copy(folder, std::filesystem::path(root) / "Voriz",
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing,
                              ec);
        if (ec) return false;
    }
    ToolboxSetPortResourceFolder(std::filesystem::path(VORIZ_PORT_RESOURCE_FILE).parent_path().string().c_str());
    AfxGetApp()->WriteProfileString(kVorizProfileSection, kVorizPathKey, "T:\\Voriz\\Voriz.exe");
    return true;
}

// The index lies in 0..count-1.
bool Inside(long index, long count) { return index >= 0 && index < count; }

void CheckFaces(const Emulated3DSMesh& mesh) {
    const EmulatedMaterial3DS* native = const_cast<Emulated3DSMesh&>(mesh).native_material();
    CHECK(native != nullptr);
    for (long f = 0; f < mesh.faceCount; ++f) {
        for (int k = 0; k < 3; ++k) {
            CHECK(Inside(mesh.faces[f].index[k], mesh.vertexCount));
            const long t = mesh.texFaces[f].index[k];
            CHECK(t == kUnsetIndex || Inside(t, mesh.texvertCount));
            const long n = mesh.normalFaces[f].index[k];
            CHECK(n == kUnsetIndex || (n >= 1 && n < mesh.normalsCount));
        }
        CHECK(mesh.faceMaterials[f] == 0 || Inside(mesh.faceMaterials[f], native->entryCount()));
    }
}

std::vector<Vector3D> Points(const Vector3D* points, long count) {
    return count > 0 ? std::vector<Vector3D>(points, points + count) : std::vector<Vector3D>();
}

// Bit for bit, so that equal NaNs compare equal.
bool SamePoints(const std::vector<Vector3D>& a, const Vector3D* b, long count) {
    return static_cast<long>(a.size()) == count &&
           (count == 0 || std::memcmp(a.data(), b, a.size() * sizeof(Vector3D)) == 0);
}

// Open, list, build at the first frame, update at the last.
void Import(LoadedSceneCache& cache) {
    VorizSceneReader reader;
    if (!reader.Open(GFile("T:\\input.pz3"))) {
        CHECK(reader.status != 0 && !reader.errorText.empty());
        CHECK(reader.sceneInterface == nullptr);
        CHECK(cache.universe != nullptr && cache.count == 0);
        return;
    }
    CHECK(reader.sceneInterface != nullptr && cache.count == 1);
    ObjectTreeItemList items(kTreeItemGrowStep);
    if (!reader.EnumerateObjects(&items, kHostObjectOptions)) CHECK(reader.status != 0 && !reader.errorText.empty());

    Emulated3DSMesh mesh;
    if (!reader.Build(0.0f, &mesh)) {
        CHECK(reader.status != 0 && !reader.errorText.empty());
        CHECK(mesh.vertexCount == 0 && mesh.faceCount == 0 && mesh.native_material() == nullptr);
        return;
    }
    CheckFaces(mesh);

    const int32_t frames = reader.sceneInterface->FrameCount();
    const float last = frames > 1 ? static_cast<float>(frames - 1) : 0.0f;
    const std::vector<Vector3D> vertices = Points(mesh.vertices, mesh.vertexCount);
    const std::vector<Vector3D> normals = Points(mesh.normals, mesh.normalsCount);
    if (!reader.UpdateVertices(last, &mesh)) {
        CHECK(reader.status != 0 && !reader.errorText.empty());
        CHECK(SamePoints(vertices, mesh.vertices, mesh.vertexCount));
        CHECK(SamePoints(normals, mesh.normals, mesh.normalsCount));
        return;
    }
    Emulated3DSMesh fresh;
    CHECK(reader.Build(last, &fresh));
    CHECK(SamePoints(Points(fresh.vertices, fresh.vertexCount), mesh.vertices, mesh.vertexCount));
    CHECK(SamePoints(Points(fresh.normals, fresh.normalsCount), mesh.normals, mesh.normalsCount));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Setup();
    CHECK(ready);
    fuzz_support::WriteMappedFile("T:\\input.pz3", std::string(reinterpret_cast<const char*>(data), size));
    LoadedSceneCache& cache = TheLoadedSceneCache();
    Import(cache);
    CHECK(cache.count == 0);
    return 0;
}
