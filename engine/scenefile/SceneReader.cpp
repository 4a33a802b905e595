/*
 * Reads a scene text file into an existing Scene and repairs the links and names that can only be
 * settled once the whole file is in. ReadSceneFile resets the per-file state and opens the stream;
 * ParseScene marks the materials already there, registers the top-level keywords, lets the reader
 * dispatch each section to its handler, and then runs the fix-ups in a fixed order. Handlers
 * communicate through FileIoState and the Scene, so the version, the current resource file and the
 * key-clearing range depend on the order of lines in the file. ParseScope undoes the per-read
 * state even when a handler throws.
 */
#include "engine/scenefile/SceneReader.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "base/FixedField.h"
#include "base/ScopedRestore.h"
#include "engine/actors/Actor.h"
#include "engine/actors/MeshHolders.h"
#include "engine/figures/Figure.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/GeometryCache.h"
#include "engine/fileio/KeywordReader.h"
#include "engine/fileio/ListMessage.h"
#include "engine/fileio/OpenSceneStream.h"
#include "engine/fileio/PathLine.h"
#include "engine/fileio/StringRes.h"
#include "engine/math/GeometryMaterials.h"
#include "engine/math/MaterialRecord.h"
#include "engine/port/CompanionResourceFile.h"
#include "engine/port/DialogPlacement.h"
#include "engine/port/DualPathSpec.h"
#include "engine/port/DynArray.h"
#include "engine/port/MacPath.h"
#include "engine/port/MessageSink.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "engine/scene/TypeCode.h"
#include "engine/scenefile/ActorSectionReader.h"
#include "engine/scenefile/DocBlockReader.h"
#include "engine/scenefile/FigureBlockReader.h"
#include "engine/scenefile/MaterialBlockReader.h"
#include "engine/scenefile/MatrixVertexBlocks.h"
#include "engine/scenefile/MovieInfoReader.h"
#include "engine/scenefile/NestedReader.h"
#include "engine/scenefile/RenderSettingsBlock.h"
#include "engine/scenefile/SketchSettingsBlock.h"
#include "engine/scenefile/TextureMapLines.h"
#include "platform/toolbox/ToolboxDialogs.h"
#include "platform/toolbox/ToolboxResources.h"
#include "platform/toolbox/ToolboxScreen.h"
#include "platform/toolbox/ToolboxText.h"

namespace {

constexpr TypeCode kPropFamily = 0xC0000;
constexpr int16_t kOldPathTable = 1032;
constexpr int16_t kLibraryPathTable = 1052;
constexpr int16_t kUniverseFileEntry = 44;
constexpr int16_t kDefaultLibraryPathEntry = 9;
// A library entry shorter than this counts as absent, and the default entry is used in its place.
constexpr size_t kShortestLibraryPath = 3;
constexpr char kCamerasAndLights[] = ":scripts:camerasAndLights";
constexpr char kRuntimePrefix[] = "Runtime\\";
constexpr int32_t kWindowsPathBytes = 512;

struct TopLevelKeyword {
    const char* keyword;
    uint8_t named;
    BlockHandler handler;  // null until the section's reader exists: its block is skipped
};

// The top-level table, in its order.
constexpr TopLevelKeyword kTopLevelKeywords[] = {
    {"version", 0, ReadVersionBlock},
    {"demoOnly", 0, ReadDemoOnly},
    {"actor", 1, ReadActorSection},
    {"prop", 1, ReadActorSection},
    {"curveProp", 1, ReadActorSection},
    {"baseProp", 1, ReadActorSection},
    {"magnetDeformerProp", 1, ReadActorSection},
    {"waveDeformerProp", 1, ReadActorSection},
    {"sphereZoneProp", 1, ReadActorSection},
    {"spheres2ZoneProp", 1, ReadActorSection},
    {"camera", 1, ReadCameraSection},
    {"light", 1, ReadLightSection},
    {"vertex", 1, ReadVertexBlock},
    {"figure", 0, ReadFigureBlock},
    {"matrix", 1, ReadMatrixBlock},
    {"doc", 0, ReadDocBlock},
    {"movieInfo", 0, ReadMovieInfo},
    {"textureInfo", 0, ReadTextureInfo},
    {"renderDefaults", 0, ReadRenderSettings},
    {"setGeomHandlerOffset", 0, ReadSetGeomHandlerOffset},
    {"useResFile", 0, ReadUseResFile},
    {"figureResFile", 0, ReadFigureResFile},
    {"clearFigureKeys", 0, ReadClearFigureKeys},
    {"disableGenitals", 0, ReadDisableGenitals},
    {"setChannelWarning", 0, ReadSetChannelWarning},
    {"illustrationParms", 0, ReadIllustrationParms},
    {"thighLength", 0, ReadThighLength},
};
// Adding or removing a keyword means changing this count as well.
static_assert(std::size(kTopLevelKeywords) == 27);

// Actors that keep materials of their own: outside a figure, props, and
// actors with custom materials.
bool KeepsOwnMaterials(const Actor* actor) {
    // A part of a figure without the custom flag is left out here: ForEachMaterialChain reaches
    // its materials through the figure's chain only.
    return actor && actor->materials &&
           (!actor->figure || actor->IsKind(kPropFamily) || (actor->flags & kActorCustomMaterial));
}

// Calls fn on every figure's material chain, then on the own chain of every
// actor that keeps one.
void ForEachMaterialChain(const Scene* scene, void (*fn)(MaterialRecord*)) {
    if (scene->figures) {
        // These lists are numbered from 1, so the loop runs up to and including Count().
        for (int32_t i = 1; i <= scene->figures->Count(); ++i)
            if (auto* figure = static_cast<Figure*>(scene->figures->GetAt(i))) fn(figure->materials);
    }
    // The collected list belongs to this function and goes with the pointer; a null list simply
    // ends the walk after the figures.
    const std::unique_ptr<ObjList> all(scene->CollectAllActors());
    if (!all) return;
    for (int32_t i = 1; i <= all->Count(); ++i) {
        auto* actor = static_cast<Actor*>(all->GetAt(i));
        if (KeepsOwnMaterials(actor)) fn(actor->materials);
    }
}

// Links each conforming figure to the figure it is worn on, taken from the first of its actors
// whose conform target belongs to a figure. When no actor has such a target, conformFigure keeps
// the value it had.
void ConformFigures(const Scene* scene) {
    if (!scene->figures) return;
    for (int32_t i = 1; i <= scene->figures->Count(); ++i) {
        auto* figure = static_cast<Figure*>(scene->figures->GetAt(i));
        if (!figure || !(figure->figureFlags & kFigureConforming) || !figure->actors) continue;
        for (int32_t k = 1; k <= figure->actors->Count(); ++k) {
            auto* actor = static_cast<Actor*>(figure->actors->GetAt(k));
            if (actor && actor->conformTarget && actor->conformTarget->figure) {
                figure->conformFigure = actor->conformTarget->figure;
                break;
            }
        }
    }
}

// "name:n" for a figure actor, the stem cut so that the suffix fits.
void RenumberActor(Actor* actor, int32_t number) {
    char suffix[16];
    suffix[0] = ':';
    // The longest number, -2147483648, takes 11 characters; with the colon and the terminator that
    // is 13 of the 16 bytes, so the conversion cannot run out of room.
    const auto [end, error] = std::to_chars(suffix + 1, suffix + sizeof suffix - 1, number);
    (void)error;
    *end = '\0';
    const size_t suffixLength = static_cast<size_t>(end - suffix);
    char renamed[kObjectNameBytes];
    // Stopping at the first colon drops an old number instead of stacking a second: "chest:3" with
    // number 12 has a stem of 5 and becomes "chest:12".
    size_t stem = std::strcspn(actor->internalName, ":");
    if (stem + suffixLength > kObjectNameBytes - 1) stem = kObjectNameBytes - 1 - suffixLength;
    std::memcpy(renamed, actor->internalName, stem);
    // One byte more than the suffix length carries the terminator along.
    std::memcpy(renamed + stem, suffix, suffixLength + 1);
    actor->SetInternalName(renamed, 0);
}

// Adapts ReadSceneFile to the handler signature the scene state holds. report is reduced to 0 or 1
// because narrowing it to a byte would turn a value such as 256 into "do not report".
int32_t SceneFileReaderSeam(Scene* scene, const char* path, uint8_t warn, DualPathSpec* file, int32_t report) {
    return ReadSceneFile(scene, path, warn, file ? file->winPath : nullptr, report ? 1 : 0);
}

// A string of a table as a C text; false when it is missing or empty.
bool StringResText(int32_t table, int32_t index, char* out) {
    unsigned char entry[kStringResBytes];
    // On failure out is left as it was, so a caller that goes on to use it must have filled it
    // beforehand.
    if (LoadStringRes(entry, table, index) != 0) return false;
    ToolboxLengthPrefixedToC(entry, out);
    return true;
}

// Old resource paths of files before version 3.0 to their library paths.
void RemapOldResourcePath(char* path, size_t capacity) {
    char windows[kWindowsPathBytes];
    if (MacPathToWinPath(path, windows, sizeof windows) != 0) return;
    int32_t index = FindStringResIndex(windows, kOldPathTable);
    // The table may list the path under the runtime folder, so a failed lookup is tried once more
    // with the prefix and a capital first F: "figures\a" is looked up as "Runtime\Figures\a".
    if (index < 0) {
        char runtime[kWindowsPathBytes];
        if (windows[0] == 'f') windows[0] = 'F';
        // The prefix is 8 characters, so a path of 503 still fits the 512 bytes with its
        // terminator; one of 504 is given up and path stays unchanged.
        if (std::strlen(kRuntimePrefix) + std::strlen(windows) >= sizeof runtime) return;
        std::memcpy(runtime, kRuntimePrefix, std::strlen(kRuntimePrefix));
        std::memcpy(runtime + std::strlen(kRuntimePrefix), windows, std::strlen(windows) + 1);
        index = FindStringResIndex(runtime, kOldPathTable);
    }
    if (index < 0) return;
    // Starts empty so that a missing entry measures 0 characters and falls through to the default.
    // The two tables run in parallel: the index found among the old paths picks the library path.
    char library[kStringResBytes] = {};
    StringResText(kLibraryPathTable, index, library);
    if (std::strlen(library) < kShortestLibraryPath) StringResText(kLibraryPathTable, kDefaultLibraryPathEntry, library);
    CopyToField(path, capacity, library);
    GetFileIoState().ResFileRemapped = 1;
}

// "useResFile" and, in figure mode, "figureResFile".
void UseResourceFileLine(FileStream* stream, bool figureMode) {
    FileIoState& io = GetFileIoState();
    io.ResFileRemapped = 0;
    char path[kResourceFilePathBytes];
    std::string tooLong;
    // The line is read before any test, so that its path is off the stream even when resource
    // files are turned off.
    ReadPathLine(stream, path, sizeof path, &tooLong);
    if (io.SceneFileOptions & kOptionNoResourceFiles) return;
    ResourceFileName& current = io.CurrentResourceFile;
    if (ReportPathTooLong(tooLong)) {
        // Refused whole: a figure's parts then find no file (an empty path),
        // never another one.
        if (figureMode) {
            current.reference = kNoResourceFileRef;
            current.path[0] = '\0';
        }
        return;
    }
    // These paths open nothing and leave the current resource file as it was. They are compared as
    // the file spells them, so both tests must come before the remapping.
    if (path[0] == '\0' || std::strcmp(path, kCamerasAndLights) == 0) return;
    char universe[kStringResBytes];
    if (StringResText(kOldPathTable, kUniverseFileEntry, universe) && std::strcmp(path, universe) == 0) return;
    // A file that has not yet given its version stands at 0 and so counts as old. The version
    // block has to come before the resource lines of a newer file, or their paths are looked up in
    // the old table.
    if (io.SceneFileVersion < kResourcePathVersion) RemapOldResourcePath(path, sizeof path);

    // The Windows form, relative paths taken in the engine current folder.
    char windows[kWindowsPathBytes];
    int16_t reference = kNoResourceFileRef;
    // The length test guards the length-prefixed copy below, whose buffer holds one length byte
    // and kListMessageChars characters.
    const bool converted = SceneStreamWindowsPath(path, false, windows, sizeof windows) &&
                           std::strlen(windows) <= static_cast<size_t>(kListMessageChars);
    if (converted) {
        unsigned char text[kListMessageChars + 1];
        ToolboxCToLengthPrefixed(windows, text);
        reference = OpenCompanionResourceFile(text);
    }
    // A figure's path is recorded even when the file did not open, with the reference saying so
    // and no message shown. Outside figure mode a failure is reported instead, and the previous
    // file stays current.
    if (figureMode) {
        current.reference = reference;
        CopyToField(current.path, path);
        return;
    }
    if (reference != kNoResourceFileRef) {
        current.reference = reference;
        CopyToField(current.path, path);
        ToolboxUseResourceFile(reference);
    } else if (converted) {
        ShowListMessage(kReaderMessageList, kResourceFileNotOpenedMessage, windows);
    } else {
        ReportPathTooLong(path);  // its Windows form is longer than a file name the engine carries
    }
}

// What a parse raises for its length, put back however it ends: the scene's
// keyword reader goes (EndSceneRead has freed it on the usual way) and the
// geometry cache is purged. A read reads again the files the OBJ reader
// refused before it (they may have been mended); what it refuses stays
// refused after it, for the frames the scene is shown at.
class ParseScope {
public:
    explicit ParseScope(Scene* scene) : scene_(scene) {
        if (GeometryCache* cache = GetFileIoState().geometryCache) cache->ForgetRefusals();
    }
    ~ParseScope() {
        // After a normal read EndSceneRead has already cleared this pointer, so the branch runs
        // only when the parse was left early. The pointer is cleared before the delete so that the
        // scene never holds a freed reader.
        if (KeywordReader* reader = scene_->keywordReader) {
            scene_->keywordReader = nullptr;
            delete reader;
        }
        // The range set by "clearFigureKeys" holds for one read and must not reach the next.
        scene_->keyClearFirst = 0;
        scene_->keyClearLast = 0;
        if (GeometryCache* cache = GetFileIoState().geometryCache) {
            cache->Purge();
            CheckGeometryCacheReferences("at the end of a read");
        }
    }
    ParseScope(const ParseScope&) = delete;
    ParseScope& operator=(const ParseScope&) = delete;

private:
    // Not owned; the scene must outlive the scope.
    Scene* scene_;
};

}  // namespace

void SettleMaterials(MaterialRecord* first) {
    for (MaterialRecord* m = first; m; m = m->next) m->materialFlags |= kMaterialSettled;
}

void ApplyPreviewMaterial(MaterialRecord* first) {
    // The first material with the preview name is the source, wherever it stands in the chain and
    // even if it is settled itself.
    const MaterialRecord* preview = first;
    while (preview && std::strcmp(preview->name, kPreviewMaterialName) != 0) preview = preview->next;
    if (!preview) return;
    for (MaterialRecord* m = first; m; m = m->next) {
        // Settled materials were in the scene before the read or have been treated already, and
        // they keep their settings. The name test also passes over any further material called
        // like the preview. In a chain of Preview, an unsettled "skin" and a settled "hair", only
        // "skin" is changed.
        if (m == preview || m->name[0] == '\0' || (m->materialFlags & kMaterialSettled) ||
            std::strcmp(m->name, kPreviewMaterialName) == 0)
            continue;
        CopyMaterialKeepingName(preview, m);
        m->materialFlags |= kMaterialSettled;
    }
}

KeywordReader* RegisterSceneKeywords(Scene* scene) {
    std::unique_ptr<KeywordReader> owned(new (std::nothrow) KeywordReader);
    // An invalid reader is freed here by its owner, before the scene has been touched.
    if (!owned || !owned->IsValid()) return nullptr;
    // From here the scene holds the reader, and ParseScope or EndSceneRead deletes it. Code that
    // calls this function directly has to see to one of them.
    KeywordReader* reader = owned.release();
    scene->keywordReader = reader;  // the read's scope frees it
    scene->keyClearFirst = 0;
    scene->keyClearLast = 0;
    reader->scene = scene;
    for (const TopLevelKeyword& k : kTopLevelKeywords) reader->AddKeyword(k.keyword, k.handler, k.named);
    return reader;
}

void EndSceneRead(Scene* scene) {
    if (KeywordReader* reader = scene->keywordReader) {
        // The cached objects are dropped while the reader that holds them still exists.
        reader->ClearCache("vertex");
        reader->ClearCache("matrix");
        delete reader;
        scene->keywordReader = nullptr;
    }
    scene->unlisted.Settle(*scene, true);
    if (!scene->figures) return;
    for (int32_t i = 1; i <= scene->figures->Count(); ++i) {
        auto* figure = static_cast<Figure*>(scene->figures->GetAt(i));
        if (!figure || !figure->actors) continue;
        // Names get their figure's number here, ahead of MakeAllActorNamesUnique in ParseScene,
        // which then works on the numbered names.
        for (int32_t k = 1; k <= figure->actors->Count(); ++k)
            if (auto* actor = static_cast<Actor*>(figure->actors->GetAt(k))) RenumberActor(actor, figure->number);
    }
}

int32_t ParseScene(Scene* scene, FileStream* stream) {
    if (!scene || !stream) return kSceneReadFailed;
    // Marking what the scene already holds, before anything is read, is what lets
    // ApplyPreviewMaterial later change only materials that came with this file. Run after the
    // read, it would settle the new ones too and the preview would reach none.
    ForEachMaterialChain(scene, SettleMaterials);
    KeywordReader* reader = RegisterSceneKeywords(scene);
    if (!reader) return kSceneReadNoReader;

    bool opened = false;
    {
        // Set up only once a reader exists. EndSceneRead runs inside this scope, so the geometry
        // cache is purged after the reader and its cached objects are gone.
        const ParseScope parse(scene);
        {
            FileIoState& io = GetFileIoState();
            const ScopedRestore<uint8_t> loading(io.SceneLoadingFlag, 1);
            reader->ReadBlock(stream);
            // Taken after the first block, so an appended file without a second one does not fail
            // on that account.
            opened = reader->blocksOpened > 0;
            if (!OutOfMemoryFlag() && (io.SceneFileOptions & kOptionAppend)) reader->ReadBlock(stream);
        }
        EndSceneRead(scene);
    }
    // When memory ran out the fix-ups are left out, though EndSceneRead has already run and what
    // was read stays in the scene.
    if (OutOfMemoryFlag()) return kSceneReadNoMemory;

    // The fix-ups run even when the stream broke off, so a partly read scene is still made
    // consistent before the failure is returned. The owner is told last, when names, conforming
    // links and materials are final.
    if (MovieInfo* movie = CurrentMovieInfo()) movie->RefreshAllActors();
    scene->MakeAllActorNamesUnique();
    ConformFigures(scene);
    ForEachMaterialChain(scene, ApplyPreviewMaterial);
    scene->NotifyOwner(kSceneReadMessage, 0);
    // A file whose input ends inside a block (at any depth, either block of
    // an appended file) is cut short: what it held was read, but it fails.
    return opened && !stream->HasReadError() && !stream->EndedInsideBlock() ? 0 : kSceneReadFailed;
}

int32_t ReadSceneFile(Scene* scene, const char* path, uint8_t warn, const char* nativePath, uint8_t report) {
    FileIoState& io = GetFileIoState();
    io.SceneFileVersion = 0.0f;
    io.FigureResourceFile = ResourceFileName();
    // Without warn the flag is left alone, so a warning raised earlier is still there for whoever
    // asked for it.
    if (warn) io.ChannelWarningFlag = 0;
    // The stream is closed however the parse ends.
    const std::unique_ptr<FileStream> stream(OpenSceneStream(path, 0, nativePath, report));
    if (!stream) return kSceneReadFailed;
    const int32_t result = ParseScene(scene, stream.get());
    stream->Close();
    // The alert waits until the file is closed, and it does not change the result.
    if (warn && GetFileIoState().ChannelWarningFlag) {
        ToolboxRunAlert(CenterAlertResource(kChannelWarningAlert), nullptr);
    }
    return result;
}

void InstallSceneFileReader() { GetSceneState().ReadSceneFileHandler = SceneFileReaderSeam; }

void* ReadVersionBlock(FileStream* stream, KeywordReader* outer, const char*, const char*, void*) {
    // The nested reader knows only "number" and is destroyed on return. Its handler stores the
    // version in the file state, where later handlers look it up.
    const std::unique_ptr<KeywordReader> reader = NewNestedReader(outer);
    if (!reader) return nullptr;
    reader->AddKeyword("number", ReadVersionNumber, 0);
    reader->ReadBlock(stream);
    return nullptr;
}

void* ReadVersionNumber(FileStream* stream, KeywordReader*, const char*, const char*, void*) {
    float version = 0.0f;
    // An unreadable number leaves the version as it was, 0 at the start of a file.
    if (!stream->ReadFloat(&version)) return nullptr;
    GetFileIoState().SceneFileVersion = version;
    // A newer file only brings up a message; reading goes on with the version it gave.
    if (version > kNewestSceneVersion) ShowListMessage(kReaderMessageList, kNewerVersionMessage, nullptr);
    return nullptr;
}

void* ReadDemoOnly(FileStream*, KeywordReader*, const char*, const char*, void*) { return nullptr; }

void* ReadSetGeomHandlerOffset(FileStream* stream, KeywordReader*, const char*, const char*, void*) {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    // The offset is replaced as a whole: if any of the three numbers is missing, the old one
    // stays.
    if (stream->ReadFloat(&x) && stream->ReadFloat(&y) && stream->ReadFloat(&z))
        GetFileIoState().decodeOffset = Vec3{x, y, z};
    return nullptr;
}

void* ReadUseResFile(FileStream* stream, KeywordReader*, const char*, const char*, void*) {
    UseResourceFileLine(stream, false);
    return nullptr;
}

void* ReadFigureResFile(FileStream* stream, KeywordReader*, const char*, const char*, void*) {
    UseResourceFileLine(stream, true);
    FileIoState& io = GetFileIoState();
    // Copied whatever the line led to. When UseResourceFileLine returned without a change, the
    // figure gets the file that was current before.
    io.FigureResourceFile = io.CurrentResourceFile;
    return nullptr;
}

void* ReadClearFigureKeys(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    int32_t n = 0;
    if (!stream->ReadLong(&n)) return nullptr;
    MovieInfo* movie = CurrentMovieInfo();
    // The range starts at the current frame, or at 0 without a movie, and covers n frames. At
    // frame 10 with n = 5, first is 10, end is 15 and the last frame to clear is 14. With n = 0
    // the last frame comes before the first.
    const int64_t first = movie ? static_cast<int64_t>(movie->GetCurrentFrame()) : 0;
    const int64_t end = first + n;  // 64 bits: no overflow
    // The sums are made in 64 bits and cut to the 32-bit limits only when stored, so a huge n ends
    // at the limit instead of wrapping round.
    auto clamp = [](int64_t v) {
        return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : v));
    };
    if (Scene* scene = reader ? reader->scene : nullptr) {
        scene->keyClearFirst = clamp(first);
        scene->keyClearLast = clamp(end - 1);
    }
    // The movie is lengthened only if the user agrees: with 12 frames and an end of 15 the alert
    // is shown, and the answer 1 makes it 15. Appended files never ask.
    if (movie && !(GetFileIoState().SceneFileOptions & kOptionAppend) && end > movie->GetFrameCount()) {
        if (SinkAlert(0, kExtendFramesAlert, kReaderMessageList, kExtendFramesMessage) == 1)
            movie->SetFrameCount(clamp(end), 1, false);
    }
    return nullptr;
}

void* ReadDisableGenitals(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    int32_t n = 0;
    if (!stream->ReadLong(&n)) return nullptr;
    // Only the low byte counts, so 256 is the same as 0.
    if (reader && reader->scene) reader->scene->SetDisableGenitals(static_cast<uint8_t>(n));
    return nullptr;
}

void* ReadSetChannelWarning(FileStream* stream, KeywordReader*, const char*, const char*, void*) {
    int32_t n = 0;
    // ReadSceneFile looks at this flag after the parse, so the last such line in the file decides
    // whether the alert is shown.
    if (stream->ReadLong(&n)) GetFileIoState().ChannelWarningFlag = static_cast<uint8_t>(n);
    return nullptr;
}

void* ReadThighLength(FileStream* stream, KeywordReader*, const char*, const char*, void*) {
    float length = 0.0f;
    // The number is read only to take it off the stream; left there, it would be met as the next
    // keyword.
    stream->ReadFloat(&length);
    return nullptr;
}
