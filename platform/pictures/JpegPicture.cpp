/*
 * Decodes JPEG data held in memory into 32-bit pixels with libjpeg, or answers its size alone.
 * Both entry points check the signature, build a JpegReader on their stack and run ReadHeader;
 * ReadJpeg then allocates the pixels and runs ReadRows on the same reader. The callbacks find
 * their state through info->err: a fatal error jumps back to the setjmp of the running step, while
 * data that ends early just sets a flag that the step checks near its end. The caller's output is
 * emptied first and filled on success alone.
 */
#include "platform/pictures/JpegPicture.h"

// libjpeg's header needs the standard types first.
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <cstring>
#include <new>

namespace {
namespace jpeg_io {

// Progressive pictures take ten or so scans; a file that asks for many
// more only makes decoding slow.
constexpr int kMaxScans = 1000;

// libjpeg's error manager with the jump out of it. The functions that call
// setjmp keep no objects with destructors: a longjmp skips none.
struct JpegErrors {
    // Must stay the first member: the callbacks cast the pointer to this manager straight to
    // JpegErrors.
    jpeg_error_mgr manager{};
    jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = {};
    bool cut = false;
};

void OnError(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    // libjpeg requires that error_exit does not return. The jump lands in the step that last
    // called setjmp, which then returns Broken with the text formatted above.
    std::longjmp(errors->jump, 1);
}

// Warnings are kept quiet; the one that says the data ended early fails
// the read at its end.
void OnMessage(j_common_ptr info, int level) {
    // When the bytes run out, libjpeg's memory source raises this warning and supplies an end
    // marker of its own, so decoding carries on and the flag is what records the loss.
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) reinterpret_cast<JpegErrors*>(info->err)->cut = true;
}

void OnProgress(j_common_ptr info) {
    // Scan 1000 still passes and scan 1001 raises a fatal error, which leaves through OnError like
    // any other. The scan number exists in the decompressor alone, hence the test before the cast.
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans)
        ERREXIT(info, JERR_NOT_COMPILED);
}

bool IsJpeg(const void* bytes, size_t size) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    return b && size >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

// The decompressor over the bytes, destroyed on every way out.
struct JpegReader {
    jpeg_decompress_struct info{};
    JpegErrors errors;
    jpeg_progress_mgr progress{};

    JpegReader() {
        info.err = jpeg_std_error(&errors.manager);
        errors.manager.error_exit = OnError;
        errors.manager.emit_message = OnMessage;
        progress.progress_monitor = OnProgress;
    }
    ~JpegReader() { jpeg_destroy_decompress(&info); }
    // info holds pointers to this object's own errors and progress, so a copy would still report
    // into the first one.
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;
};

// Step 1: the header. Ok with the size in out.
PictureStatus ReadHeader(JpegReader* reader, const void* bytes, size_t size, PictureSize* out) {
    if (setjmp(reader->errors.jump)) return PictureStatus::Broken;
    jpeg_create_decompress(&reader->info);
    // jpeg_create_decompress clears the struct except for err and client_data, so a monitor set
    // any earlier would be lost.
    reader->info.progress = &reader->progress;
    jpeg_mem_src(&reader->info, static_cast<const unsigned char*>(bytes), static_cast<unsigned long>(size));
    if (jpeg_read_header(&reader->info, TRUE) != JPEG_HEADER_OK) {
        std::snprintf(reader->errors.message, sizeof reader->errors.message, "no picture in the data");
        return PictureStatus::Broken;
    }
    if (reader->errors.cut) {
        std::snprintf(reader->errors.message, sizeof reader->errors.message, "the data ends inside the header");
        return PictureStatus::Cut;
    }
    const uint64_t width = reader->info.image_width, height = reader->info.image_height;
    if (!PicturePixelsFit(width, height, size + kPictureFramingAllowance, kPictureMaxInflation)) {
        std::snprintf(reader->errors.message, sizeof reader->errors.message,
                      "the picture is larger than its data allows");
        return PictureStatus::TooLarge;
    }
    out->width = int32_t(width);
    out->height = int32_t(height);
    return PictureStatus::Ok;
}

// Step 2: the rows, top first, into pixels the caller allocated.
PictureStatus ReadRows(JpegReader* reader, uint32_t* pixels, int32_t width) {
    // The jump target set by ReadHeader died when that function returned, so this step needs its
    // own before it calls libjpeg.
    if (setjmp(reader->errors.jump)) return PictureStatus::Broken;
    jpeg_decompress_struct& info = reader->info;
    // libjpeg can turn YCCK into CMYK but neither into RGB, so both come out as four ink bytes and
    // are converted below. Other pictures arrive as bytes B, G, R, 0xFF, which a little-endian
    // machine reads as 0xAARRGGBB.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    // The rows below are width words apart; a wider row or a larger pixel would write past its
    // place.
    if (info.output_width != JDIMENSION(width) || info.output_components != 4) {
        std::snprintf(reader->errors.message, sizeof reader->errors.message, "unexpected row layout");
        return PictureStatus::Broken;
    }
    while (info.output_scanline < info.output_height) {
        auto* row = pixels + size_t(info.output_scanline) * size_t(width);
        JSAMPROW rows[1] = {reinterpret_cast<JSAMPROW>(row)};
        // Leaving the loop early does not pass as success: jpeg_finish_decompress raises an error
        // while rows are missing, and the result is Broken.
        if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
        if (cmyk) {
            // Adobe's files store the inks inverted: each byte is 255 - ink.
            auto* bytes = reinterpret_cast<uint8_t*>(row);
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t* p = bytes + size_t(x) * 4;
                const uint32_t k = p[3];
                // Black scales each colour: stored bytes 255, 128, 0 with k = 128 give 128, 64 and
                // 0, so the pixel is 0xFF804000. All four bytes are read before row[x] overwrites
                // them in place.
                const uint32_t r = p[0] * k / 255, g = p[1] * k / 255, b = p[2] * k / 255;
                row[x] = 0xFF000000u | r << 16 | g << 8 | b;
            }
        }
    }
    jpeg_finish_decompress(&info);
    // Tested after the finish, because that call reads on to the end marker and may itself run out
    // of bytes.
    if (reader->errors.cut) {
        std::snprintf(reader->errors.message, sizeof reader->errors.message, "the data ends inside the picture");
        return PictureStatus::Cut;
    }
    return PictureStatus::Ok;
}

}  // namespace jpeg_io
}  // namespace

using namespace jpeg_io;

PictureResult QueryJpegSize(const void* bytes, size_t size, PictureSize* out) {
    if (!out) return MakePictureResult(PictureStatus::Broken, "no size to answer");
    *out = PictureSize{};
    if (!IsJpeg(bytes, size)) return MakePictureResult(PictureStatus::WrongKind, "not a JPEG picture");
    JpegReader reader;
    PictureSize found;
    const PictureStatus status = ReadHeader(&reader, bytes, size, &found);
    if (status != PictureStatus::Ok) return MakePictureResult(status, reader.errors.message);
    *out = found;
    return MakePictureResult(PictureStatus::Ok, "");
}

PictureResult ReadJpeg(const void* bytes, size_t size, Picture* picture) {
    if (!picture) return MakePictureResult(PictureStatus::Broken, "no picture to read into");
    *picture = Picture{};
    if (!IsJpeg(bytes, size)) return MakePictureResult(PictureStatus::WrongKind, "not a JPEG picture");
    JpegReader reader;
    PictureSize found;
    PictureStatus status = ReadHeader(&reader, bytes, size, &found);
    if (status != PictureStatus::Ok) return MakePictureResult(status, reader.errors.message);
    Picture out;
    // The pixels are allocated between the two steps, outside the functions that setjmp, and after
    // the size check has bounded them to 2^26 words (256 MiB).
    try {
        out.pixels.resize(size_t(found.width) * size_t(found.height));
    } catch (const std::bad_alloc&) {
        return MakePictureResult(PictureStatus::OutOfMemory, "out of memory");
    }
    status = ReadRows(&reader, out.pixels.data(), found.width);
    if (status != PictureStatus::Ok) return MakePictureResult(status, reader.errors.message);
    out.width = found.width;
    out.height = found.height;
    *picture = std::move(out);
    return MakePictureResult(PictureStatus::Ok, "");
}
