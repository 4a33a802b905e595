// Small images for the image-library tests: a descriptor over a vector that
// holds exactly the image's rows (so that a read past the end shows under
// AddressSanitizer), with pixel access by value.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/port/ImageDescriptor.h"
#include "engine/port/PortContext.h"
#include "engine/port/PortMemory.h"

struct TestImage {
    std::vector<uint8_t> memory;
    ImageDescriptor d;

    // pitch 0: rows packed; depth 8, 16, 24 or 32.
    TestImage(int32_t width, int32_t height, int32_t depth, bool topDown = true, int32_t pitch = 0) {
        const int32_t bytes = depth / 8;
        if (pitch == 0) pitch = width * bytes;
        memory.assign(size_t(pitch) * size_t(height), 0);
        d.Init(memory.data(), pitch, width, height, depth, depth, bytes, topDown ? 1 : 0, 0);
    }
    // Pixel (x, y): the whole 8-, 16- or 32-bit value; for 24 bits the
    // bytes in memory order as 0x00AABBCC.
    uint32_t Get(int32_t x, int32_t y) const {
        const uint8_t* p = d.PixelAddress(x, y);
        uint32_t v = 0;
        if (d.depth == 24) return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        std::memcpy(&v, p, size_t(d.bytesPerPixel));
        return v;
    }
    void Set(int32_t x, int32_t y, uint32_t v) {
        uint8_t* p = d.PixelAddress(x, y);
        if (d.depth == 24) {
            p[0] = uint8_t(v >> 16);
            p[1] = uint8_t(v >> 8);
            p[2] = uint8_t(v);
            return;
        }
        std::memcpy(p, &v, size_t(d.bytesPerPixel));
    }
    void FillWith(const std::function<uint32_t(int32_t, int32_t)>& value) {
        for (int32_t y = 0; y < d.height; ++y)
            for (int32_t x = 0; x < d.width; ++x) Set(x, y, value(x, y));
    }
    std::vector<uint32_t> Pixels() const {
        std::vector<uint32_t> out;
        for (int32_t y = 0; y < d.height; ++y)
            for (int32_t x = 0; x < d.width; ++x) out.push_back(Get(x, y));
        return out;
    }
};

// A pixel whose four bytes are distinct functions of (x, y).
inline uint32_t PatternPixel(int32_t x, int32_t y) {
    return (uint32_t(x * 7 + y * 3 + 1) & 0xFF) << 24 | (uint32_t(x * 11 + 5) & 0xFF) << 16 |
           (uint32_t(y * 13 + 9) & 0xFF) << 8 | (uint32_t(x * y + 17) & 0xFF);
}

// Port blocks are refused while it lives; blocks made before keep their own
// allocator, so nothing may be freed through it.
class RefusingPortBlocks {
public:
    RefusingPortBlocks() {
        PortMemoryFunctions table;
        table.NewPointer = [](int32_t, uint8_t) -> void* { return nullptr; };
        table.DisposePointer = [](void*) {};
        table.PointerSize = [](void*) -> int32_t { return 0; };
        table.enabled = 1;
        installed_ = SetPortAllocator(&table);
    }
    RefusingPortBlocks(const RefusingPortBlocks&) = delete;
    RefusingPortBlocks& operator=(const RefusingPortBlocks&) = delete;
    ~RefusingPortBlocks() {
        if (installed_) PortContextUnregister();
    }
    bool Installed() const { return installed_; }

private:
    bool installed_ = false;
};
