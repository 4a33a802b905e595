// ImageMapLibrary: the table of texture and bump maps that materials refer
// to by 1-based index. The image list holds texture, reflection and
// transparency maps, the bump list bump maps; index 1 of each is an empty
// entry that stands for "no map". Entries are added while scenes are read
// and live as long as the library. Loading and sampling the pictures is the
// renderer's work; this class only keeps names, file records and sizes.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "engine/port/DualPathSpec.h"
#include "engine/port/ObjList.h"

class Actor;
class Figure;
class OffscreenBuffer;
class Scene;
struct MaterialRecord;

// The side of the buffers the load walks make, and the largest side a
// size limit may leave.
inline constexpr int32_t kMapBufferSide = 128;
// The alert of the load walks and its string list and indices.
inline constexpr int16_t kMapAlertKind = 2;
inline constexpr int16_t kMapAlertId = 128;
inline constexpr int16_t kMapAlertList = 1031;
inline constexpr int16_t kMapImageAlert = 6;
inline constexpr int16_t kMapBumpAlert = 8;

inline constexpr int32_t kMapEntryNameSize = 256;
inline constexpr int32_t kMapEntryFileDataSize = 784;
// The file data is the map file's record as the material reader resolved it.
static_assert(sizeof(DualPathSpec) == kMapEntryFileDataSize);

// One map: a zeroed port memory block.
struct MapEntry {
    char name[kMapEntryNameSize];
    DualPathSpec fileData;
    int32_t hasFileData;  // 1 when file data was given at addition
    OffscreenBuffer* buffer;
    float widthMinus1;
    float heightMinus1;
};

class ImageMapLibrary {
public:
    explicit ImageMapLibrary(Scene* owner);
    virtual ~ImageMapLibrary();
    ImageMapLibrary(const ImageMapLibrary&) = delete;
    ImageMapLibrary& operator=(const ImageMapLibrary&) = delete;

    // The entry's 1-based index; an entry of the same name is reused (its
    // file data is left as it was). 0 when the entry cannot be made or the
    // name does not fit the entry's name field. fileData may be null.
    virtual int32_t AddImage(const char* name, const DualPathSpec* fileData);
    virtual int32_t AddBump(const char* name, const DualPathSpec* fileData);
    // Null below 1 or beyond the list.
    virtual MapEntry* GetImage(int32_t index) const;
    virtual MapEntry* GetBump(int32_t index) const;
    // The entry of that name (exact byte comparison), or null.
    virtual MapEntry* FindImage(const char* name) const;
    virtual MapEntry* FindBump(const char* name) const;
    // Stores width - 1 and height - 1; the entry, or null for a bad index.
    virtual MapEntry* SetImageSize(int32_t index, int32_t width, int32_t height);
    virtual MapEntry* SetBumpSize(int32_t index, int32_t width, int32_t height);

    // The colour (0 to 255/256 a channel, bilinear between the four nearest
    // pixels) of the image map at (u, v), which wrap into 0..1 (1.0 itself
    // is the last column or row; a coordinate that is not finite counts as
    // 0). 0; -1 writing nothing for an index below 1; -1 with white for a
    // map without pixels.
    virtual int32_t SampleImage(int32_t index, float u, float v, float* r, float* g, float* b);
    // normal bent by the bump map at (u, v): out = normal when there is no
    // map, else normal + S P - T Q normalised, S and T the map's red and
    // green slopes times strength, P and Q from the tangent frame (U in
    // frame[0..2], V in frame[3..5]) or, without one, from the normal.
    virtual void BumpNormal(int32_t index, float u, float v, const float normal[3], float out[3], float strength,
                            const float* frame);
    // Loads the maps of the owner's universe-level actors and figures that
    // show textures (LoadActorMaps, LoadFigureMaps).
    virtual void LoadSceneMaps(uint8_t images, uint8_t bumps);
    // Unlocks, disposes of and deletes every loaded buffer.
    virtual void ReleaseLoadedImages();
    // The same for the image map at index, when it has a buffer.
    void ReleaseImage(int32_t index);
    // Loads the maps of a material chain: texture, reflection and
    // transparency maps when images is set (reduced to the size limit and
    // left locked), the bump map when bumps is set. Answers the engine's
    // out-of-memory flag (at once when it is set; nothing is loaded then).
    virtual uint8_t LoadImageMaps(MaterialRecord* first, uint8_t images, uint8_t bumps);

    // An actor that is on, a prop or of custom material, and textured (or
    // the custom display mode is set): its own materials' maps.
    void LoadActorMaps(Actor* actor);
    // A figure whose display is on: its actors, its set-up parts as if
    // textured, and its materials when it is textured.
    void LoadFigureMaps(Figure* figure);

    int32_t ImageCount() const { return images_ != nullptr ? images_->Count() : 0; }
    int32_t BumpCount() const { return bumps_ != nullptr ? bumps_->Count() : 0; }

    int32_t lastImageIndex = 0;
    int32_t lastBumpIndex = 0;
    int32_t sizeLimit = 0;  // 0, or the largest map side for loading
    Scene* owner = nullptr;

private:
    // A list's indices by entry name (views of the entries' own names).
    using NameIndex = std::unordered_map<std::string_view, int32_t>;

    static int32_t Add(ObjList* list, NameIndex& names, const char* name, const DualPathSpec* fileData);
    static MapEntry* At(const ObjList* list, int32_t index);
    static int32_t IndexOfName(const NameIndex& names, const char* name);
    static MapEntry* SetSize(ObjList* list, int32_t index, int32_t width, int32_t height);
    static void FreeEntries(ObjList* list);
    // Gives the entry at index of list a loaded buffer (LoadImageMaps).
    void LoadEntry(ObjList* list, int32_t index, bool image);

    ObjList* images_ = nullptr;
    ObjList* bumps_ = nullptr;
    NameIndex imageNames_;
    NameIndex bumpNames_;
};

// Turns a height map into slopes in place: each pixel but those of the last
// row and column gets red and green slopes (127 flat) from the heights
// (largest channel) of it and its right, lower and lower-right neighbours,
// blue and alpha 0; the last column copies its left neighbour. Only 32-bit
// pixels are turned; the pixels are locked meanwhile.
void ConvertHeightToSlopes(OffscreenBuffer* buffer);
