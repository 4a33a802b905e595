#include "engine/scene/BackgroundMovie.h"

#include "base/ProcessState.h"
#include "engine/port/FolderFilePath.h"
#include "platform/toolbox/ToolboxText.h"

BackgroundMovieState& GetBackgroundMovieState() { return ProcessState<BackgroundMovieState>::Current(); }

namespace BackgroundMovie {

int32_t Open(const ToolboxFileSpec& spec, int32_t* height, int32_t* width, int32_t* frameCount,
             float* framesPerSecond, PGETFRAME* reader) {
    BackgroundMovieState& state = GetBackgroundMovieState();
    state = BackgroundMovieState{};
    *height = 0;
    *width = 0;
    *frameCount = 0;
    *reader = nullptr;
    AVIFileInit();

    // The name as text, joined to its folder; a path that does not fit
    // fails rather than naming another file.
    char name[kCatalogNameBytes + 1];
    ToolboxLengthPrefixedToC(spec.name, name);
    char path[kBackgroundMoviePathBytes];
    if (!MakeFolderFilePath(name, spec.volume, spec.parentId, path, sizeof path)) return kBackgroundMoviePathTooLong;

    if (const HRESULT error = AVIFileOpenA(&state.file, path, OF_READ, nullptr)) return error;
    if (const HRESULT error = AVIFileInfoA(state.file, &state.info, sizeof state.info)) return error;
    *height = static_cast<int32_t>(state.info.dwHeight);
    *width = static_cast<int32_t>(state.info.dwWidth);
    *frameCount = static_cast<int32_t>(state.info.dwLength);
    *framesPerSecond = 0.0f;
    if (state.info.dwScale != 0)
        *framesPerSecond = static_cast<float>(state.info.dwRate) / static_cast<float>(state.info.dwScale);

    if (const HRESULT error = AVIFileGetStream(state.file, &state.stream, streamtypeVIDEO, 0)) return error;
    state.reader = AVIStreamGetFrameOpen(state.stream, nullptr);
    *reader = state.reader;
    return state.reader ? 0 : kBackgroundMovieNoReader;
}

void Close() {
    BackgroundMovieState& state = GetBackgroundMovieState();
    if (state.reader) AVIStreamGetFrameClose(state.reader);
    if (state.stream) AVIStreamRelease(state.stream);
    if (state.file) AVIFileRelease(state.file);
    state.reader = nullptr;
    state.stream = nullptr;
    state.file = nullptr;
    state.spare = 0;
    AVIFileExit();
}

}  // namespace BackgroundMovie
