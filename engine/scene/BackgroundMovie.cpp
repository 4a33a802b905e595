#include "engine/scene/BackgroundMovie.h"

#include "base/ProcessState.h"
#include "engine/port/MacPath.h"
#include "platform/toolbox/ToolboxText.h"
#include "platform/win32/Win32Gdi.h"

BackgroundMovieState& GetBackgroundMovieState() { return ProcessState<BackgroundMovieState>::Current(); }

namespace BackgroundMovie {

int32_t Open(const ToolboxFileSpec& spec, int32_t* height, int32_t* width, int32_t* frameCount,
             float* framesPerSecond, PGETFRAME* reader) {
    BackgroundMovieState& state = GetBackgroundMovieState();
    // A movie still open is released, not forgotten: its file would stay
    // open and the library's starts and ends would fall out of step.
    if (state.started) Close();
    state = BackgroundMovieState{};
    *height = 0;
    *width = 0;
    *frameCount = 0;
    *reader = nullptr;
    AVIFileInit();
    state.started = true;

    // The name as text, taken in its folder as every path a scene names is
    // (a ':' path converted); a path that does not fit fails rather than
    // naming another file. The scene reader looks the movie up by the same
    // join into the same room (ReadMovieFile): the two must agree, or the
    // file it found is not the one opened here.
    char name[kCatalogNameBytes + 1];
    ToolboxLengthPrefixedToC(spec.name, name);
    char path[kBackgroundMoviePathBytes];
    if (!JoinWindowsPath(name, spec.volume, spec.parentId, path, sizeof path)) return kBackgroundMoviePathTooLong;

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

int32_t DrawFrame(int32_t frame, const ToolboxPixelMap* surface, const ShortRect& rect) {
    enum { kTop, kLeft, kBottom, kRight };
    const BackgroundMovieState& state = GetBackgroundMovieState();
    if (!state.reader) return kBackgroundMovieNoReader;
    auto* dib = static_cast<const uint8_t*>(AVIStreamGetFrame(state.reader, frame));
    if (!dib) return kBackgroundMovieNoFrame;
    // A packed DIB: header, biClrUsed colours, then the bits.
    const auto* info = reinterpret_cast<const BITMAPINFO*>(dib);
    const BITMAPINFOHEADER& header = info->bmiHeader;
    const uint8_t* bits = dib + header.biSize + size_t{header.biClrUsed} * sizeof(RGBQUAD);
    const int32_t copied =
        StretchDIBits(surface ? surface->context : nullptr, 0, 0, rect.v[kRight] - rect.v[kLeft],
                      rect.v[kBottom] - rect.v[kTop], 0, 0, header.biWidth, header.biHeight, bits, info,
                      DIB_RGB_COLORS, SRCCOPY);
    return copied == header.biHeight ? 0 : kBackgroundMovieNotDrawn;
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
    if (state.started) AVIFileExit();
    state.started = false;
}

}  // namespace BackgroundMovie
