// Loading a 2048 x 2048 map picture into a 128 x 128 map buffer (read,
// decode, smooth stretch: MapBufferMaker::LoadPicture) against the
// library's own decode of the same file (libjpeg to RGB rows, libtiff's
// RGBA reader), in one run. Items are picture pixels.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <jpeglib.h>
#include <string>
#include <tiffio.h>
#include <vector>

#include "base/ProcessState.h"
#include "engine/port/DualPathSpec.h"
#include "platform/pictures/PictureEncodersTesting.h"
#include "platform/win32/Win32Path.h"
#include "render/preview/MapBufferMaker.h"
#include "render/preview/OffscreenWorld.h"

namespace {

// Times the loading of one generated gradient picture, stored as JPEG and as TIFF, through the map
// buffer maker and through the plain libraries. MapFile writes a file on the first request and
// returns its Windows path for the loader, while HostPath names the same file for the libraries.
// Each benchmark calls MapFile before its loop, so the file exists whichever one runs first.
constexpr int32_t kSide = 2048;

// The picture file of a kind, written once; its Windows path.
const std::string& MapFile(bool jpeg) {
    // Slot 1 is the JPEG and slot 0 the TIFF; an empty slot means the file is not yet written in
    // this process.
    static std::string paths[2];
    std::string& path = paths[jpeg ? 1 : 0];
    if (path.empty()) {
        const Picture picture = GradientPicture(kSide, kSide);
        const std::vector<uint8_t> bytes =
            jpeg ? EncodeJpeg(picture, false) : EncodeTiff(picture, TiffLayout::RgbDeflate);
        const std::string host = std::string("/tmp/voriz-bench-map.") + (jpeg ? "jpg" : "tif");
        // The temporary stream closes at the end of this statement, so the data is flushed before
        // the path is handed out.
        std::ofstream(host, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        Win32HostToWinPath(host, &path);
    }
    return path;
}

void LoadIntoBuffer(benchmark::State& state, bool jpeg) {
    ResetAllProcessState();
    DualPathSpec file;
    std::snprintf(file.winPath, sizeof file.winPath, "%s", MapFile(jpeg).c_str());
    OffscreenWorld buffer;
    // Created once and refilled by each iteration, so its creation is not timed.
    buffer.Create(128, 128, 1, 32);
    for (auto _ : state) benchmark::DoNotOptimize(RendererMapBufferMaker()->LoadPicture(&buffer, file));
    // Counts the 2,048 * 2,048 = 4,194,304 source pixels, not the 16,384 of the buffer.
    state.SetItemsProcessed(state.iterations() * int64_t{kSide} * kSide);
}

// Must build the same name as MapFile does.
std::string HostPath(bool jpeg) { return std::string("/tmp/voriz-bench-map.") + (jpeg ? "jpg" : "tif"); }

void LibjpegDecode(benchmark::State& state) {
    MapFile(true);
    std::ifstream in(HostPath(true), std::ios::binary);
    // Read ahead of the loop: the JPEG reference decodes from memory.
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<uint8_t> row(size_t{kSide} * 3);
    for (auto _ : state) {
        jpeg_decompress_struct info{};
        jpeg_error_mgr errors{};
        // The error manager must be in place before jpeg_create_decompress, which may already
        // report through it.
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&info, TRUE);
        jpeg_start_decompress(&info);
        // jpeg_read_scanlines advances output_scanline, which ends the loop;
        // jpeg_finish_decompress needs all rows read first.
        while (info.output_scanline < info.output_height) {
            JSAMPROW rows[1] = {row.data()};
            jpeg_read_scanlines(&info, rows, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(row.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kSide} * kSide);
}

void LibtiffDecode(benchmark::State& state) {
    MapFile(false);
    std::vector<uint32_t> raster(size_t{kSide} * kSide);
    for (auto _ : state) {
        // Opened in each iteration, so file access is part of this time.
        TIFF* tiff = TIFFOpen(HostPath(false).c_str(), "r");
        // Asks for the top row first; libtiff's plain RGBA call starts at the bottom left.
        TIFFReadRGBAImageOriented(tiff, kSide, kSide, raster.data(), ORIENTATION_TOPLEFT, 1);
        TIFFClose(tiff);
        benchmark::DoNotOptimize(raster.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kSide} * kSide);
}

void JpegIntoBuffer(benchmark::State& state) { LoadIntoBuffer(state, true); }
void TiffIntoBuffer(benchmark::State& state) { LoadIntoBuffer(state, false); }

BENCHMARK(LibjpegDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(JpegIntoBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(LibtiffDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(TiffIntoBuffer)->Unit(benchmark::kMillisecond);

}  // namespace
