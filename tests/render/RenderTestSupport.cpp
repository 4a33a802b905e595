/*
 * Compares rendered pixels with stored references and leaves evidence on disk when they differ.
 * Images and window surfaces are first turned into a Picture, rows top to bottom, one 0xAARRGGBB
 * value a pixel. CompareWithReference then loads the expected Picture through ReadReference and
 * hands both to CompareImages, which stops at the first difference and writes the three pictures.
 * In regenerating mode the reference is overwritten and nothing is compared. Failures come back in
 * the result's matched and detail fields.
 */
#include "tests/render/RenderTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "platform/win32/Win32GdiTesting.h"
#include "render/image/DibImage.h"

namespace {

constexpr uint32_t kOpaque = 0xFF000000;

// Only the exact value "1" turns regeneration on. An unset variable gives a null pointer, which
// must be tested before the string is built.
bool Regenerating() {
    const char* value = std::getenv("VORIZ_REGENERATE_REFERENCES");
    return value && std::string(value) == "1";
}

bool IsGrid(const std::string& path) { return std::filesystem::path(path).extension() == ".txt"; }

bool WritePicture(const Picture& picture, const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!WritePng(picture, &bytes).Ok()) return false;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// The inverse of the grid branch in ReadReference. A failed open needs no test of its own, because
// the stream stays failed and the final return reports it.
bool WriteGrid(const Picture& picture, const std::string& path) {
    std::ofstream out(path);
    for (int32_t y = 0; y < picture.height; ++y) {
        // The separator goes out before setw, because a width applies only to the next item
        // written and would otherwise pad the separator.
        for (int32_t x = 0; x < picture.width; ++x)
            out << (x ? " " : "") << std::hex << std::setw(6) << std::setfill('0') << (picture.At(x, y) & 0xFFFFFF);
        out << "\n";
    }
    return bool(out);
}

// Signed, so that the difference of two channels can go below zero before std::abs.
int32_t Channel(uint32_t pixel, int shift) { return int32_t((pixel >> shift) & 0xFF); }

}  // namespace

Picture PictureOfImage(const DibImage& image) {
    Picture picture;
    picture.width = image.width;
    picture.height = image.height;
    // A negative side would become a huge size_t, so it counts as 0 here, and the loops below then
    // do not run.
    picture.pixels.resize(size_t(std::max(0, image.width)) * size_t(std::max(0, image.height)));
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x) {
            uint8_t bgra[4];
            image.GetPixel(x, y, bgra);
            // The bytes come as blue, green, red, so 30 20 10 (hex) becomes 0xFF102030. The fourth
            // byte is dropped and alpha is always 255.
            picture.pixels[size_t(y) * size_t(image.width) + size_t(x)] =
                kOpaque | (uint32_t{bgra[2]} << 16) | (uint32_t{bgra[1]} << 8) | bgra[0];
        }
    return picture;
}

Picture PictureOfSurface(void* window, int32_t width, int32_t height) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            picture.pixels[size_t(y) * size_t(width) + size_t(x)] =
                kOpaque | Win32SurfacePixel(static_cast<HWND>(window), x, y);
    return picture;
}

bool ReadReference(const std::string& path, Picture* picture, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot open " + path;
        return false;
    }
    if (!IsGrid(path)) {
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const PictureResult r = ReadPng(bytes.data(), bytes.size(), picture);
        if (!r.Ok()) *error = path + ": " + r.message;
        return r.Ok();
    }
    *picture = Picture{};
    std::string line;
    while (std::getline(in, line)) {
        // Blank and comment lines are skipped before counting, so they add no row. The '#' counts
        // only as the first character of the line.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string word;
        int32_t count = 0;
        while (words >> word) {
            picture->pixels.push_back(kOpaque | uint32_t(std::stoul(word, nullptr, 16)));
            ++count;
        }
        // The first row has nothing to match and sets the width; each later row must have the same
        // count, which keeps pixels.size() equal to width times height.
        if (picture->height > 0 && count != picture->width) {
            *error = path + ": rows of different lengths";
            return false;
        }
        picture->width = count;
        ++picture->height;
    }
    return true;
}

ImageComparison CompareImages(const Picture& actual, const Picture& expected, int32_t tolerance,
                              const std::string& name, const std::string& outputFolder) {
    ImageComparison result;
    if (actual.width != expected.width || actual.height != expected.height) {
        std::ostringstream text;
        text << "size " << actual.width << " x " << actual.height << ", expected " << expected.width << " x "
             << expected.height;
        result.detail = text.str();
    } else {
        // Assumed equal until a channel differs by more than the tolerance, so two empty pictures
        // of the same size match.
        result.matched = true;
        for (int32_t y = 0; y < actual.height && result.matched; ++y)
            for (int32_t x = 0; x < actual.width && result.matched; ++x)
                for (int shift : {16, 8, 0}) {
                    const int32_t a = Channel(actual.At(x, y), shift), e = Channel(expected.At(x, y), shift);
                    if (std::abs(a - e) > tolerance) {
                        std::ostringstream text;
                        text << "pixel (" << x << ", " << y << ") is " << std::hex << (actual.At(x, y) & 0xFFFFFF)
                             << ", expected " << (expected.At(x, y) & 0xFFFFFF) << std::dec << " (tolerance "
                             << tolerance << ")";
                        result.detail = text.str();
                        // The break leaves only the channel loop; clearing matched is what ends
                        // the two outer loops, so detail names the first bad pixel in row order.
                        result.matched = false;
                        break;
                    }
                }
    }
    if (result.matched) return result;
    std::filesystem::create_directories(outputFolder);
    const std::string base = (std::filesystem::path(outputFolder) / name).string();
    result.actualPath = base + "-actual.png";
    result.expectedPath = base + "-expected.png";
    result.differencePath = base + "-difference.png";
    Picture difference;
    // Covers both pictures when their sizes differ, so 3 x 2 against 2 x 4 gives 3 x 4.
    difference.width = std::max(actual.width, expected.width);
    difference.height = std::max(actual.height, expected.height);
    difference.pixels.assign(size_t(difference.width) * size_t(difference.height), kOpaque);
    for (int32_t y = 0; y < difference.height; ++y)
        for (int32_t x = 0; x < difference.width; ++x) {
            const bool inA = x < actual.width && y < actual.height, inE = x < expected.width && y < expected.height;
            uint32_t pixel = kOpaque;
            for (int shift : {16, 8, 0}) {
                const int32_t a = inA ? Channel(actual.At(x, y), shift) : 0;
                const int32_t e = inE ? Channel(expected.At(x, y), shift) : 0;
                // Where only one picture has a pixel, all three channels count as fully different
                // and the pixel comes out white.
                const int32_t d = (inA && inE) ? std::abs(a - e) : 255;
                // Equal channels stay 0 and the smallest difference is lifted well clear of black:
                // 1 gives 68, 8 gives 96, and 48 or more gives 255. The tolerance plays no part
                // here, so accepted differences show too.
                pixel |= uint32_t(d ? std::min(255, 64 + d * 4) : 0) << shift;
            }
            difference.pixels[size_t(y) * size_t(difference.width) + size_t(x)] = pixel;
        }
    // A path is kept only if its file was written; an empty picture or a failed write clears it.
    if (!(actual.width > 0 && WritePicture(actual, result.actualPath))) result.actualPath.clear();
    if (!(expected.width > 0 && WritePicture(expected, result.expectedPath))) result.expectedPath.clear();
    if (!(difference.width > 0 && WritePicture(difference, result.differencePath))) result.differencePath.clear();
    result.detail += "; written: " + result.actualPath + ", " + result.expectedPath + ", " + result.differencePath;
    return result;
}

ImageComparison CompareWithReference(const Picture& actual, const std::string& reference, int32_t tolerance) {
    const std::string path = std::string(VORIZ_TEST_DATA) + "/render/" + reference;
    // Comes before any reading, so a reference that does not exist yet can be created. The match
    // then reports only whether the write succeeded.
    if (Regenerating()) {
        ImageComparison result;
        result.matched = IsGrid(path) ? WriteGrid(actual, path) : WritePicture(actual, path);
        result.detail = "regenerated " + path;
        return result;
    }
    Picture expected;
    std::string error;
    if (!ReadReference(path, &expected, &error)) {
        ImageComparison result;
        result.detail = error;
        return result;
    }
    // The stem names the output, so "006-default-shade-image.png" leads to
    // "006-default-shade-image-actual.png".
    const std::string name = std::filesystem::path(reference).stem().string();
    return CompareImages(actual, expected, tolerance, name, VORIZ_RENDER_MISMATCHES);
}
