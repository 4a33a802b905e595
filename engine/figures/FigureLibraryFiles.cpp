/*
 * Writes and reads library files for poses, faces, hands, whole figures and a generic kind as
 * scene text. A writer builds the path for its kind, sets the option word and frame range in the
 * shared FileIoState, and passes a content callback to WriteLibraryTextFile, which opens, frames,
 * closes and stamps the file. Readers meet in ReadLibraryText, which runs ReadSceneFile on the
 * figure's scene. Because options, range and failure flag are shared, they must be set before any
 * actor is written, and guards return the option word to idle on the way out.
 */
#include "engine/figures/FigureLibraryFiles.h"

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

#include "base/FixedField.h"
#include "base/ResourceFork.h"
#include "base/ScopedRestore.h"
#include "engine/actors/Actor.h"
#include "engine/figures/Figure.h"
#include "engine/figures/FigureWriter.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/ObjWriter.h"
#include "engine/fileio/OpenSceneStream.h"
#include "engine/fileio/VersionBlock.h"
#include "engine/math/Geometry.h"
#include "engine/math/GeometryMaterials.h"
#include "engine/port/CompressedTwin.h"
#include "engine/port/FileSpec.h"
#include "engine/port/IndexedString.h"
#include "engine/port/MessageSink.h"
#include "engine/port/ObjList.h"
#include "engine/port/WritableRoots.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/ReadSceneFile.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "platform/toolbox/ToolboxCatalog.h"

namespace {

// Alert of a failed close (kind 2, list 0, index 0).
constexpr int16_t kLibraryCloseFailedAlert = 156;
// Where a writer below sets the frame-range bit, it clears the current-pose bit in the same step.
// While the current-pose bit is set, the pose and generic writers leave out the clearFigureKeys
// line.
constexpr uint32_t kOptionCurrentPose = 0x10;
constexpr uint32_t kOptionFrameRange = 0x400;
constexpr uint32_t kOptionTaggedOnly = 0x200000;
constexpr uint32_t kOptionSkipBody = 0x8000;
// One length byte plus up to 255 characters.
constexpr int32_t kPascalBytes = 256;

// A null appended means the name is used as given. The two types are those stamped on a plain and
// on a compressed file.
struct KindInfo {
    int16_t rootEntry;
    const char* extensions[4];  // none for the figure and generic files
    const char* appended;
    uint32_t plainType;
    uint32_t compressedType;
};

const KindInfo& KindOf(LibraryKind kind) {
    // Indexed by the value of LibraryKind, so the rows must stay in the order of that enum and a
    // new kind needs a row of its own.
    static const KindInfo kinds[] = {
        {kPoseRootEntry, {".pz2", ".PZ2", ".p2z", ".P2Z"}, ".pz2", MakeFourCharCode("pz2T"), MakeFourCharCode("pz2Z")},
        {kFaceRootEntry, {".fc2", ".FC2", ".fcz", ".FCZ"}, ".fc2", MakeFourCharCode("fc2T"), MakeFourCharCode("fc2Z")},
        {kHandRootEntry, {".hd2", ".HD2", ".hdz", ".HDZ"}, ".hd2", MakeFourCharCode("hd2T"), MakeFourCharCode("hd2Z")},
        {kFigureRootEntry, {}, nullptr, MakeFourCharCode("cr2T"), MakeFourCharCode("cr2Z")},
        {kPoseRootEntry, {}, nullptr, MakeFourCharCode("scST"), MakeFourCharCode("scST")},
    };
    return kinds[static_cast<int>(kind)];
}

// Appends text to out (length *used); false when it does not fit.
bool AppendText(char* out, int32_t capacity, int32_t* used, const char* text) {
    const size_t length = std::strlen(text);
    // Room for the closing zero is part of the test, and a refused text leaves out and used
    // untouched. With capacity 8 and 5 used, two characters fit and three do not.
    if (static_cast<size_t>(*used) + length >= static_cast<size_t>(capacity)) return false;
    std::memcpy(out + *used, text, length + 1);
    *used += static_cast<int32_t>(length);
    return true;
}

bool HasKindExtension(const KindInfo& info, const char* name) {
    // Four characters are compared from the last dot on, and case counts: ".pz2" and ".PZ2" match,
    // ".Pz2" does not.
    const char* dot = std::strrchr(name, '.');
    if (!dot) return false;
    for (const char* extension : info.extensions)
        if (extension && std::strncmp(dot, extension, 4) == 0) return true;
    return false;
}

int32_t MovieFrameCount() {
    MovieInfo* movie = CurrentMovieInfo();
    // Without a movie the scene counts as one frame, so the last frame, count minus one, comes out
    // as 0.
    return movie ? movie->GetFrameCount() : 1;
}

int32_t CurrentFrameNumber() {
    MovieInfo* movie = CurrentMovieInfo();
    return movie ? static_cast<int32_t>(movie->GetCurrentFrame()) : 0;
}

// The option word goes back to its value between files however the
// operation ends.
struct IdleOptionsOnExit {
    ~IdleOptionsOnExit() { GetFileIoState().SceneFileOptions = kReaderOptionsIdle; }
};

// The pose and face writers give the key writers the whole animation back.
struct WholeRangeOnExit {
    // WriteFaceFile lowers this when its stream did not open, and the frame range then stays as it
    // was.
    bool armed = true;
    ~WholeRangeOnExit() {
        if (!armed) return;
        FileIoState& io = GetFileIoState();
        io.WriteFrameFirst = 0;
        io.WriteFrameLast = MovieFrameCount() - 1;
    }
};

// Type and creator of the file just written, through the toolbox's Finder
// information; a path that cannot be named stays unstamped.
void StampFile(const char* windowsPath, uint32_t type) {
    const size_t length = std::strlen(windowsPath);
    // A longer path would not fit the single length byte of the Pascal string built below.
    if (length >= kPascalBytes) return;
    unsigned char name[kPascalBytes];
    name[0] = static_cast<unsigned char>(length);
    std::memcpy(name + 1, windowsPath, length);
    FinderInfoRecord info;
    // The existing record is read first so that its other fields survive when type and creator are
    // written back.
    if (ToolboxGetFinderInfo(name, 0, &info) != 0) return;
    info.fileType = type;
    info.creator = kLibraryCreator;
    ToolboxSetFinderInfo(name, 0, &info);
}

uint32_t TypeOf(LibraryKind kind) {
    const KindInfo& info = KindOf(kind);
    // The type follows the same compression setting that picks the OBJ extension in
    // StoreCustomGeometry.
    return GetCompressOutput() ? info.compressedType : info.plainType;
}

template <typename Content>
uint8_t WriteLibraryText(const char* path, LibraryKind kind, Content&& content, bool* opened = nullptr) {
    return WriteLibraryTextFile(path, TypeOf(kind), content, opened);
}

// Declarations come before data, and the data is not begun once the declarations have failed.
bool WriteFigureBlocks(Figure* figure, FileStream* stream) {
    WriteFigureDeclarationsCallback(figure, stream);
    if (LibraryWriteFailed(stream)) return false;
    WriteFigureDataCallback(figure, stream);
    return !LibraryWriteFailed(stream);
}

// The range of the face and hand writers: the scene's frame range in a
// scene of more than one frame, unless keepRange. False when the query fails.
bool TakeSceneRange(const Figure* figure, uint8_t keepRange) {
    // In both of these cases the range in FileIoState stays as the caller left it, and the answer
    // is still true.
    if (keepRange || MovieFrameCount() <= 1) return true;
    const Scene* scene = figure->scene;
    FileIoState& io = GetFileIoState();
    int32_t first = 0, last = 0;
    if (!scene || scene->GetFrameRange(&first, &last) != 0) return false;
    io.WriteFrameFirst = first;
    io.WriteFrameLast = last;
    return true;
}

// --- Readers -----------------------------------------------------------------

enum class ReadKind { Pose, Face, Hand, Generic };

// What the four readers ask of ReadLibraryText. A null path stands for a name that gave no usable
// path, and hand is set for hand files alone.
struct ReadRequest {
    ReadKind kind;
    const char* path;
    uint32_t options;
    uint8_t channelWarning;
    bool useIk;  // pose reader only
    Actor* hand;
};

// Marks the deformers the file may change, reads the file with the request's options and tells the
// figure's owner. With a null path nothing is read and the answer is 0, but the notifications
// still go out.
uint8_t ReadLibraryText(Figure* figure, const ReadRequest& request) {
    SceneState& sceneState = GetSceneState();
    ScopedRestore<uint8_t> loading(sceneState.FileLoadingFlag, 1);
    FileIoState& io = GetFileIoState();
    io.WriteFailedFlag = 0;
    IdleOptionsOnExit idle;

    // A hand file touches the hand's subtree, while pose and generic files may touch any actor of
    // the figure. A face file marks nothing here.
    if (request.kind == ReadKind::Hand) {
        InvalidateDeformersInSubtree(request.hand);
    } else if (request.kind != ReadKind::Face && figure->actors) {
        for (int32_t i = 1; i <= figure->actors->Count(); ++i)
            InvalidateActorDeformersCallback(static_cast<Actor*>(figure->actors->GetAt(i)));
    }
    io.SceneFileOptions = request.options;
    // Starts as an empty range, with the low end above the high end, so that a minimum and maximum
    // kept from here take the first frame for both.
    io.ReadFrameLow = INT32_MAX;
    io.ReadFrameHigh = INT32_MIN;
    const int32_t first = CurrentFrameNumber();
    const int32_t last = MovieFrameCount() - 1;
    // The chains are engaged before the read so that the file's values reach limbs whose goals
    // hang from their own parents. The release further down runs whether or not the read
    // succeeded.
    if (request.useIk) figure->EngageAllInkyChains(first, last, false, 0, false);
    const int32_t status =
        request.path ? ReadSceneFile(figure->scene, request.path, request.channelWarning, nullptr, 1) : -1;
    if (request.useIk) figure->ReleaseAllInkyChains(first, last, false, false);
    io.SceneFileOptions = kReaderOptionsIdle;
    figure->NotifyOwner(kMessageAfterChainSwitch, 0);
    // Loading ends here rather than at the end of the scope, so the steps below already run with
    // the previous flag.
    loading.Restore();
    if (request.kind == ReadKind::Pose && figure->scene && figure->scene->disableGenitals)
        figure->scene->ApplyDisableGenitals(false);
    figure->NotifyOwner(kMessageFigureRedraw, 0);
    // The reader's status counts 0 as success; callers of the library functions get 1 for it.
    return status == 0 ? 1 : 0;
}

Actor* HandActor(const Figure* figure, uint8_t leftHand) {
    // Null without a figure or a scene, which is how WriteHandFile and ReadHandFile also catch a
    // null figure.
    return figure && figure->scene ? figure->scene->FindActorByName(leftHand ? "lHand" : "rHand") : nullptr;
}

// --- The figure file's custom geometry ---------------------------------------

bool HasCustomBodyPart(const Figure* figure) {
    // The list is tested in the loop condition, so a figure without actors answers false. One
    // matching body part is enough.
    for (int32_t i = 1; figure->actors && i <= figure->actors->Count(); ++i) {
        const auto* actor = static_cast<const Actor*>(figure->actors->GetAt(i));
        if (actor && actor->GetTypeCode() == kBodyPartCode && actor->geometrySourceKind == 5) return true;
    }
    return false;
}


// The geometry sources of a figure's body parts and its "figureResFile"
// name, put back when the guard ends undismissed: a figure file that fails
// after its OBJ was written leaves the live figure naming what it named.
class GeometrySourcesBack {
public:
    explicit GeometrySourcesBack(Figure* figure) : figure_(figure) {}
    // A copy would put the same sources back a second time, perhaps after the original was
    // dismissed.
    GeometrySourcesBack(const GeometrySourcesBack&) = delete;
    GeometrySourcesBack& operator=(const GeometrySourcesBack&) = delete;
    ~GeometrySourcesBack() {
        // Nothing is armed until Keep has run, so a guard that saw no change leaves the figure
        // alone instead of writing its blank resFile_ over the name.
        if (!armed_) return;
        for (const Saved& saved : saved_) {
            Actor* actor = saved.actor;
            actor->geometrySourceKind = saved.kind;
            actor->geometrySourceId = saved.id;
            std::memcpy(actor->geometrySourceName, saved.name, sizeof saved.name);
            std::memcpy(actor->geometrySourcePath, saved.path, sizeof saved.path);
            actor->geometrySourceVolume = saved.volume;
            actor->geometrySourceFolder = saved.folder;
            // The one flag a new source clears.
            if (saved.customMaterial) actor->flags |= kActorCustomMaterial;
        }
        std::memcpy(figure_->figureResFile, resFile_, sizeof resFile_);
    }

    // Remembers actor's source before it changes; then the name is kept too.
    void Keep(Actor* actor) {
        Saved saved;
        saved.actor = actor;
        saved.kind = actor->geometrySourceKind;
        saved.id = actor->geometrySourceId;
        std::memcpy(saved.name, actor->geometrySourceName, sizeof saved.name);
        std::memcpy(saved.path, actor->geometrySourcePath, sizeof saved.path);
        saved.volume = actor->geometrySourceVolume;
        saved.folder = actor->geometrySourceFolder;
        saved.customMaterial = (actor->flags & kActorCustomMaterial) != 0;
        saved_.push_back(saved);
        // The name is copied on the first call alone; StoreCustomGeometry replaces it once all the
        // body parts are done.
        if (!armed_) std::memcpy(resFile_, figure_->figureResFile, sizeof resFile_);
        armed_ = true;
    }
    void Dismiss() { armed_ = false; }

private:
    // The buffers take their sizes from the actor's own fields, so the copies in both directions
    // match if those fields change.
    struct Saved {
        Actor* actor = nullptr;
        int32_t kind = 0;
        int32_t id = 0;
        char name[sizeof Actor::geometrySourceName] = {};
        char path[sizeof Actor::geometrySourcePath] = {};
        int32_t volume = 0;
        int32_t folder = 0;
        bool customMaterial = false;
    };
    Figure* figure_;
    std::vector<Saved> saved_;
    char resFile_[sizeof Figure::figureResFile] = {};
    bool armed_ = false;
};

// Stores the figure's merged mesh beside the figure file and points its
// body parts at it, keeping what they named in back. Nothing changes unless
// the OBJ was written.
void StoreCustomGeometry(Figure* figure, const char* libraryPath, GeometrySourcesBack& back) {
    char objPath[kLibraryPathBytes];
    // For a figure file "Lib:Bob.cr2" the mesh goes to "Lib:Bob.obj", or to "Lib:Bob.obz" when
    // output is compressed.
    if (!ReplacePathExtension(libraryPath, GetCompressOutput() ? "obz" : "obj", objPath, sizeof objPath)) return;
    char windows[kFileSpecTextBytes];
    // The target is checked before the merged mesh is built, so nothing has to be freed on this
    // way out.
    if (!SceneStreamWindowsPath(objPath, false, windows, sizeof windows) || !PortIsWritablePath(windows)) return;
    Geometry* mesh = figure->BuildSetupMesh(false, false, false, false, nullptr, nullptr);
    if (!mesh) return;
    bool written = false;
    if (mesh->vertexCount > 0) {
        FileSpec current;
        written = WriteObjGeometry(windows, mesh) != 0;
    }
    if (written) {
        int16_t volume = 0;
        int32_t folder = 0;
        GetEngineCurrentFolder(&volume, &folder);
        for (int32_t i = 1; figure->actors && i <= figure->actors->Count(); ++i) {
            auto* actor = static_cast<Actor*>(figure->actors->GetAt(i));
            if (!actor || actor->GetTypeCode() != kBodyPartCode) continue;
            // The group name is the internal name up to its last colon, so "lHand:1" gives
            // "lHand". It is cut in a copy, which is closed with a zero by hand in case the field
            // is filled to its last byte.
            char group[sizeof actor->internalName];
            std::memcpy(group, actor->internalName, sizeof group);
            group[sizeof group - 1] = '\0';
            if (char* colon = std::strrchr(group, ':')) *colon = '\0';
            // Must come before SetGeometrySource, which replaces the values being saved.
            back.Keep(actor);
            actor->SetGeometrySource(2, 13, group, volume, folder, objPath);
        }
        // Comes after the loop, because the first Keep still has to find the old name in this
        // field.
        CopyToField(figure->figureResFile, objPath);
    }
    // The mesh belongs to this function and is freed whether or not it was written.
    FreeGeometryWithMaterials(mesh);
}

}  // namespace

// --- Shared by the library writers -------------------------------------------

bool LibraryWriteFailed(FileStream* stream) {
    // Folds the stream's own error into the shared flag. Once set, the flag stays up until the
    // next operation clears it, so a failure noted earlier by an actor's writer counts here too.
    FileIoState& io = GetFileIoState();
    if (stream->HasWriteError()) io.WriteFailedFlag = 1;
    return io.WriteFailedFlag != 0;
}

bool ReplacePathExtension(const char* path, const char* extension, char* out, size_t capacity) {
    const char* colon = std::strrchr(path, ':');
    const char* dot = std::strrchr(path, '.');
    // A dot counts as the start of an extension only after the last colon, so a dot in a folder
    // name is left alone: "Lib.old:Bob" with "obj" becomes "Lib.old:Bob.obj". That result has 15
    // characters, so the capacity must be at least 16.
    size_t stem = dot && (!colon || dot > colon) ? static_cast<size_t>(dot - path) : std::strlen(path);
    if (stem + 1 + std::strlen(extension) >= capacity) return false;
    std::memcpy(out, path, stem);
    out[stem] = '.';
    std::memcpy(out + stem + 1, extension, std::strlen(extension) + 1);
    return true;
}

// Frames the content in braces behind a version block. The steps are chained and stop at the first
// failure, so the closing brace is written just for complete content. The optional opened tells a
// file that never opened from one that failed later.
uint8_t WriteLibraryTextFile(const char* path, uint32_t type, const std::function<bool(FileStream*)>& content,
                             bool* opened) {
    std::unique_ptr<FileStream> stream(OpenSceneStream(path, 1, nullptr, 1));
    if (opened) *opened = stream != nullptr;
    if (!stream) return 0;
    const bool written =
        stream->Printf("{\n\n") && WriteVersionBlock(stream.get()) == 0 && content(stream.get()) &&
        !LibraryWriteFailed(stream.get()) && stream->Printf("}\n");
    if (!written) {
        GetFileIoState().WriteFailedFlag = 1;
        // The stream is abandoned instead of closed, so incomplete text does not pass for a
        // finished file.
        stream->Abandon();
        return 0;
    }
    if (!stream->Close()) {
        SinkAlert(2, kLibraryCloseFailedAlert, 0, 0);
        return 0;
    }
    // The twin is removed and the type stamped after a successful close, so a failed write leaves
    // the twin where it was.
    RemoveCompressedTwin(stream->TargetPath());
    StampFile(stream->TargetPath(), type);
    return 1;
}

bool WriteClearKeysLine(FileStream* stream) {
    const FileIoState& io = GetFileIoState();
    // Both ends count: frames 10 to 24 give 15. The range must therefore be set in FileIoState
    // before this is called.
    const long count = static_cast<long>(io.WriteFrameLast) - io.WriteFrameFirst + 1;
    return stream->Printf("\nclearFigureKeys %ld\n", count);
}

void AfterLibraryWrite(const char*) {}

// The root goes in as it is, and a colon is added after the subfolder alone: "R:", "Walks" and "A"
// give "R:Walks:A". If the parts do not fit, out is left empty rather than cut short.
bool JoinLibraryPath(const char* root, const char* subfolder, const char* name, char* out, int32_t capacity) {
    if (!out || capacity < 1) return false;
    out[0] = '\0';
    if (!root || !name) return false;
    int32_t used = 0;
    const bool fits = AppendText(out, capacity, &used, root) &&
                      (!subfolder || (AppendText(out, capacity, &used, subfolder) && AppendText(out, capacity, &used, ":"))) &&
                      AppendText(out, capacity, &used, name);
    if (!fits) out[0] = '\0';
    return fits;
}

// --- Paths ---------------------------------------------------------------------

bool Figure::MakeLibraryPath(const char* folder, const char* file, char* out, int32_t capacity) {
    if (!out || capacity < 1) return false;
    out[0] = '\0';
    if (!folder || !file) return false;
    int32_t used = 0;
    const size_t length = std::strlen(folder);
    // A colon is added unless the folder already ends in one, so "Lib" and "Lib:" both lead to
    // "Lib:A". The length test keeps an empty folder from being read in front of its start.
    const bool separated = length > 0 && folder[length - 1] == ':';
    if (AppendText(out, capacity, &used, folder) && (separated || AppendText(out, capacity, &used, ":")) &&
        AppendText(out, capacity, &used, file))
        return true;
    out[0] = '\0';
    return false;
}

// With fullPath the name is the whole path, and root and subfolder are left out. The kind's
// extension is added in both cases unless the name already has one of its own: a pose "Walk"
// becomes "Walk.pz2", while "Walk.p2z" stays.
bool BuildLibraryPath(LibraryKind kind, const char* name, const char* subfolder, bool fullPath, char* out,
                      int32_t capacity) {
    if (!out || capacity < 1) return false;
    out[0] = '\0';
    if (!name) return false;
    const KindInfo& info = KindOf(kind);
    char root[kIndexedStringBytes] = "";
    if (!fullPath) GetIndexedString(root, kLibraryRootList, info.rootEntry);
    bool fits = JoinLibraryPath(root, fullPath ? nullptr : subfolder, name, out, capacity);
    // JoinLibraryPath does not hand back a length, so it is measured again before the extension
    // goes on.
    int32_t used = static_cast<int32_t>(std::strlen(out));
    if (fits && info.appended && !HasKindExtension(info, name)) fits = AppendText(out, capacity, &used, info.appended);
    if (!fits) out[0] = '\0';
    return fits;
}

// --- Writers -------------------------------------------------------------------

uint8_t WritePoseFile(Figure* figure, const char* name, const char* subfolder, uint8_t wholeAnimation,
                      uint32_t baseOptions, uint8_t useIk, int32_t withBody, uint8_t fullPath,
                      uint8_t currentFrameOnly, uint8_t taggedOnly, uint8_t keepRange) {
    IdleOptionsOnExit idle;
    if (!figure) return 0;
    FileIoState& io = GetFileIoState();
    io.WriteFailedFlag = 0;
    char path[kLibraryPathBytes];
    if (!BuildLibraryPath(LibraryKind::Pose, name ? name : kTempPoseName, subfolder, fullPath != 0, path,
                          sizeof path))
        return 0;
    // Placed after the path is built, so a name that fails leaves the frame range untouched. From
    // here on each return gives the whole range back.
    WholeRangeOnExit wholeRange;

    uint32_t options = baseOptions | kPoseWriteOptions;
    if (taggedOnly) options |= kOptionTaggedOnly;
    if (!withBody) options |= kOptionSkipBody;
    const int32_t frameCount = MovieFrameCount();
    // The remembered range wins over the other choices; its values come from an earlier call that
    // took one of the branches below.
    if (options & kRememberedRangeOption) {
        io.WriteFrameFirst = io.PoseRangeFirst;
        io.WriteFrameLast = io.PoseRangeLast;
        if (io.PoseRangeAnimated) options = (options | kOptionFrameRange) & ~kOptionCurrentPose;
    } else if (wholeAnimation) {
        options = (options | kOptionFrameRange) & ~kOptionCurrentPose;
        // Stored as the remembered range too. A movie of 30 frames gives 0 to 29.
        io.WriteFrameFirst = io.PoseRangeFirst = 0;
        io.WriteFrameLast = io.PoseRangeLast = frameCount - 1;
        io.PoseRangeAnimated = 0;
    } else if (currentFrameOnly) {
        // Just the remembered range is set, to frame 0 alone; the write range stays as it was.
        io.PoseRangeFirst = io.PoseRangeLast = 0;
        io.PoseRangeAnimated = 0;
    } else if (frameCount > 1) {
        if (!TakeSceneRange(figure, keepRange)) return 0;
        io.PoseRangeFirst = io.WriteFrameFirst;
        io.PoseRangeLast = io.WriteFrameLast;
    }
    // Has to be in place before the callback runs, since WriteActorSubtree and the code below it
    // read the option word from the shared state.
    io.SceneFileOptions = options;

    // The file is written and stamped with the engine current folder as the
    // toolbox's current one; the previous current folder comes back after.
    CatalogRecord saved;
    ToolboxResolvePath(&saved, 0);
    CatalogRecord engine;
    GetEngineCurrentFolder(&engine.volume, &engine.folderId);
    ToolboxGetFolderInfo(&engine, 0);
    const uint8_t written = WriteLibraryText(path, LibraryKind::Pose, [&](FileStream* stream) {
        if (!(options & kOptionCurrentPose) && !WriteClearKeysLine(stream)) return false;
        if (!stream->Printf("\nthighLength %g\n", static_cast<double>(figure->ThighLength()))) return false;
        const int32_t first = io.WriteFrameFirst, last = io.WriteFrameLast;
        // The goals hang from their own parents while the blocks are written. The release follows
        // even when the writing failed, so the live figure gets its chains back.
        if (useIk) figure->EngageAllInkyChains(first, last, withBody != 0, 0, false);
        const bool blocks = WriteFigureBlocks(figure, stream);
        if (useIk) figure->ReleaseAllInkyChains(first, last, withBody != 0, false);
        return blocks;
    });
    ToolboxGetFolderInfo(&saved, 0);
    return written;
}

uint8_t Figure::WriteTempPoseFile(uint8_t wholeAnimation) {
    // Exactly one of the two range flags is set: the whole animation, or else the current frame
    // only. The null name selects kTempPoseName.
    return WritePoseFile(this, nullptr, nullptr, wholeAnimation, 0, 0, 1, 0, wholeAnimation ? 0 : 1, 0, 0);
}

// Writes a pose file that holds nothing but the clearFigureKeys line for the whole movie, such as
// "clearFigureKeys 30" for 30 frames.
uint8_t Figure::WriteClearKeysFile(const char* name, const char* subfolder) {
    IdleOptionsOnExit idle;
    FileIoState& io = GetFileIoState();
    io.WriteFailedFlag = 0;
    char path[kLibraryPathBytes];
    if (!BuildLibraryPath(LibraryKind::Pose, name ? name : kTempPoseName, subfolder, false, path, sizeof path))
        return 0;
    io.WriteFrameFirst = 0;
    io.WriteFrameLast = MovieFrameCount() - 1;
    return WriteLibraryText(path, LibraryKind::Pose, [](FileStream* stream) { return WriteClearKeysLine(stream); });
}

uint8_t Figure::WriteLibraryFile(const char* name, const char* subfolder, uint8_t wholeAnimation,
                                 uint32_t baseOptions, int32_t, uint8_t writeClearKeys) {
    IdleOptionsOnExit idle;
    FileIoState& io = GetFileIoState();
    io.WriteFailedFlag = 0;
    char path[kLibraryPathBytes];
    // A null name makes the path fail, as there is no temporary name for this kind.
    if (!BuildLibraryPath(LibraryKind::Generic, name, subfolder, false, path, sizeof path)) return 0;
    uint32_t options = baseOptions | kLibraryWriteOptions;
    if (wholeAnimation) {
        options = (options | kOptionFrameRange) & ~kOptionCurrentPose;
        io.WriteFrameFirst = 0;
        io.WriteFrameLast = MovieFrameCount() - 1;
    } else if (!TakeSceneRange(this, 0)) {
        return 0;
    }
    io.SceneFileOptions = options;
    return WriteLibraryText(path, LibraryKind::Generic, [&](FileStream* stream) {
        if (writeClearKeys && !(options & kOptionCurrentPose) && !WriteClearKeysLine(stream)) return false;
        return WriteFigureBlocks(this, stream);
    });
}

uint8_t WriteFaceFile(Figure* figure, const char* name, const char* subfolder, Actor* face, uint8_t taggedOnly,
                      uint8_t fullPath, uint8_t keepRange) {
    IdleOptionsOnExit idle;
    if (!figure || !face) return 0;
    FileIoState& io = GetFileIoState();
    io.WriteFailedFlag = 0;
    char path[kLibraryPathBytes];
    if (!BuildLibraryPath(LibraryKind::Face, name, subfolder, fullPath != 0, path, sizeof path)) return 0;
    WholeRangeOnExit wholeRange;
    // The options are set before the range is taken; should that fail, the guards above put both
    // back.
    io.SceneFileOptions = kFaceWriteOptions | (taggedOnly ? kOptionTaggedOnly : 0);
    if (!TakeSceneRange(figure, keepRange)) return 0;
    bool opened = false;
    const uint8_t written = WriteLibraryText(
        path, LibraryKind::Face,
        [face](FileStream* stream) { return WriteClearKeysLine(stream) && face->Write(stream) != -1; }, &opened);
    wholeRange.armed = opened;
    return written;
}

uint8_t WriteHandFile(Figure* figure, const char* name, const char* subfolder, uint8_t leftHand, uint8_t fullPath,
                      uint8_t keepRange) {
    IdleOptionsOnExit idle;
    Actor* hand = HandActor(figure, leftHand);
    if (!hand) return 0;
    FileIoState& io = GetFileIoState();
    io.WriteFailedFlag = 0;
    char path[kLibraryPathBytes];
    if (!BuildLibraryPath(LibraryKind::Hand, name, subfolder, fullPath != 0, path, sizeof path)) return 0;
    // ReadHandFile sets the same left-hand bit, so a file is read with the side it was written
    // for.
    io.SceneFileOptions = kHandWriteOptions | (leftHand ? kLeftHandOption : 0);
    if (!TakeSceneRange(figure, keepRange)) return 0;
    return WriteLibraryText(path, LibraryKind::Hand, [hand](FileStream* stream) {
        if (!WriteClearKeysLine(stream)) return false;
        WriteActorSubtree(hand, stream);
        // WriteActorSubtree returns nothing, so a failure inside it shows up through the shared
        // flag.
        return !LibraryWriteFailed(stream);
    });
}

uint8_t WriteFigureFile(Figure* figure, const char* name, const char* subfolder, uint8_t withRelated,
                        uint8_t fullPath) {
    IdleOptionsOnExit idle;
    if (!figure) return 0;
    FileIoState& io = GetFileIoState();
    io.WriteFailedFlag = 0;
    char path[kLibraryPathBytes];
    if (!BuildLibraryPath(LibraryKind::Figure, name, subfolder, fullPath != 0, path, sizeof path)) return 0;
    // The body parts name the new OBJ while the figure file is written, and
    // keep naming it only when that file is in place.
    GeometrySourcesBack back(figure);
    // The merged mesh is stored before the figure file is written, so that the file names the new
    // OBJ.
    if (HasCustomBodyPart(figure)) StoreCustomGeometry(figure, path, back);
    io.SceneFileOptions = kFigureWriteOptions;

    // The family in the scene's figure order: the top and those that depend on it.
    std::vector<Figure*> family;
    // With related figures the search starts at the top of the family, so the same set is written
    // whichever member was passed in.
    const Figure* top = withRelated ? figure->FamilyTop() : figure;
    const ObjList* figures = figure->scene ? figure->scene->figures : nullptr;
    if (withRelated && figures) {
        for (int32_t i = 1; i <= figures->Count(); ++i) {
            auto* member = static_cast<Figure*>(figures->GetAt(i));
            if (member && (member == top || member->DependsOn(top))) family.push_back(member);
        }
    }
    // Covers both a call without related figures and a figure whose scene has no figure list.
    if (family.empty()) family.push_back(figure);
    const uint8_t written = WriteLibraryText(path, LibraryKind::Figure, [&](FileStream* stream) {
        // All members are declared before the first member's data is written.
        for (Figure* member : family) WriteFigureDeclarationsCallback(member, stream);
        if (LibraryWriteFailed(stream)) return false;
        for (Figure* member : family) WriteFigureDataCallback(member, stream);
        return !LibraryWriteFailed(stream) && stream->Printf("\tsetGeomHandlerOffset 0 0.3487 0\n");
    });
    if (written) back.Dismiss();
    return written;
}

namespace {

// Visits the actor and its subtree in child-list order with its own stack,
// each actor once; visit answers whether to go below the actor.
template <typename Visit>
void WalkSubtree(Actor* actor, Visit&& visit) {
    std::vector<Actor*> pending{actor};
    std::unordered_set<const Actor*> seen;
    while (!pending.empty()) {
        Actor* next = pending.back();
        pending.pop_back();
        if (!next || !seen.insert(next).second || !visit(next)) continue;
        // Children are pushed from last to first so that they come off the stack in list order: A,
        // B, C are pushed as C, B, A and A is visited first. The children are read after the
        // visit, and a visit that answers false skips everything below.
        for (int32_t i = next->children ? next->children->Count() : 0; i >= 1; --i)
            pending.push_back(static_cast<Actor*>(next->children->GetAt(i)));
    }
}

}  // namespace

void WriteActorSubtree(Actor* actor, FileStream* stream) {
    if (!actor || !stream) return;
    const bool skipCameras = (GetFileIoState().SceneFileOptions & kSkipCamerasOption) != 0;
    WalkSubtree(actor, [&](Actor* next) {
        // Answering false drops the camera together with everything below it.
        if (skipCameras && next->GetTypeCode() == kCameraCode) return false;
        // An actor flagged as never written is passed over, but its children are still visited. A
        // failed write raises the flag and the walk goes on.
        if (!(next->flags & kActorNeverWritten) && next->Write(stream) == -1) GetFileIoState().WriteFailedFlag = 1;
        return true;
    });
}

void InvalidateActorDeformersCallback(Actor* actor) {
    if (actor) actor->MarkDirty();
}

void InvalidateDeformersInSubtree(Actor* actor) {
    // A null actor is fine here: the walk takes it off the stack and ends without a visit.
    WalkSubtree(actor, [](Actor* next) {
        InvalidateActorDeformersCallback(next);
        return true;
    });
}

// --- Families ------------------------------------------------------------------

Figure* Figure::FamilyTop() const {
    // Climbs from figure to figure until none is found above. The figure it conforms to comes
    // first, otherwise the first figure met among the parents of its root actor. If A conforms to
    // B and B hangs from an actor of C, the answer for A is C.
    Figure* current = const_cast<Figure*>(this);
    std::unordered_set<const Figure*> met{current};
    for (;;) {
        Figure* up = nullptr;
        if ((current->figureFlags & kFigureConforming) && current->conformFigure) {
            up = current->conformFigure;
        } else if (current->rootActor) {
            std::unordered_set<const Actor*> climbed;
            // The set ends the climb if the parents form a circle.
            for (Actor* a = current->rootActor->parent; a && climbed.insert(a).second; a = a->parent) {
                if (a->figure) {
                    up = a->figure;
                    break;
                }
            }
        }
        // A figure met before also ends the climb, so figures that depend on each other in a
        // circle yield the last one reached instead of looping forever.
        if (!up || !met.insert(up).second) return current;
        current = up;
    }
}

bool Figure::HasRelatedFigures() const {
    // Not being its own top means something lies above. For a top figure, the scene is searched
    // for figures that depend on it.
    if (FamilyTop() != this) return true;
    const ObjList* figures = scene ? scene->figures : nullptr;
    for (int32_t i = 1; figures && i <= figures->Count(); ++i) {
        const auto* other = static_cast<const Figure*>(figures->GetAt(i));
        if (other && other != this && other->DependsOn(this)) return true;
    }
    return false;
}

// --- Readers -------------------------------------------------------------------

uint8_t ReadPoseFile(Figure* figure, const char* name, const char* subfolder, int32_t, uint8_t useIk,
                     uint32_t baseOptions, uint8_t fullPath, uint8_t showChannelWarning) {
    IdleOptionsOnExit idle;
    if (!figure) return 0;
    char path[kLibraryPathBytes];
    // A name that gives no path is passed on as null, so ReadLibraryText still runs its steps and
    // reports the failure.
    const bool named =
        BuildLibraryPath(LibraryKind::Pose, name ? name : kTempPoseName, subfolder, fullPath != 0, path, sizeof path);
    return ReadLibraryText(figure, {ReadKind::Pose, named ? path : nullptr, baseOptions | kPoseReadOptions,
                                    showChannelWarning, useIk != 0, nullptr});
}

uint8_t Figure::ReadLibraryFile(const char* name, const char* subfolder, int32_t, int32_t) {
    char path[kLibraryPathBytes];
    const bool named = BuildLibraryPath(LibraryKind::Generic, name, subfolder, false, path, sizeof path);
    // No option guard is needed in this method, as ReadLibraryText holds one of its own. The
    // channel warning and the chain switching are off for generic files.
    return ReadLibraryText(this, {ReadKind::Generic, named ? path : nullptr, kLibraryReadOptions, 0, false, nullptr});
}

uint8_t ReadFaceFile(Figure* figure, const char* name, const char* subfolder, uint8_t fullPath) {
    IdleOptionsOnExit idle;
    if (!figure) return 0;
    char path[kLibraryPathBytes];
    const bool named = BuildLibraryPath(LibraryKind::Face, name, subfolder, fullPath != 0, path, sizeof path);
    return ReadLibraryText(figure, {ReadKind::Face, named ? path : nullptr, kFaceReadOptions, 1, false, nullptr});
}

uint8_t ReadHandFile(Figure* figure, const char* name, const char* subfolder, uint8_t leftHand, uint8_t fullPath) {
    IdleOptionsOnExit idle;
    Actor* hand = HandActor(figure, leftHand);
    if (!hand) return 0;
    char path[kLibraryPathBytes];
    const bool named = BuildLibraryPath(LibraryKind::Hand, name, subfolder, fullPath != 0, path, sizeof path);
    // The hand travels in the request so that just its subtree is marked before the read.
    return ReadLibraryText(figure, {ReadKind::Hand, named ? path : nullptr,
                                    kHandReadOptions | (leftHand ? kLeftHandOption : 0), 1, false, hand});
}
