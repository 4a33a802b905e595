/*
 * Creates off-screen buffers and fills them with a picture read from disk. LoadPicture works in
 * stages, and a failure in one ends the call with false: find the file, read it, decode it to
 * 32-bit pixels, stretch those into a temporary array of the buffer's size, and only then write
 * them to the pixel map through Store. The buffer's pixels therefore stay as they were unless
 * every earlier stage has succeeded.
 */
#include "render/preview/MapBufferMaker.h"

#include <cstring>
#include <new>
#include <vector>

#include "engine/fileio/ReadBudget.h"
#include "engine/port/DualPathSpec.h"
#include "engine/scene/MapFileLookup.h"
#include "platform/pictures/Picture.h"
#include "platform/win32/Win32WholeFile.h"
#include "render/image/BlitContext.h"
#include "render/preview/OffscreenWorld.h"

namespace {

ImageDescriptor Describe32(uint32_t* pixels, int32_t width, int32_t height) {
    ImageDescriptor d;
    d.Init(reinterpret_cast<uint8_t*>(pixels), width * 4, width, height, 32, 32, 4, 1, 0);
    return d;
}

// One 0xAARRGGBB pixel in the pixel map's layout.
void Store(uint8_t* p, int32_t bits, uint32_t pixel) {
    switch (bits) {
        case 32: std::memcpy(p, &pixel, 4); break;
        case 24:
            p[0] = static_cast<uint8_t>(pixel >> 16), p[1] = static_cast<uint8_t>(pixel >> 8);
            p[2] = static_cast<uint8_t>(pixel);
            break;
        case 16: {
            // Five bits a channel, red highest, stored low byte first. 0xFFFF8000 gives red 31,
            // green 16 and blue 0, so v is 0x7E00 and the bytes are 00 7E.
            const uint32_t v = (pixel >> 19 & 31) << 10 | (pixel >> 11 & 31) << 5 | (pixel >> 3 & 31);
            p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(v >> 8);
            break;
        }
        // The weights add up to 256, so the shift brings white back to exactly 255; pure red gives
        // 255 x 77 >> 8 = 76.
        default:  // grey
            *p = static_cast<uint8_t>(((pixel >> 16 & 255) * 77 + (pixel >> 8 & 255) * 151 + (pixel & 255) * 28) >> 8);
    }
}

}  // namespace

OffscreenBuffer* MapBufferMaker::NewBuffer() { return new (std::nothrow) OffscreenWorld(); }

bool MapBufferMaker::LoadPicture(OffscreenBuffer* buffer, const DualPathSpec& file) {
    auto* world = dynamic_cast<OffscreenWorld*>(buffer);
    ToolboxPixelMap* map = world && world->world ? ToolboxWorldPixelMap(world->world) : nullptr;
    if (!map || !map->baseAddress || file.winPath[0] == '\0') return false;
    // Entries keep the map's name as the scene gives it: its file is looked
    // for in the Voriz folder as the import looks for it.
    char path[kDualPathBytes];
    if (!EngineMapFile(file.winPath, path)) return false;
    std::vector<uint8_t> bytes;
    if (!Win32ReadWholeFile(path, uint64_t(GetReadBudget()), &bytes)) return false;
    PictureSize size;
    if (!QueryPictureSize(bytes.data(), bytes.size(), &size).Ok() ||
        !CountFitsReadBudget(int64_t{size.width} * size.height, 4))
        return false;
    Picture picture;
    if (!ReadPicture(bytes.data(), bytes.size(), &picture).Ok()) return false;
    bytes = {};
    const int32_t width = map->bounds.right - map->bounds.left;
    const int32_t height = map->bounds.bottom - map->bounds.top;
    // Both sides must be positive before the casts to size_t, where a negative side would become a
    // huge count.
    if (width <= 0 || height <= 0) return false;
    std::vector<uint32_t> stretched;
    try {
        stretched.resize(size_t(width) * size_t(height));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const ImageDescriptor from = Describe32(picture.pixels.data(), picture.width, picture.height);
    const ImageDescriptor to = Describe32(stretched.data(), width, height);
    BlitContext blit;
    if (!blit.StretchBlit(to, nullptr, from, nullptr, 1, 0)) return false;
    ToolboxLockPixels(map);
    // The mask takes the flag bits off the row bytes, leaving the pitch in bytes.
    const int32_t pitch = map->rowBytes & kToolboxRowBytesMask;
    const int32_t step = map->pixelSize / 8;
    for (int32_t y = 0; y < height; ++y) {
        auto* row = static_cast<uint8_t*>(map->baseAddress) + int64_t{pitch} * y;
        for (int32_t x = 0; x < width; ++x)
            Store(row + int64_t{step} * x, map->pixelSize, stretched[size_t(y) * size_t(width) + size_t(x)]);
    }
    // The lock taken above is given back only if the world has no locked pixels out; their holder
    // still needs the address.
    if (!world->LockedPixels()) ToolboxUnlockPixels(map);
    return true;
}

MapBufferMaker* RendererMapBufferMaker() {
    static MapBufferMaker maker;
    return &maker;
}
