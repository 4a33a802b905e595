/*
 * Keeps a scene's timeline: its frame count, loop range and current frame, with the sound track
 * and background movie that follow it, and writes these settings to a scene file. SetCurrentFrame
 * bounds a requested frame and can run the frame hook; the stepping and playback methods follow it
 * with a message to the scene's owner. Play runs PlayStep until playing is cleared, using the
 * clock start, sound range and hook state that BeginPlayback prepares. The key methods search or
 * edit the tracks of the current actor, its figure or the whole scene, and some of them move
 * currentFrame for a while and put it back.
 */
#include "engine/scene/MovieInfo.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorSectionWriter.h"
#include "engine/actors/ActorKinds.h"
#include "engine/actors/ActorState.h"
#include "engine/channels/Channel.h"
#include "engine/channels/KeyTrack.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/SceneNumberText.h"
#include "engine/figures/Figure.h"
#include "engine/port/DialogPlacement.h"
#include "engine/port/DynArray.h"
#include "engine/port/MessageSink.h"
#include "engine/port/PortClock.h"
#include "engine/port/ShortRect.h"
#include "engine/scene/BackgroundMovie.h"
#include "engine/scene/CheckMemoryAvailable.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "engine/scene/SoundTrack.h"
#include "platform/toolbox/ToolboxDialogs.h"
#include "platform/toolbox/ToolboxScreen.h"
#include "platform/toolbox/ToolboxStringList.h"
#include "platform/toolbox/ToolboxText.h"

namespace {

constexpr int32_t kOldMovieWordBytes = 33;  // words of up to 32 characters
constexpr float kOldMovieDataVersion = 2.0f;

const char* TrueFalse(uint8_t value) { return value ? "true" : "false"; }

// Shaped as a list callback: the element arrives untyped, so its kind is checked before the cast,
// and elements that are not actors are passed over.
void CallAfterLoad2(void* element) {
    if (SceneObject* object = AsSceneObject(element); object && object->IsKind(kActorFamily))
        static_cast<Actor*>(object)->AfterLoad2();
}

// A sound track's line and the volume and folder after it: the full path
// of the file the track opened, in the current folder (0 0), when a line
// keeps it; else the line the track was read from, in its folder. The full
// path reads back to the same file. The line does when it names the file
// opened; when it does not (the file was found by its name in the sound
// folder, the line's own file missing) it reads back to that file only
// while the line's own file is still missing: a file put where the line
// says is the one read back then.
bool WriteSoundLine(FileStream& out, const DualPathSpec& file) {
    // The name is length-prefixed. A length of 0 means there is no line to fall back on, so the
    // full path is written however long it is.
    const size_t lineLength = file.name[0];
    if (std::strlen(file.winPath) <= kSoundLineChars || lineLength == 0)
        return out.Printf("\tsoundFile %s\n", file.winPath) && out.Printf("\t\t%ld %ld\n", 0L, 0L);
    char line[kSoundLineChars + 1];
    ToolboxLengthPrefixedToC(file.name, line);
    return out.Printf("\tsoundFile %s\n", line) &&
           out.Printf("\t\t%ld %ld\n", WrittenVolume(file.volume), WrittenFolder(file.folderId));
}

}  // namespace

void FlashInfo::Write(FileStream* stream) const {
    stream->Printf("\tflashInfo\n");
    stream->Printf("\t\t{\n");
    stream->Printf("\t\tnumColors %d\n", numColors);
    // A value other than 2 is written as "one".
    stream->Printf("\t\tquantOptions %s\n", quantOptions == 2 ? "all" : "one");
    stream->Printf("\t\tquantFrame %d\n", quantFrame);
    stream->Printf("\t\toverlapColors %s\n", TrueFalse(overlapColors));
    stream->Printf("\t\touterLines %s\n", TrueFalse(outerLines));
    stream->Printf("\t\tinnerLines %s\n", TrueFalse(innerLines));
    stream->Printf("\t\tlineWidth %g\n", static_cast<double>(lineWidth));
    stream->Printf("\t\tautoPlay %s\n", TrueFalse(autoPlay));
    stream->Printf("\t\t}\n");
}

// Writes the movieInfo block. An optional part has the form (!present || (...)), which counts as
// success when the part is absent, so the chain goes on to the next line.
void MovieInfo::WriteMovieInfo(FileStream* stream) {
    if (!stream) return;
    // Each line is checked: the first that fails sets the failure flag, and
    // the chain of && writes nothing after it.
    auto ok = [](bool written) {
        if (!written) GetFileIoState().WriteFailedFlag = 1;
        return written;
    };
    FileStream& out = *stream;
    // The movie name is written from a zero-terminated copy.
    char name[sizeof movieName] = {};
    // Byte 0 holds the length, so the text starts at byte 1; the zeroed buffer supplies the
    // terminator.
    std::memcpy(name, movieName + 1, movieName[0]);
    // Render style 2 is written with motion blur off whatever the switch says, while the blur
    // amount below is written unchanged.
    const bool blurred = renderStyle != 2 && motionBlur != 0;
    const bool written =
        ok(out.Printf("\nmovieInfo\n\t{\n")) && ok(out.Printf("\tnumFrames    %ld\n", static_cast<long>(frameCount))) &&
        ok(out.Printf("\tloopStart    %ld\n", static_cast<long>(loopStart))) &&
        ok(out.Printf("\tloopEnd      %ld\n", static_cast<long>(loopEnd))) &&
        ok(out.Printf("\tcurrentFrame %ld\n", static_cast<long>(currentFrame))) &&
        ok(out.Printf("\tframesPerSec %ld\n", static_cast<long>(framesPerSecond))) &&
        ok(out.Printf("\toutputWidth %ld\n", static_cast<long>(outputWidth))) &&
        ok(out.Printf("\toutputHeight %ld\n", static_cast<long>(outputHeight))) &&
        ok(out.Printf("\toutputFramesPerSec %ld\n", static_cast<long>(outputFramesPerSecond))) &&
        ok(out.Printf("\toutputStartFrame %ld\n", static_cast<long>(outputStartFrame))) &&
        ok(out.Printf("\toutputEndFrame %ld\n", static_cast<long>(outputEndFrame))) &&
        ok(out.Printf("\tuseCustomFramesPerSec %ld\n", static_cast<long>(useCustomRate))) &&
        ok(out.Printf("\trenderStyle %ld\n", static_cast<long>(renderStyle))) &&
        ok(out.Printf("\toutputType %ld\n", static_cast<long>(outputType))) &&
        ok(out.Printf("\tres %s\n", SceneNumber(resolution).c_str())) && ok(out.Printf("\tmovieName %s\n", name)) &&
        // An open background movie: its file name, then its volume and
        // folder, each 0 when it is the current one.
        (!movieHandle || (ok(out.Printf("\tmovieFile %s\n", movieFile)) &&
                          ok(out.Printf("\t\t%ld %ld\n", WrittenVolume(movieVolume), WrittenFolder(movieFolder))))) &&
        ok(out.Printf("\tbgMovieOn %s\n", bgMovieOn ? "1" : "0")) &&
        (!soundTrack || (ok(WriteSoundLine(out, soundTrack->file)) &&
                         ok(out.Printf("\tsoundMute %d\n", static_cast<int>(soundTrack->mute))) &&
                         ok(out.Printf("\tsoundStartEnd  %ld   %ld\n", static_cast<long>(soundTrack->StartFrame()),
                                       static_cast<long>(soundTrack->EndFrame()))))) &&
        // The switch is written as it stands, so a save keeps it.
        ok(out.Printf("\tantiAlias\t%s\n", TrueFalse(antiAlias))) &&
        ok(out.Printf("\tmotionBlur\t%s\n", TrueFalse(blurred))) &&
        ok(out.Printf("\tmBlurAmount\t%f\n", static_cast<double>(motionBlurAmount)));
    // After a failed line neither the flash block nor the closing brace is written.
    if (!written) return;
    flash.Write(stream);
    ok(out.Printf("\t}\n"));
}

// Takes the default movie name from the string list and the view size from the scene as it is now.
// The rectangle is brought into 16-bit coordinates before it is measured.
MovieInfo::MovieInfo(Scene* owningScene) : scene(owningScene) {
    ToolboxGetListString(movieName, kScenePathList, kMovieNameEntry);
    if (scene) {
        int32_t rect[4];
        scene->GetViewRect(rect);
        LongRect wide;
        for (int i = 0; i < 4; ++i) wide.v[i] = rect[i];
        ShortRect clamped;
        ClampRectToShort(wide, &clamped);
        // Rectangles run top, left, bottom, right: {0, 0, 480, 640} gives a width of 640 and a
        // height of 480.
        viewWidth = clamped.v[3] - clamped.v[1];
        viewHeight = clamped.v[2] - clamped.v[0];
    }
}

// Each shared pointer is cleared only while it still points here, so another MovieInfo that has
// taken the place stays registered. The background movie and the sound track end with this object.
MovieInfo::~MovieInfo() {
    if (scene && scene->movieInfo == this) scene->movieInfo = nullptr;
    if (GetSceneState().CurrentMovieInfo == this) GetSceneState().CurrentMovieInfo = nullptr;
    CloseBackgroundMovie();
    DeleteSoundTrack();
}

// Makes this the current movie info and sets the movie and sound fields to "none". Handles and
// pointers are overwritten, not released, so call it before a movie or sound track is attached.
void MovieInfo::Init(int32_t count, int32_t message) {
    frameCount = count;
    frameMessage = message;
    GetSceneState().CurrentMovieInfo = this;
    movieHandle = nullptr;
    movieHandleWord = 0;
    lastMovieFrame = -1;
    movieFile[0] = '\0';
    movieVolume = 0;
    movieFolder = 0;
    outputType = 1;
    frameHookFlag = 1;
    hookEndFrame = 0;
    changeWord = 0;
    soundTrack = nullptr;
}

// Holds the frame between 0 and the last one: with 30 frames, 45 becomes 29 and -2 becomes 0,
// while 29.5 stays. The first test is negated so that a NaN also ends on the last frame. The hook
// receives the frame truncated to a whole number.
void MovieInfo::SetCurrentFrame(float frame, int32_t, bool hook) {
    currentFrame = frame;
    if (!(currentFrame < static_cast<float>(frameCount))) currentFrame = static_cast<float>(frameCount - 1);
    else if (currentFrame < 0.0f) currentFrame = 0.0f;
    if (hook) OnFrameSet(static_cast<int32_t>(currentFrame));
    SetFrameChanged();
}

// Changes the length of the movie and returns 0, or a code that says why not. The refusals come
// first, before any field changes; then loop, current frame and sound are fitted to n, and the
// owner is told. With confirm false, shortening the movie asks nothing.
int32_t MovieInfo::SetFrameCount(int32_t n, int32_t, bool confirm) {
    const int32_t old = frameCount;
    if (n == old) return kFrameCountUnchanged;
    if (n < 1) return kFrameCountTooSmall;
    if (n < old && confirm) {
        if (scene) scene->NotifyOwner(kMessageFrameCountShrinking, 0);
        if (SinkAlert(2, kShrinkAlertId, kMessageList, kShrinkMessageEntry) != 1) return kFrameCountNotConfirmed;
    }
    if (!CheckMemoryAvailable(kFrameCountMemoryCheckBytes)) return kFrameCountNoMemory;

    frameCount = n;
    // A loop that ended on the old last frame keeps ending on the last one: going from 30 to 60
    // frames moves 29 to 59, while a loop end of 20 stays.
    if (loopEnd == old - 1) loopEnd = n - 1;
    if (loopStart >= n) SetLoopStart(0);
    if (loopEnd >= n) SetLoopEnd(n - 1);
    // Goes back to frame 0 without the hook, since the owner is notified of the new count below.
    if (static_cast<float>(n) <= currentFrame) SetCurrentFrame(0.0f, 0, false);
    if (soundTrack) {
        soundTrack->SetEndFrame(
            SoundTrackEndFrame(soundTrack->StartFrame(), soundTrack->lengthInFrames, n));
    }
    if (scene) scene->NotifyOwner(kMessageFrameCountChanged, 0);

    // Read after the notification, so that a shortage met while the owner reacted counts too.
    // Growing takes the old count back and notifies again; the flag is lowered for that second
    // notification and raised afterwards, so the caller still sees it. Shrinking keeps the new
    // count.
    if (OutOfMemoryFlag()) {
        if (old < n) {
            frameCount = old;
            OutOfMemoryFlag() = 0;
            if (scene) scene->NotifyOwner(kMessageFrameCountChanged, 0);
            OutOfMemoryFlag() = 1;
        }
        return kFrameCountOutOfMemory;
    }
    RefreshAllActors();
    // The output start survives only while it lies inside the movie; the output end is set to the
    // new last frame whatever it was.
    if (outputStartFrame >= n) outputStartFrame = 0;
    outputEndFrame = n - 1;
    return 0;
}

// The shared path of the jumps: the hook runs only while frameHookFlag is set, and the owner is
// told after the frame has changed.
void MovieInfo::GoToFrame(int32_t frame) {
    SetCurrentFrame(static_cast<float>(frame), 0, frameHookFlag != 0);
    if (scene) scene->NotifyOwner(frameMessage, 0);
}

void MovieInfo::GoToLoopStart() { GoToFrame(loopStart); }

void MovieInfo::GoToLastFrame() { GoToFrame(frameCount - 1); }

// Reads words up to END_MOVIE_DATA or the end of the stream, and only for files older than version
// 2.0; for others nothing is consumed. The loop and frame numbers are read to move past them and
// then dropped, and unknown words are skipped. A number that cannot be read ends the reading with
// an error code.
int32_t MovieInfo::ReadOldMovieData(FileStream* stream) {
    if (!stream || !(GetFileIoState().SceneFileVersion < kOldMovieDataVersion)) return 0;
    char word[kOldMovieWordBytes];
    while (stream->ReadToken(word, sizeof word)) {
        int32_t number = 0;
        if (std::strcmp(word, "FRAMES") == 0) {
            if (!stream->ReadLong(&number)) return kOldMovieDataBadNumber;
            // When the scene keeps its settings, the file can only lengthen it: with 30 frames
            // present, a stored 50 is applied and a stored 20 is not. No confirmation is asked.
            if (!GetFileIoState().KeepSceneSettings || number > frameCount) SetFrameCount(number, 0, false);
        } else if (std::strcmp(word, "LOOP_START") == 0 || std::strcmp(word, "LOOP_END") == 0 ||
                   std::strcmp(word, "CURRENT_FRAME") == 0 || std::strcmp(word, "END_FRAME") == 0) {
            if (!stream->ReadLong(&number)) return kOldMovieDataBadNumber;
        } else if (std::strcmp(word, "END_MOVIE_DATA") == 0) {
            break;
        }
    }
    return 0;
}

// Calls AfterLoad2 on the universe-level actors and then on those of each figure. The lists count
// from 1, and empty figure slots are passed over.
void MovieInfo::RefreshAllActors() {
    Scene* s = scene;
    if (!s) return;
    if (s->actors) s->actors->ForEach(CallAfterLoad2);
    if (!s->figures) return;
    for (int32_t i = 1; i <= s->figures->Count(); ++i) {
        auto* figure = static_cast<Figure*>(s->figures->GetAt(i));
        if (figure && figure->actors) figure->actors->ForEach(CallAfterLoad2);
    }
}

// Shrinks destination to the movie's proportions and centres it in the old area. If either
// rectangle is empty or reversed, destination stays as it is, which also keeps the divisions away
// from zero.
void FitMovieRect(ShortRect* destination, const ShortRect& movie) {
    enum { kTop, kLeft, kBottom, kRight };
    if (!destination) return;
    int16_t* d = destination->v;
    const int32_t movieWidth = movie.v[kRight] - movie.v[kLeft];
    const int32_t movieHeight = movie.v[kBottom] - movie.v[kTop];
    const int32_t width = d[kRight] - d[kLeft];
    const int32_t height = d[kBottom] - d[kTop];
    if (movieWidth <= 0 || movieHeight <= 0 || width <= 0 || height <= 0) return;
    // Single precision, the new side rounded with 0.49 and the margin halved
    // and truncated. The new side never exceeds the old one, so the edges
    // stay inside the destination.
    const float aspect = static_cast<float>(movieWidth) / static_cast<float>(movieHeight);
    // A movie narrower in proportion keeps the height and gets margins at the sides: a 100 x 100
    // movie in a 200 x 100 area becomes 100 wide with its left edge 50 further in. Otherwise the
    // margins go above and below.
    if (aspect < static_cast<float>(width) / static_cast<float>(height)) {
        const auto newWidth = std::min(width, static_cast<int32_t>(static_cast<float>(height) * aspect + 0.49f));
        d[kLeft] = static_cast<int16_t>(d[kLeft] + static_cast<int32_t>(static_cast<float>(width - newWidth) * 0.5f));
        d[kRight] = static_cast<int16_t>(d[kLeft] + newWidth);
    } else {
        const auto newHeight = std::min(height, static_cast<int32_t>(static_cast<float>(width) / aspect + 0.49f));
        d[kTop] = static_cast<int16_t>(d[kTop] + static_cast<int32_t>(static_cast<float>(height - newHeight) * 0.5f));
        d[kBottom] = static_cast<int16_t>(d[kTop] + newHeight);
    }
}

void MovieInfo::DeleteSoundTrack() {
    delete soundTrack;
    soundTrack = nullptr;
}

// Takes ownership of track and deletes the one held before, unless it is the same object. Null is
// ignored; DeleteSoundTrack is the way to remove a track.
void MovieInfo::SetSoundTrack(SoundTrack* track) {
    if (!track) return;
    if (soundTrack != track) delete soundTrack;
    soundTrack = track;
    // Has to come before the end frame is set, because it works out the lengthInFrames used there.
    RetimeSoundTrack();
    track->SetStartFrame(0);
    track->SetEndFrame(SoundTrackEndFrame(track->StartFrame(), track->lengthInFrames, frameCount));
}

// Carries the movie's rate over to the track and counts its length in frames again, since the same
// samples span a different number of frames at another rate. soundTrack must not be null; both
// callers make sure of that.
void MovieInfo::RetimeSoundTrack() {
    soundTrack->framesPerSecond = framesPerSecond;
    soundTrack->lengthInFrames =
        SoundLengthInFrames(soundTrack->totalSamples, framesPerSecond, soundTrack->sampleRate);
    soundTrack->changed = 1;
}

// With a sound or background movie attached, a changed rate brings up an alert. Its answer is not
// read, so the new rate is applied either way.
void MovieInfo::SetFramesPerSecond(int32_t rate) {
    if ((soundTrack || movieHandle) && rate != framesPerSecond) {
        CenterAlertResource(kFrameRateAlertId);
        ToolboxRunAlert(kFrameRateAlertId, nullptr);
    }
    framesPerSecond = rate;
    if (scene) scene->SetChangeFlag02();
    if (soundTrack) RetimeSoundTrack();
}

// A resolution of 0 selects the view's own size; otherwise it is a factor, so 640 at 0.5 gives
// 320.
int32_t MovieInfo::OutputWidth() const {
    if (resolution == 0.0f) return viewWidth;
    return static_cast<int32_t>(static_cast<float>(outputWidth) * resolution);
}

// Derives the height from outputWidth and the proportions of the current scene's view, falling
// back to 1.33 without a scene or with an empty view. For a width of 640 and a 400 x 300 view, h
// is 480.
int32_t MovieInfo::OutputHeight() const {
    if (resolution == 0.0f) return viewHeight;
    float aspect = 1.33f;
    if (Scene* current = CurrentScene()) {
        int32_t rect[4];
        current->GetViewRect(rect);
        const int32_t width = rect[3] - rect[1];
        const int32_t height = rect[2] - rect[0];
        if (height != 0 && width != 0) aspect = static_cast<float>(width) / static_cast<float>(height);
    }
    int32_t h = static_cast<int32_t>(static_cast<float>(outputWidth) / aspect + 0.5f);
    if (outputWidth != 0) {
        const float off = static_cast<float>(h - outputHeight);
        const float relative = (off < 0 ? -off : off) / static_cast<float>(outputWidth);
        // A stored height within 1% of the width from the computed one wins, so rounding does not
        // replace it: with a computed 480 and a width of 640, a stored 478 is off by about 0.3%
        // and is used. Widths up to 150 always take the computed height.
        if (relative < 0.01f && outputWidth > 150) h = outputHeight;
    }
    // The small addition keeps a product that falls just under a whole number from being truncated
    // to the one below.
    return static_cast<int32_t>(static_cast<float>(h) * resolution + 0.01f);
}

// Null returns a pointer to the live record, through which the caller can change it; otherwise the
// record is copied out and the caller's own pointer comes back.
FlashInfo* MovieInfo::GetFlashInfo(FlashInfo* record) {
    if (!record) return &flash;
    *record = flash;
    return record;
}

void MovieInfo::SetFlashInfo(const FlashInfo& record) { flash = record; }

// Splits a frame number into clock parts by successive remainders. At rate 30, frame 110045 leaves
// 2045 after 1 hour, 245 after 1 minute, and so 8 seconds and 5 frames.
void FramesToClock(int32_t rate, int32_t frame, int32_t* hours, int32_t* minutes, int32_t* seconds,
                   int32_t* frames) {
    // A rate of 0 would divide by zero, so rates below 1 give all zeroes.
    if (rate < 1) {
        *hours = *minutes = *seconds = *frames = 0;
        return;
    }
    // 64-bit intermediates: rate x 3600 overflows 32 bits for huge rates.
    const int64_t perHour = int64_t{rate} * 3600;
    const int64_t perMinute = int64_t{rate} * 60;
    *hours = static_cast<int32_t>(frame / perHour);
    const int64_t r = frame % perHour;
    *minutes = static_cast<int32_t>(r / perMinute);
    const int64_t r2 = r % perMinute;
    *seconds = static_cast<int32_t>(r2 / rate);
    *frames = static_cast<int32_t>(r2 % rate);
}

// Key frames and key edits.

namespace {

// A frame truncated toward zero, held within 32 bits.
int32_t FrameIndex(float frame) {
    // The negated test also catches NaN, which gives 0. The bounds are needed because converting
    // an out-of-range float to an integer is undefined in C++.
    if (!(frame < 2147483648.0f)) return frame > 0.0f ? INT_MAX : 0;
    if (frame < -2147483648.0f) return INT_MIN;
    return static_cast<int32_t>(frame);
}

// fn(actor) for every actor of the list (none: nothing), in list order.
template <class Fn>
void ForEachActorIn(const ObjList* list, Fn&& fn) {
    if (!list) return;
    // The lists count from 1, and entries that yield no actor are skipped.
    for (int32_t i = 1; i <= list->Count(); ++i)
        if (Actor* a = ActorInList(list, i)) fn(a);
}

// fn(track) for every channel of the actor that has a key track.
template <class Fn>
void ForEachChannelTrack(Actor* actor, Fn&& fn) {
    // A track shared by several channels is handed to fn once for each of them, so fn must bear
    // being repeated.
    ForEachChannelIn(actor->channels, [&fn](Channel* c) {
        if (c->keyTrack) fn(c->keyTrack);
    });
}

// fn(actor) for every actor of the scene's figures (in figure order), then
// every universe-level actor.
template <class Fn>
void ForEachSceneActor(Scene* scene, Fn&& fn) {
    if (!scene) return;
    if (scene->figures) {
        for (int32_t i = 1; i <= scene->figures->Count(); ++i)
            if (auto* figure = static_cast<Figure*>(scene->figures->GetAt(i))) ForEachActorIn(figure->actors, fn);
    }
    ForEachActorIn(scene->actors, fn);
}

// The nearest key after frame over the actor's tracks, improving best.
void NearestNextKey(Actor* actor, int32_t frame, int32_t* best) {
    // best comes in as an exclusive upper limit and is lowered only by a smaller key frame, so one
    // call after another narrows it over many actors. A result equal to frame does not count as a
    // later key.
    ForEachChannelTrack(actor, [frame, best](KeyTrack* track) {
        const int32_t k = track->NextKeyFrame(frame);
        if (k < *best && k != frame) *best = k;
    });
}

// The mirror image: best starts as the lower limit and is only raised.
void NearestPreviousKey(Actor* actor, int32_t frame, int32_t* best) {
    ForEachChannelTrack(actor, [frame, best](KeyTrack* track) {
        const int32_t k = track->PreviousKeyFrame(frame);
        if (k > *best && k != frame) *best = k;
    });
}

}  // namespace

Figure* MovieInfo::CurrentFigure() const { return scene ? scene->currentFigure : nullptr; }

// Background movie.

namespace {

int16_t ClampToShort(int32_t value) { return static_cast<int16_t>(std::clamp<int32_t>(value, 0, INT16_MAX)); }

// Close takes no handle: it ends the one movie BackgroundMovie has open. Clearing movieHandle
// matters because the rest of the class reads it as "a movie is open".
void CloseMovie(MovieInfo* movie) {
    BackgroundMovie::Close();
    movie->movieHandle = nullptr;
    movie->movieHandleWord = 0;
}

}  // namespace

// Replaces the background movie with the one spec names and returns 0 or the error. Name, volume
// and folder are stored before opening and stay after a failure, but WriteMovieInfo leaves them
// out because movieHandle is null then.
int32_t MovieInfo::SetBackgroundMovie(const ToolboxFileSpec* spec, int32_t) {
    if (!spec) return AVIERR_BADPARAM;
    // Opening forgets the handles of a movie still open: close it first.
    if (movieHandle) CloseMovie(this);
    ToolboxLengthPrefixedToC(spec->name, movieFile);
    movieVolume = spec->volume;
    movieFolder = spec->parentId;
    int32_t height = 0, width = 0, count = 0;
    float rate = 0.0f;
    PGETFRAME reader = nullptr;
    const int32_t result = BackgroundMovie::Open(*spec, &height, &width, &count, &rate, &reader);
    movieRate = FrameIndex(rate);
    movieFrameLimit = FrameIndex(static_cast<float>(count) * rate);
    if (result != 0) {
        CloseMovie(this);
        return result;
    }
    movieHandle = reader;
    // The order is top, left, bottom, right; sizes are held to 32767 so that they fit the 16-bit
    // fields.
    movieRect = ShortRect{{0, 0, ClampToShort(height), ClampToShort(width)}};
    movieStartFrame = 0;
    return 0;
}

void MovieInfo::CloseBackgroundMovie() {
    bgMovieOn = 0;
    if (movieHandle) CloseMovie(this);
}

// Draws the movie's frame for the current time, fitted into destination. The port's colours are
// saved first and set back at the end, also when no frame is drawn, so later drawing does not
// inherit white on black.
void MovieInfo::RenderBackgroundMovie(const ShortRect& destination) {
    if (!movieHandle || !bgMovieOn) return;
    uint16_t fore[3], back[3];
    ToolboxGetForeColor(fore);
    ToolboxGetBackColor(back);
    ToolboxForeColor(0xFFFF, 0xFFFF, 0xFFFF);
    ToolboxBackColor(0, 0, 0);
    // Time since the start frame is converted through seconds: start frame 10, current frame 40,
    // 30 frames per second and a movie rate of 15 give 30 / 30 * 15 = 15.
    int32_t frame = 0;
    // Before the start frame the first frame shows; so it does at a rate
    // of 0, which has no later frames.
    if (static_cast<float>(movieStartFrame) <= currentFrame && framesPerSecond != 0)
        frame = FrameIndex((currentFrame - static_cast<float>(movieStartFrame)) /
                           static_cast<float>(framesPerSecond) * static_cast<float>(movieRate));
    // Past the limit nothing is drawn, and lastMovieFrame keeps its value.
    if (frame <= movieFrameLimit) {
        ShortRect rect = destination;
        FitMovieRect(&rect, movieRect);
        lastMovieFrame = frame;
        const ToolboxPixelMap& map = ToolboxPortPixelMap();
        if (map.direct && map.baseAddress && map.table) BackgroundMovie::DrawFrame(frame, &map, rect);
    }
    ToolboxForeColor(fore[0], fore[1], fore[2]);
    ToolboxBackColor(back[0], back[1], back[2]);
}

// Returns the nearest later key of the current actor, and of the current figure's actors if asked.
// frameCount serves as "none found"; the current frame is returned then, and GoToNextKey relies on
// that equality. Keys at or beyond the frame count are never reported.
int32_t MovieInfo::NextKeyFrame(bool includeFigure) {
    const auto frame = FrameIndex(currentFrame);
    int32_t best = frameCount;
    Figure* figure = CurrentFigure();
    if (includeFigure && figure)
        ForEachActorIn(figure->actors, [frame, &best](Actor* a) { NearestNextKey(a, frame, &best); });
    if (Actor* actor = CurrentActor()) NearestNextKey(actor, frame, &best);
    return best < frameCount ? best : FrameIndex(currentFrame);
}

int32_t MovieInfo::NextKeyFrameOfAll() {
    const auto frame = FrameIndex(currentFrame);
    int32_t best = frameCount;
    ForEachSceneActor(scene, [frame, &best](Actor* a) { NearestNextKey(a, frame, &best); });
    return best < frameCount ? best : FrameIndex(currentFrame);
}

// Returns the nearest earlier key, or 0. A 0 can therefore mean a key on frame 0, no earlier key,
// or no current actor.
int32_t MovieInfo::PreviousKeyFrame(bool includeFigure) {
    Actor* actor = CurrentActor();
    if (!actor) return 0;
    const auto frame = FrameIndex(currentFrame);
    int32_t best = 0;
    Figure* figure = CurrentFigure();
    if (includeFigure && figure)
        ForEachActorIn(figure->actors, [frame, &best](Actor* a) { NearestPreviousKey(a, frame, &best); });
    NearestPreviousKey(actor, frame, &best);
    return best;
}

int32_t MovieInfo::PreviousKeyFrameOfAll() {
    const auto frame = FrameIndex(currentFrame);
    int32_t best = 0;
    ForEachSceneActor(scene, [frame, &best](Actor* a) { NearestPreviousKey(a, frame, &best); });
    return best;
}

// Finds the two keys that enclose the current frame, where a key on the frame itself counts as the
// previous one: with keys at 5, 10 and 20 and the current frame 10, next is 20 and the search back
// from 20 gives 10. Without a next key both results are the same. Without a current actor the
// outputs are not written.
void MovieInfo::KeyFramesAround(bool includeFigure, int32_t* previous, int32_t* next) {
    if (!CurrentActor()) return;
    *next = NextKeyFrame(includeFigure);
    if (static_cast<float>(*next) == currentFrame) {
        *previous = *next;
        return;
    }
    const float old = currentFrame;
    // Moved directly, because PreviousKeyFrame searches from this field and SetCurrentFrame could
    // run the hook. It is put back below as a whole frame.
    currentFrame = static_cast<float>(*next);
    *previous = PreviousKeyFrame(includeFigure);
    currentFrame = static_cast<float>(FrameIndex(old));
}

// The actor's own track comes first, then that of its first channel, which may itself be null.
KeyTrack* MovieInfo::CurrentKeyTrack() const {
    Actor* actor = CurrentActor();
    if (!actor) return nullptr;
    if (actor->keyTrack) return actor->keyTrack;
    if (actor->channels && actor->channels->Count() > 0)
        if (Channel* first = ChannelInList(actor->channels, 1)) return first->keyTrack;
    return nullptr;
}

// An answer equal to the current frame means there is no later key, and the jump wraps to frame 0.
void MovieInfo::GoToNextKey(bool includeFigure) {
    const int32_t k = NextKeyFrame(includeFigure);
    GoToFrame(static_cast<float>(k) == currentFrame ? 0 : k);
}

void MovieInfo::GoToNextKeyOfAll() {
    const int32_t k = NextKeyFrameOfAll();
    GoToFrame(static_cast<float>(k) == currentFrame ? 0 : k);
}

// Goes to the nearest earlier key, or to frame 0 when there is none. Only from frame 0 itself does
// the search come back to where it started, and then it wraps to the end of the movie.
void MovieInfo::GoToPreviousKey(bool includeFigure) {
    if (!CurrentActor()) return;
    const int32_t k = PreviousKeyFrame(includeFigure);
    if (static_cast<float>(k) != currentFrame) {
        GoToFrame(k);
        return;
    }
    // At frame 0: wrap to the last key, a key on the last frame included.
    const auto c = FrameIndex(currentFrame);
    currentFrame = static_cast<float>(frameCount - 1);
    int32_t k2 = PreviousKeyFrame(includeFigure);
    // The search back from the last frame misses a key on that frame, so one more search forward
    // follows. With 30 frames and keys at 0, 10 and 29, it goes from 29 back to 10 and on to 29;
    // without the key at 29 the second search stays at 10.
    if (c == 0) {
        currentFrame = static_cast<float>(k2);
        k2 = NextKeyFrame(includeFigure);
    }
    currentFrame = static_cast<float>(c);
    GoToFrame(k2);
}

// Gives the range its interpolation kind and then decides the break at both ends of every track
// treated. A false flag removes an existing break instead of leaving it. The value is set at the
// first frame only, after the breaks.
void MovieInfo::SetKeyRangeInterpolation(bool includeFigure, int32_t first, int32_t last, bool breakFirst,
                                         bool breakLast, int32_t kind, float value) {
    Actor* actor = CurrentActor();
    if (!actor) return;
    auto apply = [=](Actor* a) {
        ForEachChannelTrack(a, [=](KeyTrack* track) {
            track->SetRangeInterp(first, last, kind);
            if (breakFirst) track->SetBreakAtFrame(first);
            else track->ClearBreakAtFrame(first);
            if (breakLast) track->SetBreakAtFrame(last);
            else track->ClearBreakAtFrame(last);
            track->SetValueAtFrame(first, value);
        });
        a->MarkChanged();
    };
    Figure* figure = CurrentFigure();
    if (includeFigure && figure) ForEachActorIn(figure->actors, apply);
    apply(actor);
}

// The actor is the one passed in, while the figure is the scene's current one, so the two need not
// belong together. A null actor leaves just the figure's part.
void MovieInfo::EvaluateActorKeys(Actor* actor, bool includeFigure) {
    Figure* figure = CurrentFigure();
    if (includeFigure && figure)
        ForEachActorIn(figure->actors, [](Actor* a) { a->KeyChannelsAtCurrentFrame(false); });
    if (actor) actor->KeyChannelsAtCurrentFrame(false);
}

void MovieInfo::DeleteKeysAtCurrentFrame(bool includeFigure) {
    Figure* figure = CurrentFigure();
    if (includeFigure && figure) {
        ForEachActorIn(figure->actors, [](Actor* a) { a->DeleteKeysAtCurrentFrame(false); });
        RefreshCurrentFigure();
    }
    if (Actor* actor = CurrentActor()) {
        actor->DeleteKeysAtCurrentFrame(false);
        RefreshCurrentActor();
    }
    if (scene) scene->NotifyOwner(kMessageKeysChanged, 0);
}

// Deletes the keys from first to last, both included, on every actor of the current figure. Actors
// delete at the current frame, so the movie is moved to each frame in turn and back at the end.
// Without a current actor nothing happens, although the whole figure is edited.
void MovieInfo::DeleteKeysInRange(int32_t first, int32_t last) {
    Figure* figure = CurrentFigure();
    if (!CurrentActor() || !figure) return;
    const auto c = FrameIndex(currentFrame);
    last = std::min(last, frameCount - 1);
    // Only frames that hold a key can lose one: visit those, not every frame
    // of the range (a range may span billions of frames).
    std::vector<int32_t> frames;
    // The frames are gathered before any deletion, because deleting would change the key lists
    // being walked.
    ForEachActorIn(figure->actors, [&](Actor* a) {
        ForEachChannelTrack(a, [&](KeyTrack* track) {
            for (int32_t i = 0; i < track->KeyCount(); ++i) {
                const int32_t f = track->KeyAt(i)->frame;
                if (f >= first && f <= last) frames.push_back(f);
            }
        });
    });
    std::sort(frames.begin(), frames.end());
    // Several tracks often have keys on the same frame. unique drops only neighbouring duplicates,
    // so the sort must come first: 12, 5, 5 becomes 5, 12.
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    for (const int32_t f : frames) {
        SetCurrentFrame(static_cast<float>(f), 0, true);
        ForEachActorIn(figure->actors, [](Actor* a) { a->DeleteKeysAtCurrentFrame(false); });
    }
    RefreshCurrentFigure();
    SetCurrentFrame(static_cast<float>(c), 0, true);
    if (scene) scene->NotifyOwner(kMessageKeysChanged, 0);
}

// Passes the four bounds to each track of the current actor's figure, or of the actor alone when
// it has none. A range that runs backwards shows a message and changes nothing; equal ends are
// accepted.
void MovieInfo::RetimeKeys(int32_t a, int32_t b, int32_t c, int32_t d) {
    Actor* actor = CurrentActor();
    if (!actor) return;
    if (a > b || c > d) {
        unsigned char text[256];
        ToolboxGetListString(text, kMessageList, kBadRetimeRangeEntry);
        ShowPStrMessage(text);
        return;
    }
    Figure* figure = actor->figure;
    // Runs one complete pass over the actors per call. The passes below depend on this: each
    // retimed flag must be cleared before the first track moves.
    auto each = [figure, actor](auto&& fn) {
        if (figure) ForEachActorIn(figure->actors, fn);
        else fn(actor);
    };
    // Flags first, so that a track shared by several channels moves once.
    each([](Actor* x) { ForEachChannelTrack(x, [](KeyTrack* t) { t->ClearRetimedFlag(); }); });
    each([](Actor* x) { x->MarkChanged(); });
    each([a, b, c, d](Actor* x) {
        ForEachChannelTrack(x, [=](KeyTrack* t) { t->RetimeRange(a, b, c, d); });
        x->MarkChanged();
    });
    if (figure) RefreshCurrentFigure();
    else RefreshCurrentActor();
}

void MovieInfo::RefreshCurrentActor() {
    if (Actor* actor = CurrentActor()) actor->AfterLoad();
}

// The current actor is refreshed again after the figure's list, which covers one that is not in
// that list. Without a current figure nothing is refreshed, not even the actor.
void MovieInfo::RefreshCurrentFigure() {
    Figure* figure = CurrentFigure();
    if (!figure) return;
    ForEachActorIn(figure->actors, [](Actor* a) { a->AfterLoad(); });
    if (Actor* actor = CurrentActor()) actor->AfterLoad();
}

// Playback and frame stepping.

namespace {

// The millisecond clock, wrapping at 2^32 like the counter it extends.
uint32_t ClockNow() { return static_cast<uint32_t>(PortMilliseconds()); }

// The track's last playable frame: min(E, S + L - 1).
int64_t SoundLastFrame(const SoundTrack* track) {
    // A track that starts at frame 10, is 20 frames long and has its end set to 100 gives min(100,
    // 29) = 29.
    return std::min<int64_t>(track->EndFrame(), int64_t{track->StartFrame()} + track->lengthInFrames - 1);
}

// Play range s + 1 .. e + 1 with e = min(loop end, the track's last frame).
void SetSoundRange(SoundTrack* track, int32_t s, int32_t loopEnd) {
    // Frames count from 0 and the play range from 1, so s = 0 and e = 29 become 1 to 30. The
    // addition is done in 64 bits and held to the 32-bit range.
    const int64_t e = std::min<int64_t>(loopEnd, SoundLastFrame(track));
    const auto plusOne = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v + 1, INT_MIN, INT_MAX)); };
    track->SetPlayRange(plusOne(s), plusOne(e));
}

// Milliseconds of frames at rate (rate >= 1), truncated and wrapped to the
// clock's 32 bits.
uint32_t FramesToMilliseconds(double frames, int32_t rate) {
    // 15 frames at rate 30 give 500. Going through int64_t makes the wrap well defined, which a
    // direct conversion of a large double to 32 bits would not be.
    return static_cast<uint32_t>(static_cast<int64_t>(frames * 1000.0 / rate));
}

}  // namespace

// Prepares what PlayStep reads. The clock start is dated back by the current frame's time: at
// frame 15 and rate 30 it lies 500 ms in the past, so elapsed time multiplied by the rate gives
// frame numbers directly. Without a scene playing is not set here.
void MovieInfo::BeginPlayback() {
    if (!scene) return;
    playing = 1;
    playingLoop = loopOption;
    // Remembered before the jump into the loop, so StopPlayback can return to a frame outside it.
    playbackStartFrame = FrameIndex(currentFrame);
    if (playbackStartFrame < loopStart || playbackStartFrame > loopEnd) GoToLoopStart();
    // Picks the frame that completes one full round: in a loop from 0 to 29, starting at 10 gives
    // 9 and starting at 0 gives 29.
    if (playingLoop) {
        // Kept in 8 bits: the hook flag clears when the low bytes match.
        const int32_t end = static_cast<float>(loopStart) < currentFrame ? FrameIndex(currentFrame - 1.0f)
                                                                         : loopEnd;
        hookEndFrame = static_cast<int8_t>(static_cast<uint8_t>(end & 0xFF));
    }
    // A rate below 1 plays frame by frame: the clock is not used.
    if (framesPerSecond >= 1)
        playbackClockStart = static_cast<int32_t>(ClockNow() - FramesToMilliseconds(currentFrame, framesPerSecond));
    if (SoundTrack* track = soundTrack) {
        const int32_t first = track->StartFrame();
        // The sound starts at the latest of its own start, the current frame and the loop start.
        // If that is past its last frame, it is set up for the next round: a track on frames 10 to
        // 39 with the movie at 50 gets start 10, and stays silent until the loop returns.
        int32_t s = std::max(first, FrameIndex(currentFrame));
        s = std::max(s, loopStart);
        if (s > SoundLastFrame(track)) s = std::max(first, loopStart);
        soundStartFrame = s;
        SetSoundRange(track, s, loopEnd);
    }
}

// Blocks until playing is cleared. Without looping, PlayStep clears it at the end of the pass; a
// looped playback goes on until code run during a step, such as the hook or the owner's reaction,
// stops it.
void MovieInfo::Play() {
    BeginPlayback();
    GetSceneState().PlaybackRunning = 1;
    while (playing) PlayStep();
    GetSceneState().PlaybackRunning = 0;
    if (scene) scene->NotifyOwner(kMessageKeysChanged, 0);
}

// Advances playback by one step: choose the next frame f, start the sound if this step passes its
// start, then either move on, stop, or wrap round the loop. By the clock, frames are skipped when
// drawing is slow; otherwise each step goes one frame forward.
void MovieInfo::PlayStep() {
    SceneState& state = GetSceneState();
    const bool byClock = realTime && framesPerSecond >= 1;
    uint32_t now = 0;
    int32_t f = 0;
    double r = 0.0;
    if (byClock) {
        // Busy wait until the clock reaches a later frame. The frame is
        // worked out in 64 bits and held at the frame count, so a huge rate
        // neither overflows nor outruns the movie.
        const auto start = static_cast<uint32_t>(playbackClockStart);
        for (;;) {
            now = ClockNow();
            // The unsigned subtraction stays right when the clock wraps. 510 ms at rate 30 give
            // 15.3, so f is 15 and r keeps about 0.3 of a frame for the wrap below.
            const double t = static_cast<double>(now - start) * framesPerSecond * 0.001;
            const auto whole = static_cast<int64_t>(t);
            if (whole >= frameCount) {
                f = frameCount;
                r = 0.0;
            } else {
                f = static_cast<int32_t>(whole);
                r = t - static_cast<double>(whole);
            }
            if (static_cast<float>(f) > currentFrame) break;
        }
    } else {
        now = ClockNow();
        f = FrameIndex(currentFrame + 1.0f);
    }

    // True only on the step that crosses the start: with start 10, going from 9 to 12 starts the
    // sound, and the next step from 12 does not start it again.
    if (soundTrack && currentFrame <= static_cast<float>(soundStartFrame) && soundStartFrame < f) soundTrack->Play(0);

    // A loop end beyond the last frame (a file can store one) is never
    // reached: the last frame ends the pass instead.
    const float passEnd = static_cast<float>(std::min<int64_t>(loopEnd, int64_t{frameCount} - 1));

    if (!playingLoop) {
        frameHookFlag = 1;
        // Tested before moving, so the last frame has had its step on screen before playback
        // returns to the frame it began from.
        if (currentFrame >= passEnd) {
            StopPlayback(true);
            return;
        }
        SetCurrentFrame(static_cast<float>(f), 0, frameHookFlag != 0);
        if (scene) scene->NotifyOwner(frameMessage, 0);
        return;
    }

    // End of a round: the sound is stopped and its range is set from the loop start, since the
    // first round may have begun in the middle.
    if (currentFrame >= passEnd) {
        if (SoundTrack* track = soundTrack) {
            track->Stop();
            soundStartFrame = std::max(loopStart, track->StartFrame());
            SetSoundRange(track, soundStartFrame, loopEnd);
        }
        if (state.PlaybackFrameCount != 0) {
            // The average time of a step in whole milliseconds, so 3000 ms over 100 steps give 30,
            // or about 33.3 frames per second. A result of 0 is skipped below, as it would divide
            // by zero.
            const uint32_t perFrame =
                (now - static_cast<uint32_t>(playbackClockStart)) / static_cast<uint32_t>(state.PlaybackFrameCount);
            if (perFrame > 0 && scene) scene->measuredFrameRate = 1000.0f / static_cast<float>(perFrame);
        }
        const uint32_t now2 = ClockNow();
        uint32_t start = now2;
        // The part of a frame already elapsed is credited to the new round, so the loop does not
        // lose time at each wrap.
        if (framesPerSecond >= 1) start = now2 - FramesToMilliseconds(r, framesPerSecond);
        state.PlaybackFrameCount = 0;
        // The frame past the loop end, counted again from the loop start.
        const double wrapped = static_cast<double>(loopStart) + f - static_cast<double>(currentFrame) - 1.0;
        // With loop start 10, current frame 29 and f 32, wrapped is 12. Dating the clock start
        // back by 12 frames makes the next step count on from there.
        if (framesPerSecond >= 1) start -= FramesToMilliseconds(wrapped, framesPerSecond);
        playbackClockStart = static_cast<int32_t>(start);
        auto next = static_cast<int64_t>(wrapped);
        // A delay longer than the loop would land beyond its end, so the round begins at the loop
        // start instead.
        if (next > loopEnd) next = loopStart;
        SetCurrentFrame(static_cast<float>(next), 0, frameHookFlag != 0);
        // Landing beyond the sound's start means no later step crosses it, so the sound has to
        // start here. Landing exactly on the start leaves that to the next step.
        if (soundTrack && static_cast<float>(soundStartFrame) < currentFrame) soundTrack->Play(0);
    } else {
        ++state.PlaybackFrameCount;
        SetCurrentFrame(static_cast<float>(f), 0, frameHookFlag != 0);
    }
    if (scene) scene->NotifyOwner(frameMessage, 0);
    // After one full round the hook is switched off, and the following rounds set their frames
    // without it until StopPlayback switches it on again. The stored byte is signed, so both sides
    // are compared as unsigned bytes.
    if (static_cast<uint8_t>(FrameIndex(currentFrame)) == static_cast<uint8_t>(hookEndFrame))
        frameHookFlag = 0;
}

// Ends the PlayStep loop by clearing playing. With hold set, the sound keeps running and the frame
// stays where it is.
void MovieInfo::StopPlayback(bool returnToStart) {
    playing = 0;
    playingLoop = 0;
    frameHookFlag = 1;
    if (hold) return;
    if (soundTrack) soundTrack->Stop();
    if (returnToStart) SetCurrentFrame(static_cast<float>(playbackStartFrame), 1, true);
}

// Sounds the frame being left and then moves on. During playback the track is left alone, because
// it is already running. At the last frame SetCurrentFrame holds the position; stepping does not
// wrap.
void MovieInfo::StepForward() {
    if (!playing && soundTrack) soundTrack->PlayFrame(FrameIndex(currentFrame), 0.0f);
    SetCurrentFrame(currentFrame + 1.0f, 0, frameHookFlag != 0);
    if (scene) scene->NotifyOwner(frameMessage, 0);
}

// Moves first, so the frame sounded is the one arrived at.
void MovieInfo::StepBack() {
    SetCurrentFrame(currentFrame - 1.0f, 0, frameHookFlag != 0);
    if (!playing && soundTrack) soundTrack->PlayFrame(FrameIndex(currentFrame), 0.0f);
    if (scene) scene->NotifyOwner(frameMessage, 0);
}
