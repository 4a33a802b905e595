// ImageMapLibrary: the table of texture and bump maps that materials refer
// to by 1-based index. The image list holds texture, reflection and
// transparency maps, the bump list bump maps; index 1 of each is an empty
// entry that stands for "no map". Entries are added while scenes are read
// and live as long as the library. Loading and sampling the pictures is the
// renderer's work; this class only keeps names, file records and sizes.
#pragma once

#include <cstdint>

#include "engine/port/DualPathSpec.h"
#include "engine/port/ObjList.h"

class OffscreenBuffer;
class Scene;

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

    int32_t ImageCount() const { return images_ != nullptr ? images_->Count() : 0; }
    int32_t BumpCount() const { return bumps_ != nullptr ? bumps_->Count() : 0; }

    int32_t lastImageIndex = 0;
    int32_t lastBumpIndex = 0;
    int32_t sizeLimit = 0;  // 0, or the largest map side for loading
    Scene* owner = nullptr;

private:
    static int32_t Add(ObjList* list, const char* name, const DualPathSpec* fileData);
    static MapEntry* At(const ObjList* list, int32_t index);
    static int32_t IndexOfName(const ObjList* list, const char* name);
    static MapEntry* SetSize(ObjList* list, int32_t index, int32_t width, int32_t height);
    static void FreeEntries(ObjList* list);

    ObjList* images_ = nullptr;
    ObjList* bumps_ = nullptr;
};
