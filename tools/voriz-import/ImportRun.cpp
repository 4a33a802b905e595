#include "tools/voriz-import/ImportRun.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

#include "base/ProcessState.h"
#include "platform/host/CWinApp.h"
#include "platform/host/G3D_Importer.h"
#include "platform/host/GCollection.h"
#include "platform/host/GRTTIObject.h"
#include "platform/host/HostModule.h"
#include "platform/host/HostUi.h"
#include "platform/quillon/VorizMesh.h"
#include "tools/output/EndingSignals.h"
#include "tools/voriz-import/ImportAnswers.h"
#include "tools/voriz-import/ImportRunTesting.h"
#include "tools/voriz-import/ObjFrameWriter.h"
#include "tools/voriz-import/SceneFileCheck.h"

namespace vorizimport {

namespace {

namespace fs = std::filesystem;

constexpr char kImporterClass[] = "Voriz::KimbrelImporter";
// Where the module looks for the Voriz program (its folder is the Voriz
// folder).
constexpr char kProfileSection[] = "Advanced";
constexpr char kProfileVorizPath[] = "VorizPath";
// The staging folder's name inside the output folder, made unique by mkdtemp.
constexpr char kStagingPattern[] = ".voriz-import-XXXXXX";

struct ImportRunTestState {
    long failWritingFrame = 0;
    long interruptAtFrame = 0;
};

ImportRunTestState& TheTestState() { return ProcessState<ImportRunTestState>::Current(); }

// Installs a user interface for one run and puts the previous one back.
class InstalledUi {
public:
    explicit InstalledUi(HostUi* ui) : previous_(HostInstallUi(ui)) {}
    ~InstalledUi() { HostInstallUi(previous_); }
    InstalledUi(const InstalledUi&) = delete;
    InstalledUi& operator=(const InstalledUi&) = delete;

private:
    HostUi* previous_;
};

// The loaded module and the importer made from it. The importer is given
// back; the module stays loaded until the process ends, like a host keeps its
// modules: the engine universe it keeps for later imports lives in it, and
// the operating system takes everything back at exit.
class LoadedImporter {
public:
    ~LoadedImporter() {
        if (metaclass_ && object_) metaclass_->destroy(object_);
    }
    LoadedImporter() = default;
    LoadedImporter(const LoadedImporter&) = delete;
    LoadedImporter& operator=(const LoadedImporter&) = delete;

    // The importer, or null with error set.
    G3D_Importer* Load(const std::string& path, std::string& error) {
        instance_ = LoadModule(path.c_str());
        if (!instance_) {
            error = "cannot load the module '" + path + "': " + HostModuleError();
            return nullptr;
        }
        metaclass_ = GMetaClass::Find(kImporterClass);
        object_ = metaclass_ ? metaclass_->create() : nullptr;
        auto* importer = object_ ? static_cast<G3D_Importer*>(object_->cast_to_(G3D_Importer::gTypeInfo_)) : nullptr;
        if (!importer) error = "the module '" + path + "' has no importer " + kImporterClass;
        return importer;
    }

private:
    HINSTANCE instance_ = nullptr;
    const GMetaClass* metaclass_ = nullptr;
    GRTTIObject* object_ = nullptr;
};

// The imported mesh among the collection's objects, or null.
Voriz::VorizMesh* ImportedMesh(const GCollection& objects) {
    for (long i = 0; i < objects.count; ++i) {
        auto* object = static_cast<GRTTIObject*>(objects.items[i]);
        if (auto* mesh = object ? static_cast<Voriz::VorizMesh*>(object->cast_to_(Voriz::VorizMesh::gTypeInfo_))
                                : nullptr)
            return mesh;
    }
    return nullptr;
}

// The output folder of a run and its staging folder. Prepare makes both
// (remembering which folders it made); Commit renames the staged files into
// place. Whatever is not committed is removed with the object, and so are
// the folders Prepare made, when they are left empty.
class StagedOutput {
public:
    explicit StagedOutput(fs::path folder) : folder_(std::move(folder)) {}
    ~StagedOutput() {
        std::error_code ignored;
        if (!staging_.empty()) fs::remove_all(staging_, ignored);
        for (auto made = made_.rbegin(); made != made_.rend(); ++made)
            if (fs::is_empty(*made, ignored)) fs::remove(*made, ignored);
    }
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;

    // Makes the output folder when missing and the staging folder in it:
    // false with error set when either cannot be made.
    bool Prepare(std::string& error) {
        std::error_code failure;
        fs::path absolute = fs::absolute(folder_, failure).lexically_normal();
        if (!absolute.has_filename()) absolute = absolute.parent_path();  // "out/" and "." end in a separator
        for (fs::path missing = absolute; !failure && !missing.empty() && !fs::exists(missing, failure);
             missing = missing.parent_path()) {
            made_.insert(made_.begin(), missing);
            if (missing == missing.parent_path()) break;
        }
        fs::create_directories(absolute, failure);
        if (failure || !fs::is_directory(absolute)) {
            error = "cannot make the output folder '" + folder_.string() + "'" +
                    (failure ? ": " + failure.message() : "");
            return false;
        }
        std::string pattern = (absolute / kStagingPattern).string();
        if (!mkdtemp(pattern.data())) {
            error = "cannot write into the output folder '" + folder_.string() + "': " +
                    std::error_code(errno, std::generic_category()).message();
            return false;
        }
        staging_ = pattern;
        return true;
    }

    const fs::path& Staging() const { return staging_; }

    // Renames every staged file into the output folder: false with error set
    // when one cannot be moved (those moved before stay).
    bool Commit(const std::vector<std::string>& names, std::string& error) {
        for (const std::string& name : names) {
            std::error_code failure;
            fs::rename(staging_ / name, folder_ / name, failure);
            if (failure) {
                error = "cannot move " + name + " into '" + folder_.string() + "': " + failure.message();
                return false;
            }
        }
        made_.clear();
        return true;
    }

private:
    fs::path folder_;
    fs::path staging_;
    std::vector<fs::path> made_;  // outermost first
};

// Receives the import's vertex keys and writes each frame into the staging
// folder at once (the MTL file with the first key). A key that cannot be
// written stops the import: the key is refused, and the importer's question
// that follows is answered "stop" without a word.
class FrameStream : public Voriz::VertexKeyReceiver {
public:
    FrameStream(const fs::path& staging, std::string stem, ImportAnswers& answers)
        : staging_(staging), stem_(std::move(stem)), mtlName_(stem_ + ".mtl"), answers_(answers) {}

    Answer ReceiveKey(Voriz::VorizMesh& mesh, const Voriz::VertexKeyView& key) override {
        if (stopped_) return Answer::Refused;
        if (mesh_ && &mesh != mesh_) return Answer::Keep;
        mesh_ = &mesh;
        const long frame = key.frame + 1;
        if (vorizoutput::EndingSignals::Caught() != 0 || TestInterrupt(frame)) return Stop("");
        if (key.first) {
            written_.clear();
            frames_.clear();
            if (!mesh.faces || mesh.faceCount <= 0) {
                noFaces_ = true;
                return Stop("");
            }
            names_ = MaterialNames(mesh);
            std::string error;
            if (!WriteMtl(staging_ / mtlName_, mesh, names_, error)) return Stop(error);
            written_.push_back(mtlName_);
        }
        const std::string name = ObjFileName(stem_, frame);
        answers_.ShowProgress(frame);
        std::string error;
        if (frame == TheTestState().failWritingFrame) {
            error = "cannot write " + (staging_ / name).string() + ": No space left on device";
        } else if (writer_.Write(staging_ / name, mtlName_, mesh, key, names_, error)) {
            written_.push_back(name);
            frames_.insert(frame);
            return Answer::Taken;
        }
        return Stop(error);
    }

    // The mesh whose keys were written (null: none came).
    const Voriz::VorizMesh* Mesh() const { return mesh_; }
    // Why the import was stopped (empty: it was not, or by an interrupt or
    // a mesh without faces).
    const std::string& Error() const { return error_; }
    bool NoFaces() const { return noFaces_; }
    // The files written, the MTL file first, and the frames (1-based).
    const std::vector<std::string>& Written() const { return written_; }
    const std::set<long>& Frames() const { return frames_; }

private:
    Answer Stop(const std::string& error) {
        stopped_ = true;
        error_ = error;
        answers_.StopQuietly();
        return Answer::Refused;
    }

    static bool TestInterrupt(long frame) {
        if (frame != TheTestState().interruptAtFrame) return false;
        std::raise(SIGINT);
        return vorizoutput::EndingSignals::Caught() != 0;
    }

    fs::path staging_;
    std::string stem_;
    std::string mtlName_;
    ImportAnswers& answers_;
    Voriz::VorizMesh* mesh_ = nullptr;
    std::vector<std::string> names_;
    ObjFileWriter writer_;
    std::vector<std::string> written_;
    std::set<long> frames_;
    std::string error_;
    bool stopped_ = false;
    bool noFaces_ = false;
};

// Installs a key receiver for one run and puts the previous one back.
class InstalledReceiver {
public:
    explicit InstalledReceiver(Voriz::VertexKeyReceiver* receiver)
        : previous_(Voriz::InstallVertexKeyReceiver(receiver)) {}
    ~InstalledReceiver() { Voriz::InstallVertexKeyReceiver(previous_); }
    InstalledReceiver(const InstalledReceiver&) = delete;
    InstalledReceiver& operator=(const InstalledReceiver&) = delete;

private:
    Voriz::VertexKeyReceiver* previous_;
};

// The frame of "STEM_NNNN.obj" (at least four digits); 0 for other names.
long FrameOfObjName(const std::string& name, const std::string& stem) {
    const std::string start = stem + "_";
    constexpr char kEnd[] = ".obj";
    const size_t endChars = sizeof kEnd - 1;
    if (name.size() < start.size() + 4 + endChars || name.compare(0, start.size(), start) != 0 ||
        name.compare(name.size() - endChars, endChars, kEnd) != 0)
        return 0;
    long frame = 0;
    for (size_t i = start.size(); i < name.size() - endChars; ++i) {
        if (name[i] < '0' || name[i] > '9' || frame > 100000000) return 0;
        frame = frame * 10 + (name[i] - '0');
    }
    return frame > 0 && ObjFileName(stem, frame) == name ? frame : 0;
}

// "STEM_0031.obj to STEM_0040.obj, STEM_0050.obj": frames in runs.
std::string FrameRuns(const std::string& stem, const std::set<long>& frames) {
    std::string text;
    for (auto at = frames.begin(); at != frames.end();) {
        const long first = *at;
        long last = first;
        for (++at; at != frames.end() && *at == last + 1; ++at) last = *at;
        text += (text.empty() ? "" : ", ") + ObjFileName(stem, first);
        if (last != first) text += (last == first + 1 ? ", " : " to ") + ObjFileName(stem, last);
    }
    return text;
}

// The OBJ files of this stem in folder that this run did not write.
std::set<long> EarlierFrames(const fs::path& folder, const std::string& stem, const std::set<long>& written) {
    std::set<long> earlier;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const long frame = FrameOfObjName(entry.path().filename().string(), stem);
        if (frame > 0 && written.count(frame) == 0 && entry.is_regular_file(error)) earlier.insert(frame);
    }
    return earlier;
}

}  // namespace

void FailWritingFrameForTesting(long frame) { TheTestState().failWritingFrame = frame; }
void InterruptAtFrameForTesting(long frame) { TheTestState().interruptAtFrame = frame; }

int RunImport(const ImportOptions& options, std::ostream& out, std::ostream& err, bool interactive) {
    auto fail = [&err](const std::string& text, int status) {
        err << kProgramName << ": " << text << '\n' << std::flush;
        return status;
    };
    const std::string modulePath = options.modulePath.empty() ? DefaultModulePath() : options.modulePath;
    if (modulePath.empty()) return fail("cannot find the module; pass --module PATH", kExitFailed);
    // Looked at before the module is loaded, never opened: a FIFO cannot
    // hold the run up. A missing scene is one that cannot be read.
    if (const SceneFileCheck check = CheckSceneFile(options.scene); !check.Ok())
        return fail("cannot read the scene '" + options.scene + "': " + check.reason, kExitFailed);
    const std::string scene = ImportedScenePath(options.scene);
    if (scene.empty())
        return fail("cannot read the scene '" + options.scene + "': its absolute path cannot be found", kExitFailed);
    if (!options.vorizDir.empty()) {
        // The module takes the folder of the program the profile names, the
        // checked folder's host path as it stands here.
        const VorizFolderCheck voriz = CheckVorizFolder(options.vorizDir);
        if (!voriz.Ok()) return fail(voriz.message, kExitFailed);
        AfxGetApp()->WriteProfileString(kProfileSection, kProfileVorizPath, voriz.program.c_str());
    }

    // A signal that ends the run stops it at the next frame; the staging
    // folder (made below, removed before the handlers go) is then removed.
    vorizoutput::EndingSignals signals(vorizoutput::EndingSignals::Mode::Note);
    // The output folder is made and checked before anything is imported.
    const fs::path folder = options.outDir.empty() ? fs::path(".") : fs::path(options.outDir);
    StagedOutput output(folder);
    std::string problem;
    if (!options.list && !output.Prepare(problem)) return fail(problem, kExitFailed);

    ImportAnswers answers(options, out, err, interactive);
    const InstalledUi installed(&answers);
    const std::string stem = fs::path(scene).stem().string();
    FrameStream stream(output.Staging(), stem, answers);
    LoadedImporter loaded;
    G3D_Importer* importer = loaded.Load(modulePath, problem);
    if (!importer) return fail(problem, kExitFailed);

    GCollection objects(1, 1, 1);  // owns what the importer puts in
    {
        const InstalledReceiver receiving(options.list ? nullptr : &stream);
        importer->import_file(scene.c_str(), objects);
    }
    answers.Finish();
    if (const int caught = vorizoutput::EndingSignals::Caught(); caught != 0)
        return fail("interrupted: nothing written", vorizoutput::ExitStatusOfSignal(caught));
    if (!answers.UsageError().empty()) return fail(answers.UsageError(), kExitUsage);
    if (options.list) {
        if (!answers.Listed()) return fail("nothing to list", kExitFailed);
        // A listing of a scene that could not be read whole is as
        // incomplete as its import.
        if (answers.Problems() > 0)
            return fail("listed, but the module could not read everything (see the warnings above)",
                        kExitIncomplete);
        return kExitWritten;
    }
    if (!stream.Error().empty()) return fail(stream.Error() + "; nothing written", kExitFailed);
    if (stream.NoFaces())
        return fail("nothing to import: the chosen objects have no faces (are any ticked?); nothing written",
                    kExitFailed);
    const Voriz::VorizMesh* mesh = ImportedMesh(objects);
    if (!mesh || mesh != stream.Mesh() || stream.Frames().empty())
        return fail("nothing imported from '" + options.scene + "'", kExitFailed);
    // A signal from here on acts once the files are in place, as it would
    // without the run's handlers.
    signals.HoldUntilRelease();
    // One that came after the frames were made and before the hold still
    // stops the run: nothing is put in place.
    if (const int caught = vorizoutput::EndingSignals::Caught(); caught != 0)
        return fail("interrupted: nothing written", vorizoutput::ExitStatusOfSignal(caught));
    if (!output.Commit(stream.Written(), problem)) {
        signals.LetThrough();
        return fail(problem, kExitFailed);
    }
    signals.Release();

    const long written = static_cast<long>(stream.Frames().size());
    if (!options.quiet)
        err << kProgramName << ": wrote " << stem << ".mtl and " << written << " OBJ file" << (written == 1 ? "" : "s")
            << " to " << folder.string() << '\n';
    // Earlier files are no fault of this run's: every chosen frame is
    // written, so they are a note, not a warning.
    if (const std::set<long> earlier = EarlierFrames(folder, stem, stream.Frames()); !earlier.empty())
        err << kProgramName << ": note: kept from an earlier run (not written now): " << FrameRuns(stem, earlier)
            << '\n';
    std::string missing;
    long missingCount = 0;
    if (answers.FramesChosen()) {
        for (long frame = answers.ChosenStart(); frame <= answers.ChosenEnd(); ++frame) {
            if (stream.Frames().count(frame) != 0) continue;
            missing += (missingCount++ == 0 ? " " : ", ") + std::to_string(frame);
        }
    }
    // Frames the module could not make are a warning like any other the
    // run prints: the status is 3, written but incomplete.
    if (missingCount > 0) return fail("warning: frames without a key:" + missing, kExitIncomplete);
    if (answers.Problems() > 0)
        return fail("written, but the module could not read everything (see the warnings above)", kExitIncomplete);
    err << std::flush;
    return kExitWritten;
}

int VorizImportMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool interactive) {
    const ParsedCommandLine parsed = ParseImportOptions(args);
    switch (parsed.outcome) {
        case ParsedCommandLine::Outcome::Help:
            out << UsageText() << std::flush;
            return kExitWritten;
        case ParsedCommandLine::Outcome::UsageError:
            err << kProgramName << ": " << parsed.error << "\n(" << kProgramName << " --help shows the options)\n"
                << std::flush;
            return kExitUsage;
        case ParsedCommandLine::Outcome::Run:
            break;
    }
    return RunImport(parsed.options, out, err, interactive);
}

}  // namespace vorizimport
