// The vertex store and the render context's vertex arrays: sizes, binding
// into the pipelines, texture coordinates, per-vertex floats, snapshots
// nested like a stack, and a failed reservation.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "render/context/RenderContext.h"
#include "render/pipeline/VertexArrayStore.h"
#include "tests/render/VertexTestSupport.h"

namespace {

using VerticesTest = VertexContextTest;

TEST_F(VerticesTest, ReserveSizesEveryArrayWithFourSpare) {
    ASSERT_TRUE(context->ReserveVertices(10, 5, 7, 3));
    const VertexArrayStore::Arrays& a = Arrays();
    struct Case {
        const char* name;
        const GrowArray* array;
        uint32_t count;
        int32_t elementSize;
    };
    const Case cases[] = {
        {"eye", a.eye, 14, 12},  {"projected", a.projected, 14, 12}, {"colors", a.colors, 14, 12},
        {"floats", a.floats, 14, 4}, {"second", a.second, 9, 8},     {"uv", a.uv, 7, 8},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.array, nullptr) << c.name;
        EXPECT_EQ(c.array->count, c.count) << c.name;
        EXPECT_EQ(c.array->elementSize, c.elementSize) << c.name;
    }
    EXPECT_EQ(a.spare, nullptr);
    // The bound arrays are the store's, and the pipelines have them.
    EXPECT_EQ(context->GetEyeVertices(), Floats(a.eye));
    EXPECT_EQ(context->GetScreenVertices(), Floats(a.projected));
    EXPECT_EQ(context->vertexArrays.boundFloats, Floats(a.floats));
    EXPECT_EQ(Pipeline().arrays.eyeVertices, Floats(a.eye));
    EXPECT_EQ(Pipeline().arrays.shadedColors, Floats(a.colors));
    EXPECT_EQ(Pipeline().arrays.texCoords, Floats(a.uv));
    EXPECT_EQ(Pipeline().arrays.shadeCoords, Floats(a.second));
    EXPECT_EQ(context->drawers.pipelines[7].clipping.arrays.projected, Floats(a.projected));
}

// The pipelines' culling flag stands in for a sync: only a full copy of
// the state (mode 0) puts the context's value back.
TEST_F(VerticesTest, OnlyArraysThatMoveAreHandedToThePipelinesAgain) {
    ASSERT_TRUE(context->ReserveVertices(10, 5, 7, 3));
    const float* eye = context->GetEyeVertices();
    const float* projected = context->GetScreenVertices();
    const auto markPipelines = [&] {
        for (auto& pair : context->drawers.pipelines) pair.direct.cullingOff = 7;
    };
    markPipelines();
    ASSERT_TRUE(context->ReserveVertices(2, 1, 1, 1));
    EXPECT_EQ(context->GetEyeVertices(), eye);
    EXPECT_EQ(context->GetScreenVertices(), projected);
    EXPECT_EQ(Pipeline().cullingOff, 7);  // no sync
    EXPECT_EQ(Arrays().eye->count, 6u);

    ASSERT_TRUE(context->ReserveVertices(1000, 5, 7, 3));  // this allocator moves every resize
    EXPECT_NE(context->GetEyeVertices(), eye);
    EXPECT_NE(context->GetScreenVertices(), projected);
    for (const auto& pair : context->drawers.pipelines) {
        EXPECT_EQ(pair.direct.cullingOff, 0);
        EXPECT_EQ(pair.direct.arrays.eyeVertices, context->GetEyeVertices());
        EXPECT_EQ(pair.clipping.arrays.projected, context->GetScreenVertices());
    }
}

TEST_F(VerticesTest, BadAndHostileCountsAreRefused) {
    ASSERT_TRUE(context->ReserveVertices(3, 0, 0, 0));
    EXPECT_FALSE(context->ReserveVertices(-1, 0, 0, 0));
    EXPECT_FALSE(context->ReserveVertices(0, 0, 0, INT_MIN));
    // No block of that size is ever asked for past the 32-bit byte limit.
    EXPECT_FALSE(context->ReserveVertices(INT_MAX, 0, 0, 0));
    EXPECT_EQ(Arrays().eye->count, 7u);
    EXPECT_FALSE(context->ReserveVertices(0, INT_MAX - 4, 0, 0));
    EXPECT_EQ(Arrays().second->count, 4u);
    EXPECT_EQ(context->vertexArrays.arraysReady, 0);
}

TEST_F(VerticesTest, TexCoordsAreCopiedPairByPairAtTheSourceStride) {
    const float source[] = {0.1f, 0.2f, 9.0f, 0.3f, 0.4f, 9.0f, 0.5f, 0.6f, 9.0f};
    context->SetTexCoordSource(source, 3, 3);
    ASSERT_TRUE(context->LoadTexCoords());
    const float* uv = Floats(Arrays().uv);
    const float expected[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.0f, 0.0f};
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(uv[i], expected[i]) << i;
    EXPECT_EQ(Arrays().uv->count, 7u);
    EXPECT_EQ(Pipeline().arrays.texCoords, uv);
}

TEST_F(VerticesTest, TheColourSourceAlwaysHasStrideThree) {
    const float colours[12] = {};
    for (auto& pair : context->drawers.pipelines) pair.direct.cullingOff = 7;
    context->SetColorSource(colours, 7, 4);
    EXPECT_EQ(context->vertexArrays.colorSource.stride, 3);
    EXPECT_EQ(context->vertexArrays.colorSource.count, 4);
    EXPECT_EQ(context->vertexArrays.colorSource.data, colours);
    EXPECT_EQ(Pipeline().arrays.clientColors, colours);
    EXPECT_EQ(Pipeline().cullingOff, 0);  // a full copy of the state
}

TEST_F(VerticesTest, ResetVertexFloatsStaysInsideTheBoundArray) {
    const float points[9] = {0, 0, 4, 1, 0, 4, 0, 1, 4};
    context->SetVertexSource(points, 3, 3);
    ASSERT_TRUE(context->SetObjectTransform(perspective, one, zero, false));
    float* floats = context->vertexArrays.boundFloats;
    for (int32_t i = 0; i < 7; ++i) floats[i] = 1.0f;

    context->SetVertexSource(points, 3, 0);
    EXPECT_EQ(context->ResetVertexFloats(), 0);
    for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(floats[i], 1.0f) << i;

    context->SetVertexSource(points, 3, 2);
    EXPECT_EQ(context->ResetVertexFloats(), 2);
    const float expected[] = {-88.0f, -88.0f, 1.0f, 1.0f};
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(floats[i], expected[i]) << i;

    // A source larger than the last reservation writes the bound array only.
    context->SetVertexSource(points, 3, 1000000);
    EXPECT_EQ(context->ResetVertexFloats(), 1000000);
    for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(floats[i], -88.0f) << i;
}

TEST_F(VerticesTest, SaveAndRestoreMoveTheArraysAndTheVertexState) {
    const float points[12] = {0, 0, 4, 1, 0, 4, 0, 1, 0.0625f, 1, 1, 4};
    const float normals[6] = {};
    const float uv[8] = {};
    context->SetVertexSource(points, 3, 4);
    context->SetNormalSource(normals, 3, 2);
    context->SetTexCoordSource(uv, 2, 4);
    context->SetTextureScale(2.0f, 4.0f);
    context->SetTextureOffset(1.0f, 0.5f);
    context->SetDisplayMode(3);
    ASSERT_TRUE(context->SetObjectTransform(perspective, one, zero, false));
    ASSERT_TRUE(context->IsNearClipping());  // the third point lies at w = 0.5
    const float* eye = context->GetEyeVertices();
    const float firstX = context->GetScreenVertices()[3];

    VertexArrayStore* slot = nullptr;
    context->SaveState(&slot);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->arrays.eye->data, eye);
    EXPECT_EQ(Arrays().eye, nullptr);  // the context holds no arrays now
    EXPECT_EQ(context->vertexArrays.embeddedStore.state.counts[0], 0);

    // Another mesh in between.
    const float other[6] = {0, 0, 2, 1, 1, 2};
    context->SetVertexSource(other, 3, 2);
    context->SetNormalSource(nullptr, 3, 0);
    context->SetTexCoordSource(nullptr, 2, 0);
    context->SetTextureScale(1.0f, 1.0f);
    context->SetTextureOffset(0.0f, 0.0f);
    context->SetDisplayMode(5);
    ASSERT_TRUE(context->SetObjectTransform(perspective, one, zero, false));
    EXPECT_FALSE(context->IsNearClipping());
    EXPECT_NE(context->GetEyeVertices(), eye);

    context->RestoreState(slot);
    EXPECT_EQ(context->GetEyeVertices(), eye);
    EXPECT_EQ(Arrays().eye->data, eye);
    EXPECT_EQ(Pipeline().arrays.eyeVertices, eye);
    EXPECT_EQ(context->GetScreenVertices()[3], firstX);
    EXPECT_EQ(context->GetVertexCount(), 4);
    EXPECT_EQ(context->GetVertexSource(), points);
    EXPECT_EQ(context->vertexArrays.normalSource.count, 2);
    EXPECT_EQ(context->vertexArrays.normalSource.data, normals);
    EXPECT_EQ(context->vertexArrays.texCoordSource.count, 4);
    EXPECT_EQ(context->vertexArrays.texCoordSource.stride, 2);
    EXPECT_EQ(context->vertexArrays.vertexSource.stride, 3);
    EXPECT_EQ(context->textures.texScale[0], 2.0f);
    EXPECT_EQ(context->textures.texScale[1], 4.0f);
    EXPECT_EQ(context->textures.texOffset[0], 1.0f);
    EXPECT_EQ(context->textures.texOffset[1], 0.5f);
    EXPECT_EQ(context->GetDisplayMode(), 3);
    EXPECT_TRUE(context->IsNearClipping());
    // The snapshot gave its arrays back and the context's store keeps no
    // state; a restored snapshot can be saved into again or freed.
    EXPECT_EQ(slot->arrays.eye, nullptr);
    EXPECT_EQ(context->vertexArrays.embeddedStore.state.counts[0], 0);
    context->FreeState(&slot);
    EXPECT_EQ(slot, nullptr);
}

TEST_F(VerticesTest, SnapshotsNestTwoDeep) {
    const float outer[3] = {1, 2, 4};
    const float middle[6] = {2, 2, 2, 4, 4, 2};
    const float inner[9] = {8, 0, 8, 0, 8, 8, 8, 8, 8};
    const uint32_t triangle[3] = {0, 1, 2};
    VertexArrayStore* first = nullptr;
    VertexArrayStore* second = nullptr;

    context->SetVertexSource(outer, 3, 1);
    ASSERT_TRUE(context->SetObjectTransform(perspective, one, zero, false));
    const float* outerProjected = context->GetScreenVertices();
    context->SaveState(&first);

    context->SetVertexSource(middle, 3, 2);
    ASSERT_TRUE(context->SetObjectTransform(perspective, one, zero, false));
    context->DrawTriangleList(triangle, 1, nullptr);
    const float* middleProjected = context->GetScreenVertices();
    context->SaveState(&second);

    context->SetVertexSource(inner, 3, 3);
    ASSERT_TRUE(context->SetObjectTransform(perspective, one, zero, false));
    context->DrawTriangleList(triangle, 1, nullptr);
    EXPECT_EQ(context->GetScreenVertices()[6], 1.0f);

    context->RestoreState(second);
    EXPECT_EQ(context->GetVertexCount(), 2);
    EXPECT_EQ(context->GetScreenVertices(), middleProjected);
    EXPECT_EQ(Pipeline().arrays.projected, middleProjected);
    // (4, 4, 2) at w = 2 x 8: x = 32 / 16.
    EXPECT_EQ(context->GetScreenVertices()[3], 2.0f);
    context->DrawTriangleList(triangle, 1, nullptr);

    context->RestoreState(first);
    EXPECT_EQ(context->GetVertexCount(), 1);
    EXPECT_EQ(context->GetVertexSource(), outer);
    EXPECT_EQ(context->GetScreenVertices(), outerProjected);
    EXPECT_EQ(Pipeline().arrays.projected, outerProjected);
    EXPECT_EQ(context->GetScreenVertices()[0], 0.25f);
    EXPECT_EQ(context->GetScreenVertices()[1], 0.5f);

    context->FreeState(&second);
    context->FreeState(&first);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second, nullptr);
}

TEST_F(VerticesTest, FreeStateOfAnEmptySlotDoesNothing) {
    VertexArrayStore* slot = nullptr;
    context->FreeState(&slot);
    EXPECT_EQ(slot, nullptr);
    context->FreeState(nullptr);
    context->RestoreState(nullptr);
    context->SaveState(nullptr);
}

// A snapshot deleted while it still holds arrays frees them with itself.
TEST_F(VerticesTest, FreeStateOfAnUnrestoredSnapshotFreesItsArrays) {
    ASSERT_TRUE(context->ReserveVertices(10, 0, 0, 0));
    VertexArrayStore* slot = nullptr;
    context->SaveState(&slot);
    ASSERT_NE(slot, nullptr);
    ASSERT_NE(slot->arrays.eye, nullptr);
    ASSERT_TRUE(context->ReserveVertices(3, 0, 0, 0));  // fresh arrays for the context
    context->SaveState(&slot);                          // the slot's old arrays go first
    EXPECT_EQ(slot->arrays.eye->count, 7u);
    context->FreeState(&slot);  // the sanitizer build sees a leak or a double free
    EXPECT_EQ(slot, nullptr);
}

// A snapshot freed, or saved into again, before any reservation since the
// SaveState that filled it frees the arrays the pipelines were still given:
// they must let go of them first, and nothing is drawn (nor any per-vertex
// float written) until a transform makes new arrays.
TEST_F(VerticesTest, FreeingTheBoundArraysOfASnapshotUnbindsThem) {
    const float points[9] = {0, 0, 4, 4, 0, 4, 0, 4, 4};
    const uint32_t triangle[3] = {0, 1, 2};
    struct Case {
        const char* name;
        void (*release)(RenderContext& context, VertexArrayStore*& slot);
    };
    const Case cases[] = {
        {"FreeState", [](RenderContext& c, VertexArrayStore*& slot) { c.FreeState(&slot); }},
        {"SaveState again", [](RenderContext& c, VertexArrayStore*& slot) { c.SaveState(&slot); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        context->SetVertexSource(points, 3, 3);
        ASSERT_TRUE(context->SetObjectTransform(perspective, one, zero, false));
        VertexArrayStore* slot = nullptr;
        context->SaveState(&slot);
        ASSERT_NE(slot, nullptr);
        ASSERT_EQ(Pipeline().arrays.projected, Floats(slot->arrays.projected));  // still handed out

        c.release(*context, slot);
        for (const auto& pair : context->drawers.pipelines) {
            EXPECT_EQ(pair.direct.arrays.eyeVertices, nullptr);
            EXPECT_EQ(pair.clipping.arrays.projected, nullptr);
            EXPECT_EQ(pair.direct.arrays.shadedColors, nullptr);
        }
        EXPECT_EQ(context->GetScreenVertices(), nullptr);
        EXPECT_FALSE(context->HasShadingCache());
        EXPECT_EQ(context->ResetVertexFloats(), 3);  // writes nowhere
        EXPECT_FALSE(context->DrawTriangleList(triangle, 1, nullptr));

        // The next transform makes and binds new arrays.
        ASSERT_TRUE(context->SetObjectTransform(perspective, one, zero, false));
        ASSERT_NE(context->GetScreenVertices(), nullptr);
        EXPECT_EQ(context->GetScreenVertices()[3], 1.0f);  // (4, 0, 4) at w = 4
        EXPECT_EQ(Pipeline().arrays.projected, context->GetScreenVertices());
        CountDraws();
        EXPECT_TRUE(context->DrawTriangleList(triangle, 1, nullptr));
        EXPECT_EQ(direct.draws + clipping.draws, 1);
        direct.draws = clipping.draws = 0;
        context->FreeState(&slot);
        context->SetDisplayMode(0);  // the context's own pipelines again
    }
}

TEST(VertexArrayStoreTest, TrimFreeAndCopy) {
    ResetAllProcessState();
    VertexArrayStore* store = VertexArrayStore::Create();
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->Trim());  // no arrays yet
    ASSERT_TRUE(store->Reserve(5, 9, 3));
    EXPECT_EQ(store->arrays.colors->count, 9u);
    ASSERT_TRUE(store->Reserve(2, 1, 1));
    EXPECT_EQ(store->arrays.eye->capacity, 5u);
    EXPECT_TRUE(store->Trim());
    EXPECT_EQ(store->arrays.eye->capacity, 2u);
    EXPECT_EQ(store->arrays.colors->capacity, 2u);
    EXPECT_EQ(store->arrays.second->capacity, 1u);

    VertexArrayStore taker;
    taker.CopyFrom(*store);
    store->Reset();
    EXPECT_EQ(store->arrays.eye, nullptr);
    ASSERT_NE(taker.arrays.eye, nullptr);
    EXPECT_EQ(taker.arrays.eye->count, 2u);
    delete store;
    taker.Free();
    EXPECT_EQ(taker.arrays.floats, nullptr);
    ResetAllProcessState();
}

// A reservation that fails half way has moved the arrays before the one
// that failed (this allocator moves every resize and frees the old block):
// the pipelines must see the arrays as they now stand, and nothing may be
// drawn until a transform succeeds again.
TEST_F(VerticesTest, AFailedReservationRebindsTheArraysAndStopsDrawing) {
    std::vector<float> points(3 * 100);
    for (size_t i = 0; i < points.size(); ++i) points[i] = i % 3 == 2 ? 4.0f : 1.0f;
    const uint32_t triangle[3] = {0, 1, 2};
    context->SetVertexSource(points.data(), 3, 3);
    ASSERT_TRUE(context->SetObjectTransform(perspective, one, zero, false));
    CountDraws();
    EXPECT_TRUE(context->DrawTriangleList(triangle, 1, nullptr));
    EXPECT_EQ(direct.draws, 1);
    const float projectedBefore[3] = {context->GetScreenVertices()[0], context->GetScreenVertices()[1],
                                      context->GetScreenVertices()[2]};
    float storedBefore[12];
    std::memcpy(storedBefore, context->transformState.storedTransform, sizeof storedBefore);

    // The eye array grows (and moves); the projected array's growth is refused.
    context->SetVertexSource(points.data(), 3, 100);
    MovingPortBlocks::allowance = 1;
    const Matrix4 parallel = identity;
    EXPECT_FALSE(context->SetObjectTransform(parallel, one, zero, false));
    MovingPortBlocks::allowance = -1;

    const VertexArrayStore::Arrays& a = Arrays();
    EXPECT_EQ(a.eye->count, 104u);
    EXPECT_EQ(a.projected->count, 7u);
    for (const auto& pair : context->drawers.pipelines) {
        EXPECT_EQ(pair.direct.arrays.eyeVertices, Floats(a.eye));
        EXPECT_EQ(pair.clipping.arrays.eyeVertices, Floats(a.eye));
        EXPECT_EQ(pair.direct.arrays.projected, Floats(a.projected));
    }
    EXPECT_EQ(context->GetEyeVertices(), Floats(a.eye));
    // The transform itself is as it was.
    EXPECT_FALSE(context->IsParallelProjection());
    EXPECT_EQ(std::memcmp(storedBefore, context->transformState.storedTransform, sizeof storedBefore), 0);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(context->GetScreenVertices()[i], projectedBefore[i]) << i;

    EXPECT_FALSE(context->DrawTriangleList(triangle, 1, nullptr));
    EXPECT_FALSE(context->DrawPolygonIndexed(triangle, nullptr, nullptr, 3, nullptr));
    EXPECT_EQ(direct.draws, 1);
    EXPECT_EQ(clipping.draws, 0);

    ASSERT_TRUE(context->SetObjectTransform(perspective, one, zero, false));
    EXPECT_EQ(Arrays().projected->count, 104u);
    EXPECT_TRUE(context->DrawTriangleList(triangle, 1, nullptr));
    EXPECT_EQ(direct.draws, 2);
}

// A positive vertex count without its array transforms nothing.
TEST_F(VerticesTest, AMissingVertexArrayFailsTheTransform) {
    context->SetVertexSource(nullptr, 3, 5);
    EXPECT_FALSE(context->SetObjectTransform(perspective, one, zero, false));
    CountDraws();
    const uint32_t triangle[3] = {0, 1, 2};
    EXPECT_FALSE(context->DrawTriangleList(triangle, 1, nullptr));
    EXPECT_EQ(direct.draws, 0);
}

}  // namespace
