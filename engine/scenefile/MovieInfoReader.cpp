#include "engine/scenefile/MovieInfoReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "base/FixedField.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/KeywordReader.h"
#include "engine/fileio/ListMessage.h"
#include "engine/fileio/PathLine.h"
#include "engine/port/DualPathSpec.h"
#include "engine/port/FileSpec.h"
#include "engine/port/MacPath.h"
#include "engine/scene/BackgroundMovie.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/SceneState.h"
#include "engine/scene/SoundTrack.h"
#include "engine/scenefile/NestedReader.h"
#include "platform/crt/SplitPath.h"
#include "platform/toolbox/ToolboxCatalog.h"
#include "platform/toolbox/ToolboxText.h"
#include "platform/win32/Win32File.h"
#include "platform/win32/Win32Path.h"

namespace {

constexpr int32_t kMovieNameBytes = 256;
constexpr char kTrueWord[] = "true";

// The movie settings the block may change, or null.
MovieInfo* SettableMovie() { return GetFileIoState().KeepSceneSettings ? nullptr : CurrentMovieInfo(); }

// A file reference's volume and folder: 0 stands for the engine's default.
void DefaultVolumeAndFolder(int32_t* volume, int32_t* folder) {
    int16_t defaultVolume = 0;
    int32_t defaultFolder = 0;
    GetEngineCurrentFolder(&defaultVolume, &defaultFolder);
    if (*volume == 0) *volume = defaultVolume;
    if (*folder == 0) *folder = defaultFolder;
}

// True when the Windows path names a file that is there (not a folder).
bool IsFile(const char* path) {
    const uint32_t attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The path a movie or sound line gives, taken in (volume, folder) as every
// path a scene names is (JoinWindowsPath): into path, empty when the folder
// has none. False when the path is longer than path holds: said so, naming
// the line's text.
bool LinePath(const char* text, int32_t volume, int32_t folder, char* path, size_t capacity) {
    path[0] = '\0';
    if (JoinWindowsPath(text, static_cast<int16_t>(volume), folder, path, capacity)) return true;
    path[0] = '\0';
    if (!JoinedPathTooLong(text, static_cast<int16_t>(volume), folder)) return true;
    ReportPathTooLong(text);
    return false;
}

// The sound file to open: the one at path (the line's, joined), else the
// file of its name and extension in the sound folder, joined into inFolder.
// Null when neither is there. The track opens it by this path, whatever the
// process's current folder.
const char* FindSoundFile(int32_t volume, int32_t folder, const char* path, char* inFolder, size_t capacity) {
    if (IsFile(path)) return path;
    char name[kCrtMaxFname], extension[kCrtMaxExt];
    CrtSplitPath(path, nullptr, nullptr, name, extension);
    char candidate[kSoundFileNameBytes];
    const char* soundFolder = GetFileIoState().SoundFolderPath;
    const size_t folderLength = std::strlen(soundFolder), nameLength = std::strlen(name);
    // A join that does not fit names no file.
    if (folderLength + nameLength + std::strlen(extension) >= sizeof candidate) return nullptr;
    std::memcpy(candidate, soundFolder, folderLength);
    std::memcpy(candidate + folderLength, name, nameLength);
    std::memcpy(candidate + folderLength + nameLength, extension, std::strlen(extension) + 1);
    // A Windows path already: the name was converted with the line's path.
    return FolderRelativeWinPath(static_cast<int16_t>(volume), folder, candidate, inFolder, capacity) &&
                   IsFile(inFolder)
               ? inFolder
               : nullptr;
}

// path with "." and ".." applied, as the catalogue applies them, when it
// starts at a drive's root (as every path joined in a folder does); any
// other path as it is.
std::string WithDotsApplied(const char* path) {
    std::string applied;
    const bool driveRoot = !IsRelativeWinPath(path) && path[0] != '\\' && path[0] != '/' &&
                           (path[2] == '\\' || path[2] == '/');
    return driveRoot && Win32FullPath(path, &applied) ? applied : std::string(path);
}

// found (a Windows path of a file that is there) as the catalogue spells it
// (ToolboxMakeFileSpec, ToolboxFileSpecPath): its folder as the disk names
// it, "." and ".." applied, one '\' between components. The path a track
// carries and a saved scene writes. A path no name holds is kept as it is:
// one above 255 characters once "." and ".." are applied, the length it is
// written at, whatever length they give it before.
void CataloguePath(int32_t volume, int32_t folder, const char* found, char* out, size_t capacity) {
    ToolboxFileSpec spec;
    unsigned char name[kCatalogNameBytes];
    const std::string applied = WithDotsApplied(found);
    if (applied.size() < sizeof name) {
        ToolboxCToLengthPrefixed(applied.c_str(), name);
        if (ToolboxMakeFileSpec(static_cast<int16_t>(volume), folder, name, &spec) == 0 &&
            ToolboxFileSpecPath(&spec, out, capacity))
            return;
    }
    CopyToField(out, capacity, found);
}

using IntField = int32_t MovieInfo::*;

struct MovieSetting {
    const char* keyword;
    IntField field;  // null: the keyword has its own effect
};

constexpr MovieSetting kMovieSettings[] = {
    {"framesPerSec", &MovieInfo::framesPerSecond},
    {"outputWidth", &MovieInfo::outputWidth},
    {"outputHeight", &MovieInfo::outputHeight},
    {"outputFramesPerSec", &MovieInfo::outputFramesPerSecond},
    {"outputStartFrame", &MovieInfo::outputStartFrame},
    {"outputEndFrame", &MovieInfo::outputEndFrame},
    {"renderStyle", &MovieInfo::renderStyle},
    {"outputType", &MovieInfo::outputType},
};

struct Registration {
    const char* keyword;
    BlockHandler handler;
};

constexpr Registration kMovieKeywords[] = {
    {"numFrames", ReadMovieSetting},
    {"endFrame", ReadMovieSetting},
    {"loopStart", ReadMovieSetting},
    {"loopEnd", ReadMovieSetting},
    {"currentFrame", ReadMovieSetting},
    {"framesPerSec", ReadMovieSetting},
    {"outputWidth", ReadMovieSetting},
    {"outputHeight", ReadMovieSetting},
    {"outputFramesPerSec", ReadMovieSetting},
    {"outputStartFrame", ReadMovieSetting},
    {"outputEndFrame", ReadMovieSetting},
    {"useCustomFramesPerSec", ReadMovieSetting},
    {"renderStyle", ReadMovieSetting},
    {"res", ReadMovieRes},
    {"movieName", ReadMovieName},
    {"outputType", ReadMovieSetting},
    {"movieFile", ReadMovieFile},
    {"bgMovieOn", ReadBgMovieOn},
    {"soundFile", ReadSoundFile},
    {"soundMute", ReadSoundMute},
    {"soundStartEnd", ReadSoundStartEnd},
    {"antiAlias", ReadMovieSwitch},
    {"motionBlur", ReadMovieSwitch},
    {"flashInfo", ReadFlashInfo},
    {"mBlurAmount", ReadBlurAmount},
};

constexpr Registration kFlashKeywords[] = {
    {"numColors", ReadFlashNumber},     {"quantOptions", ReadQuantOptions}, {"quantFrame", ReadFlashNumber},
    {"overlapColors", ReadFlashSwitch}, {"outerLines", ReadFlashSwitch},    {"innerLines", ReadFlashSwitch},
    {"lineWidth", ReadFlashLineWidth},  {"autoPlay", ReadFlashSwitch},
};

// A nested reader for the block: the enclosing reader's scene, the given
// object, the keywords; reads the block and goes.
template <size_t N>
void ReadNestedBlock(FileStream* stream, KeywordReader* outer, void* object, const Registration (&keywords)[N]) {
    const std::unique_ptr<KeywordReader> reader = NewNestedReader(outer);
    if (!reader) return;
    if (outer) reader->SetName(outer->name);
    reader->SetCurrentObject(object);
    for (const Registration& r : keywords) reader->AddKeyword(r.keyword, r.handler, 0);
    reader->ReadBlock(stream);
}

bool IsTrueWord(FileStream* stream, bool* isTrue) {
    char word[kMovieWordBytes];
    if (!stream->ReadToken(word, sizeof word)) return false;
    *isTrue = std::strcmp(word, kTrueWord) == 0;
    return true;
}

}  // namespace

void* ReadMovieInfo(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    ReadNestedBlock(stream, reader, nullptr, kMovieKeywords);
    return nullptr;
}

void* ReadFlashInfo(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    MovieInfo* movie = CurrentMovieInfo();
    if (!movie) return nullptr;
    ReadNestedBlock(stream, reader, movie->GetFlashInfo(nullptr), kFlashKeywords);
    return nullptr;
}

void* ReadMovieSetting(FileStream* stream, KeywordReader*, const char* keyword, const char*, void*) {
    int32_t n = 0;
    if (!stream->ReadLong(&n)) return nullptr;
    MovieInfo* movie = CurrentMovieInfo();
    if (!movie) return nullptr;
    if (std::strcmp(keyword, "numFrames") == 0) {
        // A merge keeps the scene's frames: the count only grows. The count
        // sizes no allocation: per-frame work follows the frames asked for.
        if (!GetFileIoState().KeepSceneSettings || n > movie->GetFrameCount()) movie->SetFrameCount(n, 0, false);
        return nullptr;
    }
    if (GetFileIoState().KeepSceneSettings) return nullptr;
    if (std::strcmp(keyword, "loopStart") == 0) {
        movie->SetLoopStart(n);
    } else if (std::strcmp(keyword, "loopEnd") == 0) {
        movie->SetLoopEnd(n);
    } else if (std::strcmp(keyword, "currentFrame") == 0) {
        movie->SetCurrentFrame(static_cast<float>(n), 0, false);
    } else if (std::strcmp(keyword, "useCustomFramesPerSec") == 0) {
        movie->useCustomRate = static_cast<uint8_t>(n);
    } else {
        for (const MovieSetting& setting : kMovieSettings)
            if (std::strcmp(keyword, setting.keyword) == 0) movie->*setting.field = n;
    }
    return nullptr;  // "endFrame" is read and ignored
}

void* ReadMovieRes(FileStream* stream, KeywordReader*, const char*, const char*, void*) {
    float value = 0.0f;
    if (!stream->ReadFloat(&value)) return nullptr;
    if (MovieInfo* movie = SettableMovie()) movie->resolution = value;
    return nullptr;
}

void* ReadMovieName(FileStream* stream, KeywordReader*, const char*, const char*, void*) {
    char text[kMovieNameBytes];
    stream->ReadRestOfLine(text, sizeof text);
    if (MovieInfo* movie = SettableMovie()) ToolboxCToLengthPrefixed(text, movie->movieName);
    return nullptr;
}

void* ReadMovieFile(FileStream* stream, KeywordReader*, const char*, const char*, void*) {
    char file[kRestOfLineBytes];
    std::string tooLong;
    ReadPathLine(stream, file, sizeof file, &tooLong);
    int32_t volume = 0, folder = 0;
    if (!stream->ReadLong(&volume) || !stream->ReadLong(&folder)) return nullptr;
    MovieInfo* movie = SettableMovie();
    if (!movie) return nullptr;
    if (ReportPathTooLong(tooLong)) return nullptr;
    DefaultVolumeAndFolder(&volume, &folder);
    // Looked for and named as every path a scene names is. The movie opens
    // its name by the same join into the same room (BackgroundMovie::Open):
    // the two must agree, or the file looked for here is not the one
    // opened. A path longer than that room is refused naming it, not left
    // unopened unsaid.
    char path[kBackgroundMoviePathBytes];
    if (!LinePath(file, volume, folder, path, sizeof path)) return nullptr;
    if (path[0] == '\0' || !IsFile(path)) {
        ShowListMessage(kReaderMessageList, kMovieFileMissingMessage, path[0] != '\0' ? path : file);
        return nullptr;
    }
    // The name as the file gives it (up to 255 characters), in the folder
    // it gives: the one the movie settings keep and write back.
    ToolboxFileSpec spec;
    spec.volume = static_cast<int16_t>(volume);
    spec.parentId = folder;
    ToolboxCToLengthPrefixed(file, spec.name);
    const int32_t opened = movie->SetBackgroundMovie(&spec, 0);
    // There, but not opened. Said apart: an AVI movie whose video is not
    // decoded here (compressed, as most are: the file itself may be sound),
    // and a file that is no movie (not an AVI, one damaged or cut short,
    // one without video).
    if (opened != 0)
        ShowListMessage(kReaderMessageList,
                        opened == kBackgroundMovieNoReader ? kMovieFileUndecodedMessage : kMovieFileUnopenedMessage,
                        path);
    return nullptr;
}

void* ReadBgMovieOn(FileStream* stream, KeywordReader*, const char*, const char*, void*) {
    int32_t n = 0;
    if (!stream->ReadLong(&n)) return nullptr;
    if (MovieInfo* movie = SettableMovie()) movie->bgMovieOn = n == 1 ? 1 : 0;
    return nullptr;
}

void* ReadSoundFile(FileStream* stream, KeywordReader*, const char*, const char*, void*) {
    char text[kSoundFileNameBytes];
    std::string tooLong;
    ReadPathLine(stream, text, sizeof text, &tooLong);
    int32_t volume = 0, folder = 0;
    if (!stream->ReadLong(&volume) || !stream->ReadLong(&folder)) return nullptr;
    MovieInfo* movie = SettableMovie();
    if (!movie) return nullptr;
    DefaultVolumeAndFolder(&volume, &folder);
    if (GetFileIoState().SceneFileOptions & kOptionAppend) return nullptr;
    if (ReportPathTooLong(tooLong)) return nullptr;
    // A sound line keeps 255 characters: a longer path is refused whole,
    // never looked for, nor its name in the sound folder.
    if (!PathFitsField(text, kSoundLineChars + 1)) return nullptr;

    // Looked for as every path a scene names is. The join may be longer
    // than the track carries: a file there is then refused naming it.
    char path[kSoundFileNameBytes];
    if (!LinePath(text, volume, folder, path, sizeof path)) return nullptr;
    char inFolder[kSoundFileNameBytes];
    const char* found = path[0] != '\0' ? FindSoundFile(volume, folder, path, inFolder, sizeof inFolder) : nullptr;
    if (!found) {
        // Named as it was looked for first: the line's path (as given when
        // it cannot be joined), not the one in the sound folder.
        ShowListMessage(kReaderMessageList, kSoundFileMissingMessage, path[0] != '\0' ? path : text);
        return nullptr;
    }
    char spelled[kSoundFileNameBytes];
    CataloguePath(volume, folder, found, spelled, sizeof spelled);
    DualPathSpec sound;
    // The track opens the path whole: one its field cannot hold is refused.
    if (!PathFitsField(spelled, sizeof sound.winPath)) return nullptr;
    CopyToField(sound.winPath, spelled);
    // The line itself, in its folder: what a saved scene writes when a line
    // cannot hold the path opened (MovieInfo::WriteMovieInfo).
    sound.volume = static_cast<int16_t>(volume);
    sound.folderId = folder;
    ToolboxCToLengthPrefixed(text, sound.name);
    sound.word1 = kSoundFileTypeWave;
    if (SoundTrack* track = OpenSceneSound(&sound)) movie->SetSoundTrack(track);
    return nullptr;
}

void* ReadSoundMute(FileStream* stream, KeywordReader*, const char*, const char*, void*) {
    int32_t mute = 0;
    if (!stream->ReadLong(&mute)) return nullptr;
    MovieInfo* movie = SettableMovie();
    if (movie && movie->soundTrack) movie->soundTrack->mute = mute;
    return nullptr;
}

void* ReadSoundStartEnd(FileStream* stream, KeywordReader*, const char*, const char*, void*) {
    int32_t start = 0, end = 0;
    if (!stream->ReadLong(&start) || !stream->ReadLong(&end)) return nullptr;
    MovieInfo* movie = SettableMovie();
    if (!movie || !movie->soundTrack || (GetFileIoState().SceneFileOptions & kOptionAppend)) return nullptr;
    SoundTrack* track = movie->soundTrack;
    track->SetStartFrame(start);
    // min(end, start + length - 1), in 64 bits: both come from the file.
    const int64_t last = std::min<int64_t>(end, int64_t{start} + track->lengthInFrames - 1);
    track->SetEndFrame(static_cast<int32_t>(std::max<int64_t>(last, INT32_MIN)));
    return nullptr;
}

void* ReadMovieSwitch(FileStream* stream, KeywordReader*, const char* keyword, const char*, void*) {
    bool on = false;
    if (!IsTrueWord(stream, &on)) return nullptr;
    MovieInfo* movie = CurrentMovieInfo();
    if (!movie) return nullptr;
    if (std::strcmp(keyword, "antiAlias") == 0) {
        movie->antiAlias = on ? 1 : 0;
    } else {
        movie->motionBlur = on ? 1 : 0;
    }
    return nullptr;
}

void* ReadBlurAmount(FileStream* stream, KeywordReader*, const char*, const char*, void*) {
    float amount = 0.0f;
    if (!stream->ReadFloat(&amount)) return nullptr;
    if (MovieInfo* movie = CurrentMovieInfo()) movie->motionBlurAmount = amount;
    return nullptr;
}

void* ReadFlashNumber(FileStream* stream, KeywordReader* reader, const char* keyword, const char*, void*) {
    int32_t n = 0;
    if (!stream->ReadInt(&n)) return nullptr;
    auto* flash = static_cast<FlashInfo*>(reader->currentObject);
    if (!flash) return nullptr;
    if (std::strcmp(keyword, "numColors") == 0) {
        flash->numColors = n;
    } else {
        flash->quantFrame = n;
    }
    return nullptr;
}

void* ReadQuantOptions(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    char word[kMovieWordBytes];
    if (!stream->ReadToken(word, sizeof word)) return nullptr;
    if (auto* flash = static_cast<FlashInfo*>(reader->currentObject)) flash->quantOptions = std::strcmp(word, "all") == 0 ? 2 : 1;
    return nullptr;
}

void* ReadFlashSwitch(FileStream* stream, KeywordReader* reader, const char* keyword, const char*, void*) {
    bool on = false;
    if (!IsTrueWord(stream, &on)) return nullptr;
    auto* flash = static_cast<FlashInfo*>(reader->currentObject);
    if (!flash) return nullptr;
    const uint8_t value = on ? 1 : 0;
    if (std::strcmp(keyword, "overlapColors") == 0) {
        flash->overlapColors = value;
    } else if (std::strcmp(keyword, "outerLines") == 0) {
        flash->outerLines = value;
    } else if (std::strcmp(keyword, "innerLines") == 0) {
        flash->innerLines = value;
    } else {
        flash->autoPlay = value;
    }
    return nullptr;
}

void* ReadFlashLineWidth(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    float width = 0.0f;
    if (!stream->ReadFloat(&width)) return nullptr;
    if (auto* flash = static_cast<FlashInfo*>(reader->currentObject)) flash->lineWidth = width;
    return nullptr;
}
