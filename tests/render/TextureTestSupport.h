// Support of the texture-binding tests: a render context under the moving
// port allocator with counted span choices, a 32-bit target, textures that
// the test owns, and lines drawn through the context's pipelines.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "render/context/SortedIdTable.h"
#include "render/image/DibImage.h"
#include "render/image/MipChain.h"
#include "tests/render/VertexTestSupport.h"

class TextureContextTest : public VertexContextTest {
protected:
    static constexpr int32_t kSide = 32;

    void SetUp() override {
        VertexContextTest::SetUp();
        chooses().clear();
        for (SpanRasterizer* r : context->PolygonRasterizers()) r->chooseHook = &CountingHook;
        context->RechooseAll();
        oneRound = AllChooses();
        target = new DibImage(kSide, kSide, 32, 1, 0);
        ASSERT_TRUE(target->valid);
        context->SetColorTarget(&target->descriptor);
        chooses().clear();
    }
    void TearDown() override {
        // The images are blocks of the fixture's allocator, and bound ones
        // are read until the context goes.
        if (context) context->Release();
        context = nullptr;
        for (DibImage* image : images) delete image;
        delete target;
        VertexContextTest::TearDown();
    }

    static std::map<const RasterContext*, int32_t>& chooses() {
        static std::map<const RasterContext*, int32_t> counts;
        return counts;
    }
    static int32_t CountingHook(RasterContext* r) {
        ++chooses()[r];
        return 0;
    }
    static int32_t AllChooses() {
        int32_t n = 0;
        for (const auto& [r, count] : chooses()) n += count;
        return n;
    }

    // A texture of the given size and depth, texel (x, y) = red 8x, green
    // 8y, blue 0x40 (32-bit) or x + 16y (8-bit); other depths unfilled.
    DibImage* Texture(int32_t w, int32_t h, int32_t depth = 32) {
        auto* image = new DibImage(w, h, depth, 1, 0);
        EXPECT_TRUE(image && image->valid);
        images.push_back(image);
        // Other depths stay as they are made.
        if (depth != 8 && depth != 32) return image;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                uint8_t* p = image->descriptor.PixelAddress(x, y);
                if (depth == 8) {
                    *p = static_cast<uint8_t>(x + 16 * y);
                } else {
                    const uint32_t v = (uint32_t(8 * x) & 0xFF) << 16 | (uint32_t(8 * y) & 0xFF) << 8 | 0x40;
                    std::memcpy(p, &v, 4);
                }
            }
        return image;
    }
    MipChain* Chain() const { return static_cast<MipChain*>(context->textures.textureEntry); }

    // Places the vertices (x, y, 0) of [-1, 1] over the target: screen
    // (14 x + 16, -14 y + 16) at eye depth 5.
    bool Place(const std::vector<float>& xyz, const std::vector<float>& uv, const std::vector<float>& normals) {
        const auto n = static_cast<int32_t>(xyz.size() / 3);
        context->SetVertexSource(xyz.data(), 3, n);
        context->SetTexCoordSource(uv.empty() ? nullptr : uv.data(), 2, uv.empty() ? 0 : n);
        context->SetNormalSource(normals.empty() ? nullptr : normals.data(), 3, normals.empty() ? 0 : n);
        const Matrix4 view{{70, 0, 0, 0, 0, -70, 0, 0, 0, 0, 0, 1, 0, 0, 0, 5}};
        if (!context->SetObjectTransform(view, one, Vec3{16, 16, 0}, false)) return false;
        if (!uv.empty() && !context->LoadTexCoords()) return false;
        if (!normals.empty()) context->ComputeShadeCoords(identity);
        return true;
    }
    uint32_t Pixel(int32_t x, int32_t y) const {
        uint32_t v;
        std::memcpy(&v, target->descriptor.PixelAddress(x, y), 4);
        return v & 0xFFFFFFu;
    }
    // Pixels of the target that are not black.
    int32_t Lit() const {
        int32_t n = 0;
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x) n += Pixel(x, y) != 0;
        return n;
    }
    void Blank() { std::memset(target->descriptor.pixels, 0, size_t(target->descriptor.pitch) * kSide); }

    DibImage* target = nullptr;
    std::vector<DibImage*> images;
    int32_t oneRound = 0;
};
