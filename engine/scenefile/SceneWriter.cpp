#include "engine/scenefile/SceneWriter.h"

#include "base/ScopedRestore.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorSectionWriter.h"
#include "engine/channels/ChannelWriter.h"
#include "engine/figures/Figure.h"
#include "engine/figures/FigureWriter.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/VersionBlock.h"
#include "engine/port/CompressedTwin.h"
#include "engine/port/MessageSink.h"
#include "engine/port/ObjList.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "engine/scenefile/DocBlockWriter.h"
#include "engine/scenefile/SketchSettingsBlock.h"

namespace {

// One pass over a list: fn on each element, in list order. Nothing for a
// list that does not exist.
template <typename T, typename Fn>
void Pass(const ObjList* list, Fn&& fn) {
    for (int32_t i = 1; list && i <= list->Count(); ++i) fn(static_cast<T*>(list->GetAt(i)));
}

// True when a writer reported a failure or the stream kept one; the flag is
// then set, as the writers set it.
bool Failed(FileStream* stream) {
    FileIoState& io = GetFileIoState();
    if (stream->HasWriteError()) io.WriteFailedFlag = 1;
    return io.WriteFailedFlag != 0;
}

// Everything up to the close; false at the first failure.
bool WriteBody(Scene* scene, FileStream* stream, uint8_t poseOnly) {
    FileIoState& io = GetFileIoState();
    if (!stream->Printf("{\n\n") || WriteVersionBlock(stream) != 0) return false;
    if (MovieInfo* movie = CurrentMovieInfo()) movie->WriteMovieInfo(stream);
    if (Failed(stream)) return false;
    if (poseOnly) io.SceneFileOptions |= kWriteCurrentPose;

    Pass<Actor>(scene->actors, [stream](Actor* actor) { WriteActorHeader(actor, stream); });
    if (Failed(stream)) return false;
    Pass<Figure>(scene->figures, [stream](Figure* figure) { WriteFigureDeclarationsCallback(figure, stream); });
    if (Failed(stream)) return false;
    Pass<Actor>(scene->actors, [stream](Actor* actor) {
        if (WriteActorSectionCallback(actor, stream) == -1) GetFileIoState().WriteFailedFlag = 1;
    });
    if (Failed(stream)) return false;
    Pass<Figure>(scene->figures, [stream](Figure* figure) { WriteFigureDataCallback(figure, stream); });
    if (Failed(stream)) return false;

    if (WriteDocBlock(scene, stream) != 0) return false;
    WriteIllustrationParms(scene->sketchSettings, stream);
    if (!stream->Printf("setGeomHandlerOffset 0 0.3487 0\n")) return false;
    return stream->Printf("}\n") && !Failed(stream);
}

}  // namespace

bool WriteScene(Scene* scene, FileStream* stream, uint8_t poseOnly) {
    if (!scene || !stream) return false;
    FileIoState& io = GetFileIoState();
    // The options, then the figure set-up, come back however the write ends.
    bool setupEnded = false;
    const ScopedCall restart([&] {
        if (setupEnded) scene->BeginFigureSetup();
    });
    const ScopedRestore<uint32_t> options(io.SceneFileOptions);
    if (scene->flags & kSceneFigureSetup) {
        scene->EndFigureSetup(true);
        setupEnded = true;
    }

    io.WriteFailedFlag = 0;
    bool written = WriteBody(scene, stream, poseOnly);
    if (!written) {
        io.WriteFailedFlag = 1;
        stream->Abandon();
    } else if (!stream->Close()) {
        SinkAlert(2, kSceneCloseFailedAlert, 0, 0);
        written = false;
    } else {
        // The new file is in place: only now may a stale twin go.
        RemoveCompressedTwin(stream->TargetPath());
    }

    return written;
}
