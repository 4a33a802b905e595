/*
 * Turns a material record into keyword lines on a stream, one small helper per kind of line, each
 * reporting whether the block may go on. Map indices are resolved through the scene state's
 * image-map library, and the entry found is written by WriteMapLine, which can also be called on
 * its own.
 */
#include "engine/actors/MaterialBlockWriter.h"

#include "base/LocaleFreeNumbers.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/SceneNumberText.h"
#include "engine/fileio/StringRes.h"
#include "engine/math/MaterialRecord.h"
#include "engine/names/NameTranslation.h"
#include "engine/port/MacPath.h"
#include "engine/scene/ImageMapLibrary.h"
#include "engine/scene/SceneState.h"

namespace {

// Room for a Windows path turned into ':' form and translated.
constexpr size_t kMapLineTextBytes = 1024;

// The strings SceneNumber returns are temporaries that live until the end of the full expression,
// so their c_str pointers stay valid for the whole Printf call.
bool WriteColor(FileStream* stream, const char* keyword, const float (&color)[4]) {
    return stream->Printf("\t\t%s %s %s %s %s \n", keyword, SceneNumber(color[0]).c_str(), SceneNumber(color[1]).c_str(),
                          SceneNumber(color[2]).c_str(), SceneNumber(color[3]).c_str());
}

bool WriteValue(FileStream* stream, const char* keyword, float value) {
    return stream->Printf("\t\t%s %s \n", keyword, SceneNumber(value).c_str());
}

// Any set bit is written as 1, not as its mask value: flags 5 with bit 4 gives 1. The cast matches
// %ld.
bool WriteSwitch(FileStream* stream, const char* keyword, uint32_t flags, uint32_t bit) {
    return stream->Printf("\t\t%s %ld \n", keyword, static_cast<long>((flags & bit) ? 1 : 0));
}

// A map of the material: "NO_MAP" below index 2, the library's entry above
// (no line when the library has none at that index). False on a failed write.
bool WriteMap(FileStream* stream, const char* keyword, int32_t index, bool bump) {
    if (index < 2) {
        stream->Printf("\t\t%s NO_MAP\n", keyword);
        return true;
    }
    const ImageMapLibrary* library = GetSceneState().ImageMaps;
    const MapEntry* entry = library ? (bump ? library->GetBump(index) : library->GetImage(index)) : nullptr;
    // A missing entry counts as success, so the lines after it are still written.
    return !entry || WriteMapLine(stream, entry, keyword) == 0;
}

}  // namespace

int32_t WriteMaterialBlock(FileStream* stream, const MaterialRecord* m) {
    if (!stream || !m) return -1;
    const uint32_t f = m->materialFlags;
    // The && chain fixes the line order and stops at the first failure, which leaves the lines
    // already written in the stream.
    const bool ok = WriteColor(stream, "KdColor", m->KdColor) && WriteColor(stream, "KaColor", m->KaColor) &&
                    WriteColor(stream, "KsColor", m->KsColor) && WriteColor(stream, "TextureColor", m->TextureColor) &&
                    WriteValue(stream, "NsExponent", m->NsExponent) && WriteValue(stream, "tMin", m->tMin) &&
                    WriteValue(stream, "tMax", m->tMax) && WriteValue(stream, "tExpo", m->tExpo) &&
                    WriteValue(stream, "bumpStrength", m->bumpStrength) &&
                    WriteSwitch(stream, "ksIgnoreTexture", f, kMaterialKsIgnoreTexture) &&
                    WriteSwitch(stream, "reflectThruLights", f, kMaterialReflectThruLights) &&
                    WriteSwitch(stream, "reflectThruKd", f, kMaterialReflectThruKd) &&
                    WriteMap(stream, "textureMap", m->textureMap, false) &&
                    WriteMap(stream, "bumpMap", m->bumpMap, true) &&
                    WriteMap(stream, "reflectionMap", m->reflectionMap, false) &&
                    WriteMap(stream, "transparencyMap", m->transparencyMap, false) &&
                    WriteColor(stream, "ReflectionColor", m->ReflectionColor) &&
                    WriteValue(stream, "reflectionStrength", m->reflectionStrength);
    return ok ? 0 : -1;
}

int32_t WriteMapLine(FileStream* stream, const MapEntry* entry, const char* keyword) {
    if (!stream || !entry || !keyword) return -1;
    char text[kMapLineTextBytes] = {};
    // Only a result above 0 counts as listed; 0 or below takes the path branch.
    const int32_t listed = FindStringResIndex(entry->fileData.winPath, kMapFileNameTable);
    if (listed > 0) {
        FormatText(text, sizeof text, "GetStringRes(%ld,%ld)", static_cast<long>(kMapFileNameTable),
                   static_cast<long>(listed));
    } else {
        // A failed conversion empties the text, so the line is still written, with whatever the
        // name translation makes of an empty name.
        if (WinPathToMacPath(entry->fileData.winPath, text, sizeof text) != 0) text[0] = '\0';
        LocalToCanonicalContentName(text, sizeof text);
    }
    return stream->Printf("\t\t%s \"%s\"\n \t\t\t\t%ld %ld \n", keyword, text, 0L, 0L) ? 0 : -1;
}
