#include "tools/voriz-preview/PreviewRun.h"

#include <filesystem>
#include <system_error>

#include "engine/figures/Light.h"
#include "engine/port/IndexedString.h"
#include "engine/port/MessageSink.h"
#include "engine/port/ObjList.h"
#include "engine/scene/ImageMapLibrary.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/Scene.h"
#include "host/EngineBoundary.h"
#include "host/LoadedSceneCache.h"
#include "host/VorizSceneInterface.h"
#include "platform/pictures/PngPicture.h"
#include "platform/toolbox/ToolboxStartup.h"
#include "platform/toolbox/ToolboxStringList.h"
#include "platform/win32/Win32Path.h"
#include "render/preview/ScenePreview.h"
#include "tools/output/EndingSignals.h"
#include "tools/output/OutputFile.h"
#include "tools/voriz-import/CountedMessages.h"
#include "tools/voriz-import/ImportExplanations.h"
#include "tools/voriz-import/MessagePaths.h"
#include "tools/voriz-import/SceneFileCheck.h"

namespace vorizpreview {

namespace fs = std::filesystem;

// The programs' check refuses what the engine would refuse.
static_assert(vorizimport::kLongestVorizFolderPath == kLongestVorizFolderName);

namespace {

constexpr int32_t kShadedMode = 5;

// Keeps the texts the engine shows.
class CollectingSink : public MessageSink {
public:
    int32_t Alert(int16_t, int16_t, int16_t listId, int16_t index) override {
        // The run names the map files that could not be read itself.
        if (listId == kMapAlertList && index == kMapImageAlert) {
            ++mapAlerts;
            if (mapAlertText.empty()) mapAlertText = Text(listId, index);
            return 0;
        }
        Notify(listId, index);
        return 0;
    }
    int32_t AlertText(int16_t, int16_t, const char* text) override {
        Keep(text ? text : "");
        return 0;
    }
    int32_t Ask(int16_t, int16_t) override { return 0; }
    int32_t Request(int32_t, int32_t) override { return 0; }
    void Notify(int16_t listId, int16_t index) override { Keep(Text(listId, index)); }
    std::vector<std::string> texts;
    // The image-map alerts and the text of the first.
    long mapAlerts = 0;
    std::string mapAlertText;

private:
    static std::string Text(int16_t listId, int16_t index) {
        char text[kIndexedStringBytes] = {};
        GetIndexedString(text, listId, index);
        return text[0] ? std::string(text) : "message " + std::to_string(index) + " of list " + std::to_string(listId);
    }

    void Keep(std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        texts.push_back(std::move(text));
    }
};

// The sink for the run's length.
class SinkInstalled {
public:
    explicit SinkInstalled(MessageSink* sink) : previous_(SetMessageSink(sink)) {}
    ~SinkInstalled() {
        RemoveMessageSink();
        if (previous_) SetMessageSink(previous_);
    }
    SinkInstalled(const SinkInstalled&) = delete;
    SinkInstalled& operator=(const SinkInstalled&) = delete;

private:
    MessageSink* previous_;
};

// Where the port resource file is: beside the module (../lib/voriz from the
// program's folder) or beside the program.
void FindPortResources() {
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return;
    for (const fs::path& folder : {program.parent_path().parent_path() / "lib" / "voriz", program.parent_path()}) {
        if (fs::is_regular_file(folder / kPortResourceFileName, ec)) {
            ToolboxSetPortResourceFolder(folder.string().c_str());
            return;
        }
    }
}

constexpr char kInterruptedText[] = "voriz-preview: interrupted: nothing written\n";

// The host path of a map file as the drawing names it: the Windows path it
// was looked for at (found by the rule the import's map files follow, so
// that both programs name one file), or a name that could not be joined to
// the Voriz folder, taken in it.
std::string MapFileHostPath(const std::string& engine, const std::string& vorizFolder) {
    std::string path = engine;
    const bool drive = path.size() >= 2 && path[1] == ':';
    if (!drive && !path.empty() && path[0] != ':' && path[0] != '\\' && path[0] != '/') {
        for (char& c : path)
            if (c == '\\' || c == '/') c = ':';
        path.insert(0, ":");
    }
    std::string host;
    return Win32EnginePathToHostPath(path, vorizFolder, &host) ? host : engine;
}

// What a status of the preview pass means.
std::string DrawFailure(PreviewStatus status, const PreviewOptions& options) {
    switch (status) {
        case PreviewStatus::NoCamera:
            return "the scene has no camera to draw it through";
        case PreviewStatus::NoBuffer:
            return "no picture of " + std::to_string(options.width) + "x" + std::to_string(options.height) +
                   " could be made: out of memory";
        case PreviewStatus::BadSize:
            return "the size " + std::to_string(options.width) + "x" + std::to_string(options.height) +
                   " is not one a picture can have";
        case PreviewStatus::FrameOutside:
            return "the scene has no such frame";
        case PreviewStatus::Ok:
            break;
    }
    return "status " + std::to_string(static_cast<int32_t>(status));
}

// A light the depth pass draws a map for: one with a shadow camera whose
// shadows are on.
bool AnyLightCastsShadows(const Scene& scene) {
    for (int32_t i = 1; scene.lights && i <= scene.lights->Count(); ++i) {
        const auto* light = static_cast<const Light*>(scene.lights->GetAt(i));
        if (light && light->shadowCamera && light->CastsShadows()) return true;
    }
    return false;
}

}  // namespace

int RunPreview(const PreviewOptions& options, std::ostream& err) {
    auto fail = [&](const std::string& message, int status) {
        err << kProgramName << ": " << message << '\n';
        return status;
    };
    // Looked at before the engine starts, never opened: a FIFO cannot hold
    // the run up.
    if (const vorizimport::SceneFileCheck check = vorizimport::CheckSceneFile(options.scene); !check.Ok())
        return fail("cannot read the scene '" + options.scene + "': " + check.reason, kExitFailed);
    std::error_code ec;
    const fs::path scene = fs::absolute(options.scene, ec);
    if (ec) return fail("cannot read the scene '" + options.scene + "': " + ec.message(), kExitFailed);
    // Checked as voriz-import checks its --voriz-dir, and the engine is
    // started on the same form of it, so that a folder one program takes the
    // other takes too.
    const bool ownFolder = !options.vorizDir.empty();
    const vorizimport::VorizFolderCheck voriz =
        vorizimport::CheckVorizFolder(ownFolder ? options.vorizDir : (scene.parent_path() / "Voriz").string());
    if (!voriz.Ok())
        return fail(
            voriz.message + (ownFolder ? "" : " (the default, Voriz beside the scene; name one with --voriz-dir)"),
            kExitFailed);
    const fs::path out = fs::absolute(options.out, ec);
    if (ec || out.filename().empty() || fs::is_directory(out, ec))
        return fail("cannot write '" + options.out + "': not a file name", kExitFailed);
    // The same file however named (a link, another spelling): its device and
    // inode.
    if (fs::exists(out, ec) && fs::equivalent(scene, out, ec))
        return fail("'" + options.out + "' is the scene itself: name another file for the picture", kExitUsage);
    // A signal that ends the run ends it at once, the part file removed
    // (drawing cannot stop half way, and a picture of 8191 x 8191 takes a
    // while).
    vorizoutput::EndingSignals signals(vorizoutput::EndingSignals::Mode::Exit, kInterruptedText);
    vorizoutput::OutputFile outFile(out);
    if (!outFile.Create(true))
        return fail((outFile.TargetRefused() ? "cannot write '" + out.string() : "cannot write in '" +
                                                                                   outFile.Folder().string()) +
                        "': " + outFile.Reason(),
                    kExitFailed);

    FindPortResources();
    LoadedSceneCache cache;
    // The scene too goes to the engine as the module is given it by
    // voriz-import: its host path, absolute and normalised.
    const std::string engineScene = scene.lexically_normal().string();
    if (cache.StartUniverse(GFile(voriz.folder.c_str())) != 0)
        return fail("cannot start the engine on the Voriz folder '" + voriz.folder + "'", kExitFailed);
    // The sink goes into the engine state of the universe, current once it
    // has started.
    CollectingSink sink;
    const SinkInstalled installed(&sink);
    const std::string& vorizFolder = voriz.folder;
    const auto shown = [&](const std::string& given) { return vorizimport::WithHostPaths(given, vorizFolder); };
    // The messages of one stage, each once with its count, as voriz-import
    // prints them.
    auto warnings = [&](const std::vector<std::string>& texts, const char* label) {
        vorizimport::CountedMessages counted;
        for (const std::string& text : texts) counted.Add(text, true, shown);
        for (const vorizimport::CountedMessages::Message& message : counted.Messages())
            err << kProgramName << ": " << label << vorizimport::CountedMessages::Line(message) << '\n';
    };
    // What the reading and the drawing said, counted together: a message
    // the drawing says again is one line of the reading's (which stay in
    // sight, after the picture is written), the drawing's own come before.
    vorizimport::CountedMessages said;
    auto print = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            err << kProgramName << ": warning: " << vorizimport::CountedMessages::Line(said.Messages()[i]) << '\n';
    };
    VorizSceneInterface* loaded = nullptr;
    const int32_t status = cache.Load(GString(engineScene.c_str()), &loaded);
    if (status != 0 || !loaded || !loaded->scene || !loaded->scene->movieInfo) {
        if (loaded) cache.Release(loaded);
        warnings(sink.texts, "");
        return fail("cannot read the scene '" + options.scene + "': " +
                        vorizimport::ExplainSceneReadFailure(scene.string(), status),
                    kExitFailed);
    }
    for (const std::string& text : sink.texts) said.Add(text, true, shown);
    const size_t readSaid = said.Messages().size();
    sink.texts.clear();
    loaded->MakeCurrent();
    Scene* s = loaded->scene;
    const long frames = s->movieInfo->GetFrameCount();
    if (options.frame > frames) {
        cache.Release(loaded);
        // What the reading could not find stays in sight.
        print(0, readSaid);
        return fail("--frame " + std::to_string(options.frame) + ": the scene has " + std::to_string(frames) +
                        " frame" + (frames == 1 ? "" : "s"),
                    kExitUsage);
    }
    PreviewSettings settings;
    settings.frame = static_cast<float>(options.frame - 1);
    settings.width = options.width;
    settings.height = options.height;
    settings.shadows = options.shadows;
    settings.displayMode = options.displayMode ? options.displayMode : s->displayModeRead ? 0 : kShadedMode;
    Picture picture;
    // Posing and drawing run inside the engine boundary: an engine exception
    // becomes a status like any other failure.
    PreviewStatus drawn = PreviewStatus::Ok;
    std::vector<std::string> unreadMaps;
    bool shadowsCast = false;
    const int32_t caught = CatchEngineExceptions([&] {
        drawn = RenderScenePreview(s, settings, &picture, &unreadMaps);
        shadowsCast = AnyLightCastsShadows(*s);
    });
    cache.Release(loaded);
    if (caught != 0) {
        warnings(sink.texts, "");
        return fail("cannot draw frame " + std::to_string(options.frame) + ": the engine stopped (status " +
                        std::to_string(caught) + ")",
                    kExitFailed);
    }
    // An alert of a map whose file is named below says nothing more.
    if (sink.mapAlerts > static_cast<long>(unreadMaps.size())) sink.texts.push_back(sink.mapAlertText);
    for (const std::string& text : sink.texts) said.Add(text, true, shown);
    print(readSaid, said.Messages().size());
    if (drawn != PreviewStatus::Ok)
        return fail("cannot draw frame " + std::to_string(options.frame) + ": " + DrawFailure(drawn, options),
                    kExitFailed);
    if (options.shadows && !shadowsCast)
        err << kProgramName << ": --shadows: no light casts a shadow (none has a shadow camera with shadows on); "
            << "drawn without shadows\n";
    std::vector<uint8_t> png;
    if (const PictureResult written = WritePng(picture, &png); !written.Ok())
        return fail("cannot encode the picture: " + written.message, kExitFailed);
    if (!outFile.Write(png.data(), png.size()))
        return fail("cannot write '" + out.string() + "': " + outFile.Reason(), kExitFailed);
    // Held from just before the rename: a signal after it never says that
    // nothing was written.
    signals.HoldUntilRelease();
    if (!outFile.Commit()) {
        signals.LetThrough();
        return fail("cannot write '" + out.string() + "': " + outFile.Reason(), kExitFailed);
    }
    signals.Release();
    if (!options.quiet)
        err << kProgramName << ": wrote " << out.string() << " (" << options.width << 'x' << options.height
            << ", frame " << options.frame << ")\n";
    // Every warning counts, the drawing's as much as the reading's: a file
    // that only the drawn frame names (an alternate geometry switched to)
    // is as missing from the picture as one the reading names.
    if (said.Empty() && unreadMaps.empty()) return kExitWritten;
    print(0, readSaid);
    for (const std::string& map : unreadMaps)
        err << kProgramName << ": warning: the image map " << MapFileHostPath(map, vorizFolder)
            << " could not be read; drawn in its material's colour\n";
    return fail("written, but the scene could not be read or drawn whole (see the warnings above)",
                kExitIncomplete);
}

int VorizPreviewMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const ParsedPreviewCommandLine parsed = ParsePreviewOptions(args);
    switch (parsed.outcome) {
        case ParsedPreviewCommandLine::Outcome::Help:
            out << PreviewUsageText();
            return kExitWritten;
        case ParsedPreviewCommandLine::Outcome::UsageError:
            err << kProgramName << ": " << parsed.error << "\n" << PreviewUsageText();
            return kExitUsage;
        case ParsedPreviewCommandLine::Outcome::Run:
            break;
    }
    return RunPreview(parsed.options, err);
}

}  // namespace vorizpreview
