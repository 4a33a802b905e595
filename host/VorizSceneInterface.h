// VorizSceneInterface: the doorway from the host side to one engine Scene.
// It loads a scene file, reports frame rate and frame count, moves the scene
// to a frame, hands the posed meshes of a frame to a mesh sink, walks the
// scene's objects for the selection tree, counts them, and resolves the
// file names of the scene's image and bump maps against the Voriz folder.
//
// Every operation, the destructor included, first selects the interface's
// universe and makes its scene current (MakeCurrent), so that interfaces of
// several universes can be used one after the other. No exception leaves an
// operation: one raised in the engine becomes kEngineExceptionStatus.
//
// Two kinds: the loaded-scene cache makes one per cached file in its
// universe, which owns the scene its load makes; ForScene makes one over an
// existing scene, without universe and without owning the scene.
//
// The map-picture operations of plug-ins (size limit, loading and freeing
// the pictures, opening one and reading its pixels) belong to the plug-in
// host's file-format suite and are not here.
#pragma once

#include <cstdint>

class Actor;
class HostObjectVisitor;
struct MapEntry;
class MeshSink;
class Scene;
class VorizUniverse;
struct DualPathSpec;

// Map kinds of MapFileByKind, as the map indices of a material record.
inline constexpr int32_t kMapKindTexture = 0;
inline constexpr int32_t kMapKindBump = 1;
inline constexpr int32_t kMapKindTransparency = 2;
inline constexpr int32_t kMapKindReflection = 3;

// Map index 1 of a material record: no map.
inline constexpr int32_t kNoMapIndex = 1;
inline constexpr char kNoMapName[] = "NO_MAP";
// Results of the map-file operations besides 0 and -1.
inline constexpr int32_t kMapIsNone = 1;
inline constexpr int32_t kMapNotResolvable = -3;
// Load: the scene cannot be made.
inline constexpr int32_t kSceneNotMade = -2;

// Where map files are looked for: entries of string list 2032, each
// standing for the default folder when the list gives an empty text.
inline constexpr int16_t kMapFolderList = 2032;
inline constexpr int16_t kMapFolderEntries[] = {13, 68, 77};
inline constexpr char kDefaultMapFolder[] = "\\Runtime\\textures\\";

class VorizSceneInterface {
public:
    // Counts 0, no scene; the interface will own the scene it loads.
    explicit VorizSceneInterface(VorizUniverse* universe);
    // An interface over scene (no universe, the scene not owned), counted.
    static VorizSceneInterface* ForScene(Scene* scene);
    // Deletes the scene when it owns it; a scene that owns the universe's
    // image-map library leaves it without owner.
    virtual ~VorizSceneInterface();
    VorizSceneInterface(const VorizSceneInterface&) = delete;
    VorizSceneInterface& operator=(const VorizSceneInterface&) = delete;

    // Reads the file the record names into a new scene: 0, -1 without a
    // universe or record (or a universe that cannot be selected),
    // kSceneNotMade, or the scene reader's status (the half-read scene stays
    // until the interface is deleted).
    virtual int32_t Load(const DualPathSpec* file);
    // Frames per second and number of frames; 0 without a scene.
    virtual int32_t FrameRate();
    virtual int32_t FrameCount();
    // Sets the frame and applies every channel at it: 0; -1 without a scene.
    virtual int32_t GoToFrame(float frame);
    // The current frame; 0 without a scene.
    virtual float CurrentFrame();
    // Evaluates the scene and hands every posed mesh to sink. Flags 0: the
    // sink is the scene's mesh sink; otherwise the engine's grouping
    // collector (flags its options, extra its corner limit) feeds sink,
    // which must then also be a HostMeshCallback. The first failure of the
    // evaluation, the emission and the collector's finish is the result;
    // -1 without a scene or sink.
    virtual int32_t CollectGeometries(MeshSink* sink, uint32_t flags, int32_t extra);
    // Walks the scene's tree (figures with their actors, props other than
    // deformers and zones, channels that are not hidden) into visitor.
    virtual int32_t EnumerateObjects(HostObjectVisitor* visitor);
    // Kinds texture, transparency and reflection: ImageMapFile; bump:
    // BumpMapFile; -1 for another kind.
    virtual int32_t MapFileByKind(int32_t kind, int32_t index, DualPathSpec* record);
    // Resolves the file of image (bump) map index into record: 0 found;
    // kMapIsNone with "NO_MAP" for index 1; -1 for no record, an index
    // outside 2 .. the library's count, no library, no universe, an empty
    // Voriz folder or no existing candidate (the record then holds the
    // first candidate, or the stored path when there is none);
    // kMapNotResolvable for a stored path of at most 2 characters or a full
    // Windows path (left in the record).
    virtual int32_t ImageMapFile(int32_t index, DualPathSpec* record);
    virtual int32_t BumpMapFile(int32_t index, DualPathSpec* record);

    // Selects the universe (when there is one) and makes the scene current;
    // -1 when the universe refuses.
    int32_t MakeCurrent();
    // Clears the current scene when it is this interface's.
    void ReleaseCurrentScene();
    // Recounts the scene's objects and maps: 0.
    int32_t CountObjects();
    void CountActor(Actor* actor);

    VorizUniverse* universe = nullptr;
    int32_t figures = 0;
    int32_t bodyParts = 0;  // counted actors but props, cameras, lights; props of a figure
    int32_t props = 0;      // counted props without a figure
    int32_t cameras = 0;
    int32_t lights = 0;
    int32_t images = 0;  // image maps, the built-in entry not counted
    int32_t bumps = 0;   // bump maps, the built-in entry not counted
    Scene* scene = nullptr;
    int32_t ownsScene = 1;
    MapEntry* currentImage = nullptr;  // the plug-in host's open picture

private:
    // Deletes the scene when owned (the universe selected); no scene after.
    void DropScene();
    int32_t MapFile(bool bump, int32_t index, DualPathSpec* record);
};
