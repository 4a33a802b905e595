/*
 * Writes small pictures as TIFF, JPEG, BMP and palette PNG bytes for tests to read back. The
 * channel helpers split each 0xAARRGGBB word into the order a format wants. JPEG, PNG and BMP are
 * built in memory, while TIFF goes through a temporary file that ReadWhole loads and deletes.
 * GradientPicture supplies input with predictable pixels.
 */
#include "platform/pictures/PictureEncodersTesting.h"

#include <cstdio>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

uint8_t Red(uint32_t p) { return uint8_t(p >> 16); }
uint8_t Green(uint32_t p) { return uint8_t(p >> 8); }
uint8_t Blue(uint32_t p) { return uint8_t(p); }
uint8_t Alpha(uint32_t p) { return uint8_t(p >> 24); }

void Put16(std::vector<uint8_t>* out, uint32_t v) {
    out->push_back(uint8_t(v));
    out->push_back(uint8_t(v >> 8));
}
// Low half first, so the bytes come out little-endian as BMP wants them: 0x01020304 is stored as
// 04 03 02 01.
void Put32(std::vector<uint8_t>* out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// libtiff writes to a file: a temporary one, read back whole.
std::vector<uint8_t> ReadWhole(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    // Removed even when the file could not be opened; the result is then empty.
    std::remove(path.c_str());
    return bytes;
}

}  // namespace

Picture GradientPicture(int32_t width, int32_t height) {
    Picture p;
    p.width = width;
    p.height = height;
    // Red runs from 0 to 255 across the width and green down the height: a width of 5 gives reds
    // 0, 63, 127, 191 and 255. A side of 1 divides by 1 instead of 0. Blue is x + y and wraps
    // after 255.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            p.pixels.push_back(0xFF000000u | uint32_t((x * 255) / (width > 1 ? width - 1 : 1)) << 16 |
                               uint32_t((y * 255) / (height > 1 ? height - 1 : 1)) << 8 | uint32_t((x + y) & 0xFF));
    return p;
}

std::vector<uint8_t> EncodeTiff(const Picture& picture, TiffLayout layout) {
    // In the temporary folder (TMPDIR), as every file of the tests.
    std::error_code error;
    std::string name = (std::filesystem::temp_directory_path(error) / "voriz-tiff-XXXXXX").string();
    // Checked before mkstemp, since on failure the folder is empty and the name would point into
    // the working directory.
    if (error) return {};
    // mkstemp replaces the X's in place, so name holds the real path from here on.
    const int fd = mkstemp(name.data());
    if (fd < 0) return {};
    TIFF* tiff = TIFFFdOpen(fd, name.c_str(), "w");
    if (!tiff) {
        // Without a TIFF handle the descriptor is still this function's to close; otherwise
        // TIFFClose does it.
        close(fd);
        std::remove(name.c_str());
        return {};
    }
    const auto w = uint32_t(picture.width), h = uint32_t(picture.height);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // The defaults fit RgbStrips and RgbDeflate, which take the default branch. The tags, the
    // sample lambda and the buffer sizes all follow from these two values.
    uint16_t samples = 3, bits = 8;
    switch (layout) {
        case TiffLayout::RgbaTiles: samples = 4; break;
        case TiffLayout::Palette:
        case TiffLayout::Grey: samples = 1; break;
        case TiffLayout::Rgb16: bits = 16; break;
        default: break;
    }
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout == TiffLayout::RgbDeflate ? COMPRESSION_ADOBE_DEFLATE : COMPRESSION_NONE);
    if (layout == TiffLayout::Palette) {
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
        static uint16_t map[256];
        // TIFF colour maps hold 16-bit values, and 257 spreads a byte over the full range: 1
        // becomes 0x0101 and 255 becomes 65535. Entry i is therefore grey level i, which lets the
        // green channel serve as the index.
        for (uint32_t i = 0; i < 256; ++i) map[i] = uint16_t(i * 257);
        TIFFSetField(tiff, TIFFTAG_COLORMAP, map, map, map);
    } else {
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    }
    // The fourth sample has to be declared as alpha. Unassociated means that the colours are not
    // multiplied by it, as in Picture.
    if (samples == 4) {
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    // Gives sample s of a pixel as the layout stores it. One-sample layouts take green; at 16 bits
    // 0x80 becomes 0x8080.
    auto sample = [&](uint32_t x, uint32_t y, uint32_t s) -> uint32_t {
        const uint32_t p = picture.pixels[size_t(y) * w + x];
        if (samples == 1) return Green(p);
        const uint8_t v = s == 0 ? Red(p) : s == 1 ? Green(p) : s == 2 ? Blue(p) : Alpha(p);
        return bits == 16 ? v * 257u : v;
    };
    const size_t bytesPerSample = bits / 8;
    if (layout == TiffLayout::RgbaTiles) {
        // TIFF wants tile sides that are multiples of 16. Only 8-bit samples come this way, so the
        // buffer counts one byte for each.
        const uint32_t tile = 16;
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, tile);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, tile);
        std::vector<uint8_t> buffer(tile * tile * samples);
        for (uint32_t ty = 0; ty < h; ty += tile)
            for (uint32_t tx = 0; tx < w; tx += tile) {
                // Tiles at the right and bottom edges are partly outside the picture; clearing
                // keeps the previous tile's pixels out of them. A 20 x 20 picture takes four
                // tiles, and the last holds just 4 x 4 real pixels.
                std::fill(buffer.begin(), buffer.end(), 0);
                for (uint32_t y = 0; y < tile && ty + y < h; ++y)
                    for (uint32_t x = 0; x < tile && tx + x < w; ++x)
                        for (uint32_t s = 0; s < samples; ++s)
                            buffer[(y * tile + x) * samples + s] = uint8_t(sample(tx + x, ty + y, s));
                TIFFWriteTile(tiff, buffer.data(), tx, ty, 0, 0);
            }
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 4u);
        std::vector<uint8_t> row(size_t(w) * samples * bytesPerSample);
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x)
                for (uint32_t s = 0; s < samples; ++s) {
                    const uint32_t v = sample(x, y, s);
                    // Byte offset in the row: for 16-bit RGB, sample 1 of pixel 2 is at (2 * 3 +
                    // 1) * 2 = 14.
                    const size_t at = (size_t(x) * samples + s) * bytesPerSample;
                    if (bits == 16) std::memcpy(row.data() + at, &v, 2);  // native order, as libtiff expects
                    else row[at] = uint8_t(v);
                }
            TIFFWriteScanline(tiff, row.data(), y, 0);
        }
    }
    // Closing writes out the directory and what is still buffered, so it must come before the file
    // is read back.
    TIFFClose(tiff);
    return ReadWhole(name);
}

std::vector<uint8_t> EncodeJpeg(const Picture& picture, bool grey, bool progressive) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The standard error manager ends the process on a fatal error, so there is no failure path
    // below.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer libjpeg allocates one and enlarges it as needed. The pointer and size are
    // final after jpeg_finish_compress, and the memory is the caller's to free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(picture.width);
    info.image_height = JDIMENSION(picture.height);
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; quality and progression then
    // change the defaults and must follow.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    // Sized for three samples a pixel; a grey row uses the first third.
    std::vector<uint8_t> row(size_t(picture.width) * 3);
    while (info.next_scanline < info.image_height) {
        const uint32_t y = info.next_scanline;
        for (int32_t x = 0; x < picture.width; ++x) {
            const uint32_t p = picture.At(x, int32_t(y));
            if (grey) {
                row[size_t(x)] = Green(p);
            } else {
                row[size_t(x) * 3] = Red(p);
                row[size_t(x) * 3 + 1] = Green(p);
                row[size_t(x) * 3 + 2] = Blue(p);
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    // jpeg_destroy_compress leaves the output buffer alone, so it is freed here, once copied.
    std::free(buffer);
    return out;
}

std::vector<uint8_t> EncodeBmp(const Picture& picture, int32_t bits, bool topDown) {
    // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) /
    // 32 = 4 words, so 16 bytes for 15 of pixels.
    const uint32_t pitch = (uint32_t(picture.width) * uint32_t(bits) + 31) / 32 * 4;
    const uint32_t pixelBytes = pitch * uint32_t(picture.height);
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    // 54 is the 14-byte file header plus the 40-byte info header, and so also the offset of the
    // pixels written below.
    Put32(&out, 54 + pixelBytes);
    Put32(&out, 0);
    Put32(&out, 54);
    Put32(&out, 40);
    Put32(&out, uint32_t(picture.width));
    // A negative height marks rows stored top first: -3 is written as 0xFFFFFFFD.
    Put32(&out, topDown ? uint32_t(-picture.height) : uint32_t(picture.height));
    Put16(&out, 1);
    Put16(&out, uint32_t(bits));
    Put32(&out, 0);
    Put32(&out, pixelBytes);
    Put32(&out, 2835);
    Put32(&out, 2835);
    Put32(&out, 0);
    Put32(&out, 0);
    for (int32_t i = 0; i < picture.height; ++i) {
        // Bottom first, a picture of height 3 writes rows 2, 1, 0.
        const int32_t y = topDown ? i : picture.height - 1 - i;
        const size_t start = out.size();
        for (int32_t x = 0; x < picture.width; ++x) {
            const uint32_t p = picture.At(x, y);
            out.push_back(Blue(p));
            out.push_back(Green(p));
            out.push_back(Red(p));
            if (bits == 32) out.push_back(Alpha(p));
        }
        // Fills the row up to the pitch with zeros.
        out.resize(start + pitch, 0);
    }
    return out;
}

namespace {
void AppendPng(png_structp png, png_bytep data, png_size_t count) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}
// Given to libpng because a null flush function would select its default, which treats the io
// pointer as a FILE.
void FlushPng(png_structp) {}
}  // namespace

std::vector<uint8_t> EncodePalettePng(const std::vector<uint32_t>& colours, const std::vector<uint8_t>& indices,
                                      int32_t width, int32_t height) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, AppendPng, FlushPng);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> entries;
    // The alpha of the colours is dropped, as a palette entry has none and no transparency chunk
    // is written.
    for (uint32_t c : colours) entries.push_back(png_color{Red(c), Green(c), Blue(c)});
    png_set_PLTE(png, info, entries.data(), int(entries.size()));
    png_write_info(png, info);
    // One byte an index, so indices must hold at least width x height of them.
    for (int32_t y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(indices.data() + size_t(y) * size_t(width)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}
