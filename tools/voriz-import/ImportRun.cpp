#include "tools/voriz-import/ImportRun.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "platform/host/CWinApp.h"
#include "platform/host/G3D_Importer.h"
#include "platform/host/GCollection.h"
#include "platform/host/GRTTIObject.h"
#include "platform/host/HostModule.h"
#include "platform/host/HostUi.h"
#include "platform/quillon/VorizMesh.h"
#include "tools/voriz-import/ImportAnswers.h"
#include "tools/voriz-import/ObjFrameWriter.h"

namespace vorizimport {

namespace {

namespace fs = std::filesystem;

constexpr char kImporterClass[] = "Voriz::KimbrelImporter";
// Where the module looks for the Voriz program (its folder is the Voriz
// folder).
constexpr char kProfileSection[] = "Advanced";
constexpr char kProfileVorizPath[] = "VorizPath";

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

// Writes the MTL file and one OBJ file per key; false with error set.
bool WriteFrames(const fs::path& folder, const std::string& stem, Voriz::VorizMesh& mesh, long& written,
                 std::string& error) {
    std::error_code made;
    fs::create_directories(folder, made);
    if (made || !fs::is_directory(folder)) {
        error = "cannot make the output folder '" + folder.string() + "'" + (made ? ": " + made.message() : "");
        return false;
    }
    const std::vector<std::string> names = MaterialNames(mesh);
    const std::string mtlName = stem + ".mtl";
    if (!WriteMtl(folder / mtlName, mesh, names, error)) return false;
    written = 0;
    for (const Voriz::VertexKeyTrack::Key& key : mesh.vertex_track().keys()) {
        if (!WriteObj(folder / ObjFileName(stem, key.frame + 1), mtlName, mesh, key, names, error)) return false;
        ++written;
    }
    return true;
}

}  // namespace

int RunImport(const ImportOptions& options, std::ostream& out, std::ostream& err, bool interactive) {
    auto fail = [&err](const std::string& text, int status) {
        err << kProgramName << ": " << text << '\n' << std::flush;
        return status;
    };
    const std::string modulePath = options.modulePath.empty() ? DefaultModulePath() : options.modulePath;
    if (modulePath.empty()) return fail("cannot find the module; pass --module PATH", kExitFailed);
    std::error_code error;
    const fs::path scene = fs::absolute(options.scene, error).lexically_normal();
    if (error) return fail("cannot find '" + options.scene + "': " + error.message(), kExitUsage);
    if (!options.vorizProgram.empty()) {
        const std::string program = fs::absolute(options.vorizProgram, error).lexically_normal().string();
        AfxGetApp()->WriteProfileString(kProfileSection, kProfileVorizPath, program.c_str());
    }

    ImportAnswers answers(options, out, err, interactive);
    const InstalledUi installed(&answers);
    LoadedImporter loaded;
    std::string problem;
    G3D_Importer* importer = loaded.Load(modulePath, problem);
    if (!importer) return fail(problem, kExitFailed);

    GCollection objects(1, 1, 1);  // owns what the importer puts in
    importer->import_file(scene.string().c_str(), objects);
    answers.Finish();
    if (!answers.UsageError().empty()) return fail(answers.UsageError(), kExitUsage);
    if (options.list) return answers.Listed() ? kExitWritten : fail("nothing to list", kExitFailed);

    Voriz::VorizMesh* mesh = ImportedMesh(objects);
    if (!mesh || mesh->vertex_track().keys().empty())
        return fail("nothing imported from '" + options.scene + "'", kExitFailed);

    const fs::path folder = options.outDir.empty() ? fs::path(".") : fs::path(options.outDir);
    const std::string stem = scene.stem().string();
    long written = 0;
    if (!WriteFrames(folder, stem, *mesh, written, problem)) return fail(problem, kExitFailed);

    std::set<long> keyed;
    for (const Voriz::VertexKeyTrack::Key& key : mesh->vertex_track().keys()) keyed.insert(key.frame + 1);
    std::string missing;
    long missingCount = 0;
    if (answers.FramesChosen()) {
        for (long frame = answers.ChosenStart(); frame <= answers.ChosenEnd(); ++frame) {
            if (keyed.count(frame) != 0) continue;
            missing += (missingCount++ == 0 ? " " : ", ") + std::to_string(frame);
        }
    }
    if (!options.quiet)
        err << kProgramName << ": wrote " << stem << ".mtl and " << written << " OBJ file" << (written == 1 ? "" : "s")
            << " to " << folder.string() << '\n';
    if (missingCount > 0) return fail("frames without a key:" + missing, kExitFramesMissing);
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
