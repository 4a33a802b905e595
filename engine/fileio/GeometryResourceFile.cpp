#include "engine/fileio/GeometryResourceFile.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/fileio/ListMessage.h"
#include "engine/fileio/ResourceGeometry.h"
#include "engine/math/GeometryExtract.h"
#include "engine/port/CompanionResourceFile.h"
#include "engine/port/DynArray.h"
#include "engine/port/FileSpec.h"
#include "engine/port/IndexedString.h"
#include "engine/port/MacPath.h"
#include "engine/port/MessageSink.h"
#include "engine/port/WritableRoots.h"
#include "platform/toolbox/ToolboxResources.h"
#include "platform/toolbox/ToolboxText.h"
#include "platform/win32/Win32File.h"
#include "platform/win32/Win32WholeFile.h"

namespace {

constexpr size_t kPathBytes = 512;
constexpr size_t kLengthPrefixedChars = 255;


// The Windows form of an engine or Windows path; false when it does not fit.
bool ToWindowsPath(const char* fileName, char* out, size_t capacity) {
    return fileName && MacPathToWinPath(fileName, out, capacity) == 0;
}

// A length-prefixed copy; false when the text has more than 255 characters
// (a cut path names another file).
bool ToLengthPrefixed(const char* text, unsigned char* out) {
    if (std::strlen(text) > kLengthPrefixedChars) return false;
    ToolboxCToLengthPrefixed(text, out);
    return true;
}

// Makes (volume, folder) the library's default folder for the FileSpec's life.
void SelectFolder(FileSpec& spec, uint32_t volume, uint32_t folder) {
    if (volume != 0 || folder != 0) spec.SetFolder(static_cast<int16_t>(volume), static_cast<int32_t>(folder));
}

void FreeMeshes(std::vector<Geometry*>& meshes) {
    for (Geometry* g : meshes) FreeGeometry(g);
    meshes.clear();
}

// The OBJ file's mesh, with the companion's status; null with
// kGeometryResourceNoSource (or NoMemory) when the OBJ file cannot be read.
Geometry* ServeObjFile(const char* path, int32_t companionStatus, int32_t* status) {
    int32_t read = kObjReadOk;
    Geometry* g = LoadObjGeometry(path, nullptr, &read);
    *status = g ? companionStatus : read == kObjReadNoMemory ? kGeometryResourceNoMemory : kGeometryResourceNoSource;
    return g;
}

}  // namespace

namespace {

// Decodes a loaded 'ACTR' resource and releases it.
Geometry* DecodeAndRelease(ToolboxHandle handle, int32_t* status) {
    ToolboxLockHandle(handle);
    Geometry* g = DecodeGeometryBlock(*handle, static_cast<size_t>(ToolboxGetHandleSize(handle)), status);
    ToolboxUnlockHandle(handle);
    ToolboxReleaseResource(handle);
    return g;
}

}  // namespace

Geometry* DecodeResourceGeometry(int16_t resourceId, int32_t* status) {
    ToolboxHandle handle = ToolboxGetResource(kActrResourceType, resourceId);
    if (!handle) {
        if (status)
            *status = ToolboxResourceError() == kToolboxResourceDataError ? kGeometryResourceCorrupt
                                                                          : kGeometryResourceNotFound;
        return nullptr;
    }
    return DecodeAndRelease(handle, status);
}

int32_t WriteGeometryResourceCache(const Geometry* geometry, const char* sourceName, int16_t resourceId,
                                   const char* resourceName, bool onePerGroup) {
    if (!geometry || !sourceName) return kGeometryResourceNotFound;

    // The table of meshes to write: each named group, or the mesh itself.
    std::vector<Geometry*> extracted;
    std::vector<const Geometry*> meshes;
    std::vector<const char*> names;
    if (onePerGroup) {
        for (int32_t slot = 0; slot < geometry->groupCapacity; ++slot) {
            const char* group = geometry->groupNames[slot].name;
            if (!group[0]) continue;
            Geometry* part = ExtractGeometryGroup(geometry, group, false);
            if (!part) {
                FreeMeshes(extracted);
                return kGeometryResourceNoMemory;
            }
            extracted.push_back(part);
            meshes.push_back(part);
            names.push_back(group);
        }
        if (meshes.empty()) {
            ShowListMessage(kCacheWriteMessageList, kCacheNoGroupMessageIndex, nullptr);
            return kGeometryResourceNoGroups;
        }
    } else {
        meshes.push_back(geometry);
        names.push_back(kResourceGeometryName);
    }

    // The companion: made and opened only inside the writable folders.
    char source[kPathBytes];
    char companion[kPathBytes];
    unsigned char sourceText[kLengthPrefixedChars + 1];
    unsigned char companionText[kLengthPrefixedChars + 1];
    if (!ToWindowsPath(sourceName, source, sizeof source) ||
        !CompanionResourcePath(source, companion, sizeof companion) || !PortIsWritablePath(companion)) {
        FreeMeshes(extracted);
        return kGeometryResourceNotWritable;
    }
    int16_t file = kToolboxNoResourceFile;
    if (ToLengthPrefixed(source, sourceText) && ToLengthPrefixed(companion, companionText)) {
        ToolboxCreateResourceFile(companionText);
        file = OpenCompanionResourceFile(sourceText);
    }
    if (file == kToolboxNoResourceFile || ToolboxResourceError() != 0) {
        ShowListMessage(kCacheWriteMessageList, kCacheCreateMessageIndex, sourceName);
        FreeMeshes(extracted);
        return kGeometryResourceFileError;
    }
    ToolboxUseResourceFile(file);

    const auto count = static_cast<int32_t>(meshes.size());
    const size_t size = EncodeGeometryBlock(meshes.data(), names.data(), count, kActrWriteFormat, nullptr, 0);
    ToolboxHandle handle = size > 0 && size <= static_cast<size_t>(INT32_MAX)
                               ? ToolboxNewHandle(static_cast<int32_t>(size))
                               : nullptr;
    if (!handle) {
        FreeMeshes(extracted);
        OutOfMemoryFlag() = 1;
        ReportOutOfMemory(1);
        return kGeometryResourceNoMemory;
    }
    ToolboxLockHandle(handle);
    EncodeGeometryBlock(meshes.data(), names.data(), count, kActrWriteFormat, reinterpret_cast<uint8_t*>(*handle),
                        size);
    FreeMeshes(extracted);

    // Only this file's resource is replaced, never one further down the chain.
    if (ToolboxHandle old = ToolboxGetResourceInCurrentFile(kActrResourceType, resourceId)) {
        ToolboxRemoveResource(old);
        ToolboxUpdateResourceFile(file);
        ToolboxDisposeHandle(old);
    }
    unsigned char resourceText[kLengthPrefixedChars + 1] = {};
    if (resourceName) {
        std::string cut(resourceName);
        if (cut.size() > kLengthPrefixedChars) cut.resize(kLengthPrefixedChars);
        ToolboxCToLengthPrefixed(cut.c_str(), resourceText);
    }
    ToolboxAddResource(handle, kActrResourceType, resourceId, resourceText);
    if (ToolboxResourceError() != 0) {
        ToolboxDisposeHandle(handle);
        return kGeometryResourceFileError;
    }
    ToolboxWriteResource(handle);
    const int16_t written = ToolboxResourceError();
    ToolboxUnlockHandle(handle);
    ToolboxReleaseResource(handle);
    return written == 0 ? kGeometryResourceOk : kGeometryResourceFileError;
}

int32_t CacheObjGeometry(const char* fileName, const char* sourceName, int16_t resourceId, bool onePerGroup,
                         uint32_t volume, uint32_t folder, ObjProgressCallback progress, int32_t* status) {
    FileSpec spec;
    SelectFolder(spec, volume, folder);
    char path[kPathBytes];
    Geometry* g = ToWindowsPath(fileName, path, sizeof path) ? LoadObjGeometry(path, progress) : nullptr;
    if (!g) {
        if (status) *status = kGeometryResourceNoSource;
        return 0;
    }
    const int32_t written = WriteGeometryResourceCache(g, sourceName, resourceId, path, onePerGroup);
    FreeGeometry(g);
    if (status) *status = written;
    return 1;
}

Geometry* LoadGeometryViaResourceCache(const char* fileName, uint32_t volume, uint32_t folder, int32_t* status) {
    int32_t result = kGeometryResourceOk;
    if (!status) status = &result;
    *status = kGeometryResourceOk;
    FileSpec spec;
    SelectFolder(spec, volume, folder);
    char path[kPathBytes];
    char companion[kPathBytes];
    unsigned char pathText[kLengthPrefixedChars + 1];
    if (!ToWindowsPath(fileName, path, sizeof path)) {
        *status = kGeometryResourceNoSource;
        return nullptr;
    }
    // Outside the writable folders (or with a companion name too long for
    // the resource layer) the cache works from memory only.
    if (!CompanionResourcePath(path, companion, sizeof companion) || !PortIsWritablePath(companion) ||
        std::strlen(companion) > kLengthPrefixedChars || !ToLengthPrefixed(path, pathText)) {
        return ServeObjFile(path, kGeometryResourceNotWritable, status);
    }

    // A folder, FIFO or device of the companion's name is never opened (an
    // open could wait on a FIFO for ever) nor replaced: the OBJ file serves.
    Win32PathFacts facts;
    if (Win32GetPathFacts(companion, &facts) &&
        (facts.kind == Win32PathKind::Folder || facts.kind == Win32PathKind::Other)) {
        ShowListMessage(kCacheOpenMessageList, kCacheOpenMessageIndex, path);
        return ServeObjFile(path, kGeometryResourceFileError, status);
    }

    // A companion that already holds the mesh is decoded from the handle
    // found here, so the resource is loaded once. A companion that is not a
    // resource file, or whose resource does not decode, is not trusted: it
    // is removed and built again from the OBJ file, so that one bad file
    // does not fail every later load.
    bool untrusted = false;
    int32_t decoded = kGeometryResourceOk;
    Geometry* g = nullptr;
    int16_t file = OpenCompanionResourceFile(pathText);
    if (file == kToolboxNoResourceFile) {
        untrusted = ToolboxResourceError() == kToolboxMapReadError;
    } else {
        ToolboxUseResourceFile(file);
        ToolboxHandle handle = ToolboxGetResourceInCurrentFile(kActrResourceType, kGeometryResourceId);
        bool done = false;
        if (handle) {
            g = DecodeAndRelease(handle, &decoded);
            untrusted = !g && decoded == kGeometryResourceCorrupt;
            done = !untrusted;  // decoded, or an allocation failed
        } else {
            untrusted = ToolboxResourceError() == kToolboxResourceDataError;
        }
        if (done || untrusted) ToolboxCloseResourceFile(file);
        if (done) {
            *status = decoded;
            return g;
        }
    }
    if (untrusted) {
        *status = kGeometryResourceCorrupt;
        DeleteFileA(companion);
    }

    // Build the companion (or add the resource to one that lacks it) from
    // the OBJ file's mesh, then decode it, so that this load gives what later
    // loads give. Whatever stops the companion, the OBJ file's mesh serves:
    // null only when the OBJ file cannot be read either.
    int32_t read = kObjReadOk;
    Geometry* obj = LoadObjGeometry(path, nullptr, &read);
    if (!obj) {
        *status = read == kObjReadNoMemory ? kGeometryResourceNoMemory : kGeometryResourceNoSource;
        return nullptr;
    }
    // The companion, made or written, stays open from here; opening it again
    // finds the same file.
    const int32_t built = WriteGeometryResourceCache(obj, path, kGeometryResourceId, path, false);
    file = OpenCompanionResourceFile(pathText);
    if (file == kToolboxNoResourceFile) {
        ShowListMessage(kCacheOpenMessageList, kCacheOpenMessageIndex, path);
        if (*status == kGeometryResourceOk) *status = built != kGeometryResourceOk ? built : kGeometryResourceFileError;
        return obj;
    }
    ToolboxUseResourceFile(file);
    decoded = kGeometryResourceOk;
    g = DecodeResourceGeometry(kGeometryResourceId, &decoded);
    ToolboxCloseResourceFile(file);
    if (*status == kGeometryResourceOk && decoded != kGeometryResourceOk) *status = decoded;
    if (!g) return obj;  // not written after all, or not readable
    FreeGeometry(obj);
    return g;
}
