/*
 * Makes scaled or converted copies of textures by running one or more stretches between
 * descriptors. Depth decides the path: 32-bit pixels go through the blit context, 8-bit texture
 * copies through a nearest-texel loop, and heights through 32-bit work images when their size
 * changes. Images made on the way are held by a smart pointer, so each early return frees them.
 */
#include "render/image/TextureCopies.h"

#include <memory>

#include "render/image/BlitContext.h"
#include "render/image/DibImage.h"
#include "render/image/ImageAccess.h"

namespace {

constexpr int32_t kFixedOne = 1 << 16;

struct DibDeleter {
    void operator()(DibImage* image) const { delete image; }
};
using DibHolder = std::unique_ptr<DibImage, DibDeleter>;

// An image that reports itself invalid is deleted here, so callers need to test for null alone.
DibHolder NewImage(int32_t width, int32_t height, int32_t depth, uint8_t topDown) {
    DibHolder image(new DibImage(width, height, depth, topDown, 0));
    if (image && !image->valid) image.reset();
    return image;
}

bool Stretch(const ImageDescriptor& destination, const ImageDescriptor& source) {
    BlitContext blit;
    return blit.StretchBlit(destination, nullptr, source, nullptr, 1, 0);
}

// Destination texel (x, y) = source texel (x x sw / dw, y x sh / dh), in
// 16.16 steps.
bool ScaleNearest8(const ImageDescriptor& destination, const ImageDescriptor& source) {
    // Five texels onto four give a step of 81920, and x = 3 reads texel 245760 >> 16 = 3. The step
    // is rounded down, so the last read stays below the source side; 64 bits keep side x 65536
    // from overflowing.
    const int64_t stepX = int64_t{source.width} * kFixedOne / destination.width;
    const int64_t stepY = int64_t{source.height} * kFixedOne / destination.height;
    for (int32_t y = 0; y < destination.height; ++y) {
        const auto sy = static_cast<int32_t>((y * stepY) >> 16);
        uint8_t* out = destination.PixelAddress(0, y);
        const uint8_t* in = source.PixelAddress(0, sy);
        for (int32_t x = 0; x < destination.width; ++x)
            out[x * destination.bytesPerPixel] = in[((x * stepX) >> 16) * source.bytesPerPixel];
    }
    return true;
}

}  // namespace

bool HasPowerOfTwoSides(const ImageDescriptor& image) {
    return IsPowerOfTwo(image.width) && IsPowerOfTwo(image.height);
}

bool ScaleTextureInto(const ImageDescriptor& destination, const ImageDescriptor& source) {
    if (!IsUsable(destination) || !IsUsable(source) || destination.depth != source.depth) return false;
    if (source.depth == 32) return Stretch(destination, source);
    if (source.depth == 8) return ScaleNearest8(destination, source);
    return false;
}

DibImage* MakePowerOfTwoCopy(const ImageDescriptor& image) {
    if (!IsUsable(image) || (image.depth != 8 && image.depth != 32)) return nullptr;
    DibHolder copy =
        NewImage(PowerOfTwoAtMost(image.width), PowerOfTwoAtMost(image.height), image.depth, image.IsTopDown() ? 1 : 0);
    // A failed scaling deletes the copy on return; after release the caller owns it.
    if (!copy || !ScaleTextureInto(copy->descriptor, image)) return nullptr;
    return copy.release();
}

bool FillHeightImage(const ImageDescriptor& heights, const ImageDescriptor& source) {
    if (!IsUsable(heights) || !IsUsable(source) || heights.depth != 8) return false;
    if (source.depth != 8 && source.depth != 32) return false;
    // With equal sizes one stretch does the depth conversion and no work image is needed.
    if (heights.width == source.width && heights.height == source.height) return Stretch(heights, source);
    // The smooth stretch works on 32-bit pixels: grey heights are widened
    // first (g becomes g, g, g, which the grey conversion gives back).
    DibHolder wide;
    const ImageDescriptor* colour = &source;
    if (source.depth == 8) {
        wide = NewImage(source.width, source.height, 32, 1);
        // wide is declared outside this branch because colour points into it until the last
        // stretch.
        if (!wide || !Stretch(wide->descriptor, source)) return false;
        colour = &wide->descriptor;
    }
    DibHolder scaled = NewImage(heights.width, heights.height, 32, 1);
    // Scaling is done at 32 bits first, then the result is converted to 8 bits at equal size; the
    // first failure skips the rest.
    return scaled && Stretch(scaled->descriptor, *colour) && Stretch(heights, scaled->descriptor);
}
