// Helpers of the background movie tests: the movie fixtures, movie files in
// a test folder, described as the movie settings name them, and a small
// surface to draw frames into.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/toolbox/ToolboxCatalog.h"
#include "platform/toolbox/ToolboxScreen.h"
#include "platform/toolbox/ToolboxText.h"
#include "platform/win32/Win32Gdi.h"
#include "tests/platform/win32/Win32TestFolder.h"

// A movie of tests/data/movie (made by ffmpeg, see make-movies.sh).
inline std::string MovieFixture(const std::string& name) {
    std::ifstream in(std::string(VORIZ_TEST_DATA) + "/movie/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes bytes as Movies\name of the folder and describes the file by the
// Movies folder's volume and id and the name.
inline ToolboxFileSpec WriteMovieFile(Win32TestFolder& folder, const std::string& bytes, const std::string& name) {
    folder.MakeFile("Movies/" + name, bytes);
    unsigned char folderName[256];
    ToolboxCToLengthPrefixed(folder.Win("Movies").c_str(), folderName);
    CatalogRecord record;
    record.name = folderName;
    EXPECT_EQ(ToolboxResolvePath(&record, 0), 0);
    ToolboxFileSpec spec;
    spec.volume = record.volume;
    spec.parentId = record.folderId;
    ToolboxCToLengthPrefixed(name.c_str(), spec.name);
    return spec;
}

// A 4 x 4 top-down 32-bit surface behind a memory DC, described as a
// direct pixel map with pixels and a table; cleared to kBlank.
class MovieSurface {
public:
    static constexpr uint32_t kBlank = 0xEE;

    MovieSurface() {
        BITMAPINFO info{};
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = 4;
        info.bmiHeader.biHeight = -4;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        EXPECT_NE(bitmap_, nullptr);
        pixels_ = static_cast<uint32_t*>(bits);
        map.baseAddress = bits;
        map.rowBytes = 16;
        map.bounds = ToolboxRect{0, 0, 4, 4};
        map.direct = true;
        map.table = &table_;
        map.context = CreateCompatibleDC(nullptr);
        SelectObject(map.context, bitmap_);
        Clear();
    }
    ~MovieSurface() {
        DeleteDC(map.context);
        DeleteObject(bitmap_);
    }
    MovieSurface(const MovieSurface&) = delete;
    MovieSurface& operator=(const MovieSurface&) = delete;

    void Clear() { std::fill(pixels_, pixels_ + 16, kBlank); }
    // The 16 pixels, rows from the top.
    std::vector<uint32_t> Pixels() const { return std::vector<uint32_t>(pixels_, pixels_ + 16); }

    ToolboxPixelMap map;

private:
    HBITMAP bitmap_ = nullptr;
    uint32_t* pixels_ = nullptr;
    uint32_t table_ = 0;
};

// A 2 x 2 frame of 24-bit pixels stored bottom row first: the picture seen
// from the top is topLeft, topRight over bottomLeft, bottomRight (0xRRGGBB).
inline std::string Frame24(uint32_t topLeft, uint32_t topRight, uint32_t bottomLeft, uint32_t bottomRight) {
    auto row = [](uint32_t left, uint32_t right) {
        std::string out;
        for (uint32_t p : {left, right}) {
            out += static_cast<char>(p & 0xFF);
            out += static_cast<char>((p >> 8) & 0xFF);
            out += static_cast<char>((p >> 16) & 0xFF);
        }
        return out + std::string(2, '\0');  // rows of 4-byte multiples
    };
    return row(bottomLeft, bottomRight) + row(topLeft, topRight);
}
