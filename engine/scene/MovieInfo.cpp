#include "engine/scene/MovieInfo.h"

#include <cstring>

#include "engine/actors/Actor.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStream.h"
#include "engine/figures/Figure.h"
#include "engine/port/DialogPlacement.h"
#include "engine/port/DynArray.h"
#include "engine/port/MessageSink.h"
#include "engine/port/ShortRect.h"
#include "engine/scene/CheckMemoryAvailable.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "engine/scene/SoundTrack.h"
#include "platform/toolbox/ToolboxDialogs.h"
#include "platform/toolbox/ToolboxStringList.h"

namespace {

constexpr int32_t kOldMovieWordBytes = 33;  // words of up to 32 characters
constexpr float kOldMovieDataVersion = 2.0f;

const char* TrueFalse(uint8_t value) { return value ? "true" : "false"; }

void CallAfterLoad2(void* element) {
    if (SceneObject* object = AsSceneObject(element); object && object->IsKind(kActorFamily))
        static_cast<Actor*>(object)->AfterLoad2();
}

}  // namespace

void FlashInfo::Write(FileStream* stream) const {
    stream->Printf("\tflashInfo\n");
    stream->Printf("\t\t{\n");
    stream->Printf("\t\tnumColors %d\n", numColors);
    stream->Printf("\t\tquantOptions %s\n", quantOptions == 2 ? "all" : "one");
    stream->Printf("\t\tquantFrame %d\n", quantFrame);
    stream->Printf("\t\toverlapColors %s\n", TrueFalse(overlapColors));
    stream->Printf("\t\touterLines %s\n", TrueFalse(outerLines));
    stream->Printf("\t\tinnerLines %s\n", TrueFalse(innerLines));
    stream->Printf("\t\tlineWidth %g\n", static_cast<double>(lineWidth));
    stream->Printf("\t\tautoPlay %s\n", TrueFalse(autoPlay));
    stream->Printf("\t\t}\n");
}

MovieInfo::MovieInfo(Scene* owningScene) : scene(owningScene) {
    ToolboxGetListString(movieName, kScenePathList, kMovieNameEntry);
    if (scene) {
        int32_t rect[4];
        scene->GetViewRect(rect);
        LongRect wide;
        for (int i = 0; i < 4; ++i) wide.v[i] = rect[i];
        ShortRect clamped;
        ClampRectToShort(wide, &clamped);
        viewWidth = clamped.v[3] - clamped.v[1];
        viewHeight = clamped.v[2] - clamped.v[0];
    }
}

MovieInfo::~MovieInfo() {
    if (scene && scene->movieInfo == this) scene->movieInfo = nullptr;
    if (GetSceneState().CurrentMovieInfo == this) GetSceneState().CurrentMovieInfo = nullptr;
    CloseBackgroundMovie();
    DeleteSoundTrack();
}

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

void MovieInfo::SetCurrentFrame(float frame, int32_t, bool hook) {
    currentFrame = frame;
    if (!(currentFrame < static_cast<float>(frameCount))) currentFrame = static_cast<float>(frameCount - 1);
    else if (currentFrame < 0.0f) currentFrame = 0.0f;
    if (hook) OnFrameSet(static_cast<int32_t>(currentFrame));
    SetFrameChanged();
}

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
    if (loopEnd == old - 1) loopEnd = n - 1;
    if (loopStart >= n) SetLoopStart(0);
    if (loopEnd >= n) SetLoopEnd(n - 1);
    if (static_cast<float>(n) <= currentFrame) SetCurrentFrame(0.0f, 0, false);
    if (soundTrack) {
        soundTrack->SetEndFrame(
            SoundTrackEndFrame(soundTrack->StartFrame(), soundTrack->lengthInFrames, n));
    }
    if (scene) scene->NotifyOwner(kMessageFrameCountChanged, 0);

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
    if (outputStartFrame >= n) outputStartFrame = 0;
    outputEndFrame = n - 1;
    return 0;
}

void MovieInfo::GoToFrame(int32_t frame) {
    SetCurrentFrame(static_cast<float>(frame), 0, frameHookFlag != 0);
    if (scene) scene->NotifyOwner(frameMessage, 0);
}

void MovieInfo::GoToLoopStart() { GoToFrame(loopStart); }

void MovieInfo::GoToLastFrame() { GoToFrame(frameCount - 1); }

int32_t MovieInfo::ReadOldMovieData(FileStream* stream) {
    if (!stream || !(GetFileIoState().SceneFileVersion < kOldMovieDataVersion)) return 0;
    char word[kOldMovieWordBytes];
    while (stream->ReadToken(word, sizeof word)) {
        int32_t number = 0;
        if (std::strcmp(word, "FRAMES") == 0) {
            if (!stream->ReadLong(&number)) return kOldMovieDataBadNumber;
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

void MovieInfo::CloseBackgroundMovie() {
    bgMovieOn = 0;
    // Opening and closing movie files come with the background-movie work;
    // until then no handle is ever set.
    movieHandle = nullptr;
    movieHandleWord = 0;
}

void MovieInfo::DeleteSoundTrack() {
    delete soundTrack;
    soundTrack = nullptr;
}

void MovieInfo::SetSoundTrack(SoundTrack* track) {
    if (!track) return;
    if (soundTrack != track) delete soundTrack;
    soundTrack = track;
    RetimeSoundTrack();
    track->SetStartFrame(0);
    track->SetEndFrame(SoundTrackEndFrame(track->StartFrame(), track->lengthInFrames, frameCount));
}

void MovieInfo::RetimeSoundTrack() {
    soundTrack->framesPerSecond = framesPerSecond;
    soundTrack->lengthInFrames =
        SoundLengthInFrames(soundTrack->totalSamples, framesPerSecond, soundTrack->sampleRate);
    soundTrack->changed = 1;
}

void MovieInfo::SetFramesPerSecond(int32_t rate) {
    if ((soundTrack || movieHandle) && rate != framesPerSecond) {
        CenterAlertResource(kFrameRateAlertId);
        ToolboxRunAlert(kFrameRateAlertId, nullptr);
    }
    framesPerSecond = rate;
    if (scene) scene->SetChangeFlag02();
    if (soundTrack) RetimeSoundTrack();
}

int32_t MovieInfo::OutputWidth() const {
    if (resolution == 0.0f) return viewWidth;
    return static_cast<int32_t>(static_cast<float>(outputWidth) * resolution);
}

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
        if (relative < 0.01f && outputWidth > 150) h = outputHeight;
    }
    return static_cast<int32_t>(static_cast<float>(h) * resolution + 0.01f);
}

FlashInfo* MovieInfo::GetFlashInfo(FlashInfo* record) {
    if (!record) return &flash;
    *record = flash;
    return record;
}

void MovieInfo::SetFlashInfo(const FlashInfo& record) { flash = record; }

void FramesToClock(int32_t rate, int32_t frame, int32_t* hours, int32_t* minutes, int32_t* seconds,
                   int32_t* frames) {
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
