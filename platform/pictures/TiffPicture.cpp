/*
 * Decodes TIFF bytes held in memory by giving libtiff a set of callbacks that read from a
 * TiffSource instead of a file. QueryTiffSize and ReadTiff both check the signature, open a
 * TiffFile and let SizeOf vet the dimensions; ReadTiff alone goes on to allocate and decode.
 * Errors that libtiff reports land in the TiffSource, and TiffFile::Message turns them into the
 * text of the result.
 */
#include "platform/pictures/TiffPicture.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace {
namespace tiff_io {


// The bytes libtiff reads, and the first error it told.
struct TiffSource {
    // Borrowed, not copied: the caller's bytes must outlive the TiffFile that reads them.
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    uint64_t position = 0;
    char message[256] = {};
};

// A read at or past the end gives 0, and one that crosses the end is cut short: with 10 bytes and
// position 8, a request for 4 copies 2. libtiff takes the short count as a failed read.
tmsize_t Read(thandle_t handle, void* out, tmsize_t count) {
    auto* source = static_cast<TiffSource*>(handle);
    if (count <= 0 || source->position >= source->size) return 0;
    const uint64_t n = std::min<uint64_t>(uint64_t(count), source->size - source->position);
    std::memcpy(out, source->data + source->position, size_t(n));
    source->position += n;
    return tmsize_t(n);
}

tmsize_t Write(thandle_t, void*, tmsize_t) { return 0; }

// Any whence other than SEEK_CUR and SEEK_END counts from 0. A position past the end is accepted
// here, since Read answers 0 there; only a sum that would wrap round 64 bits is refused, leaving
// the position as it was.
toff_t Seek(thandle_t handle, toff_t offset, int whence) {
    auto* source = static_cast<TiffSource*>(handle);
    uint64_t base = 0;
    if (whence == SEEK_CUR) base = source->position;
    if (whence == SEEK_END) base = source->size;
    if (offset > UINT64_MAX - base) return toff_t(-1);
    source->position = base + offset;
    return source->position;
}

int Close(thandle_t) { return 0; }
toff_t Size(thandle_t handle) { return static_cast<TiffSource*>(handle)->size; }
// Answering 0 tells libtiff that no mapping is to be had, so it goes through Read and Seek.
int Map(thandle_t, void**, toff_t*) { return 0; }
void Unmap(thandle_t, void*, toff_t) {}

// Only the first message is kept, since later ones tend to follow from it. Returning 1 marks the
// error as handled, which keeps libtiff from passing it to its global handler.
int OnError(TIFF*, void* user, const char*, const char* format, va_list arguments) {
    auto* source = static_cast<TiffSource*>(user);
    if (source->message[0] == 0) std::vsnprintf(source->message, sizeof source->message, format, arguments);
    return 1;
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// An open file over the bytes, closed on every way out.
class TiffFile {
public:
    TiffFile(const void* bytes, size_t size) {
        source_.data = static_cast<const uint8_t*>(bytes);
        source_.size = size;
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        // tiff_ stays null here as it does when the open fails, so callers must test Get() before
        // any other use.
        if (!options) return;
        TIFFOpenOptionsSetErrorHandlerExtR(options, OnError, &source_);
        TIFFOpenOptionsSetWarningHandlerExtR(options, OnWarning, &source_);
        // "m": no memory mapping of the bytes as a file.
        tiff_ = TIFFClientOpenExt("picture", "rm", &source_, Read, Write, Seek, Close, Size, Map, Unmap, options);
        TIFFOpenOptionsFree(options);
    }
    ~TiffFile() {
        // Runs before source_ is destroyed, which matters because the open TIFF still holds its
        // address.
        if (tiff_) TIFFClose(tiff_);
    }
    // A copy would close the same TIFF twice, and its handle would point at the other object's
    // source_.
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;

    TIFF* Get() const { return tiff_; }
    const char* Message() const { return source_.message[0] ? source_.message : "libtiff refused the data"; }

private:
    TiffSource source_;
    TIFF* tiff_ = nullptr;
};

// Accepts the classic header in both byte orders: the number 42 ('*') follows the order mark, low
// byte first after II and high byte first after MM. The BigTIFF header carries 43 and is refused.
bool IsTiff(const void* bytes, size_t size) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    return b && size >= 4 && (std::memcmp(b, "II*\0", 4) == 0 || std::memcmp(b, "MM\0*", 4) == 0);
}

PictureResult SizeOf(const TiffFile& file, size_t size, PictureSize* out) {
    uint32_t width = 0, height = 0;
    if (!TIFFGetField(file.Get(), TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(file.Get(), TIFFTAG_IMAGELENGTH, &height))
        return MakePictureResult(PictureStatus::Broken, "the directory gives no size");
    // PictureSize holds signed 32-bit numbers, so larger values must be stopped before the casts
    // below.
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX)
        return MakePictureResult(PictureStatus::Broken, "the directory gives no size");
    // Must pass before ReadTiff multiplies width by height and allocates, because the directory
    // can claim any size.
    if (!PicturePixelsFit(width, height, size + kPictureFramingAllowance, kPictureMaxInflation))
        return MakePictureResult(PictureStatus::TooLarge, "the picture is larger than its data allows");
    out->width = int32_t(width);
    out->height = int32_t(height);
    return MakePictureResult(PictureStatus::Ok, "");
}

}  // namespace tiff_io
}  // namespace

using namespace tiff_io;

PictureResult QueryTiffSize(const void* bytes, size_t size, PictureSize* out) {
    if (!out) return MakePictureResult(PictureStatus::Broken, "no size to answer");
    *out = PictureSize{};
    if (!IsTiff(bytes, size)) return MakePictureResult(PictureStatus::WrongKind, "not a TIFF picture");
    const TiffFile file(bytes, size);
    if (!file.Get()) return MakePictureResult(PictureStatus::Broken, file.Message());
    return SizeOf(file, size, out);
}

PictureResult ReadTiff(const void* bytes, size_t size, Picture* picture) {
    if (!picture) return MakePictureResult(PictureStatus::Broken, "no picture to read into");
    *picture = Picture{};
    if (!IsTiff(bytes, size)) return MakePictureResult(PictureStatus::WrongKind, "not a TIFF picture");
    const TiffFile file(bytes, size);
    if (!file.Get()) return MakePictureResult(PictureStatus::Broken, file.Message());
    PictureSize dimensions;
    PictureResult r = SizeOf(file, size, &dimensions);
    if (!r.Ok()) return r;
    char why[1024] = {};
    // Asks whether the RGBA interface can convert this layout before memory is taken for the
    // pixels.
    if (!TIFFRGBAImageOK(file.Get(), why)) return MakePictureResult(PictureStatus::Broken, why[0] ? why : file.Message());
    Picture out;
    try {
        // The pixels go into a local picture, so a failure further down leaves the caller's
        // picture empty rather than half filled.
        out.pixels.resize(size_t(dimensions.width) * size_t(dimensions.height));
    } catch (const std::bad_alloc&) {
        return MakePictureResult(PictureStatus::OutOfMemory, "out of memory");
    }
    // libtiff gives 0xAABBGGRR words; stop at the first error.
    if (!TIFFReadRGBAImageOriented(file.Get(), uint32_t(dimensions.width), uint32_t(dimensions.height),
                                   out.pixels.data(), ORIENTATION_TOPLEFT, 1))
        return MakePictureResult(PictureStatus::Broken, file.Message());
    // Swaps red and blue and leaves alpha and green in place: 0x80112233 keeps 0x80002200, gains
    // 0x00330000 and 0x00000011, and becomes 0x80332211.
    for (uint32_t& p : out.pixels)
        p = (p & 0xFF00FF00u) | (p & 0xFFu) << 16 | (p >> 16 & 0xFFu);
    out.width = dimensions.width;
    out.height = dimensions.height;
    *picture = std::move(out);
    return MakePictureResult(PictureStatus::Ok, "");
}
