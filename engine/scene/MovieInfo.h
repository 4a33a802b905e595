// MovieInfo: the movie settings of a scene: frame count, current frame, loop
// range, playback and output rates, output size and resolution, render and
// Flash export options, the background movie and the sound track. The most
// recently initialised one is CurrentMovieInfo (SceneState): channels, key
// tracks and actors learn the current frame and frame count through it.
//
// Frames, loop, output, the sound track, the background movie, playback and
// frame stepping, and the key-frame controls.
#pragma once

#include <cstdint>

#include "engine/port/ShortRect.h"

class Actor;
class Figure;
class FileStream;
class KeyTrack;
class Scene;
class SoundTrack;
struct ToolboxFileSpec;

// FlashInfo: the Flash export settings of the movie.
class FlashInfo {
public:
    virtual ~FlashInfo() = default;
    // Writes the "flashInfo" block; the stream's result is not checked.
    virtual void Write(FileStream* stream) const;

    int32_t numColors = 4;
    int32_t quantOptions = 1;  // 2 "all", anything else "one"
    int32_t quantFrame = 1;
    uint8_t overlapColors = 1;
    uint8_t outerLines = 1;
    uint8_t innerLines = 0;
    float lineWidth = 1.0f;
    uint8_t autoPlay = 1;
};

// SetFrameCount results.
inline constexpr int32_t kFrameCountUnchanged = -1;
inline constexpr int32_t kFrameCountTooSmall = -2;
inline constexpr int32_t kFrameCountNotConfirmed = -3;
inline constexpr int32_t kFrameCountNoMemory = -4;
inline constexpr int32_t kFrameCountOutOfMemory = -5;

// Messages sent to the scene's owner.
inline constexpr int32_t kMessageFrameCountShrinking = 1119;
inline constexpr int32_t kMessageFrameCountChanged = 1177;

// The shrink question: alert 137 with entry 3 of string list 1031.
inline constexpr int16_t kShrinkAlertId = 137;
inline constexpr int16_t kMessageList = 1031;
inline constexpr int16_t kShrinkMessageEntry = 3;
// Entry 8 of string list 2032: the default movie name.
inline constexpr int16_t kMovieNameEntry = 8;

inline constexpr int32_t kFrameCountMemoryCheckBytes = 100000;
inline constexpr int32_t kMovieFileNameBytes = 256;  // at most 255 characters, a whole file name
inline constexpr int32_t kSoundFileNameBytes = 1024;  // at most 1023 characters
// The longest path a sound line keeps (a catalogue name): a longer one is
// refused when read, and never written.
inline constexpr size_t kSoundLineChars = 255;
// The alert before a frame-rate change retimes a sound track or movie.
inline constexpr int16_t kFrameRateAlertId = 170;

// Sent to the scene's owner after playback and key edits.
inline constexpr int32_t kMessageKeysChanged = 1072;
// Entry of string list kMessageList shown for a bad re-timing range.
inline constexpr int16_t kBadRetimeRangeEntry = 24;

// ReadOldMovieData results.
inline constexpr int32_t kOldMovieDataBadNumber = -1;

// Shrinks destination (top, left, bottom, right) to the aspect of movie,
// centred: narrower when the movie is relatively taller, else lower. An
// empty or inverted rectangle on either side changes nothing.
void FitMovieRect(ShortRect* destination, const ShortRect& movie);

class MovieInfo {
public:
    // All defaults; with a scene, the view size comes from its view
    // rectangle (clamped to 16 bits).
    explicit MovieInfo(Scene* scene);
    // Clears the scene's pointer to this object and CurrentMovieInfo when it
    // is this object; closes the background movie and deletes the track.
    virtual ~MovieInfo();
    MovieInfo(const MovieInfo&) = delete;
    MovieInfo& operator=(const MovieInfo&) = delete;

    // Stores the count and the frame message, becomes CurrentMovieInfo and
    // resets the background movie and sound track state.
    void Init(int32_t frameCount, int32_t frameMessage);

    // Frames.
    // The current frame, clamped to 0 .. count - 1 (a count of 0 gives -1
    // for any frame from 0 up); OnFrameSet with the truncated frame when
    // hook is set; then the frame-changed bit. flag is not read.
    virtual void SetCurrentFrame(float frame, int32_t flag, bool hook);
    virtual void SetLoopStart(int32_t frame) { loopStart = frame; }
    virtual void SetLoopEnd(int32_t frame) { loopEnd = frame; }
    // 0 done, or kFrameCountUnchanged ... kFrameCountOutOfMemory.
    virtual int32_t SetFrameCount(int32_t count, int32_t flag, bool confirm);
    virtual float GetCurrentFrame() const { return currentFrame; }
    virtual int32_t GetFrameCount() const { return frameCount; }
    virtual void ReservedA() {}
    virtual int32_t GetLastFrame() const { return frameCount - 1; }
    virtual void GoToLoopStart();
    virtual void GoToLastFrame();
    virtual void GoToFrame(int32_t frame);
    // Reader of the movie data of files older than version 2.0. The stream
    // stays open in every case: it belongs to the reader that called. 0, or
    // kOldMovieDataBadNumber when a number cannot be read.
    virtual int32_t ReadOldMovieData(FileStream* stream);
    virtual void ReservedB(int32_t) {}
    // AfterLoad2 on every universe-level actor, then on the actors of every
    // figure.
    virtual void RefreshAllActors();
    virtual void OnFrameSet(int32_t) {}
    virtual void SetFrameHookFlag(uint8_t flag) { frameHookFlag = flag; }
    // Draws the background movie's frame for the current frame, fitted to
    // the movie's aspect within destination, into the port's pixel map
    // (only a direct one with pixels and a table). Nothing unless a movie is
    // open and on, or past the movie's frame limit.
    virtual void RenderBackgroundMovie(const ShortRect& destination);
    // Turns the background movie off and closes it.
    virtual void CloseBackgroundMovie();
    virtual void SetOutputType(int32_t type) { outputType = type; }
    // Takes track (nothing for null), deleting the former one; gives it
    // the frame rate and its length in frames, starts it at frame 0 and
    // ends it at its last frame within the movie.
    virtual void SetSoundTrack(SoundTrack* track);
    virtual void DeleteSoundTrack();

    // Writes the "movieInfo" block with its "flashInfo" block. The first
    // line that fails sets the writer's failure flag and ends the block.
    virtual void WriteMovieInfo(FileStream* stream);

    // Playback. Play runs BeginPlayback, then PlayStep while the playing
    // byte is set (PlaybackRunning is 1 meanwhile), then sends
    // kMessageKeysChanged. Stopping from outside is the owner's business:
    // its frame-message handler calls StopPlayback.
    void BeginPlayback();
    void Play();
    // Shows the next frame: by the clock in real time (waiting for it), else
    // the next one; loops or stops at the loop end; keeps the sound in step.
    void PlayStep();
    // Clears the playing bytes; unless held, stops the sound and, with
    // returnToStart, goes back to the frame where playback began.
    void StopPlayback(bool returnToStart);
    // One frame forward or back (clamped), with one frame of sound when not
    // playing; sends the frame message.
    void StepForward();
    void StepBack();

    // Key frames of the current actor's channels (with includeFigure, also
    // of every actor of the current figure), searched from the current
    // frame truncated.
    // The nearest later key; the current frame when there is none.
    int32_t NextKeyFrame(bool includeFigure);
    // The nearest earlier key; 0 when there is none or no current actor.
    int32_t PreviousKeyFrame(bool includeFigure);
    // The same over every figure's actors and every universe-level actor.
    int32_t NextKeyFrameOfAll();
    int32_t PreviousKeyFrameOfAll();
    // next and previous keys around the current frame (only with a current
    // actor); the current frame is put back truncated.
    void KeyFramesAround(bool includeFigure, int32_t* previous, int32_t* next);
    // The current actor's own track, else its first channel's, else null.
    KeyTrack* CurrentKeyTrack() const;
    // Jumps: to the next key or, past the last, to frame 0; to the previous
    // key or, from frame 0, to the last key.
    void GoToNextKey(bool includeFigure);
    void GoToNextKeyOfAll();
    void GoToPreviousKey(bool includeFigure);

    // Key edits (only with a current actor).
    void SetKeyRangeInterpolation(bool includeFigure, int32_t first, int32_t last, bool breakFirst,
                                  bool breakLast, int32_t kind, float value);
    void EvaluateActorKeys(Actor* actor, bool includeFigure);
    void DeleteKeysAtCurrentFrame(bool includeFigure);
    // The figure's keys at first .. min(last, count - 1); needs a current
    // figure as well.
    void DeleteKeysInRange(int32_t first, int32_t last);
    // Moves the keys of a..b onto c..d on the current actor's figure (or
    // the actor alone); a bad range shows kBadRetimeRangeEntry.
    void RetimeKeys(int32_t a, int32_t b, int32_t c, int32_t d);
    void RefreshCurrentActor();
    void RefreshCurrentFigure();

    bool FrameChanged() const { return (changeWord & 1) != 0; }
    void SetFrameChanged() { changeWord |= 1; }
    void ClearFrameChanged() { changeWord &= ~1u; }

    // Background movie: keeps the name (up to 255 characters), volume and
    // folder of spec and opens it, closing a movie already open (the on byte
    // keeps its value). On success the movie rate is its frames per second
    // truncated, the frame limit its frame count times its frames per
    // second, its rectangle its size and its start frame 0; a movie that
    // does not open leaves no handle. Nothing for null; flag is not read.
    // Answers BackgroundMovie::Open's result: 0 when the movie opened,
    // kBackgroundMovieNoReader for a movie whose video is not decoded,
    // another code for a file that does not open as a movie;
    // AVIERR_BADPARAM for null.
    int32_t SetBackgroundMovie(const ToolboxFileSpec* spec, int32_t flag);

    // Rates and output.
    // Stores the rate and marks the scene's movie settings changed. With a
    // sound track or a background movie, a new rate first shows alert
    // kFrameRateAlertId; a track gets the rate and its new length in frames.
    void SetFramesPerSecond(int32_t rate);
    int32_t OutputWidth() const;
    int32_t OutputHeight() const;

    // Flash settings: with no record the embedded one; otherwise copies the
    // settings into record and returns it.
    FlashInfo* GetFlashInfo(FlashInfo* record);
    void SetFlashInfo(const FlashInfo& record);

    uint8_t playingLoop = 0;
    uint8_t playing = 0;
    uint8_t loopOption = 1;
    int32_t frameCount = 0;
    int32_t loopStart = 0;
    int32_t loopEnd = 0;
    int32_t playbackStartFrame = 0;
    int32_t frameMessage = 0;
    int32_t framesPerSecond = 30;
    int32_t outputFramesPerSecond = 30;
    int32_t outputStartFrame = 0;
    int32_t outputEndFrame = 0;
    uint8_t useCustomRate = 0;
    unsigned char movieName[256] = {};  // length-prefixed
    int32_t renderStyle = 0;
    int32_t outputType = 0;
    FlashInfo flash;
    // Background movie.
    void* movieHandle = nullptr;  // its frame reader; null: no movie
    int16_t movieHandleWord = 0;
    ShortRect movieRect;  // the movie's picture (top, left, bottom, right)
    int32_t movieStartFrame = 0;
    int32_t movieRate = 0;
    int32_t movieFrameLimit = 0;
    int32_t lastMovieFrame = -1;
    uint8_t bgMovieOn = 0;
    char movieFile[kMovieFileNameBytes] = {};
    int32_t movieVolume = 0;
    int32_t movieFolder = 0;
    int32_t playbackClockStart = 0;
    Scene* scene = nullptr;
    uint8_t hold = 0;
    float currentFrame = 0.0f;
    uint8_t frameHookFlag = 1;
    int8_t hookEndFrame = 0;
    uint32_t changeWord = 0;
    uint8_t realTime = 1;
    SoundTrack* soundTrack = nullptr;  // owned
    int32_t soundStartFrame = 0;
    uint8_t antiAlias = 0;
    uint8_t motionBlur = 0;
    float motionBlurAmount = 0.5f;
    int32_t outputWidth = 640;
    int32_t outputHeight = 480;
    int32_t viewWidth = 0;
    int32_t viewHeight = 0;
    float resolution = 1.0f;

private:
    // The scene's current figure, or null.
    Figure* CurrentFigure() const;
    // The track takes the frame rate and its length in frames follows.
    void RetimeSoundTrack();
};

// Splits a frame number into hours, minutes, seconds and frames at rate;
// all 0 for a rate below 1.
void FramesToClock(int32_t rate, int32_t frame, int32_t* hours, int32_t* minutes, int32_t* seconds,
                   int32_t* frames);
