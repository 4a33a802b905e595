/*
 * Writes the scene's document block as keyword lines between braces. WriteDocBlock draws on three
 * sources: the options in the global scene state, the fields of the Scene passed in, and the
 * current actor in the actor state. It hands each entry of the scene's actor list to
 * WriteDocActorLine, which decides whether that actor gets a line here. Colours pass through
 * DocColorText, which tries ever longer decimals until one converts back to the stored 16-bit
 * value. The lines that refer to actors and cameras by internal name come after the add lines.
 */
#include "engine/scenefile/DocBlockWriter.h"

#include <cstring>

#include "base/LocaleFreeNumbers.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorSectionWriter.h"
#include "engine/actors/ActorState.h"
#include "engine/channels/ChannelWriter.h"
#include "engine/figures/Camera.h"
#include "engine/figures/Figure.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStream.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "engine/scene/TypeCode.h"
#include "engine/scenefile/DocBlockReader.h"
#include "engine/scenefile/DocBlockTables.h"

namespace {

// Every engine option as written: its keyword (with the blanks of its line)
// and its byte.
struct DocOptionLine {
    // Holds exactly one %ld, so the byte has to be widened to long before it is printed.
    const char* format;
    uint8_t EngineDocumentOptions::*engine;       // or null for a scene byte
    uint8_t DocumentDisplayOptions::*sceneByte;
};
// Each row fills one of the two member pointers and leaves the other null; WriteDocBlock picks the
// source by testing the engine pointer. The rows are written in table order.
constexpr DocOptionLine kFirstOptions[] = {
    {"\n\tuseLimits\t\t%ld \n", &EngineDocumentOptions::useLimits, nullptr},
    {"\theadGuides\t\t%ld \n", &EngineDocumentOptions::headGuides, nullptr},
    {"\thorizon\t\t%ld \n", &EngineDocumentOptions::horizon, nullptr},
    {"\tvanishingLines\t%ld \n", &EngineDocumentOptions::vanishingLines, nullptr},
    {"\thipShoulder\t\t%ld \n", &EngineDocumentOptions::hipShoulder, nullptr},
    {"\tgroundDisplay \t%ld \n", &EngineDocumentOptions::groundDisplay, nullptr},
    {"\tdepthCue\t\t%ld \n", &EngineDocumentOptions::depthCue, nullptr},
    {"\tboxesAlways\t\t%ld \n", &EngineDocumentOptions::boxesAlways, nullptr},
    {"\tbgPicOn\t\t%ld \n", &EngineDocumentOptions::backgroundPicture, nullptr},
    {"\thandLockOn\t%ld \n", nullptr, &DocumentDisplayOptions::handLockOn},
    {"\tloopInterpolation\t\t%ld \n", nullptr, &DocumentDisplayOptions::loopInterpolation},
    {"\tquatInterpolation\t\t%ld \n", &EngineDocumentOptions::quatInterpolation, nullptr},
    {"\tdoBalance\t\t%ld \n", &EngineDocumentOptions::doBalance, nullptr},
    {"\tfastTracking\t\t%ld \n", &EngineDocumentOptions::fastTracking, nullptr},
};

// The reader's conversion of the text: the stream's number parse, kept as
// a float, times 65535 truncated.
bool ReadsBackAs(const SceneNumberText& text, uint16_t value) {
    double read = 0.0;
    // Text that does not parse counts as a mismatch, so DocColorText goes on to the next
    // candidate.
    if (!ParseDouble(text.text, text.text + std::strlen(text.text), read)) return false;
    return ColorComponentToShort(static_cast<float>(read)) == value;
}

// A figure pointer alone is not enough: the figure's own list must hold the actor too. An actor
// that points at a figure which does not list it still gets its addActor line.
bool ListedByItsFigure(const Actor* actor) {
    return actor->figure && actor->figure->actors && actor->figure->actors->Contains(actor);
}

}  // namespace

// Reading truncates, so a value v comes back from numbers between v/65535 and just below
// (v+1)/65535. For 100, one or two digits give 0.002 or 0.0015, which read as 131 and 98; three
// digits give 0.00153, which reads as 100 and is returned.
SceneNumberText DocColorText(uint16_t value) {
    // The number the value stands for, and the middle of the numbers that
    // read back as it; one of the two rounds into that range with the
    // fewest digits.
    const double exact = static_cast<double>(value) / 65535.0;
    // The exact quotient sits on the lower edge of the range, so rounding it down falls to the
    // value below. For 16384 it rounds to 0.25 at up to five digits, which reads as 16383; the
    // middle gives 0.25001 at five digits, which reads as 16384.
    const double middle = (static_cast<double>(value) + 0.5) / 65535.0;
    // Digit counts go outside and candidates inside, so the shortest text wins, and the exact
    // quotient wins when both would do.
    for (int32_t digits = 1; digits <= kSceneNumberDigits; ++digits)
        for (double candidate : {exact, middle}) {
            SceneNumberText text = SceneNumber(candidate, digits);
            if (ReadsBackAs(text, value)) return text;
        }
    // Reached when no candidate read back as the value; the middle is used because it lies
    // furthest from both edges of the range.
    return SceneNumber(middle, kSceneNumberDigits);
}

void WriteDocActorLine(Actor* actor, FileStream* stream) {
    if (!actor || !stream) return;
    // This test stands before the type switch, so under the tagged write it drops cameras and
    // lights as well as plain actors.
    if ((GetFileIoState().SceneFileOptions & kWriteTaggedOnly) && !(actor->flags & kActorIncluded)) return;
    switch (actor->GetTypeCode()) {
        case kMirrorActorCode: return;
        // Cameras and lights return before the figure test below, so they are written whether or
        // not a figure lists them.
        case kCameraCode: stream->Printf("\taddCamera %s\n", actor->internalName); return;
        case kLightCode: stream->Printf("\taddLight %s\n", actor->internalName); return;
        default: break;
    }
    if (!ListedByItsFigure(actor)) stream->Printf("\taddActor %s\n", actor->internalName);
}

int32_t WriteDocBlock(Scene* scene, FileStream* stream) {
    if (!scene || !stream) return -1;
    // These options are global, not part of the scene argument; the display bytes used further
    // down come from the scene itself.
    const EngineDocumentOptions& options = GetSceneState().options;
    stream->Printf("\ndoc\n\t{\n");
    int32_t rect[4];
    scene->GetViewRect(rect);
    // The casts match %ld, since int32_t need not be the same type as long.
    stream->Printf("\tdimensions %ld %ld\n", static_cast<long>(rect[3]), static_cast<long>(rect[2]));
    int32_t place[2];
    scene->GetScreenPlace(&place[0], &place[1]);
    stream->Printf("\tscreenPlace %ld %ld\n", static_cast<long>(place[0]), static_cast<long>(place[1]));
    WriteDisplayMode(stream, scene->displayMode);
    // This is an additional displayMode line: the scene's own mode has already been written just
    // above and is not replaced.
    if (options.customRenderedDisplay) stream->Printf("\tdisplayMode CUSTOMRENDERED\n");
    for (const DocOptionLine& o : kFirstOptions) {
        const uint8_t value = o.engine ? options.*o.engine : scene->display.*o.sceneByte;
        stream->Printf(o.format, static_cast<long>(value));
    }
    stream->Printf("\tgroundShadows\t\t%ld \n", static_cast<long>(options.groundShadows));
    stream->Printf("\tbendBodies\t\t%ld \n", static_cast<long>(options.bendBodies));
    for (const DocColor& c : kDocColors) {
        const uint16_t(&rgb)[3] = options.*c.color;
        stream->Printf("\t%s\t\t%s %s %s \n", c.keyword, DocColorText(rgb[0]).c_str(), DocColorText(rgb[1]).c_str(),
                       DocColorText(rgb[2]).c_str());
    }
    stream->Printf("\tpaperTexture %ld\n", 0L);
    // The actor list counts from 1, so the loop runs up to and including Count(). A scene without
    // a list writes no actor lines.
    for (int32_t i = 1; scene->actors && i <= scene->actors->Count(); ++i)
        WriteDocActorLine(static_cast<Actor*>(scene->actors->GetAt(i)), stream);
    // From here on the lines name actors and cameras that exist already, and each is left out when
    // its pointer is null.
    if (scene->rootActor) stream->Printf("\trootActor %s\n", scene->rootActor->internalName);
    for (const CameraRole& role : kCameraRoles)
        if (const Camera* camera = scene->cameras[role.slot])
            stream->Printf("\t%s %s\n", role.keyword, camera->internalName);
    if (scene->currentCamera) stream->Printf("\tuseCamera %s\n", scene->currentCamera->internalName);
    if (const Actor* picked = GetActorState().CurrentActor) stream->Printf("\tpickActor %s\n", picked->internalName);
    for (int32_t i = 0; i < kLayoutRegionCount; ++i)
        if (const Camera* camera = scene->layoutRegions[i].camera)
            stream->Printf("\t%s %s\n", kViewRegionKeywords[i], camera->internalName);
    // A path alone is not enough: without a drawing buffer the background line is left out.
    if (scene->drawingBuffer && scene->backgroundFile[0] != '\0')
        stream->Printf("\tbackgroundFile %s\n \n", scene->backgroundFile);
    scene->WriteAnimSets(stream);
    const StartupScript& script = scene->startupScript;
    // An empty path means there is no script, which is not a failure. Only a script line that was
    // tried and failed ends the block early.
    if (script.path[0] != '\0' &&
        !WriteStartupScriptLine(stream, script.volume, script.directory, script.path, StartupScriptQuotes::kRelativeOnly))
        return -1;
    stream->Printf("\t}\n");
    return 0;
}
