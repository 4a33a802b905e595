// The command-line import over a generated scene: one prop of 100,000
// vertices (an inline mesh of 250 x 400 vertices) turning and moving over
// 300 keyed frames. Reported per frame (counter "ms/frame"):
//   - Import: the module's whole import (the built module loaded through the
//     host stand-in, answered as voriz-import answers it): reading the scene,
//     building the mesh at the first frame and a vertex key for each further
//     frame, each key handed to a key receiver as voriz-import's run hands
//     it to the frame it writes (the writing is the Writer's row);
//   - Writer: writing the imported mesh as one MTL and 300 OBJ files;
//   - WriterFloor, its reference: a plain loop that formats the same numbers
//     (vertices, texture vertices, normals, face indices) with std::to_chars
//     into one buffer per file and writes each file with one call;
//   - EngineEvaluation, the reference: the engine's own posing of the same
//     frames in this process (set the frame, update, evaluate, emit the posed
//     mesh), which every import frame has to do as well.
// And the peak of the heap during the whole program's import (voriz-import's
// RunImport: frames written as they are made) of frames 1-30 and 1-300 of
// the scene (counters "peak MB" and "per frame MB" over what the process held
// before): the two should differ little, as a run holds the mesh and one
// frame, whatever the frame count.
//
// ImportManyProps: the whole import (RunImport, one frame) of a scene of
// 1,000 props, each naming its own OBJ file (a triangle) in one folder of
// 1,000 files. With missing:1 every other named file is not there (the
// folder holds other files in their place): a name that is not there costs
// a listing of its folder when it is opened, where the platform looks for
// it in another letter case, and should cost nothing more. missing:0, every
// named file there, is the reference. With refused:1 one more prop, read
// first, names an OBJ file the reader refuses (65,537 materials): remembered
// for the rest of the read, that refusal should cost the other names
// nothing, the missing ones too. Counters: "ms/prop" (per prop of the 1,000)
// and "listings", the folder listings of one import.
#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "bench/BenchImportPeak.h"
#include "bench/BenchSceneReading.h"
#include "bench/BenchSceneText.h"
#include "bench/BenchTextFiles.h"
#include "engine/math/Geometry.h"
#include "engine/scene/MeshSink.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/Scene.h"
#include "platform/host/CWinApp.h"
#include "platform/host/G3D_Importer.h"
#include "platform/host/GCollection.h"
#include "platform/host/HostModule.h"
#include "platform/quillon/VorizMesh.h"
#include "platform/win32/Win32Path.h"
#include "tools/voriz-import/ImportAnswers.h"
#include "tools/voriz-import/ImportRun.h"
#include "tools/voriz-import/ObjFrameWriter.h"

namespace {

namespace fs = std::filesystem;

constexpr int kColumns = 400;
constexpr int kRows = 250;  // 100,000 vertices
constexpr int kFrames = 300;

void AppendKeyedChannel(std::string& text, const char* kind, const char* name, double last) {
    BenchBeginChannel(text, kind, name);
    BenchAddKey(text, 0, 0);
    BenchAddKey(text, kFrames - 1, last);
    BenchEndChannel(text);
}

std::string MakeScene() {
    std::string text = "{\nversion\n\t{\n\tnumber 4.2\n\t}\nmovieInfo\n\t{\n";
    BenchAppend(text, "\tnumFrames %d\n\tcurrentFrame 0\n\tframesPerSec 30\n\t}\n", kFrames);
    text += "actor UNIVERSE\n\t{\n\ton\n\t}\n";
    const int faces = (kColumns - 1) * (kRows - 1);
    BenchAppend(text, "prop grid\n\t{\n\tstorageOffset 0 0 0\n\tgeomCustom\n\t\t{\n\t\tnumbVerts %d\n",
           kColumns * kRows);
    BenchAppend(text, "\t\tnumbTVerts 0\n\t\tnumbTSets 0\n\t\tnumbElems %d\n\t\tnumbSets %d\n", faces, 4 * faces);
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kColumns; ++x) BenchAppend(text, "\t\tv %g %g 0\n", 0.01 * x, 0.01 * y);
    for (int y = 0; y + 1 < kRows; ++y)
        for (int x = 0; x + 1 < kColumns; ++x) {
            const int a = y * kColumns + x + 1;
            BenchAppend(text, "\t\tf %d %d %d %d\n", a, a + 1, a + 1 + kColumns, a + kColumns);
        }
    text += "\t\t}\n\t}\n";
    text += "prop grid\n\t{\n\tname Grid\n\ton\n\tbend 1\n\tparent UNIVERSE\n\tchannels\n\t\t{\n";
    AppendKeyedChannel(text, "rotateY", "yrot", 90);
    AppendKeyedChannel(text, "translateX", "xtran", 1);
    text += "\t\t}\n\tendPoint 0 0 0\n\torigin 0 0 0\n\t}\n";
    text += "doc\n\t{\n\taddActor UNIVERSE\n\taddActor grid\n\trootActor UNIVERSE\n\t}\n}\n";
    return text;
}

// The scene, beside a Voriz folder (Voriz/Voriz.exe) that the module starts
// its universe on.
const BenchFile& SceneFile() {
    static BenchTextFiles files{"voriz-bench-import-"};
    const BenchFile& file = files.Get("scene", "Bench.pz3", "", MakeScene);
    const fs::path voriz = fs::path(file.hostPlain).parent_path() / "Voriz";
    if (!fs::exists(voriz / "Voriz.exe")) {
        fs::create_directories(voriz);
        std::ofstream(voriz / "Voriz.exe") << "";
    }
    return file;
}

// The module, loaded once for the process from where voriz-import finds it
// (bench/ -> lib/voriz/ in the build folder).
HINSTANCE Module() {
    static HINSTANCE instance = LoadModule(vorizimport::DefaultModulePath().c_str());
    return instance;
}

// Takes every vertex key as voriz-import's frame writer does, reading one
// number of each so that nothing is optimised away; the track then keeps
// only the key's frame.
class TakingReceiver : public Voriz::VertexKeyReceiver {
public:
    Answer ReceiveKey(Voriz::VorizMesh&, const Voriz::VertexKeyView& key) override {
        ++keys;
        if (key.vertices && key.vertexCount > 0) sum += key.vertices[key.vertexCount - 1].x;
        return Answer::Taken;
    }

    long keys = 0;
    double sum = 0;
};

// Installs a key receiver for one import and puts the previous one back.
class ReceiverScope {
public:
    explicit ReceiverScope(Voriz::VertexKeyReceiver* receiver)
        : previous_(Voriz::InstallVertexKeyReceiver(receiver)) {}
    ~ReceiverScope() { Voriz::InstallVertexKeyReceiver(previous_); }
    ReceiverScope(const ReceiverScope&) = delete;
    ReceiverScope& operator=(const ReceiverScope&) = delete;

private:
    Voriz::VertexKeyReceiver* previous_;
};

// One import of the scene with the program's answers; the imported mesh is
// left in objects. Without a receiver the mesh keeps every key; with one,
// the receiver is handed them. False when nothing was imported, or when
// fewer keys than frames were made.
bool ImportOnce(GCollection& objects, Voriz::VorizMesh*& mesh, TakingReceiver* receiver = nullptr) {
    const BenchFile& file = SceneFile();
    vorizimport::ImportOptions options;
    options.quiet = true;
    std::ostringstream out;
    std::ostringstream err;
    vorizimport::ImportAnswers answers(options, out, err, false);
    HostUi* previous = HostInstallUi(&answers);
    const ReceiverScope receiving(receiver);
    const std::string program = (fs::path(file.hostPlain).parent_path() / "Voriz" / "Voriz.exe").string();
    AfxGetApp()->WriteProfileString("Advanced", "VorizPath", program.c_str());
    const GMetaClass* metaclass = GMetaClass::Find("Voriz::KimbrelImporter");
    GRTTIObject* object = metaclass ? metaclass->create() : nullptr;
    auto* importer = object ? static_cast<G3D_Importer*>(object->cast_to_(G3D_Importer::gTypeInfo_)) : nullptr;
    if (importer) importer->import_file(file.hostPlain.c_str(), objects);
    if (metaclass) metaclass->destroy(object);
    HostInstallUi(previous);
    mesh = nullptr;
    for (long i = 0; i < objects.count && !mesh; ++i)
        mesh = static_cast<Voriz::VorizMesh*>(
            static_cast<GRTTIObject*>(objects.items[i])->cast_to_(Voriz::VorizMesh::gTypeInfo_));
    if (!mesh) return false;
    if (receiver) return receiver->keys == kFrames && mesh->vertex_track().keys().empty();
    return static_cast<int>(mesh->vertex_track().keys().size()) == kFrames;
}

// Puts what earlier writes left in the page cache on the disk, so that a
// writing benchmark does not pay for the one before it.
void StartWritingClean() { ::sync(); }

// Wall-clock time of the timed loop, for the per-frame counter.
class LoopClock {
public:
    LoopClock() : start_(std::chrono::steady_clock::now()) {}
    void Report(benchmark::State& state) const {
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start_;
        state.counters["ms/frame"] = elapsed.count() / (static_cast<double>(state.iterations()) * kFrames);
        state.counters["vertices"] = kColumns * kRows;
    }

private:
    std::chrono::steady_clock::time_point start_;
};

void BM_Import(benchmark::State& state) {
    if (!Module()) {
        state.SkipWithError("the module did not load");
        return;
    }
    const LoopClock clock;
    double sum = 0;
    for (auto _ : state) {
        GCollection objects(1, 1, 1);
        Voriz::VorizMesh* mesh = nullptr;
        TakingReceiver receiver;
        if (!ImportOnce(objects, mesh, &receiver)) {
            state.SkipWithError("the scene was not imported, or its keys were not all received");
            return;
        }
        sum += receiver.sum;
    }
    benchmark::DoNotOptimize(sum);
    clock.Report(state);
}

void BM_Writer(benchmark::State& state) {
    GCollection objects(1, 1, 1);
    Voriz::VorizMesh* mesh = nullptr;
    if (!Module() || !ImportOnce(objects, mesh)) {
        state.SkipWithError("the scene was not imported");
        return;
    }
    const fs::path out = fs::path(SceneFile().hostPlain).parent_path() / "out";
    fs::create_directories(out);
    std::string error;
    StartWritingClean();
    const LoopClock clock;
    for (auto _ : state) {
        const std::vector<std::string> names = vorizimport::MaterialNames(*mesh);
        bool written = vorizimport::WriteMtl(out / "Bench.mtl", *mesh, names, error);
        vorizimport::ObjFileWriter writer;  // as voriz-import writes its frames
        for (const Voriz::VertexKeyTrack::Key& key : mesh->vertex_track().keys())
            written = written && writer.Write(out / vorizimport::ObjFileName("Bench", key.frame + 1), "Bench.mtl",
                                              *mesh, vorizimport::KeyView(key), names, error);
        if (!written) {
            state.SkipWithError(("not written: " + error).c_str());
            return;
        }
    }
    clock.Report(state);
}

// The floor of the writer: the numbers the OBJ files hold, each formatted
// once with std::to_chars into one buffer per file, written with one call.
void BM_WriterFloor(benchmark::State& state) {
    GCollection objects(1, 1, 1);
    Voriz::VorizMesh* mesh = nullptr;
    if (!Module() || !ImportOnce(objects, mesh)) {
        state.SkipWithError("the scene was not imported");
        return;
    }
    const fs::path out = fs::path(SceneFile().hostPlain).parent_path() / "out-floor";
    fs::create_directories(out);
    std::vector<char> buffer;
    StartWritingClean();
    const LoopClock clock;
    for (auto _ : state) {
        for (const Voriz::VertexKeyTrack::Key& key : mesh->vertex_track().keys()) {
            const size_t numbers = 3 * (key.vertices.size() + key.normals.size()) +
                                   2 * static_cast<size_t>(mesh->texvertCount) + 9 * static_cast<size_t>(mesh->faceCount);
            buffer.resize(25 * numbers);
            char* at = buffer.data();
            char* const end = buffer.data() + buffer.size();
            auto put = [&](double value) {
                at = std::to_chars(at, end, value).ptr;
                *at++ = ' ';
            };
            for (const Vector3D& v : key.vertices) put(v.x), put(v.y), put(v.z);
            for (long i = 0; i < (mesh->texverts ? mesh->texvertCount : 0); ++i)
                put(mesh->texverts[i].x), put(mesh->texverts[i].y);
            for (size_t i = 1; i < key.normals.size(); ++i) put(key.normals[i].x), put(key.normals[i].y), put(key.normals[i].z);
            for (long f = 0; f < mesh->faceCount; ++f) {
                for (int c = 0; c < 3; ++c) {
                    const long t = mesh->texFaces ? mesh->texFaces[f].index[c] : kUnsetIndex;
                    const long n = mesh->normalFaces ? mesh->normalFaces[f].index[c] : kUnsetIndex;
                    const long indices[3] = {mesh->faces[f].index[c] + 1, t == kUnsetIndex ? kUnsetIndex : t + 1, n};
                    for (long index : indices) {
                        if (index == kUnsetIndex) continue;
                        at = std::to_chars(at, end, index).ptr;
                        *at++ = ' ';
                    }
                }
            }
            std::FILE* file = std::fopen((out / vorizimport::ObjFileName("Floor", key.frame + 1)).c_str(), "wb");
            const bool written = file && std::fwrite(buffer.data(), 1, static_cast<size_t>(at - buffer.data()), file) ==
                                             static_cast<size_t>(at - buffer.data());
            if (!file || std::fclose(file) != 0 || !written) {
                state.SkipWithError("the floor's file was not written");
                return;
            }
        }
    }
    clock.Report(state);
}

// The heap's peak during voriz-import's whole import of the first
// state.range(0) frames, over what the process held before. One import runs
// first, unmeasured, so that what the module keeps for the process (its
// engine universe) is held before either measurement.
void BM_ImportPeakMemory(benchmark::State& state) {
    const long frames = state.range(0);
    const vorizimport::ImportOptions options =
        BenchImportOptions(SceneFile().hostPlain, "out-peak-" + std::to_string(frames), frames);
    if (!BenchImport(state, options)) return;
    const int64_t peak = BenchImportPeak(state, options);
    if (peak < 0) return;
    const double megabytes = static_cast<double>(peak) / (1024.0 * 1024.0);
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["peak MB"] = megabytes;
    state.counters["per frame MB"] = megabytes / static_cast<double>(frames);
}

// Counts what the posed meshes hand over, so that nothing is optimised away.
class CountingSink : public MeshSink {
public:
    int32_t AddPosedMesh(const char*, const char*, const char*, const char*, const char*, Geometry* mesh,
                         const Vec3* positions, const Vec3*) override {
        vertices += mesh ? mesh->vertexCount : 0;
        if (positions && mesh && mesh->vertexCount > 0) sum += positions[mesh->vertexCount - 1].x;
        return 0;
    }
    int32_t Finish() override { return 0; }

    int64_t vertices = 0;
    double sum = 0;
};

void BM_EngineEvaluation(benchmark::State& state) {
    const BenchFile& file = SceneFile();
    const BenchSceneReading reading;
    Scene* scene = reading.scene;
    if (ReadSceneFile(scene, nullptr, 0, file.winPlain.c_str(), 0) != 0) {
        state.SkipWithError("the scene did not read");
        return;
    }
    CountingSink sink;
    const LoopClock clock;
    for (auto _ : state) {
        for (int frame = 0; frame < kFrames; ++frame) {
            scene->movieInfo->SetCurrentFrame(static_cast<float>(frame), 0, true);
            scene->UpdateAll();
            scene->Evaluate(nullptr, false, false, false);
            scene->meshSink = &sink;
            scene->EmitPosedMeshes(false);
            scene->meshSink = nullptr;
        }
    }
    if (sink.vertices != static_cast<int64_t>(state.iterations()) * kFrames * kColumns * kRows)
        state.SkipWithError("the posed mesh was not emitted whole every frame");
    benchmark::DoNotOptimize(sink.sum);
    clock.Report(state);
}

constexpr int kManyProps = 1000;

// The props of the many-props scene, each naming folder/p<k>.obj below the
// Voriz folder's geometries; with refused, first a prop naming Refused.obj
// there.
std::string MakeManyPropsScene(const char* folder, bool refused) {
    std::string text = "{\nversion\n\t{\n\tnumber 4.2\n\t}\nmovieInfo\n\t{\n";
    text += "\tnumFrames 1\n\tcurrentFrame 0\n\tframesPerSec 30\n\t}\n";
    text += "actor UNIVERSE\n\t{\n\ton\n\t}\n";
    if (refused) text += "prop refused\n\t{\n\tobjFileGeom 0 0 :Runtime:Geometries:Refused.obj\n\t}\n";
    for (int k = 0; k < kManyProps; ++k)
        BenchAppend(text, "prop p%d\n\t{\n\tobjFileGeom 0 0 :Runtime:Geometries:%s:p%d.obj\n\t}\n", k, folder, k);
    if (refused) text += "prop refused\n\t{\n\tname Refused\n\ton\n\tparent UNIVERSE\n\t}\n";
    for (int k = 0; k < kManyProps; ++k)
        BenchAppend(text, "prop p%d\n\t{\n\tname P%d\n\ton\n\tparent UNIVERSE\n\t}\n", k, k);
    text += "doc\n\t{\n\taddActor UNIVERSE\n";
    if (refused) text += "\taddActor refused\n";
    for (int k = 0; k < kManyProps; ++k) BenchAppend(text, "\taddActor p%d\n", k);
    text += "\trootActor UNIVERSE\n\t}\n}\n";
    return text;
}

// The scene whose props name the folder Gaps (missing) or Full, with or
// without the refused prop, beside one Voriz folder holding both: Full has
// p0.obj to p999.obj, Gaps the even ones and as many files of other names;
// Refused.obj lies beside them.
const BenchFile& ManyPropsScene(bool missing, bool refused) {
    static BenchTextFiles files{"voriz-bench-many-props-"};
    const char* folder = missing ? "Gaps" : "Full";
    const std::string name = std::string(folder) + (refused ? "-refused" : "");
    const BenchFile& file = files.Get(name, name + ".pz3", "",
                                      [folder, refused] { return MakeManyPropsScene(folder, refused); });
    const fs::path voriz = fs::path(file.hostPlain).parent_path() / "Voriz";
    const fs::path geometries = voriz / "Runtime" / "Geometries";
    if (!fs::exists(voriz / "Voriz.exe")) {
        fs::create_directories(geometries / "Full");
        fs::create_directories(geometries / "Gaps");
        std::ofstream(voriz / "Voriz.exe") << "";
        const char triangle[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
        for (int k = 0; k < kManyProps; ++k) {
            std::ofstream(geometries / "Full" / ("p" + std::to_string(k) + ".obj")) << triangle;
            const std::string gap = (k % 2 == 0 ? "p" : "other") + std::to_string(k) + ".obj";
            std::ofstream(geometries / "Gaps" / gap) << triangle;
        }
        std::ofstream refusedObj(geometries / "Refused.obj");
        refusedObj << triangle;
        for (int k = 0; k <= 65536; ++k) refusedObj << "usemtl m" << k << "\n";
    }
    return file;
}

void BM_ImportManyProps(benchmark::State& state) {
    const bool missing = state.range(0) != 0;
    const bool refused = state.range(1) != 0;
    const std::string outFolder = std::string(missing ? "out-gaps" : "out-full") + (refused ? "-refused" : "");
    const vorizimport::ImportOptions options =
        BenchImportOptions(ManyPropsScene(missing, refused).hostPlain, outFolder, 1);
    // A file the scene names that is not there, or that the reader refuses,
    // is said: status 3.
    const int expected = missing || refused ? vorizimport::kExitIncomplete : vorizimport::kExitWritten;
    uint64_t listings = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::ostringstream out;
        std::ostringstream err;
        const uint64_t before = Win32FolderListings();
        if (vorizimport::RunImport(options, out, err, false) != expected) {
            state.SkipWithError(("unexpected import status: " + err.str()).c_str());
            return;
        }
        listings = Win32FolderListings() - before;
    }
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    state.counters["ms/prop"] = elapsed.count() / (static_cast<double>(state.iterations()) * kManyProps);
    state.counters["listings"] = static_cast<double>(listings);
    std::string label = missing ? "every other named file missing" : "every named file there (reference)";
    if (refused) label += ", one more refused";
    state.SetLabel(label);
}

BENCHMARK(BM_EngineEvaluation)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Writer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriterFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportPeakMemory)->Arg(30)->Arg(kFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ImportManyProps)
    ->ArgNames({"missing", "refused"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
