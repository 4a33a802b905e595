#include "tools/voriz-preview/PreviewRun.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/actors/ActorPreview.h"
#include "engine/port/IndexedString.h"
#include "engine/port/MessageSink.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/Scene.h"
#include "host/EngineBoundary.h"
#include "host/LoadedSceneCache.h"
#include "host/VorizSceneInterface.h"
#include "platform/pictures/PngPicture.h"
#include "platform/toolbox/ToolboxStartup.h"
#include "platform/toolbox/ToolboxStringList.h"
#include "platform/win32/Win32Path.h"
#include "render/ScenePreview.h"

namespace vorizpreview {

namespace fs = std::filesystem;

namespace {

// Keeps the texts the engine shows.
class CollectingSink : public MessageSink {
public:
    int32_t Alert(int16_t, int16_t, int16_t listId, int16_t index) override {
        Notify(listId, index);
        return 0;
    }
    int32_t AlertText(int16_t, int16_t, const char* text) override {
        Keep(text ? text : "");
        return 0;
    }
    int32_t Ask(int16_t, int16_t) override { return 0; }
    int32_t Request(int32_t, int32_t) override { return 0; }
    void Notify(int16_t listId, int16_t index) override {
        char text[kIndexedStringBytes] = {};
        GetIndexedString(text, listId, index);
        Keep(text[0] ? std::string(text) : "message " + std::to_string(index) + " of list " + std::to_string(listId));
    }
    std::vector<std::string> texts;

private:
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

std::string WinPath(const fs::path& host) {
    std::string win;
    return Win32HostToWinPath(host.string(), &win) ? win : std::string();
}

// The picture's file, written under a temporary name beside the target.
class StagedFile {
public:
    explicit StagedFile(fs::path target) : target_(std::move(target)) {
        staged_ = target_;
        staged_ += ".part-" + std::to_string(getpid());
    }
    ~StagedFile() {
        std::error_code ec;
        if (!committed_) fs::remove(staged_, ec);
    }
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Creates the staged file empty; false with the reason.
    bool Open(std::string* problem) {
        std::ofstream file(staged_, std::ios::binary | std::ios::trunc);
        if (!file) {
            *problem = "cannot write in '" + target_.parent_path().string() + "'";
            return false;
        }
        return true;
    }
    bool Commit(const std::vector<uint8_t>& bytes, std::string* problem) {
        {
            std::ofstream file(staged_, std::ios::binary | std::ios::trunc);
            file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            file.close();
            if (!file) {
                *problem = "cannot write '" + target_.string() + "'";
                return false;
            }
        }
        std::error_code ec;
        fs::rename(staged_, target_, ec);
        if (ec) {
            *problem = "cannot write '" + target_.string() + "': " + ec.message();
            return false;
        }
        committed_ = true;
        return true;
    }

private:
    fs::path target_;
    fs::path staged_;
    bool committed_ = false;
};

}  // namespace

int RunPreview(const PreviewOptions& options, std::ostream& err) {
    auto fail = [&](const std::string& message, int status) {
        err << kProgramName << ": " << message << '\n';
        return status;
    };
    std::error_code ec;
    const fs::path scene = fs::absolute(options.scene, ec);
    if (ec || !fs::is_regular_file(scene, ec)) return fail("cannot read the scene '" + options.scene + "': no such file", kExitFailed);
    const fs::path voriz = options.vorizDir.empty() ? scene.parent_path() / "Voriz" : fs::absolute(options.vorizDir, ec);
    if (ec || !fs::is_directory(voriz, ec))
        return fail("no Voriz folder '" + voriz.string() + "' (name one with --voriz-dir)", kExitFailed);
    const fs::path out = fs::absolute(options.out, ec);
    if (ec || out.filename().empty() || fs::is_directory(out, ec))
        return fail("cannot write '" + options.out + "': not a file name", kExitFailed);
    StagedFile staged(out);
    std::string problem;
    if (!staged.Open(&problem)) return fail(problem, kExitFailed);

    FindPortResources();
    CollectingSink sink;
    SinkInstalled installed(&sink);
    LoadedSceneCache cache;
    const std::string winVoriz = WinPath(voriz);
    const std::string winScene = WinPath(scene);
    if (winVoriz.empty() || winScene.empty() || cache.StartUniverse(GFile(winVoriz.c_str())) != 0)
        return fail("cannot start the engine on the Voriz folder '" + voriz.string() + "'", kExitFailed);
    VorizSceneInterface* loaded = nullptr;
    const int32_t status = cache.Load(GString(winScene.c_str()), &loaded);
    if (status != 0 || !loaded || !loaded->scene || !loaded->scene->movieInfo) {
        if (loaded) cache.Release(loaded);
        for (const std::string& text : sink.texts) err << kProgramName << ": " << text << '\n';
        return fail("cannot read the scene '" + options.scene + "' (status " + std::to_string(status) + ")",
                    kExitFailed);
    }
    const std::vector<std::string> readMessages = sink.texts;
    sink.texts.clear();
    loaded->MakeCurrent();
    Scene* s = loaded->scene;
    const long frames = s->movieInfo->GetFrameCount();
    if (options.frame > frames) {
        cache.Release(loaded);
        return fail("--frame " + std::to_string(options.frame) + ": the scene has " + std::to_string(frames) +
                        " frame" + (frames == 1 ? "" : "s"),
                    kExitUsage);
    }
    PreviewSettings settings;
    settings.frame = static_cast<float>(options.frame - 1);
    settings.width = options.width;
    settings.height = options.height;
    settings.shadows = options.shadows;
    settings.displayMode = options.displayMode ? options.displayMode : s->displayModeRead ? 0 : kModeShaded;
    Picture picture;
    // Posing and drawing run inside the engine boundary: an engine exception
    // becomes a status like any other failure.
    PreviewStatus drawn = PreviewStatus::Ok;
    const int32_t caught = CatchEngineExceptions([&] { drawn = RenderScenePreview(s, settings, &picture); });
    cache.Release(loaded);
    if (caught != 0) {
        for (const std::string& text : sink.texts) err << kProgramName << ": " << text << '\n';
        return fail("cannot draw frame " + std::to_string(options.frame) + ": the engine stopped (status " +
                        std::to_string(caught) + ")",
                    kExitFailed);
    }
    for (const std::string& text : sink.texts) err << kProgramName << ": warning: " << text << '\n';
    if (drawn != PreviewStatus::Ok)
        return fail("cannot draw frame " + std::to_string(options.frame) + " (status " +
                        std::to_string(static_cast<int32_t>(drawn)) + ")",
                    kExitFailed);
    std::vector<uint8_t> png;
    if (const PictureResult written = WritePng(picture, &png); !written.Ok())
        return fail("cannot encode the picture: " + written.message, kExitFailed);
    if (!staged.Commit(png, &problem)) return fail(problem, kExitFailed);
    if (!options.quiet)
        err << kProgramName << ": wrote " << out.string() << " (" << options.width << 'x' << options.height
            << ", frame " << options.frame << ")\n";
    if (!readMessages.empty()) {
        for (const std::string& text : readMessages) err << kProgramName << ": warning: " << text << '\n';
        return fail("written, but the scene could not be read whole (see the warnings above)", kExitIncomplete);
    }
    return kExitWritten;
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
