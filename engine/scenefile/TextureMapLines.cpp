/*
 * Turns the map lines of a scene file into entries of the image-map library. FindMapFile reads the
 * name and its numbers, picks the bump or image list by keyword, has ConvertMapName rewrite the
 * name in place and then registers it. ReadTextureInfo runs the same handler on the lines of its
 * block. The handlers return null, so the outcome travels through MapFoundFlag in the shared file
 * state.
 */
#include "engine/scenefile/TextureMapLines.h"

#include <cstring>
#include <string>

#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/KeywordReader.h"
#include "engine/fileio/PathLine.h"
#include "engine/names/NameTranslation.h"
#include "engine/port/DualPathSpec.h"
#include "engine/port/DynArray.h"
#include "engine/port/MacPath.h"
#include "engine/port/PathRoutines.h"
#include "engine/scene/ImageMapLibrary.h"
#include "engine/scene/SceneState.h"
#include "engine/scenefile/NestedBlockReader.h"

namespace {

enum class MapList { kNone, kImage, kBump };

MapList ListOfKeyword(const char* keyword) {
    if (!keyword) return MapList::kNone;
    if (std::strcmp(keyword, "bumpMap") == 0) return MapList::kBump;
    if (std::strcmp(keyword, "textureMap") == 0 || std::strcmp(keyword, "reflectionMap") == 0 ||
        std::strcmp(keyword, "transparencyMap") == 0)
        return MapList::kImage;
    return MapList::kNone;
}

bool IsPictExtension(const char* name) {
    char extension[kMapNameBytes];
    SplitExtension(name, extension, sizeof extension);
    return std::strcmp(extension, "PICT") == 0 || std::strcmp(extension, "pict") == 0;
}

}  // namespace

bool ConvertMapName(char* name) {
    CanonicalToLocalContentName(name, kMapNameBytes);
    char extension[kMapNameBytes];
    SplitExtension(name, extension, sizeof extension);
    const size_t extensionLength = std::strlen(extension);
    if (extensionLength == 3 || extensionLength == 4) {
        // The stem is translated again on its own, then the extension goes back.
        if (name[0] == ':') std::memmove(name, name + 1, std::strlen(name));
        if (!ComposePath(name, kMapNameBytes, nullptr)) return false;
        CanonicalToLocalContentName(name, kMapNameBytes);
        if (!ComposePath(name, kMapNameBytes, nullptr)) return false;
        const size_t length = std::strlen(name);
        // Room is needed for the dot, the extension and the terminator: with a 4-character
        // extension a stem of 250 characters just fits (255 < 256), and one of 251 is refused.
        if (length + 1 + extensionLength >= static_cast<size_t>(kMapNameBytes)) return false;
        name[length] = '.';
        std::memcpy(name + length + 1, extension, extensionLength + 1);
    }
    // Tested only after the extension is back on the name, and before the change to the Windows
    // form.
    if (IsPictExtension(name) && !ComposePath(name, kMapNameBytes, "tif")) return false;
    return MacPathToWinPath(name, name, kMapNameBytes) == 0 && name[0] != '\0';
}

void* FindMapFile(FileStream* stream, KeywordReader*, const char* keyword, const char*, void*) {
    FileIoState& io = GetFileIoState();
    // Cleared first, so that no early return leaves the previous map's result standing.
    io.MapFoundFlag = 0;
    char name[kMapNameBytes] = {};
    std::string tooLong;
    ReadPathLine(stream, name, sizeof name, &tooLong);
    // Leaves before the two number reads, so nothing after a "NO_MAP" line is consumed.
    if (std::strcmp(name, kNoMapName) == 0) return nullptr;
    int32_t unused = 0;
    if (!stream->ReadInt(&unused) || !stream->ReadInt(&unused)) return nullptr;
    // An over-long name is refused only after the numbers are read, so the stream already stands
    // past them.
    if (ReportPathTooLong(tooLong)) return nullptr;

    const MapList list = ListOfKeyword(keyword);
    ImageMapLibrary* library = GetSceneState().ImageMaps;
    if (list == MapList::kNone || !library || !ConvertMapName(name)) return nullptr;

    DualPathSpec file;
    std::memcpy(file.winPath, name, std::strlen(name) + 1);
    const int32_t index = list == MapList::kBump ? library->AddBump(name, &file) : library->AddImage(name, &file);
    // An index of 0 or less counts as not registered.
    if (index > 0) io.MapFoundFlag = 1;
    return nullptr;
}

void* ReadTextureInfo(FileStream* stream, KeywordReader* outer, const char*, const char*, void*) {
    constexpr KeywordRegistration kTextureInfoKeywords[] = {
        {"textureMap", FindMapFile},
        {"bumpMap", FindMapFile},
    };
    // Each map line resets the flag, so after the block it tells only about the last one.
    ReadNestedBlock(stream, outer, nullptr, kTextureInfoKeywords);
    return nullptr;
}
