// Render test support: images compared with numbered reference pictures in
// tests/data/render/ ("NNN-what-it-shows.png", or ".txt" text grids for
// small ones; a regression is named after its fault).
//
// A text grid holds one row of pixels a line, each pixel six hex digits
// RRGGBB, separated by blanks; '#' starts a comment line.
//
// Comparison is per channel (red, green, blue; alpha is not compared) with
// a tolerance the test states: 0 wherever the arithmetic is exact integer
// arithmetic. A mismatch writes NAME-actual.png, NAME-expected.png and
// NAME-difference.png (the absolute channel differences, scaled so that
// any difference shows) into the output folder and names them.
//
// With VORIZ_REGENERATE_REFERENCES=1 in the environment (CI never sets it),
// a comparison writes the actual image as the reference instead (a PNG,
// or a grid when the reference is a grid) and passes; inspect the new
// references before committing them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/pictures/PngPicture.h"

class DibImage;

struct ImageComparison {
    bool matched = false;
    std::string detail;  // the first difference, or why nothing was compared
    std::string actualPath, expectedPath, differencePath;  // written on a mismatch
};

// The pixels of a 24- or 32-bit image as a picture (alpha 255 for 24-bit).
Picture PictureOfImage(const DibImage& image);
// The surface of a window (null: the screen) as a picture of that size.
Picture PictureOfSurface(void* window, int32_t width, int32_t height);

bool ReadReference(const std::string& path, Picture* picture, std::string* error);
ImageComparison CompareImages(const Picture& actual, const Picture& expected, int32_t tolerance,
                              const std::string& name, const std::string& outputFolder);
// Compares with tests/data/render/<reference>, writing mismatches into the
// build's render-mismatches folder.
ImageComparison CompareWithReference(const Picture& actual, const std::string& reference, int32_t tolerance);

#define EXPECT_MATCHES_REFERENCE(picture, reference, tolerance)                             \
    do {                                                                                    \
        const ImageComparison comparison_ = CompareWithReference(picture, reference, tolerance); \
        EXPECT_TRUE(comparison_.matched) << reference << ": " << comparison_.detail;        \
    } while (false)
