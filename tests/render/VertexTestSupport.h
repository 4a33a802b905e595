// Support of the vertex-array and transform tests: a port allocator whose
// resizes always move and which refuses requests once its allowance is
// spent, pipelines that count the draws reaching them, and a fixture that
// makes a render context under that allocator.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "base/ProcessState.h"
#include "engine/port/PortContext.h"
#include "engine/port/PortMemory.h"
#include "render/context/RenderContext.h"
#include "render/context/RenderState.h"

// Blocks carry their size in a 16-byte header.
class MovingPortBlocks {
public:
    MovingPortBlocks() {
        PortMemoryFunctions table;
        table.NewPointer = &New;
        table.DisposePointer = &Dispose;
        table.ResizePointer = &Resize;
        table.PointerSize = &Size;
        table.enabled = 1;
        allowance = -1;
        installed_ = SetPortAllocator(&table);
    }
    MovingPortBlocks(const MovingPortBlocks&) = delete;
    MovingPortBlocks& operator=(const MovingPortBlocks&) = delete;
    ~MovingPortBlocks() {
        if (installed_) PortContextUnregister();
    }
    bool Installed() const { return installed_; }

    // Requests (new or resize) still granted; -1: every one.
    static inline int32_t allowance = -1;

private:
    static constexpr size_t kHeader = 16;
    static bool Grant() {
        if (allowance == 0) return false;
        if (allowance > 0) --allowance;
        return true;
    }
    static void* New(int32_t bytes, uint8_t clear) {
        if (!Grant()) return nullptr;
        auto* block = static_cast<uint8_t*>(::operator new(kHeader + static_cast<size_t>(bytes), std::nothrow));
        if (!block) return nullptr;
        std::memcpy(block, &bytes, sizeof bytes);
        if (clear) std::memset(block + kHeader, 0, static_cast<size_t>(bytes));
        return block + kHeader;
    }
    static int32_t Size(void* address) {
        int32_t bytes = 0;
        std::memcpy(&bytes, static_cast<uint8_t*>(address) - kHeader, sizeof bytes);
        return bytes;
    }
    static void Dispose(void* address) { ::operator delete(static_cast<uint8_t*>(address) - kHeader); }
    static void* Resize(void* address, int32_t bytes, uint8_t clear) {
        const int32_t old = Size(address);
        auto* moved = static_cast<uint8_t*>(New(bytes, 0));
        if (!moved) return nullptr;
        std::memcpy(moved, address, static_cast<size_t>(old < bytes ? old : bytes));
        if (clear && bytes > old) std::memset(moved + old, 0, static_cast<size_t>(bytes - old));
        Dispose(address);
        return moved;
    }

    bool installed_ = false;
};

// A pipeline of either family whose polygons and triangle lists only count.
template <class Family>
class CountingPipeline : public Family {
public:
    bool DrawPolygon(const uint32_t*, int32_t, const float*) override { return Count(); }
    bool DrawTriangleList(const uint32_t*, int32_t, const float*) override { return Count(); }
    int32_t draws = 0;

private:
    bool Count() {
        ++draws;
        return true;
    }
};

class VertexContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAllProcessState();
        blocks = new MovingPortBlocks;
        ASSERT_TRUE(blocks->Installed());
        context = new RenderContext;
        ASSERT_NE(context, nullptr);
        ASSERT_EQ(context->GetRefCount(), 1);
    }
    void TearDown() override {
        MovingPortBlocks::allowance = -1;
        if (context) context->Release();
        // The shading tables are blocks of this allocator: they go with it.
        FreeShadingTables(CurrentRenderState().shadingTables);
        delete blocks;
        ResetAllProcessState();
    }
    // Draws reach the counting pipelines from here on (until the display
    // mode is set again).
    void CountDraws() {
        context->raster.activeDirect = &direct;
        context->raster.activeClipping = &clipping;
    }
    // The Gouraud pair's direct pipeline, which mode 0 uses.
    const DrawPipeline& Pipeline() const { return context->drawers.pipelines[1].direct; }
    static const float* Floats(const GrowArray* array) { return static_cast<const float*>(array->data); }
    const VertexArrayStore::Arrays& Arrays() const { return context->vertexArrays.currentStore->arrays; }

    MovingPortBlocks* blocks = nullptr;
    RenderContext* context = nullptr;
    CountingPipeline<DirectPipeline> direct;
    CountingPipeline<ClippingPipeline> clipping;
    const Matrix4 identity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    // Perspective: w = z.
    const Matrix4 perspective{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0}};
    const Vec3 one{1, 1, 1};
    const Vec3 zero{};
};
