/*
 * Writes actors, props, cameras and lights as brace-delimited sections of the scene text. The
 * per-actor callback filters by the option word and hands over to the actor's Write, which prints
 * a header, runs WriteBody and closes the brace. The body goes out in a fixed order: name and
 * switches, links and geometry names, channels, then placement and materials. The option word is
 * shared state reread at several gates, so a section is consistent only if the word stays the same
 * throughout. A result of 0 covers both success and a deliberate skip; -1 means failure.
 */
#include "engine/actors/ActorSectionWriter.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "base/FixedField.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorGeometrySource.h"
#include "engine/actors/GeometryBlockWriter.h"
#include "engine/actors/HandPartNames.h"
#include "engine/actors/MaterialBlockWriter.h"
#include "engine/actors/WeldMaps.h"
#include "engine/channels/ChannelWriter.h"
#include "engine/figures/Camera.h"
#include "engine/figures/InkyChain.h"
#include "engine/figures/Light.h"
#include "engine/figures/Prop.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStream.h"
#include "base/LocaleFreeNumbers.h"
#include "engine/fileio/SceneNumberText.h"
#include "engine/fileio/StringRes.h"
#include "engine/math/Geometry.h"
#include "engine/math/MaterialRecord.h"
#include "engine/names/NameTranslation.h"
#include "engine/port/FileSpec.h"
#include "engine/port/MacPath.h"
#include "engine/port/PathRoutines.h"
#include "engine/port/ObjList.h"
#include "engine/port/DynArray.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TypeCode.h"

namespace {

// Room for a display name in its canonical form, which may be longer than
// the name field.
constexpr size_t kTranslatedNameBytes = 96;
// Room for a "GetStringRes(table,index)" reference.
constexpr size_t kReferenceBytes = 48;

uint32_t Options() { return GetFileIoState().SceneFileOptions; }

// The bool parameter turns a nonzero mask result into "1", so callers can pass flags & bit
// whatever the bit's position.
const char* Flag(bool on) { return on ? "1" : "0"; }

bool IsHelperProp(const Actor* actor) {
    return actor->IsKind(kDeformerPropFamily) || actor->IsKind(kZonePropFamily) || actor->GetTypeCode() == kBasePropCode;
}

// An actor needs at least one chain, and each chain it has must be on. A missing chain does not
// count against it: first chain on and second null passes, first on and second off fails.
bool PassesIkWrite(const Actor* actor) {
    if (!actor->ikChain && !actor->ikChain2) return false;
    if (actor->ikChain && !actor->ikChain->IsOn()) return false;
    if (actor->ikChain2 && !actor->ikChain2->IsOn()) return false;
    return true;
}

// A null target writes no line, so an absent link shows in the text as a missing keyword.
void WriteNameLine(FileStream* stream, const char* keyword, const Actor* target) {
    if (target) stream->Printf("\t%s %s\n", keyword, target->internalName);
}

void WriteVector(FileStream* stream, const char* keyword, const Vec3& v) {
    // The SceneNumber temporaries live until the end of the full expression, which keeps their
    // c_str() pointers valid throughout the Printf call.
    stream->Printf("\t%s %s %s %s\n", keyword, SceneNumber(v.x).c_str(), SceneNumber(v.y).c_str(),
                   SceneNumber(v.z).c_str());
}

// The inline mesh, every welded vertex at its partner's current position:
// the snap goes into a copy, the actor's mesh stays as it is.
// -1 when the copy cannot be had.
int32_t WriteCustomGeometry(const Actor* actor, FileStream* stream) {
    const Geometry* mesh = actor->geometry;
    if (!mesh) return 0;
    // Without vertices or welds there is nothing to snap, so the mesh goes out directly and no
    // copy is allocated.
    if (!mesh->vertices || mesh->vertexCount <= 0 || actor->weldCount <= 0) return WriteGeometryBlock(stream, mesh);
    std::unique_ptr<Vec3[]> snapped(new (std::nothrow) Vec3[static_cast<size_t>(mesh->vertexCount)]);
    if (!snapped) {
        OutOfMemoryFlag() = 1;
        return -1;
    }
    // The copy starts with the actor's own positions, so vertices that no weld touches are written
    // unchanged.
    std::copy(mesh->vertices, mesh->vertices + mesh->vertexCount, snapped.get());
    // The second bound keeps w below kMaxWelds even if weldCount is larger. Welds run in index
    // order, so when two of them map the same vertex, the later partner's position is the one
    // written.
    for (int32_t w = 0; w < actor->weldCount && w < kMaxWelds; ++w) {
        const Actor* partner = actor->weldPartners[w];
        const int32_t* map = actor->weldMaps[w];
        if (!partner || !map || !partner->geometry || !partner->geometry->vertices) continue;
        const Vec3* from = partner->geometry->vertices;
        ForEachWeldedVertex(map, WeldMapCount(map), mesh->vertexCount, partner->geometry->vertexCount,
                            [&](int32_t vertex, int32_t partnerVertex) { snapped[static_cast<size_t>(vertex)] = from[partnerVertex]; });
    }
    return WriteGeometryBlock(stream, mesh, snapped.get());
}

}  // namespace

// An entry of 0 or less counts as a miss and moves the search to the next table, so table order
// decides between duplicates. A name missing from 1024 but at entry 3 of 1025 becomes
// "GetStringRes(1025,3)".
void NameReference(const char* name, const int32_t* tables, size_t tableCount, char* out, size_t capacity) {
    for (size_t i = 0; i < tableCount; ++i) {
        const int32_t entry = FindStringResIndex(name, tables[i]);
        if (entry > 0) {
            FormatText(out, capacity, "GetStringRes(%ld,%ld)", static_cast<long>(tables[i]), static_cast<long>(entry));
            return;
        }
    }
    CopyToField(out, capacity, name);
}

// With 7 as the current volume, 7 is written as 0 and 3 as 3. A stored 0 is also written as 0, so
// the text cannot tell it from the current volume.
long WrittenVolume(int32_t volume) {
    int16_t current = 0;
    int32_t folder = 0;
    GetEngineCurrentFolder(&current, &folder);
    return volume == current ? 0L : static_cast<long>(volume);
}

long WrittenFolder(int32_t folder) {
    int16_t volume = 0;
    int32_t current = 0;
    GetEngineCurrentFolder(&volume, &current);
    return folder == current ? 0L : static_cast<long>(folder);
}

bool WriteStartupScriptLine(FileStream* stream, int16_t volume, int32_t folder, const char* path,
                            StartupScriptQuotes quotes) {
    if (!stream || !path) return false;
    char current[kPathWorkBytes];
    char script[kPathWorkBytes];
    char relative[kPathWorkBytes];
    char engine[kPathWorkBytes];
    int16_t currentVolume = 0;
    int32_t currentFolder = 0;
    GetEngineCurrentFolder(&currentVolume, &currentFolder);
    // Each step feeds the next: the current folder's path, the script's full path, the script
    // relative to that folder, then its ':' form. The && chain stops at the first step that fails,
    // and the line then falls back to the stored path. WinPathToMacPath reports success as 0,
    // unlike the other three.
    if (FolderRelativeWinPath(currentVolume, currentFolder, "", current, sizeof current) &&
        FolderRelativeWinPath(volume, folder, path, script, sizeof script) &&
        MakeRelativePath(script, current, relative, sizeof relative) &&
        WinPathToMacPath(relative, engine, sizeof engine) == 0)
        return stream->Printf("\tpythonStartupScript %ld %ld \"%s\"\n", 0L, 0L, engine);
    // The quotes argument matters only for this fallback; the relative form above is quoted in
    // both modes.
    const char* format = quotes == StartupScriptQuotes::kAlways ? "\tpythonStartupScript %ld %ld \"%s\"\n"
                                                                 : "\tpythonStartupScript %ld %ld %s\n";
    return stream->Printf(format, WrittenVolume(volume), WrittenFolder(folder), path);
}

int32_t WriteActorSection(Actor* actor, FileStream* stream, const char* keyword,
                          void (*ownLines)(Actor* actor, FileStream* stream)) {
    if (!actor || !stream) return -1;
    stream->Printf("\n%s %s\n\t{\n", keyword, actor->internalName);
    const int32_t result = actor->WriteBody(stream);
    // The kind's own lines must come before the closing brace to belong to the section. That brace
    // is written even after a failed body, and the failure is kept in result.
    if (ownLines) ownLines(actor, stream);
    stream->Printf("\t}\n");
    return result != 0 || stream->HasWriteError() ? -1 : 0;
}

// Without the tagged option even a null actor passes; with it, null fails just like an untagged
// actor.
bool PassesTaggedWrite(const Actor* actor) {
    return !(Options() & kWriteTaggedOnly) || (actor && (actor->flags & kActorIncluded));
}

// Outside library-file mode everything passes. Inside it, an actor that meets only the
// custom-geometry exception gets the name and switch lines but not the links, placement or
// materials.
bool ActorBodyGroupsPass(uint32_t options, const Actor* actor, bool firstGroup) {
    return !(options & kWriteLibraryFile) || FigurePropException(options, actor) ||
           DeformerException(options, actor) || (firstGroup && CustomGeometryException(options, actor));
}

// A null or filtered actor returns 0, so a caller sees a skip as success and not as a write error.
// Each filter applies only when its option bit is set, and both can be active together.
int32_t WriteActorSectionCallback(Actor* actor, FileStream* stream) {
    if (!actor) return 0;
    const uint32_t options = Options();
    if ((options & kWriteIkChannels) && !PassesIkWrite(actor)) return 0;
    if ((options & kWriteNoHelperProps) && IsHelperProp(actor)) return 0;
    return actor->Write(stream);
}

void WriteDisplayMode(FileStream* stream, int32_t mode) {
    // The index is the display code, so the null entries hold the places of codes without a word.
    // Mode 5 gives SHADED and 15 gives FLATLINED, while 12 lands on a null and writes nothing.
    // Dropping a null would shift the words after it.
    static constexpr const char* kWords[] = {nullptr,    "WIREFRAME",    "EDGESONLY",     "SILHOUETTE",
                                             "HIDLINE",  "SHADED",       "SHADEDOUTLINE", "SKETCHSHADED",
                                             "FLATSHADED", "USEPARENT",  "TEXTURESHADED", nullptr,
                                             nullptr,    nullptr,        "SMOOTHLINED",   "FLATLINED",
                                             "CARTOONNOLINE"};
    if (!stream || mode < 0 || mode >= static_cast<int32_t>(std::size(kWords))) return;
    if (const char* word = kWords[mode]) stream->Printf("\tdisplayMode %s\n", word);
}

void WriteAlternateGeomBlock(const AlternateGeom* record, FileStream* stream) {
    if (!record || !stream) return;
    char name[kAlternateGeomTextBytes];
    NameReference(record->name, &kGeometryNameTable, 1, name, sizeof name);
    stream->Printf("\talternateGeom    %s\n\t\t{\n", record->blockName);
    stream->Printf("\t\tname %s\n", name);
    if (record->path[0] == '\0')
        stream->Printf("\t\tactrResIndex %ld\n", static_cast<long>(record->number));
    else
        stream->Printf("\t\tobjFile %ld %s\n", static_cast<long>(record->number), record->path);
    stream->Printf("\t\t}\n");
}

// A null stream is a failure, but an actor left out by the tagged or BODY option returns 0 before
// its header is printed, so no empty section remains.
int32_t Actor::Write(FileStream* stream) {
    if (!stream) return -1;
    const uint32_t options = Options();
    if (!PassesTaggedWrite(this)) return 0;
    if ((options & kWriteSkipBody) && ActorNameMatches(this, "BODY")) return 0;
    char name[kObjectNameBytes];
    if (options & kWriteHandsMirrored)
        MirrorHandPartNameBack(internalName, name, sizeof name);
    else
        CopyToField(name, sizeof name, internalName);
    stream->Printf("\nactor %s\n\t{\n", name);
    const int32_t result = WriteBody(stream);
    stream->Printf("\t}\n");
    return result != 0 || stream->HasWriteError() ? -1 : 0;
}

int32_t Actor::WriteBody(FileStream* stream) {
    if (!stream) return -1;
    const uint32_t options = Options();
    // The test is repeated here because WriteBody is also reached from writers that do not make it
    // themselves.
    if (!PassesTaggedWrite(this)) return 0;
    const bool groupsPass = ActorBodyGroupsPass(options, this, false);

    // This first group has the wider gate, so it can be written when groupsPass is false.
    if (ActorBodyGroupsPass(options, this, true)) {
        // The canonical form goes into a copy: the name field keeps the
        // display name as it is.
        char canonical[kTranslatedNameBytes];
        LocalToCanonicalName(displayName, canonical, sizeof canonical);
        char written[kTranslatedNameBytes];
        NameReference(canonical, kActorNameTables, std::size(kActorNameTables), written, sizeof written);
        stream->Printf("\tname    %s\n", written);
        stream->Printf((flags & kActorOff) ? "\toff\n" : "\ton\n");
        stream->Printf("\tbend %s\n", Flag(flags & kActorBend));
        stream->Printf("\tdynamicsLock\t\t%s\n", Flag(dynamicsLock != 0));
    }

    if (groupsPass) {
        const bool hidden = (flags & kActorHidden) != 0;
        // Both lines come from the one hidden flag and are opposites: a hidden actor gets hidden 1
        // and addToMenu 0.
        stream->Printf("\thidden\t\t%s\n\taddToMenu\t%s\n", Flag(hidden), Flag(!hidden));
        stream->Printf("\tcastsShadow\t\t%s\n", Flag(flags & kActorCastsShadow));
        stream->Printf("\tincludeInDepthCue\t\t%s\n", Flag(includeInDepthCue != 0));
        WriteNameLine(stream, UsesSmartParent() ? "smartparent" : "parent", parent);
        WriteNameLine(stream, "inkyParent", inkyParent);
        WriteNameLine(stream, "nonInkyParent", nonInkyParent);
        WriteNameLine(stream, "conformingTarget", conformTarget);
        WriteDefaultGeomName(stream);
    }

    // Channels stand outside both group tests, so in library-file mode they are still written for
    // an actor whose other lines are held back.
    WriteChannels(stream);

    if (groupsPass) {
        WriteVector(stream, "endPoint", endPoint);
        WriteVector(stream, "origin", origin);
        WriteVector(stream, "orientation", orientation);
        stream->Printf("\tdisplayOrigin\t\t%s\n", Flag(displayOrigin != 0));
        WriteDisplayMode(stream, displayMode);
        stream->Printf("\tcustomMaterial\t%s\n", Flag(flags & kActorCustomMaterial));
        // Props list their materials whatever the flag says; other actors do so only with the
        // custom-material flag set. A non-prop without it gets "customMaterial 0" and no blocks,
        // even if it holds materials.
        if (IsKind(kPropFamily) || (flags & kActorCustomMaterial)) {
            for (const MaterialRecord* m = materials; m; m = m->next) {
                // The parts are checked in order, and the first failure ends the body at once,
                // before the remaining materials and the locked line.
                if (!stream->Printf("\tmaterial %s\n\t\t{\n", m->name) || WriteMaterialBlock(stream, m) != 0 ||
                    !stream->Printf("\t\t}\n"))
                    return -1;
            }
        }
        stream->Printf("\tlocked %s\n", Flag(flags & kActorLocked));
    }
    return stream->HasWriteError() ? -1 : 0;
}

int32_t Actor::WriteDefaultGeomName(FileStream* stream) {
    if (!stream) return -1;
    // The list counts from 1, hence the inclusive upper bound. Alternate blocks come before the
    // default name, and an empty default name writes no line.
    if (alternateGeoms)
        for (int32_t i = 1; i <= alternateGeoms->Count(); ++i)
            WriteAlternateGeomBlock(static_cast<const AlternateGeom*>(alternateGeoms->GetAt(i)), stream);
    if (defaultGeomName[0] != '\0') {
        char name[kReferenceBytes];
        NameReference(defaultGeomName, &kGeometryNameTable, 1, name, sizeof name);
        stream->Printf("defaultGeomName  %s\n\n", name);
    }
    return stream->HasWriteError() ? -1 : 0;
}

// The source kind decides which fields are meaningful and written. The figure-file, resource,
// group and obj-file forms leave their last line without a newline, so the caller must end it, as
// Light::Write does. An unlisted kind writes nothing and is not an error.
int32_t Actor::WriteGeometry(FileStream* stream) {
    if (!stream) return -1;
    if (!PassesTaggedWrite(this)) return 0;
    switch (geometrySourceKind) {
        case kGeometrySourceFigureFile:
            WriteVector(stream, "storageOffset", storageOffset);
            stream->Printf("\tgeomHandlerGeom %ld %s  ", static_cast<long>(geometrySourceId), geometrySourceName);
            break;
        case kGeometrySourceResource:
            WriteVector(stream, "storageOffset", storageOffset);
            stream->Printf("\tgeomResource %ld  ", static_cast<long>(geometrySourceId));
            break;
        case kGeometrySourceFileGroup:
            WriteVector(stream, "storageOffset", storageOffset);
            stream->Printf("\tgeomGroupFromFile %ld %ld %s\n\t\t%s", WrittenVolume(geometrySourceVolume),
                           WrittenFolder(geometrySourceFolder), geometrySourcePath, geometrySourceName);
            break;
        case kGeometrySourceCustom:
            stream->Printf("\tgeomCustom \n\t\t{ \n");
            // A missing mesh counts as success and leaves an empty pair of braces. A failure
            // returns before the closing brace is written.
            if (WriteCustomGeometry(this, stream) != 0) return -1;
            stream->Printf("\t\t} \n");
            break;
        case kGeometrySourceObjFile:
            WriteVector(stream, "storageOffset", storageOffset);
            stream->Printf("\tobjFileGeom %ld %ld %s", WrittenVolume(geometrySourceVolume),
                           WrittenFolder(geometrySourceFolder), geometrySourcePath);
            break;
        default:
            break;
    }
    return stream->HasWriteError() ? -1 : 0;
}

int32_t Prop::Write(FileStream* stream) { return WriteActorSection(this, stream, "prop"); }

int32_t Camera::Write(FileStream* stream) {
    // The test has to come before the section starts, because the one inside the body runs only
    // after the header and opening brace are out.
    if (!PassesTaggedWrite(this)) return 0;
    return WriteActorSection(this, stream, "camera");
}

int32_t Camera::WriteBody(FileStream* stream) {
    if (!stream) return -1;
    const int32_t result = Actor::WriteBody(stream);
    static constexpr const char* kModels[] = {nullptr, "voriz", "real", "depth"};
    // The range check guards the table lookup, so a model outside it writes no line. The words
    // must stay in the order of the model codes.
    if (model >= kCameraModelVoriz && model <= kCameraModelDepth)
        stream->Printf("\tcameraModel %s\n", kModels[model]);
    return result != 0 || stream->HasWriteError() ? -1 : 0;
}

int32_t Light::Write(FileStream* stream) {
    if (!stream) return -1;
    stream->Printf("\nlight %s\n\t{\n", internalName);
    WriteGeometry(stream);
    // Ends the line that WriteGeometry may have left open; without it lightType would run on from
    // the geometry reference.
    stream->Printf("\n");
    stream->Printf("\tlightType %ld \n", static_cast<long>(lightType));
    // The result is held back so that the shadow and on/off lines and the closing brace still
    // follow a failed body.
    const int32_t result = WriteBody(stream);
    stream->Printf("\tdepthMapSize %ld \n", static_cast<long>(depthMapSize));
    if (shadowCamera) stream->Printf("\tdepthCamera %s \n", shadowCamera->internalName);
    stream->Printf("\tdoShadow %ld \n", static_cast<long>(CastsShadows() ? 1 : 0));
    stream->Printf("\tlightOn %ld \n", static_cast<long>(IsLightOn() ? 1 : 0));
    stream->Printf("\t}\n");
    return result != 0 || stream->HasWriteError() ? -1 : 0;
}
