// VorizSceneInterface: the doorway from the host side to one engine Scene.
// It loads a scene file, reports frame rate and frame count, moves the scene
// to a frame, hands the posed meshes of a frame to a mesh sink, walks the
// scene's objects for the selection tree, counts them, resolves the file
// names of the scene's image and bump maps against the Voriz folder, and
// lends plug-ins the maps' loaded pictures.
//
// Every operation but ImageName, the destructor included, first selects the
// interface's universe and makes its scene current (MakeCurrent), so that
// interfaces of several universes can be used one after the other. No
// exception leaves an operation: one raised in the engine becomes
// kEngineExceptionStatus.
//
// Two kinds: the loaded-scene cache makes one per cached file in its
// universe, which owns the scene its load makes; ForScene makes one over an
// existing scene, without universe and without owning the scene. The 3D
// file-format suite hands the second kind to plug-ins, which call its
// virtual operations (built against this header with the same compiler
// family).
//
// The map pictures are those of the image-map library of the interface's
// universe; an interface over a scene uses the library of the universe that
// is current.
#pragma once

#include <cstdint>

class Actor;
class HostObjectVisitor;
class ImageMapLibrary;
struct MapEntry;
struct MaterialRecord;
class MeshSink;
class OffscreenBuffer;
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

class VorizSceneInterface {
public:
    // Counts 0, no scene; the interface will own the scene it loads.
    explicit VorizSceneInterface(VorizUniverse* universe);
    // An interface over scene (no universe, the scene not owned), counted.
    static VorizSceneInterface* ForScene(Scene* scene);
    // Closes the open image, deletes the scene when it owns it; a scene
    // that owns the universe's image-map library leaves it without owner.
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

    // The map pictures. Each answers -1 without an image-map library.
    //
    // The largest side of the image pictures loaded from now on (each is
    // reduced to a power of two not above it; 0 or less: not reduced): 0.
    virtual int32_t SetMaxMapSize(int32_t size);
    // Frees the loaded picture of every image and bump map: 0.
    virtual int32_t FreeMaps();
    // Loads the pictures of the texture, reflection and transparency maps
    // (not the bump maps) of the material chain that starts at records, each
    // reduced to the largest side; a map already loaded stays: 0.
    virtual int32_t LoadMaps(MaterialRecord* records);
    // Closes the open image (unlocking its picture when the opening locked
    // it) and opens image map index: its width and height in pixels, 1 x 1
    // for a map without picture, and its picture locked for reading (a
    // picture already locked, as the load leaves images, keeps that lock):
    // 0. -1 for a null output, no map at index (no image is open then) or a
    // picture that cannot be locked (nor then).
    virtual int32_t OpenImage(int32_t index, int32_t* width, int32_t* height);
    // The open image's name, with its terminator, into out of size bytes
    // (kMapEntryNameSize always hold it): 0. -1 without an open image, for a
    // null output or when the name does not fit (nothing is cut). Selects
    // nothing.
    virtual int32_t ImageName(char* out, int32_t size);
    // width x height pixels of the open image from column x of row y on,
    // row after row as its locked picture describes them, 3 bytes each:
    // red, green, blue; 255s for a map without picture: 0. 0 writing
    // nothing for a width or height below 1. -1 without an open image, for a
    // null output, a negative x or y, a rectangle reaching beyond the
    // image's last column or row, or a picture of a depth without channels
    // (PixelChannels.h).
    virtual int32_t ReadImagePixels(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* out);

    // Resolves the file of image (bump) map index into record, looked for
    // in the universe's Voriz folder by the rule of LookUpMapFile
    // (MapFileLookup.h): 0 found; kMapIsNone with "NO_MAP" for index 1; -1
    // for no record, an index outside 2 .. the library's count, no library,
    // no universe, an empty Voriz folder or no existing candidate (the
    // record then holds the first candidate, or the stored path when there
    // is none); kMapNotResolvable for a stored path of at most 2 characters
    // or a full Windows path (left in the record).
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
    MapEntry* currentImage = nullptr;  // the image OpenImage opened

private:
    // The image-map library after selecting; null when there is none or the
    // universe refuses.
    ImageMapLibrary* SelectMaps();
    // No image open; a picture the opening locked is unlocked.
    void CloseImage();
    // Deletes the scene when owned (the universe selected); no scene after.
    void DropScene();
    int32_t MapFile(bool bump, int32_t index, DualPathSpec* record);

    OffscreenBuffer* lockedPicture_ = nullptr;  // the open image's picture, when OpenImage locked it
};
