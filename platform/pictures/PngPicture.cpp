/*
 * Reads PNG data into 32-bit pixels and writes them back through libpng, and answers a picture's
 * size by parsing the header chunk by hand. A PngJob on the caller's stack links the callbacks to
 * the entry points: it carries the input position or the output vector, and the text of an error.
 * The entry points own the libpng structs and the vectors, while ReadHeader, ReadRows and WriteAll
 * each call setjmp and turn a libpng error into a status. ReadHeader must succeed before the
 * pixels are allocated and ReadRows runs.
 */
#include "platform/pictures/PngPicture.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

namespace {
namespace png_io {

constexpr size_t kSignatureSize = 8;

// State shared with libpng's callbacks. The functions that call setjmp keep
// no objects with destructors of their own: a longjmp out of libpng skips
// none.
struct PngJob {
    const uint8_t* input = nullptr;
    size_t size = 0;
    // Stays at or below size, which ReadBytes relies on when it subtracts.
    size_t position = 0;
    std::vector<uint8_t>* output = nullptr;
    // Held here rather than in libpng's structs, so the text outlives their destruction.
    char message[256] = {};
    bool outOfMemory = false;
};

void OnError(png_structp png, png_const_charp text) {
    auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
    std::snprintf(job->message, sizeof job->message, "%s", text ? text : "libpng error");
    // An error handler must not return to libpng; this lands in the setjmp of the step that is
    // running.
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void ReadBytes(png_structp png, png_bytep out, png_size_t count) {
    auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
    // Comparing with what is left avoids the overflow that position + count could have. With size
    // 100 and position 90, a request for 10 passes and one for 11 fails. png_error does not
    // return, so the copy is skipped.
    if (count > job->size - job->position) png_error(png, "the data ends inside the picture");
    std::memcpy(out, job->input + job->position, count);
    job->position += count;
}

void WriteBytes(png_structp png, png_bytep data, png_size_t count) {
    auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
    try {
        job->output->insert(job->output->end(), data, data + count);
    } catch (const std::bad_alloc&) {
        // An exception must not travel through libpng's C frames, so it becomes a libpng error,
        // and the flag lets WriteAll tell it from other failures.
        job->outOfMemory = true;
        png_error(png, "out of memory");
    }
}

// Passed in place of null, for which libpng would flush the job as if it were a FILE.
void FlushNothing(png_structp) {}

// Step 1: the header, with the transforms to 8-bit BGRA set. False (and a
// status) when the header is broken or the size not acceptable.
PictureStatus ReadHeader(png_structp png, png_infop info, PngJob* job, uint32_t* width, uint32_t* height) {
    if (setjmp(png_jmpbuf(png))) return PictureStatus::Broken;
    png_set_read_fn(png, job, ReadBytes);
    png_read_info(png, info);
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    // Checked before any transform or row is set up, and before ReadPng allocates from these
    // numbers.
    if (!PicturePixelsFit(*width, *height, job->size + kPictureFramingAllowance, kPictureMaxInflation)) return PictureStatus::TooLarge;
    // Expands palettes to RGB, low-depth grey to 8 bits and a transparency chunk to alpha. The
    // calls after it bring 16-bit samples, grey and pictures without alpha to the same form, so
    // the pixel bytes are B, G, R, A, or 0xAARRGGBB on a little-endian machine.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    // Applies the transforms to the info, so it comes after all of them and before the row size is
    // asked for.
    png_read_update_info(png, info);
    // ReadPng places rows exactly width words apart, so a longer row would run into the next one.
    if (png_get_rowbytes(png, info) != size_t{*width} * 4) {
        std::snprintf(job->message, sizeof job->message, "unexpected row layout");
        return PictureStatus::Broken;
    }
    return PictureStatus::Ok;
}

// Step 2: the pixels into rows the caller allocated.
PictureStatus ReadRows(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return PictureStatus::Broken;
    png_read_image(png, rows);
    // Reads on to the end chunk; an error there makes the whole read Broken although the rows are
    // already filled.
    png_read_end(png, info);
    return PictureStatus::Ok;
}

PictureStatus WriteAll(png_structp png, png_infop info, PngJob* job, uint32_t width, uint32_t height,
                       png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return job->outOfMemory ? PictureStatus::OutOfMemory : PictureStatus::Broken;
    png_set_write_fn(png, job, WriteBytes, FlushNothing);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The rows hold B, G, R, A in memory while PNG stores R, G, B, A; libpng swaps them in its own
    // copy of each row.
    png_set_bgr(png);
    png_write_image(png, rows);
    png_write_end(png, info);
    return PictureStatus::Ok;
}

}  // namespace png_io
}  // namespace

using namespace png_io;

PictureResult ReadPng(const void* bytes, size_t size, Picture* picture) {
    if (!picture) return MakePictureResult(PictureStatus::Broken, "no picture to read into");
    *picture = Picture{};
    const auto* input = static_cast<const uint8_t*>(bytes);
    if (!input || size < kSignatureSize || png_sig_cmp(input, 0, kSignatureSize) != 0)
        return MakePictureResult(PictureStatus::NotPng, "not a PNG picture");
    PngJob job;
    job.input = input;
    job.size = size;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        // Either pointer may still be null here, which the destroy call accepts.
        png_destroy_read_struct(&png, &info, nullptr);
        return MakePictureResult(PictureStatus::OutOfMemory, "out of memory");
    }
    uint32_t width = 0, height = 0;
    PictureStatus status = ReadHeader(png, info, &job, &width, &height);
    // These live here and not in the steps because a longjmp would skip their destructors.
    Picture out;
    std::vector<png_bytep> rows;
    if (status == PictureStatus::Ok) {
        try {
            out.pixels.resize(size_t{width} * height);
            rows.resize(height);
        } catch (const std::bad_alloc&) {
            status = PictureStatus::OutOfMemory;
        }
    }
    if (status == PictureStatus::Ok) {
        // The pointers are taken after the resize, as that is what fixes where the pixels lie.
        // Nothing may resize out.pixels until ReadRows is done.
        for (uint32_t y = 0; y < height; ++y) rows[y] = reinterpret_cast<png_bytep>(out.pixels.data() + size_t{y} * width);
        status = ReadRows(png, info, rows.data());
    }
    // Every status passes through this one call, so a failed allocation frees libpng's structs as
    // well.
    png_destroy_read_struct(&png, &info, nullptr);
    if (status != PictureStatus::Ok) {
        // OnError and the row check leave a message. The fallbacks serve a size refused by
        // ReadHeader and a failed allocation above, which leave none.
        const char* text = job.message[0] ? job.message
                           : status == PictureStatus::TooLarge ? "the picture is larger than its data allows"
                                                               : "out of memory";
        return MakePictureResult(status, text);
    }
    out.width = int32_t(width);
    out.height = int32_t(height);
    *picture = std::move(out);
    return MakePictureResult(PictureStatus::Ok, "");
}

// Needs just the first 24 bytes: signature, chunk length, chunk type, width and height. The
// chunk's checksum is not looked at, so a size may be answered for data that ReadPng then refuses.
PictureResult QueryPngSize(const void* bytes, size_t size, PictureSize* out) {
    if (!out) return MakePictureResult(PictureStatus::Broken, "no size to answer");
    *out = PictureSize{};
    const auto* input = static_cast<const uint8_t*>(bytes);
    if (!input || size < kSignatureSize || png_sig_cmp(input, 0, kSignatureSize) != 0)
        return MakePictureResult(PictureStatus::NotPng, "not a PNG picture");
    // The header chunk: length 13, "IHDR", width and height big-endian.
    if (size < kSignatureSize + 16) return MakePictureResult(PictureStatus::Cut, "the data ends inside the header");
    // Most significant byte first: 00 00 01 2C gives 300. Each byte is widened before the shift,
    // so a high top byte cannot reach a sign bit.
    auto big32 = [input](size_t at) {
        return uint32_t{input[at]} << 24 | uint32_t{input[at + 1]} << 16 | uint32_t{input[at + 2]} << 8 |
               uint32_t{input[at + 3]};
    };
    if (big32(kSignatureSize) != 13 || std::memcmp(input + kSignatureSize + 4, "IHDR", 4) != 0)
        return MakePictureResult(PictureStatus::Broken, "no header chunk");
    const uint32_t width = big32(kSignatureSize + 8);
    const uint32_t height = big32(kSignatureSize + 12);
    // Tested apart from the fit check, which would also refuse these values but have them reported
    // as TooLarge.
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX)
        return MakePictureResult(PictureStatus::Broken, "the header gives no size");
    if (!PicturePixelsFit(width, height, size + kPictureFramingAllowance, kPictureMaxInflation))
        return MakePictureResult(PictureStatus::TooLarge, "the picture is larger than its data allows");
    out->width = int32_t(width);
    out->height = int32_t(height);
    return MakePictureResult(PictureStatus::Ok, "");
}

PictureResult WritePng(const Picture& picture, std::vector<uint8_t>* out) {
    // The row pointers below are computed from width and height alone, so a pixel vector of
    // another length would be read out of bounds.
    if (!out || picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != size_t(picture.width) * size_t(picture.height))
        return MakePictureResult(PictureStatus::Broken, "no picture to write");
    // Encoded aside, so that a failure part of the way leaves the caller's vector as it was.
    std::vector<uint8_t> encoded;
    PngJob job;
    job.output = &encoded;
    std::vector<png_bytep> rows;
    try {
        rows.resize(size_t(picture.height));
    } catch (const std::bad_alloc&) {
        return MakePictureResult(PictureStatus::OutOfMemory, "out of memory");
    }
    // The const_cast only suits libpng's pointer type; writing reads the rows and does not change
    // them.
    for (int32_t y = 0; y < picture.height; ++y)
        rows[size_t(y)] = reinterpret_cast<png_bytep>(const_cast<uint32_t*>(picture.pixels.data()) +
                                                      size_t(y) * size_t(picture.width));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        return MakePictureResult(PictureStatus::OutOfMemory, "out of memory");
    }
    const PictureStatus status =
        WriteAll(png, info, &job, uint32_t(picture.width), uint32_t(picture.height), rows.data());
    png_destroy_write_struct(&png, &info);
    if (status != PictureStatus::Ok) return MakePictureResult(status, job.message[0] ? job.message : "out of memory");
    // Appends after whatever out already holds instead of replacing it.
    out->insert(out->end(), encoded.begin(), encoded.end());
    return MakePictureResult(PictureStatus::Ok, "");
}
