/*
 * Carries the host's requests into one engine Scene and brings back numbers, names, meshes and
 * pixels. The engine keeps its working state process-wide, so operations on the scene or its maps
 * first run MakeCurrent, and do so inside CatchEngineExceptions, which turns a thrown exception
 * into a status. A load replaces the scene, reads the file and then counts its objects; mesh
 * collection puts a sink into the scene, evaluates it and emits into that sink. Picture access is
 * a sequence that shares currentImage and lockedPicture_: OpenImage sets them, ImageName and
 * ReadImagePixels use the open entry, and CloseImage ends it.
 */
#include "host/VorizSceneInterface.h"

#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "engine/actors/Actor.h"
#include "engine/actors/MeshHolders.h"
#include "engine/figures/Figure.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/GeometryCache.h"
#include "engine/math/Geometry.h"
#include "engine/math/Matrix4.h"
#include "engine/port/DualPathSpec.h"
#include "engine/port/ImageDescriptor.h"
#include "engine/port/PixelChannels.h"
#include "engine/scene/ImageMapLibrary.h"
#include "engine/scene/MapFileLookup.h"
#include "engine/scene/MeshSink.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/OffscreenBuffer.h"
#include "engine/scene/PosedMeshCollector.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "engine/scene/SceneTreeBuilder.h"
#include "engine/scene/SceneTreeNode.h"
#include "engine/scenefile/SceneReader.h"
#include "host/EngineBoundary.h"
#include "host/ObjectEnumeration.h"
#include "host/VorizUniverse.h"

namespace {

// ReadImagePixels writes red, green and blue.
constexpr size_t kReadPixelBytes = 3;
// Written to all three bytes of a pixel, so a map without a picture reads as white.
constexpr uint8_t kNoPicturePixel = 255;
constexpr int32_t kBitsPerByte = 8;

// Installs the sink as the scene's mesh sink for the scope.
class MeshSinkScope {
public:
    // Writes through scene at once, so scene must not be null. The sink is only borrowed and has
    // to outlive the scope.
    MeshSinkScope(Scene* scene, MeshSink* sink) : scene_(scene) { scene_->meshSink = sink; }
    // Clears the pointer instead of putting an earlier sink back, so two of these scopes must not
    // nest on one scene. It also runs when the engine throws, which keeps the scene from pointing
    // at a sink that is gone.
    ~MeshSinkScope() { scene_->meshSink = nullptr; }
    MeshSinkScope(const MeshSinkScope&) = delete;
    MeshSinkScope& operator=(const MeshSinkScope&) = delete;

private:
    Scene* scene_;
};

// The evaluation pass and the emission into sink; the first failure.
int32_t EvaluateAndEmit(Scene* scene, MeshSink* sink) {
    MeshSinkScope install(scene, sink);
    Matrix4 identity;
    MatIdentity(identity);
    const int32_t evaluated = scene->Evaluate(&identity, false, false, false);
    // The emission runs even when the evaluation failed. If the evaluation gives -5 and the
    // emission -7, the caller gets -5; the emission's status counts only after an evaluation of 0.
    const int32_t emitted = scene->EmitPosedMeshes(false);
    return evaluated != 0 ? evaluated : emitted;
}

}  // namespace

VorizSceneInterface::VorizSceneInterface(VorizUniverse* owner) : universe(owner) {}

// The constructor leaves ownsScene at 1, so it is cleared here before anything can fail; otherwise
// DropScene would delete a scene that belongs to someone else. Null comes back when memory runs
// out. The caller owns the interface and deletes it, but the scene must outlive it.
VorizSceneInterface* VorizSceneInterface::ForScene(Scene* existing) {
    auto* made = new (std::nothrow) VorizSceneInterface(nullptr);
    if (!made) return nullptr;
    made->scene = existing;
    made->ownsScene = 0;
    made->CountObjects();
    return made;
}

// The order matters: the picture is unlocked while its map entry still exists, and CurrentScene is
// compared with scene before DropScene deletes the scene and clears the pointer.
VorizSceneInterface::~VorizSceneInterface() {
    CatchEngineExceptions([&] {
        // The scene's objects go back into its own universe's records; when
        // that universe refuses, the scene is left rather than released into
        // another universe.
        if (MakeCurrent() != 0) return kHostRefused;
        CloseImage();
        ReleaseCurrentScene();
        DropScene();
        return 0;
    });
}

// Works on the scene state and geometry cache in force at the moment, so callers run MakeCurrent
// first. A scene that is not owned is merely forgotten.
void VorizSceneInterface::DropScene() {
    if (ownsScene && scene) {
        // The library outlives the scene: no dangling owner.
        ImageMapLibrary* maps = GetSceneState().ImageMaps;
        if (maps && maps->owner == scene) maps->owner = nullptr;
        delete scene;
        // What only the scene held goes with it (groups of a file wait for
        // a purge); every reference left has a holder.
        if (GeometryCache* cache = GetFileIoState().geometryCache) {
            cache->Purge();
            CheckGeometryCacheReferences("after a scene was closed");
        }
    }
    scene = nullptr;
}

// The universe has to come first: Select swaps the engine state, so a scene stored earlier would
// end up in the state being left. Without a universe the state in force is used as it is. A null
// scene is allowed and leaves no scene current.
int32_t VorizSceneInterface::MakeCurrent() {
    if (universe && universe->Select() != 0) return kHostRefused;
    GetSceneState().CurrentScene = scene;
    return 0;
}

void VorizSceneInterface::ReleaseCurrentScene() {
    SceneState& state = GetSceneState();
    // The comparison leaves the pointer alone when another interface's scene is current.
    if (state.CurrentScene == scene) state.CurrentScene = nullptr;
}

int32_t VorizSceneInterface::Load(const DualPathSpec* file) {
    return CatchEngineExceptions([&]() -> int32_t {
        if (!universe || !file) return kHostRefused;
        if (MakeCurrent() != 0) return kHostRefused;
        // Runs after MakeCurrent so that the old scene is deleted while its own universe's state
        // is in force.
        DropScene();
        // Set before the read, so that a scene whose file fails to read is still deleted by the
        // destructor or by the next Load.
        ownsScene = 1;
        scene = new (std::nothrow) Scene(nullptr, nullptr);
        if (!scene) return kSceneNotMade;
        SceneState& state = GetSceneState();
        // MakeCurrent stored the previous scene, which DropScene has since given up, so the
        // pointers in the engine state are set anew before the file is read.
        state.CurrentScene = scene;
        state.CurrentMovieInfo = scene->movieInfo;
        if (state.ImageMaps) state.ImageMaps->owner = scene;
        // The universe's scenes are read by the scene-file library (a reader
        // installed before stays).
        if (!state.ReadSceneFileHandler) InstallSceneFileReader();
        // A copy, so that the read cannot alter the caller's record.
        DualPathSpec record = *file;
        const int32_t status = scene->ReadFile(0, &record);
        if (status != 0) return status;
        return CountObjects();
    });
}

// A universe that refuses also reads as 0, here and in FrameCount, so 0 alone does not prove that
// no scene is loaded.
int32_t VorizSceneInterface::FrameRate() {
    return CatchEngineExceptions([&]() -> int32_t {
        if (MakeCurrent() != 0 || !scene || !scene->movieInfo) return 0;
        return scene->movieInfo->framesPerSecond;
    });
}

int32_t VorizSceneInterface::FrameCount() {
    return CatchEngineExceptions([&]() -> int32_t {
        if (MakeCurrent() != 0 || !scene || !scene->movieInfo) return 0;
        return scene->movieInfo->GetFrameCount();
    });
}

int32_t VorizSceneInterface::GoToFrame(float frame) {
    return CatchEngineExceptions([&]() -> int32_t {
        if (MakeCurrent() != 0 || !scene || !scene->movieInfo) return kHostRefused;
        scene->movieInfo->SetCurrentFrame(frame, 0, false);
        // UpdateAll is run only with a camera, a root actor and a figure list. When one is
        // lacking, the frame number is still set and the result is still 0.
        if (scene->currentCamera && scene->rootActor && scene->figures) scene->UpdateAll();
        return 0;
    });
}

// The frame leaves through the captured variable, because the wrapper hands back only a status.
// Both returns inside give 0, so a status other than 0 means an exception; it is returned as a
// float, and -1024 arrives as -1024.0.
float VorizSceneInterface::CurrentFrame() {
    float frame = 0.0f;
    const int32_t status = CatchEngineExceptions([&]() -> int32_t {
        if (MakeCurrent() != 0 || !scene || !scene->movieInfo) return 0;
        frame = scene->movieInfo->GetCurrentFrame();
        return 0;
    });
    return status == 0 ? frame : static_cast<float>(status);
}

int32_t VorizSceneInterface::CollectGeometries(MeshSink* sink, uint32_t flags, int32_t extra) {
    return CatchEngineExceptions([&]() -> int32_t {
        if (MakeCurrent() != 0 || !scene || !sink) return kHostRefused;
        if (flags == 0) return EvaluateAndEmit(scene, sink);
        // The collector needs the wider callback interface, so a plain MeshSink is accepted only
        // with flags 0.
        auto* callback = dynamic_cast<HostMeshCallback*>(sink);
        if (!callback) return kHostRefused;
        // These are the numbers of the last CountObjects, not a fresh count. The collector
        // receives the address of counts, which is declared before it and therefore outlives it.
        const HostMeshCounts counts{bodyParts, props};
        std::unique_ptr<PosedMeshCollector> collector(
            new (std::nothrow) PosedMeshCollector(&counts, scene, callback, flags, extra));
        if (!collector) return kHostRefused;
        const int32_t status = EvaluateAndEmit(scene, collector.get());
        // Finish is called even after a failed pass, but its status is returned only when the pass
        // gave 0.
        const int32_t finished = collector->Finish();
        return status != 0 ? status : finished;
    });
}

int32_t VorizSceneInterface::EnumerateObjects(HostObjectVisitor* visitor) {
    return CatchEngineExceptions([&]() -> int32_t {
        if (MakeCurrent() != 0 || !scene) return kHostRefused;
        SceneTreeBuilder builder(kHostTreeOptions, 0);
        // The tree exists only for this call: the unique_ptr deletes it after the walk, and also
        // when the walk throws.
        std::unique_ptr<SceneTreeNode> tree(builder.Build(scene, nullptr));
        VorizObjectEnumerator enumerator(this, visitor);
        return enumerator.Visit(tree.get());
    });
}

int32_t VorizSceneInterface::CountObjects() {
    // Cleared before the universe is selected, so a refusal leaves zeros and not the numbers of an
    // earlier count.
    figures = bodyParts = props = cameras = lights = images = bumps = 0;
    currentImage = nullptr;
    return CatchEngineExceptions([&]() -> int32_t {
        if (MakeCurrent() != 0) return kHostRefused;
        if (scene && scene->actors) {
            // Engine lists are indexed from 1 to Count() inclusive. Null entries are passed on, as
            // CountActor ignores them.
            for (int32_t i = 1; i <= scene->actors->Count(); ++i) CountActor(static_cast<Actor*>(scene->actors->GetAt(i)));
        }
        if (scene && scene->figures) {
            for (int32_t i = 1; i <= scene->figures->Count(); ++i) {
                const auto* figure = static_cast<const Figure*>(scene->figures->GetAt(i));
                if (!figure) continue;
                if (figure->actors) {
                    for (int32_t k = 1; k <= figure->actors->Count(); ++k)
                        CountActor(static_cast<Actor*>(figure->actors->GetAt(k)));
                }
                // A figure without an actor list still counts as a figure; only a null entry is
                // passed over.
                ++figures;
            }
        }
        // Each list starts with one built-in entry that stands for no map.
        if (const ImageMapLibrary* maps = GetSceneState().ImageMaps) {
            // A list of 5 entries gives 4 maps, and an empty list gives 0 rather than -1.
            images = maps->ImageCount() > 0 ? maps->ImageCount() - 1 : 0;
            bumps = maps->BumpCount() > 0 ? maps->BumpCount() - 1 : 0;
        }
        return 0;
    });
}

// Lights and cameras are recognised by their exact type code and counted before the mesh tests, so
// kActorOff does not exclude them. Other actors count only with a mesh, a mesh copy, no kActorOff
// flag, and at least one vertex and one polygon.
void VorizSceneInterface::CountActor(Actor* actor) {
    if (!actor || MakeCurrent() != 0) return;
    const TypeCode code = actor->GetTypeCode();
    if (code == kLightCode) {
        ++lights;
        return;
    }
    if (code == kCameraCode) {
        ++cameras;
        return;
    }
    const Geometry* mesh = actor->geometry;
    if (!mesh || !actor->meshCopy || (actor->flags & kActorOff) || mesh->vertexCount < 1 || mesh->polygonCount < 1)
        return;
    // A prop that belongs to a figure goes to bodyParts, so each actor reaching this point raises
    // exactly one of the two counters.
    if (IsKindOf(code, kPropFamily) && !actor->figure)
        ++props;
    else
        ++bodyParts;
}

int32_t VorizSceneInterface::MapFileByKind(int32_t kind, int32_t index, DualPathSpec* record) {
    return CatchEngineExceptions([&]() -> int32_t {
        if (MakeCurrent() != 0) return kHostRefused;
        switch (kind) {
            // These three kinds share the image list; bump maps have a list of their own, so the
            // same index can mean different files.
            case kMapKindTexture:
            case kMapKindTransparency:
            case kMapKindReflection: return ImageMapFile(index, record);
            case kMapKindBump: return BumpMapFile(index, record);
            default: return kHostRefused;
        }
    });
}

int32_t VorizSceneInterface::ImageMapFile(int32_t index, DualPathSpec* record) {
    return CatchEngineExceptions([&] { return MapFile(false, index, record); });
}

int32_t VorizSceneInterface::BumpMapFile(int32_t index, DualPathSpec* record) {
    return CatchEngineExceptions([&] { return MapFile(true, index, record); });
}

int32_t VorizSceneInterface::MapFile(bool bump, int32_t index, DualPathSpec* record) {
    if (!record) return kHostRefused;
    if (MakeCurrent() != 0) return kHostRefused;
    // Tested before the library is fetched, so index 1 gives its answer even when there is no
    // library.
    if (index == kNoMapIndex) {
        *record = DualPathSpec{};
        // sizeof includes the terminator, so 7 bytes are copied for the six characters.
        std::memcpy(record->winPath, kNoMapName, sizeof kNoMapName);
        return kMapIsNone;
    }
    const ImageMapLibrary* maps = GetSceneState().ImageMaps;
    if (!maps) return kHostRefused;
    const int32_t count = bump ? maps->BumpCount() : maps->ImageCount();
    // The count includes the built-in entry at index 1. With a count of 5, indices 2 to 5 pass,
    // while 0, negative values and 6 are refused.
    if (index < kNoMapIndex + 1 || index > count) return kHostRefused;
    const MapEntry* entry = bump ? maps->GetBump(index) : maps->GetImage(index);
    if (!entry) return kMapNotResolvable;
    *record = entry->fileData;
    // An interface over a scene of no universe has no Voriz folder.
    const std::string_view folder(universe ? universe->parameterBlock.winPath : "",
                                  universe ? strnlen(universe->parameterBlock.winPath, kDualPathBytes) : 0);
    // The record's path is both the name to look up and the place for the result, so LookUpMapFile
    // has to work with input and output in the same buffer.
    switch (LookUpMapFile(record->winPath, folder, record->winPath)) {
        case MapFileLookup::Found: return 0;
        case MapFileLookup::AsNamed: return kMapNotResolvable;
        case MapFileLookup::Missing: break;
    }
    return kHostRefused;
}

// Selecting comes first because it decides whose library is returned: ImageMaps belongs to the
// state of the universe in force.
ImageMapLibrary* VorizSceneInterface::SelectMaps() {
    if (MakeCurrent() != 0) return nullptr;
    return GetSceneState().ImageMaps;
}

int32_t VorizSceneInterface::SetMaxMapSize(int32_t size) {
    return CatchEngineExceptions([&]() -> int32_t {
        ImageMapLibrary* maps = SelectMaps();
        if (!maps) return kHostRefused;
        maps->sizeLimit = size;
        return 0;
    });
}

int32_t VorizSceneInterface::FreeMaps() {
    return CatchEngineExceptions([&]() -> int32_t {
        ImageMapLibrary* maps = SelectMaps();
        if (!maps) return kHostRefused;
        maps->ReleaseLoadedImages();
        // Dropped without an unlock, because the picture was released by the call above and
        // CloseImage must not reach for it later.
        lockedPicture_ = nullptr;
        return 0;
    });
}

int32_t VorizSceneInterface::LoadMaps(MaterialRecord* records) {
    return CatchEngineExceptions([&]() -> int32_t {
        ImageMapLibrary* maps = SelectMaps();
        if (!maps) return kHostRefused;
        // No outcome of this call is passed on; 0 from LoadMaps means that it ended without an
        // exception.
        maps->LoadImageMaps(records, 1, 0);
        return 0;
    });
}

// Unlocks only when the entry still holds the very picture that OpenImage locked. If the entry's
// buffer has changed since, the old pointer is dropped without being used. With no image open it
// changes nothing, so it may be called repeatedly.
void VorizSceneInterface::CloseImage() {
    if (currentImage && lockedPicture_ && currentImage->buffer == lockedPicture_) lockedPicture_->UnlockPixels();
    lockedPicture_ = nullptr;
    currentImage = nullptr;
}

int32_t VorizSceneInterface::OpenImage(int32_t index, int32_t* width, int32_t* height) {
    return CatchEngineExceptions([&]() -> int32_t {
        ImageMapLibrary* maps = SelectMaps();
        if (!maps || !width || !height) return kHostRefused;
        // Comes after the tests for null outputs, so those leave an earlier image open, while a
        // bad index has already closed it.
        CloseImage();
        currentImage = maps->GetImage(index);
        if (!currentImage) return kHostRefused;
        if (OffscreenBuffer* picture = currentImage->buffer) {
            // A picture the load left locked keeps its lock, and with it the
            // description the load gave it.
            if (!picture->LockedPixels()) {
                picture->LockPixels();
                lockedPicture_ = picture;
            }
            const ImageDescriptor* pixels = picture->LockedPixels();
            if (!pixels || !pixels->valid) {
                // Also gives back the lock taken a moment ago, so a failed opening leaves neither
                // an image nor a lock behind.
                CloseImage();
                return kHostRefused;
            }
            *width = static_cast<int32_t>(currentImage->widthMinus1) + 1;
            *height = static_cast<int32_t>(currentImage->heightMinus1) + 1;
        } else {
            *width = *height = 1;
        }
        return 0;
    });
}

int32_t VorizSceneInterface::ImageName(char* out, int32_t size) {
    return CatchEngineExceptions([&]() -> int32_t {
        if (!currentImage || !out) return kHostRefused;
        // The length is capped one below the field size, so a name that fills the field without a
        // terminator cannot lead the scan past its end.
        const size_t length = strnlen(currentImage->name, kMapEntryNameSize - 1);
        // A name of 8 characters needs a size of 9 for its terminator; size 8 is refused and out
        // stays untouched. Testing size < 1 first keeps a negative size from becoming a huge
        // size_t.
        if (size < 1 || length >= static_cast<size_t>(size)) return kHostRefused;
        std::memcpy(out, currentImage->name, length);
        out[length] = '\0';
        return 0;
    });
}

int32_t VorizSceneInterface::ReadImagePixels(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* out) {
    return CatchEngineExceptions([&]() -> int32_t {
        if (MakeCurrent() != 0 || !currentImage || !out || x < 0 || y < 0) return kHostRefused;
        // widthMinus1 and heightMinus1 hold the last valid column and row. With widthMinus1 at
        // 255, x = 250 and width = 6 end at column 255 and pass; width = 7 would end at 256 and is
        // refused.
        const MapEntry& image = *currentImage;
        // 64 bits: x + width cannot wrap.
        if (static_cast<double>(int64_t{x} + width - 1) > image.widthMinus1 ||
            static_cast<double>(int64_t{y} + height - 1) > image.heightMinus1)
            return kHostRefused;
        // Follows the range test, so an empty rectangle far outside is still refused: with
        // widthMinus1 at 255, x = 300 and width = 0 give column 299.
        if (width < 1 || height < 1) return 0;
        // Output rows are packed without padding: a width of 4 makes rows of 12 bytes, and the
        // second row starts at out + 12. The caller must provide height times this many bytes.
        const size_t rowBytes = static_cast<size_t>(width) * kReadPixelBytes;
        if (!image.buffer) {
            std::memset(out, kNoPicturePixel, rowBytes * static_cast<size_t>(height));
            return 0;
        }
        // Each pixel is found and stepped over with the picture's own pixel
        // size, and read as its depth and layout say.
        const ImageDescriptor* pixels = image.buffer->LockedPixels();
        // The bounds are tested again against the descriptor, because pixel addresses come from it
        // and not from the map entry. The byte step must also agree with the depth: 4 bytes per
        // pixel go only with a depth of 32.
        if (!pixels || !pixels->valid || !pixels->firstRow || !HasPixelChannels(pixels->depth) ||
            pixels->bytesPerPixel * kBitsPerByte != pixels->depth || int64_t{x} + width > pixels->width ||
            int64_t{y} + height > pixels->height)
            return kHostRefused;
        for (int32_t row = 0; row < height; ++row) {
            // The address is asked for anew on each row, so the layout of the picture's rows stays
            // the descriptor's concern.
            const uint8_t* from = pixels->PixelAddress(x, y + row);
            uint8_t* to = out + static_cast<size_t>(row) * rowBytes;
            for (int32_t column = 0; column < width; ++column, from += pixels->bytesPerPixel, to += kReadPixelBytes)
                ReadPixelChannels(from, pixels->depth, pixels->pixelFormat, to);
        }
        return 0;
    });
}
