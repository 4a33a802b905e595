/*
 * Keeps two lists of map entries, each beside a hash index from name to 1-based list position, and
 * serves both through the same static helpers. Add puts an entry into list and index together or
 * into neither, so the two stay in step. The index keys are views into the entries' own name
 * fields, so a name must not change while its entry is listed.
 */
#include "engine/scene/ImageMapLibrary.h"

#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>

#include "engine/port/PortMemory.h"

// Entries are given back to the port library without a destructor call.
static_assert(std::is_trivially_destructible_v<MapEntry>);

// These two Add calls must come before any other, so that each list's first entry takes index 1. A
// list that could not be allocated stays null, and the helpers then answer 0 or null for it.
ImageMapLibrary::ImageMapLibrary(Scene* ownerScene) : owner(ownerScene) {
    images_ = new (std::nothrow) ObjList();
    bumps_ = new (std::nothrow) ObjList();
    Add(images_, imageNames_, "", nullptr);
    Add(bumps_, bumpNames_, "", nullptr);
    lastImageIndex = 0;
    lastBumpIndex = 0;
    sizeLimit = 0;
}

// The buffers go first because they are reached through the entries, and the entries go before the
// lists that hold their addresses.
ImageMapLibrary::~ImageMapLibrary() {
    ReleaseLoadedImages();
    FreeEntries(images_);
    FreeEntries(bumps_);
    delete images_;
    delete bumps_;
}

// Leaves the disposed addresses in the list, so the list must be deleted next and not read again.
void ImageMapLibrary::FreeEntries(ObjList* list) {
    if (list == nullptr) {
        return;
    }
    for (int32_t i = 1; i <= list->Count(); ++i) {
        PortDisposeBlock(list->GetAt(i));
    }
}

int32_t ImageMapLibrary::IndexOfName(const NameIndex& names, const char* name) {
    if (name == nullptr) {
        return 0;
    }
    const auto found = names.find(std::string_view(name));
    return found != names.end() ? found->second : 0;
}

int32_t ImageMapLibrary::Add(ObjList* list, NameIndex& names, const char* name, const DualPathSpec* fileData) {
    if (list == nullptr || name == nullptr) {
        return 0;
    }
    if (const int32_t found = IndexOfName(names, name); found != 0) {
        return found;
    }
    // A longer name would be cut, and two cut names could share one entry.
    const size_t length = std::strlen(name);
    // The terminator needs a byte too: 255 characters fit the 256-byte field, 256 are refused.
    if (length >= static_cast<size_t>(kMapEntryNameSize)) {
        return 0;
    }
    void* block = PortNewBlock(static_cast<int32_t>(sizeof(MapEntry)), 1);
    if (block == nullptr) {
        return 0;
    }
    auto* entry = new (block) MapEntry{};  // every field zero
    if (fileData != nullptr) {
        entry->fileData = *fileData;
        entry->hasFileData = 1;
    }
    std::memcpy(entry->name, name, length + 1);
    const int32_t before = list->Count();
    // The key views the entry's copy of the name, since the caller's string may be gone after the
    // call.
    const std::string_view key(entry->name, length);
    try {
        // The position is entered before the append: with 4 entries listed the name maps to 5,
        // which is the count once Append succeeds.
        names.emplace(key, before + 1);
    } catch (const std::bad_alloc&) {
        PortDisposeBlock(entry);
        return 0;
    }
    // An unchanged count means the append failed. The key is erased while the entry still exists,
    // because it points into that block.
    if (list->Append(entry) == before) {
        names.erase(key);
        PortDisposeBlock(entry);
        return 0;
    }
    return list->Count();
}

MapEntry* ImageMapLibrary::At(const ObjList* list, int32_t index) {
    if (list == nullptr || index < 1 || index > list->Count()) {
        return nullptr;
    }
    return static_cast<MapEntry*>(list->GetAt(index));
}

// The last pixel's position is stored, not the size, so that a coordinate of 1 scales straight
// onto it: width 128 gives 127.
MapEntry* ImageMapLibrary::SetSize(ObjList* list, int32_t index, int32_t width, int32_t height) {
    MapEntry* entry = At(list, index);
    if (entry != nullptr) {
        entry->widthMinus1 = static_cast<float>(width - 1);
        entry->heightMinus1 = static_cast<float>(height - 1);
    }
    return entry;
}

// lastImageIndex follows each call, so it also takes the index of a reused entry, or 0 after a
// failure.
int32_t ImageMapLibrary::AddImage(const char* name, const DualPathSpec* fileData) {
    lastImageIndex = Add(images_, imageNames_, name, fileData);
    return lastImageIndex;
}

int32_t ImageMapLibrary::AddBump(const char* name, const DualPathSpec* fileData) {
    lastBumpIndex = Add(bumps_, bumpNames_, name, fileData);
    return lastBumpIndex;
}

MapEntry* ImageMapLibrary::GetImage(int32_t index) const { return At(images_, index); }
MapEntry* ImageMapLibrary::GetBump(int32_t index) const { return At(bumps_, index); }

MapEntry* ImageMapLibrary::FindImage(const char* name) const { return At(images_, IndexOfName(imageNames_, name)); }
MapEntry* ImageMapLibrary::FindBump(const char* name) const { return At(bumps_, IndexOfName(bumpNames_, name)); }

MapEntry* ImageMapLibrary::SetImageSize(int32_t index, int32_t width, int32_t height) {
    return SetSize(images_, index, width, height);
}

MapEntry* ImageMapLibrary::SetBumpSize(int32_t index, int32_t width, int32_t height) {
    return SetSize(bumps_, index, width, height);
}
