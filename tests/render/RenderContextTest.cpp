// The render context: construction defaults, reference counting, display
// modes and pipelines, raster state and its propagation, targets, lights,
// the shared texture cache and screen lines.
#include "render/context/RenderContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <vector>

#include "base/ProcessState.h"
#include "engine/port/PortContext.h"
#include "engine/port/PortMemory.h"
#include "render/context/PixelFormat16.h"
#include "render/context/RenderState.h"
#include "render/context/SortedIdTable.h"
#include "render/image/DibImage.h"
#include "tests/render/RenderTestSupport.h"

namespace {

// Counts hook runs by rasteriser address. It lives at file scope because the hook is a plain
// function pointer that receives nothing but the rasteriser, so SetUp has to clear it for every
// test.
std::map<const RasterContext*, int32_t> g_chooses;

int32_t CountingHook(RasterContext* context) {
    ++g_chooses[context];
    return 0;
}

// Gives each test a fresh context whose polygon rasterisers report every run of their chooser.
// Tests compare these counts with oneRound to tell a setter that re-chooses the span routines from
// one that only stores its value.
class RenderContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The dither table and the 16-bit pixel format are reached through CurrentRenderState(),
        // not through the context, so a new context alone would not undo what an earlier test did
        // to them.
        ResetAllProcessState();
        g_chooses.clear();
        context = new RenderContext;
        ASSERT_NE(context, nullptr);
        // The hooks go in after construction, so choices made by the constructor are never
        // counted.
        for (SpanRasterizer* r : context->PolygonRasterizers()) r->chooseHook = &CountingHook;
        // The hook runs of one re-choice of all (a derived chooser may ask
        // it again through its base's).
        context->RechooseAll();
        // The cost of a full round is measured, not written as a number, because one rasteriser
        // may run its hook more than once. The map is then cleared so that tests start from zero.
        oneRound = AllChooses();
        g_chooses.clear();
    }
    void TearDown() override {
        // A test that destroys the context itself must set the pointer to null, or this would
        // release a deleted object. The context goes before the process state is reset.
        if (context) context->Release();
        ResetAllProcessState();
    }
    // Looking up a rasteriser that has not chosen yet inserts a zero entry, which leaves the sum
    // in AllChooses unchanged.
    int32_t Chooses(const RasterContext& r) { return g_chooses[&r]; }
    int32_t AllChooses() {
        int32_t n = 0;
        for (const auto& [r, count] : g_chooses) n += count;
        return n;
    }
    // A 32-bit target of the given size over pixels the test owns.
    ImageDescriptor Target(int32_t w, int32_t h, int32_t depth = 32, int32_t format = 0) {
        const int32_t bytes = depth / 8;
        // Every call refills the one buffer of the fixture, so only the descriptor returned last
        // can count on its pixels. Tests that need several images at once allocate their own
        // vectors.
        pixels.assign(static_cast<size_t>(w * h * bytes), 0);
        ImageDescriptor d;
        // Rows are packed without padding: an 8 by 8 target of 32 bits has a pitch of 32 bytes and
        // 256 bytes in all, and 16 bits halve both.
        d.Init(pixels.data(), w * bytes, w, h, depth, depth, bytes, 1, format);
        return d;
    }
    RenderContext* context = nullptr;
    int32_t oneRound = 0;
    std::vector<uint8_t> pixels;
};

TEST_F(RenderContextTest, ANewContextHasTheDefaults) {
    const RenderContext& c = *context;
    EXPECT_EQ(c.GetRefCount(), 1);
    EXPECT_EQ(c.GetDisplayMode(), 0);
    // 14 is the bits 2, 4 and 8 together. RasterFlagsReachEveryRasteriser starts from this value.
    EXPECT_EQ(c.GetRasterFlags(), 14u);
    EXPECT_EQ(c.GetOpacity(), 1.0f);
    EXPECT_EQ(c.GetViewportZoom(), 1.0f);
    EXPECT_EQ(c.raster.depthStep, 1 << 27);
    // The wrap value is eight depth steps: 2^30 / 2^27 = 8.
    EXPECT_EQ(c.raster.depthWrap, 1 << 30);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(c.GetBackgroundColor()[i], 0.75f);
    EXPECT_EQ(c.LightCount(), 1u);
    EXPECT_EQ(c.GetKind(), 0x736F6674u);
    EXPECT_TRUE(c.IsValid());
    EXPECT_EQ(c.raster.stageDepth, -1);  // no span choice with a colour texture yet
    EXPECT_EQ(c.GetLineLoopMode(), 1);
    EXPECT_EQ(c.IsDepthBufferEnabled(), 1);
    EXPECT_EQ(c.GetCullOrientation(), 1);
    EXPECT_TRUE(c.IsBackfaceCulling());
    EXPECT_EQ(c.textures.textureLevel, -2);
    ASSERT_NE(c.GetTextureCache(), nullptr);
    // One reference means that the context is the sole owner of the cache it created.
    EXPECT_EQ(c.GetTextureCache()->refCount, 1);
    EXPECT_EQ(c.drawers.textureRasterizer.perspective, 1);
    EXPECT_EQ(c.drawers.trueColorRasterizer.perspective, 1);
    EXPECT_EQ(c.drawers.shadedRasterizer.perspective, 1);
    EXPECT_EQ(c.drawers.spanRecorder.mode, SpanRecorder::kModeHits);
    EXPECT_EQ(c.GetColorTarget()->valid, 0);
    EXPECT_EQ(c.GetDepthTarget(), nullptr);
    EXPECT_EQ(c.GetWidth(), 0);
    EXPECT_EQ(c.GetFrameRect(), (PortRect{0, 0, 0, 0}));
    // The lighting defaults.
    EXPECT_EQ(c.GetShadingModel(), 0);
    EXPECT_FLOAT_EQ(c.shading.lighting.effectiveAmbient[0], 0.1f);
    EXPECT_EQ(c.GetSpecularColor()[0], 1.8f);
    // Fog keeps the reciprocal of its range's width, so the default range is 15.75 wide.
    // LightingParameters shows the same rule with a range from 1 to 3, which gives 0.5.
    EXPECT_FLOAT_EQ(c.shading.lighting.fogRangeReciprocal, 1.0f / 15.75f);
    EXPECT_EQ(c.shading.lighting.fogMode, 2);
    // 0.99609375 is 255/256, the same ceiling that the fog and background colours are held to when
    // 1.0 is passed in.
    EXPECT_EQ(c.GetToneTriple()[2], 0.99609375f);
    EXPECT_EQ(c.GetFogDensity(), 2.0f);
    EXPECT_EQ(c.shading.defaultColor[1], 0.5f);
    // The default light.
    const RenderLight* l = c.Light(0);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->off, 0);
    EXPECT_EQ(l->direction[0], 1.0f);
    EXPECT_EQ(l->direction[2], -1.0f);
    EXPECT_EQ(l->colour[1], 0.9f);
    EXPECT_EQ(l->specular[2], 0.7f);
    // These three values fit a range from 1 to 2: the start, the reciprocal of the end (1/2), and
    // the reciprocal of the width (1 / (2 - 1)).
    EXPECT_EQ(l->range[0], 1.0f);
    EXPECT_EQ(l->range[1], 0.5f);
    EXPECT_EQ(l->range[4], 1.0f);
    EXPECT_FLOAT_EQ(l->spotCone[2], 1.0f / 0.3f);
    // The pipeline pairs of the modes and their bindings.
    EXPECT_EQ(c.raster.activeDirect, &c.drawers.pipelines[1].direct);
    EXPECT_EQ(c.drawers.pipelines[0].direct.polygonRasterizer, &c.drawers.flatRasterizer);
    EXPECT_EQ(c.drawers.pipelines[6].clipping.secondRasterizer, &c.drawers.trueColorRasterizer);
    EXPECT_EQ(c.drawers.pipelines[7].direct.lineRasterizer, &c.drawers.smoothLineRasterizer);
    // A pair may have no polygon rasteriser, so code that walks the pairs has to expect null here.
    EXPECT_EQ(c.drawers.pipelines[4].direct.polygonRasterizer, nullptr);
    EXPECT_EQ(c.drawers.pipelines[9].direct.polygonRasterizer, &c.drawers.spanRecorder);
    for (int32_t p = 0; p < kPipelinePairCount; ++p) {
        // Pair 9 alone is marked as a recorder, in both its direct and its clipping half, in line
        // with the span recorder bound to it above.
        EXPECT_EQ(c.drawers.pipelines[p].direct.recorder, p == 9 ? 1 : 0) << p;
        EXPECT_EQ(c.drawers.pipelines[p].clipping.recorder, p == 9 ? 1 : 0) << p;
        EXPECT_EQ(c.drawers.pipelines[p].direct.context, context) << p;
        EXPECT_EQ(c.drawers.pipelines[p].clipping.cullOrientation, 1) << p;
    }
}

// A count of zero is a state of its own: Release answers 0 and leaves the object alive.
// Destruction happens only on the step from one to zero, so the returned 0 does not by itself tell
// the two cases apart.
TEST_F(RenderContextTest, ReleaseFromZeroKeepsTheObjectAndFromOneDestroysIt) {
    context->refCount = 0;
    EXPECT_EQ(context->Release(), 0);
    EXPECT_EQ(context->GetRefCount(), 0);
    context->refCount = 1;
    EXPECT_EQ(context->AddRef(), 2);
    EXPECT_EQ(context->Release(), 1);
    EXPECT_EQ(context->Dispose(), 0);  // destroyed; the sanitizer build checks the memory
    // Keeps TearDown from releasing the destroyed context a second time.
    context = nullptr;
}

// An argument of -1 asks for the current mode's pipeline, and an unknown mode such as 100 gets the
// one of mode 0. Near clipping switches the active pipeline from the direct to the clipping half
// of the same pair.
TEST_F(RenderContextTest, PipelinesFollowTheModeAndNearClipping) {
    EXPECT_EQ(context->GetActivePipeline(-1), context->GetDirectPipeline(0));
    context->SetNearClipping(1);
    EXPECT_TRUE(context->IsNearClipping());
    EXPECT_EQ(context->GetActivePipeline(-1), context->GetClippingPipeline(0));
    EXPECT_NE(context->GetClippingPipeline(0), context->GetDirectPipeline(0));
    // Mode 5 needs a texture. Without one it shares the pipeline of mode 0, both when asked for by
    // number and, further down, when it is the current mode.
    EXPECT_EQ(context->GetDirectPipeline(5), context->GetDirectPipeline(0));
    // Modes 9 and 13 both run on pair 9. What separates them is the mode set in the span recorder,
    // which the test of the display modes checks.
    EXPECT_EQ(context->GetDirectPipeline(9), context->GetDirectPipeline(13));
    EXPECT_EQ(context->GetDirectPipeline(9), &context->drawers.pipelines[9].direct);
    EXPECT_EQ(context->GetDirectPipeline(100), context->GetDirectPipeline(0));
    context->SetDisplayMode(5);
    EXPECT_EQ(context->GetDirectPipeline(-1), context->GetDirectPipeline(0));
}

// Corner arrays serve one indexed draw and have to be set again before the next. They are dropped
// even when the draw returns false, as both do here; a kept pointer could outlive the caller's
// array, which in this test is on the stack.
TEST_F(RenderContextTest, AnIndexedDrawLeavesBothCornerArraysNull) {
    const uint32_t corners[3] = {0, 1, 2};
    context->SetCornerIndicesA(corners);
    context->SetCornerIndicesB(corners);
    const uint32_t indices[3] = {0, 1, 2};
    EXPECT_FALSE(context->DrawPolygonIndexed(indices, corners, corners, 3, nullptr));
    EXPECT_EQ(context->vertexArrays.cornerIndicesA, nullptr);
    EXPECT_EQ(context->vertexArrays.cornerIndicesB, nullptr);
    context->SetCornerIndicesA(corners);
    EXPECT_FALSE(context->DrawLinesIndexed(indices, nullptr, corners, 2, nullptr));
    EXPECT_EQ(context->vertexArrays.cornerIndicesA, nullptr);
}

TEST_F(RenderContextTest, ATextureCacheSharedByTwoContextsOutlivesOne) {
    // Null is a valid argument: it detaches the context's own cache and still reports success.
    EXPECT_TRUE(context->SetTextureCache(nullptr));
    EXPECT_EQ(context->GetTextureCache(), nullptr);
    RenderContext* other = new RenderContext;
    ASSERT_NE(other, nullptr);
    SortedIdTable* shared = other->GetTextureCache();
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(context->SetTextureCache(shared));
    EXPECT_EQ(shared->refCount, 2);
    // Destroying the second context gives back only its own reference, so the count falls from 2
    // to 1 and the table stays alive for the first one. The insert and lookup below show that it
    // still works.
    EXPECT_EQ(other->Release(), 0);
    EXPECT_EQ(shared->refCount, 1);
    EXPECT_EQ(shared->Insert(3, 0, nullptr), 0);
    EXPECT_TRUE(shared->Contains(3));
}

// Refuses exactly the block of one light record.
void* RefuseLightBlock(int32_t bytes, uint8_t clear) {
    // The allocator sees nothing but a byte count, so the light record is recognised by its size.
    // If another block requested during construction came to have the same size, it would be
    // refused too and the test would fail for a different reason.
    if (bytes == static_cast<int32_t>(sizeof(RenderLight))) return nullptr;
    // The nothrow form reports exhaustion as null, the same answer as the refusal above, so no
    // exception passes through the allocator interface.
    void* block = ::operator new(static_cast<size_t>(bytes), std::nothrow);
    if (block && clear) std::memset(block, 0, static_cast<size_t>(bytes));
    return block;
}

TEST_F(RenderContextTest, AFailedLightAllocationLeavesCountZero) {
    PortMemoryFunctions refusing;
    refusing.NewPointer = &RefuseLightBlock;
    // Has to match the ::operator new in RefuseLightBlock, as the blocks that function hands out
    // come back here.
    refusing.DisposePointer = [](void* block) { ::operator delete(block); };
    refusing.PointerSize = [](void*) -> int32_t { return 0; };
    refusing.enabled = 1;
    // The allocator is swapped after SetUp, so the fixture's context was built with the normal one
    // and only the second context meets the refusal.
    ASSERT_TRUE(SetPortAllocator(&refusing));
    RenderContext* broken = new RenderContext;
    ASSERT_NE(broken, nullptr);
    // Construction that stops half way does not throw. It shows as a reference count of zero, so
    // whoever creates a context has to check the count as well as the pointer.
    EXPECT_EQ(broken->GetRefCount(), 0);
    EXPECT_EQ(broken->LightCount(), 0u);
    EXPECT_EQ(broken->GetTextureCache(), nullptr);  // the steps after the light did not run
    // Release would not free this object, because from a count of zero it keeps it, hence the
    // plain delete. It runs before the unregistering so that blocks from RefuseLightBlock still go
    // back to the matching function.
    delete broken;
    PortContextUnregister();
}

TEST_F(RenderContextTest, DisplayModesSetTheModulateFlagsAndTheRecorder) {
    context->SetDisplayMode(3);
    context->SetDisplayMode(12);
    // Modes 12 and 11 act as a pair: 12 switches modulation on in both the shaded and the smooth
    // line rasteriser, and 11 switches it off again.
    EXPECT_EQ(context->drawers.shadedRasterizer.tintTexels, 1);
    EXPECT_EQ(context->drawers.smoothLineRasterizer.modulateFlag, 1);
    context->SetDisplayMode(11);
    EXPECT_EQ(context->drawers.shadedRasterizer.tintTexels, 0);
    EXPECT_EQ(context->drawers.smoothLineRasterizer.modulateFlag, 0);

    g_chooses.clear();
    context->SetDisplayMode(9);
    context->SetDisplayMode(13);
    EXPECT_EQ(context->drawers.spanRecorder.mode, SpanRecorder::kModeTwoLayerDepth);
    // One choice for entering mode 9 and one for changing to 13. Setting 13 again adds none, so
    // the count stays at 2 below.
    EXPECT_EQ(Chooses(context->drawers.spanRecorder), 2);
    context->SetDisplayMode(13);
    EXPECT_EQ(Chooses(context->drawers.spanRecorder), 2);
    context->SetDisplayMode(0);
    g_chooses.clear();
    context->SetDisplayMode(13);
    context->SetDisplayMode(13);
    EXPECT_EQ(Chooses(context->drawers.spanRecorder), 1);
    // Only the recorder chose, so entering mode 13 leaves the other polygon rasterisers alone. No
    // target is set in this test: unlike the setters for opacity and filtering, the recorder's
    // choice does not wait for one.
    EXPECT_EQ(AllChooses(), 1);
}

TEST_F(RenderContextTest, ModeFiveWithoutATextureClearsTheGouraudTexture) {
    ImageDescriptor image = Target(4, 4);
    // Planted by hand so that the null below proves that the mode change cleared the pointer and
    // did not merely find it empty.
    context->drawers.gouraudRasterizer.texture = &image;
    context->SetDisplayMode(5);
    EXPECT_EQ(context->drawers.gouraudRasterizer.texture, nullptr);
    // 14 is the first number past the last mode, 13. Every mode outside the range, negative ones
    // included, selects pair 1, the pair of mode 0.
    for (int32_t mode : {14, 100, -3}) {
        context->SetDisplayMode(mode);
        EXPECT_EQ(context->raster.activeDirect, &context->drawers.pipelines[1].direct) << mode;
        EXPECT_EQ(context->raster.activeClipping, &context->drawers.pipelines[1].clipping) << mode;
    }
}

TEST_F(RenderContextTest, OpacityLevelsAndReChoices) {
    ImageDescriptor target = Target(8, 8);
    context->SetColorTarget(&target);
    struct Case {
        float value;
        uint32_t level;
    };
    // The level is the opacity times 256, limited to 0..256: 0.5 gives 128, 1.5 gives 256 and -1
    // gives 0. The context keeps the value as passed, so GetOpacity still answers 1.5 while the
    // rasterisers work with 256.
    for (const Case& k : {Case{1.5f, 256}, Case{-1.0f, 0}, Case{0.5f, 128}}) {
        context->SetOpacity(k.value);
        EXPECT_EQ(context->GetOpacity(), k.value);
        EXPECT_EQ(context->drawers.flatRasterizer.opacity, k.level) << k.value;
        EXPECT_EQ(context->drawers.gouraudRasterizer.opacity, k.level) << k.value;
        EXPECT_EQ(context->drawers.shadedRasterizer.opacity, k.level) << k.value;
        EXPECT_EQ(context->drawers.textureRasterizer.opacity, k.level) << k.value;
        EXPECT_EQ(context->drawers.trueColorRasterizer.opacity, k.level) << k.value;
        // The ramp rasteriser and the span recorder are left out of the opacity and stay opaque
        // for every value.
        EXPECT_EQ(context->drawers.rampRasterizer.opacity, kOpacityOpaque) << k.value;
        EXPECT_EQ(context->drawers.spanRecorder.opacity, kOpacityOpaque) << k.value;
        // The line rasterisers take the same level, but hold it in shadeLevelCount.
        EXPECT_EQ(context->drawers.lineRasterizer.shadeLevelCount, k.level) << k.value;
        EXPECT_EQ(context->drawers.smoothLineRasterizer.shadeLevelCount, k.level) << k.value;
    }
    g_chooses.clear();
    context->SetOpacity(0.25f);
    context->SetOpacity(0.25f);
    // The second call passes the value already set and costs nothing, so two calls make one round.
    // The check below asks for at least one run of each rasteriser, since a derived chooser may
    // run the hook more often.
    EXPECT_EQ(AllChooses(), oneRound);
    for (SpanRasterizer* r : context->PolygonRasterizers()) EXPECT_GE(Chooses(*r), 1);
}

TEST_F(RenderContextTest, SettersOnlyStoreBeforeATarget) {
    context->SetOpacity(0.5f);
    context->SetRasterFlags(2);
    context->SetBilinearFiltering(1);
    EXPECT_EQ(AllChooses(), 0);
    ImageDescriptor target = Target(8, 8);
    context->SetColorTarget(&target);
    // Three settings changed without a target lead to one round, not three, once the target
    // arrives. Setting up a context before giving it a target therefore saves choices.
    EXPECT_EQ(AllChooses(), oneRound);
}

TEST_F(RenderContextTest, RasterFlagsReachEveryRasteriser) {
    context->ChangeRasterFlag(2, 0);
    // Clearing bit 2 turns 14 into 12; adding 16 and then 2 again gives 28 and 30. Bits that are
    // not named keep their state.
    EXPECT_EQ(context->GetRasterFlags(), 12u);
    context->ChangeRasterFlag(16, 1);
    context->ChangeRasterFlag(2, 1);
    EXPECT_EQ(context->GetRasterFlags(), 30u);
    EXPECT_TRUE(context->TestRasterFlags(16));
    EXPECT_FALSE(context->TestRasterFlags(1));
    for (SpanRasterizer* r : context->PolygonRasterizers()) EXPECT_EQ(r->rasterFlags, 30u);
}

TEST_F(RenderContextTest, TextureOptionsAndTheirReChoices) {
    context->SetPerspectiveCorrection(0);
    EXPECT_EQ(context->drawers.trueColorRasterizer.perspective, 0);
    EXPECT_EQ(context->drawers.shadedRasterizer.perspective, 0);
    EXPECT_EQ(context->GetIntOption(kOptionPerspective), 0);
    context->SetBilinearFiltering(1);
    EXPECT_EQ(AllChooses(), 0);  // no target yet
    ImageDescriptor target = Target(8, 8);
    context->SetColorTarget(&target);
    g_chooses.clear();
    context->SetPerspectiveCorrection(1);
    // With a target in place, perspective correction still triggers no choice, while filtering and
    // clamping each cost a full round.
    EXPECT_EQ(AllChooses(), 0);
    context->SetBilinearFiltering(0);
    EXPECT_EQ(AllChooses(), oneRound);
    context->SetTextureClamp(1);
    // The counts were not cleared after the filtering change, so this is the sum of two rounds.
    EXPECT_EQ(AllChooses(), 2 * oneRound);
    EXPECT_EQ(context->GetIntOption(kOptionClamp), 1);
    EXPECT_EQ(context->drawers.shadedRasterizer.clamp, 1);
}

TEST_F(RenderContextTest, TextureScaleAndOffsetReachTheTexturedAndLineRasterisers) {
    // The offset is set first on purpose: the rasterisers hold it divided by the scale, so a later
    // change of scale has to work it out again. Here 1 / 2 = 0.5 for u and 1 / 4 = 0.25 for v.
    context->SetTextureOffset(1.0f, 1.0f);
    context->SetTextureScale(2.0f, 4.0f);
    for (RasterContext* r : {static_cast<RasterContext*>(&context->drawers.textureRasterizer),
                             static_cast<RasterContext*>(&context->drawers.trueColorRasterizer),
                             static_cast<RasterContext*>(&context->drawers.shadedRasterizer)}) {
        EXPECT_EQ(r->uOffset, 0.5f);
        EXPECT_EQ(r->vOffset, 0.25f);
        EXPECT_EQ(r->uScale, 2.0f);
        EXPECT_EQ(r->vScale, 4.0f);
    }
    for (LineRasterizer* l :
         {&context->drawers.lineRasterizer, static_cast<LineRasterizer*>(&context->drawers.smoothLineRasterizer)}) {
        EXPECT_EQ(l->uOffset, 0.5f);
        EXPECT_EQ(l->vOffset, 0.25f);
        // Lines keep a working scale that is 256 times smaller than the scale passed in.
        EXPECT_EQ(l->uWorkingScale, 2.0f / 256.0f);
    }
}

TEST_F(RenderContextTest, IntAndFloatOptions) {
    ImageDescriptor target = Target(8, 8);
    context->SetColorTarget(&target);
    g_chooses.clear();
    context->SetIntOption(kOptionTextureAlpha, 1);
    context->SetIntOption(kOptionTextureAlpha, 1);
    EXPECT_EQ(AllChooses(), oneRound);
    EXPECT_EQ(context->GetIntOption(kOptionTextureAlpha), 1);
    context->SetIntOption(kOptionExactDepthClear, 0x101);
    // 0x101 reads back as 1: the option is reduced to a flag, while the flat colour below keeps
    // its full value.
    EXPECT_EQ(context->GetIntOption(kOptionExactDepthClear), 1);
    context->SetIntOption(kOptionWholePolygon, 1);
    EXPECT_EQ(context->drawers.textureRasterizer.wholePolygon, 1);
    context->SetIntOption(kOptionFlatColor, 0x123456);
    EXPECT_EQ(context->GetIntOption(kOptionFlatColor), 0x123456);
    // An unknown option number reads as zero, for integer and float options alike, and raises no
    // error.
    EXPECT_EQ(context->GetIntOption(42), 0);
    EXPECT_EQ(context->GetFloatOption(kOptionLineScale), 0.0f);
    context->SetFloatOption(kOptionLineScale, 3.0f);
    // Setting the line scale does not change what is read back, so a caller cannot use this option
    // to retrieve the value.
    EXPECT_EQ(context->GetFloatOption(kOptionLineScale), 0.0f);
    context->SetFloatOption(kOptionReflectionDepth, 2.0f);
    EXPECT_EQ(context->GetFloatOption(kOptionReflectionDepth), 2.0f);
    EXPECT_EQ(context->drawers.pipelines[3].clipping.reflectionDepth, 2.0f);
    // Setting a reflection depth also switches reflection on in the pipelines; no separate call is
    // needed.
    EXPECT_EQ(context->drawers.pipelines[3].clipping.reflection, 1);
    EXPECT_EQ(context->GetFloatOption(99), 0.0f);
}

TEST_F(RenderContextTest, DitherTableShifts) {
    // Held by reference, so the checks below see each rebuild of the shared table.
    const DitherTable& table = CurrentRenderState().dither;
    EXPECT_EQ(table.entries[7], 82u << 12);
    context->SetIntOption(kOptionDitherShift, -12);
    EXPECT_EQ(context->GetIntOption(kOptionDitherShift), -12);
    // The option is added to a built-in shift of 12, so -12 leaves the base values unshifted.
    for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(table.entries[i], kDitherBase[i]) << i;
    SetDitherTable(-14);
    // -14 is a net shift of two to the right, so each base value is divided by four and rounded
    // down: entry 7 goes from 82 to 20.
    const uint32_t expected[16] = {2, 46, 26, 54, 38, 10, 62, 20, 50, 30, 42, 6, 22, 58, 14, 34};
    for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(table.entries[i], expected[i]) << i;
}

TEST_F(RenderContextTest, EveryStageHandsItsStateOn) {
    ImageDescriptor target = Target(16, 8);
    EXPECT_TRUE(context->SetColorTarget(&target));
    EXPECT_EQ(context->raster.stageDepth, -1);  // chosen without a colour texture
    for (SpanRasterizer* r : context->PolygonRasterizers()) {
        EXPECT_EQ(r->target.pixels, target.pixels);
        EXPECT_EQ(r->clipRect, (PortRect{0, 0, 16, 8}));
    }
    // The line rasterisers point at the context's own target descriptor, whereas each polygon
    // rasteriser holds a descriptor of its own that has to be refreshed when the target changes.
    EXPECT_EQ(context->drawers.lineRasterizer.target, context->GetColorTarget());
    EXPECT_EQ(context->drawers.smoothLineRasterizer.clipRect, (PortRect{0, 0, 16, 8}));
    // With no secondary target set, the texture rasteriser's second image is the colour target
    // itself.
    EXPECT_EQ(context->drawers.textureRasterizer.auxImage.pixels, target.pixels);

    std::vector<int32_t> depth(16 * 8);
    ImageDescriptor depthImage;
    depthImage.Init(reinterpret_cast<uint8_t*>(depth.data()), 64, 16, 8, 32, 32, 4, 1, 0);
    EXPECT_TRUE(context->SetDepthTarget(&depthImage));
    EXPECT_EQ(context->GetDepthTarget()->pitch, 64);
    for (SpanRasterizer* r : context->PolygonRasterizers()) EXPECT_EQ(r->depthBuffer, depth.data());
    EXPECT_EQ(context->drawers.lineRasterizer.depthBuffer, depth.data());
    context->SetDepthBufferEnabled(0);
    EXPECT_EQ(context->drawers.gouraudRasterizer.depthBuffer, nullptr);
    EXPECT_EQ(context->drawers.smoothLineRasterizer.depthBuffer, nullptr);
    // Disabling the depth buffer hides it from the drawing rasterisers by handing them null, but
    // the span recorder keeps it. Only removing the depth target, as done below, takes it from the
    // recorder too.
    EXPECT_EQ(context->drawers.spanRecorder.depthBuffer, depth.data());
    context->SetDepthBufferEnabled(1);
    EXPECT_TRUE(context->SetDepthTargetOrNone(nullptr));
    EXPECT_EQ(context->GetDepthTarget(), nullptr);
    EXPECT_EQ(context->drawers.spanRecorder.depthBuffer, nullptr);

    context->SetLineLoopMode(0);
    EXPECT_EQ(context->drawers.lineRasterizer.smoothing, 0);
    EXPECT_EQ(context->drawers.smoothLineRasterizer.smoothing, 0);

    ImageDescriptor small = Target(4, 4, 16, kPixelFormat565);
    context->SetColorTarget(&small);
    // The spans were chosen without a colour texture.
    EXPECT_EQ(context->raster.stageDepth, -1);
    context->UpdateStage(7);
    EXPECT_EQ(context->raster.stageDepth, -1);
}

TEST_F(RenderContextTest, SixteenBitTargetsSetThePixelFormat) {
    struct Case {
        int32_t code;
        uint32_t redShift, greenShift, blueShift;
    };
    // 6-5-5, 5-5-6, 5-6-5, then 5-5-5 for 9 and any other code.
    for (const Case& k : {Case{10, 11, 5, 0}, Case{11, 11, 6, 1}, Case{12, 11, 6, 0}, Case{9, 10, 5, 0},
                          Case{3, 10, 5, 0}}) {
        ImageDescriptor target = Target(4, 4, 16, k.code);
        context->SetColorTarget(&target);
        // The format belongs to the shared render state, not to the context, so it follows the
        // 16-bit target set last.
        const PixelFormat16& f = CurrentRenderState().pixelFormat16;
        EXPECT_EQ(f.redShift, k.redShift) << k.code;
        EXPECT_EQ(f.greenShift, k.greenShift) << k.code;
        EXPECT_EQ(f.blueShift, k.blueShift) << k.code;
    }
}

TEST_F(RenderContextTest, TheClipRectangleIsClampedToTheTarget) {
    ImageDescriptor target = Target(20, 10);
    context->SetColorTarget(&target);
    // 20 * 10 pixels.
    EXPECT_EQ(context->buffers.depthBlockArea, 200u);
    context->SetClipRect(-5, -1, 30, 8);
    PortRect clip;
    context->GetClipRect(&clip);
    // Each edge is limited on its own: left and top rise to 0, right falls from 30 to 20, and the
    // bottom of 8 already fits and stays.
    EXPECT_EQ(clip, (PortRect{0, 0, 20, 8}));
    EXPECT_EQ(context->drawers.flatRasterizer.clipRect, clip);
    EXPECT_EQ(context->drawers.lineRasterizer.clipRect, clip);
    // Null stands for the whole target and so undoes an earlier clip rectangle.
    context->SetClipRectFrom(nullptr);
    context->GetClipRect(&clip);
    EXPECT_EQ(clip, (PortRect{0, 0, 20, 10}));
    context->transformState.viewportZoom = 2.0f;
    context->SetClipRect(0, 0, 5, 4);
    // The rectangle is stored in target pixels, with the zoom applied (5 by 4 becomes 10 by 8),
    // and divided by the zoom again when read. Code that uses buffers.clipRect directly must not
    // scale it a second time.
    EXPECT_EQ(context->buffers.clipRect, (PortRect{0, 0, 10, 8}));
    context->GetClipRect(&clip);
    EXPECT_EQ(clip, (PortRect{0, 0, 5, 4}));
}

// The texture rasteriser reads its second target at target coordinates:
// only an image of the target's size and depth may be handed on.
TEST_F(RenderContextTest, SecondaryTargetCheckedAtEveryStageZero) {
    std::vector<uint8_t> frame(16 * 16 * 4), small(8 * 8 * 4), shallow(16 * 16 * 2), match(16 * 16 * 4);
    ImageDescriptor frameImage, smallImage, shallowImage, matchImage;
    frameImage.Init(frame.data(), 64, 16, 16, 32, 32, 4, 1, 0);
    smallImage.Init(small.data(), 32, 8, 8, 32, 32, 4, 1, 0);
    shallowImage.Init(shallow.data(), 32, 16, 16, 16, 16, 2, 1, kPixelFormat555);
    matchImage.Init(match.data(), 64, 16, 16, 32, 32, 4, 1, 0);
    context->SetColorTarget(&frameImage);
    // One image has the wrong size, the other the right size but the wrong depth. Each fails on
    // its own, and the texture rasteriser falls back to the colour target.
    for (const ImageDescriptor* refused : {&smallImage, &shallowImage}) {
        context->SetSecondaryColorTarget(refused);
        // The second image reaches the rasteriser through stage 0, so the stage is run by hand
        // after each change.
        context->UpdateStage(0);
        EXPECT_EQ(context->drawers.textureRasterizer.auxImage.pixels, frame.data());
    }
    context->SetSecondaryColorTarget(&matchImage);
    context->UpdateStage(0);
    EXPECT_EQ(context->drawers.textureRasterizer.auxImage.pixels, match.data());
    // The frame grows: the image no longer fits.
    std::vector<uint8_t> larger(32 * 32 * 4);
    ImageDescriptor largerImage;
    largerImage.Init(larger.data(), 128, 32, 32, 32, 32, 4, 1, 0);
    // A new colour target runs the check again without help. The 16 by 16 image that was accepted
    // before no longer matches 32 by 32 and is replaced by the new frame.
    context->SetColorTarget(&largerImage);
    EXPECT_EQ(context->drawers.textureRasterizer.auxImage.pixels, larger.data());
    context->SetSecondaryColorTarget(nullptr);
    EXPECT_EQ(context->buffers.secondaryTarget.valid, 0);
}

TEST_F(RenderContextTest, LightRecords) {
    const float twoUp[3] = {0, 0, 2};
    // Directions are stored at unit length, so (0, 0, 2) becomes (0, 0, 1).
    context->SetLightDirection(0, twoUp);
    EXPECT_EQ(context->Light(0)->direction[0], 0.0f);
    EXPECT_EQ(context->Light(0)->direction[2], 1.0f);
    const float other[3] = {1, 0, 0};
    // Only light 0 exists. Index 5 and index 1, the first one past the end, are ignored without
    // touching light 0 or adding a record.
    context->SetLightDirection(5, other);
    context->SetLightColor(1, other);
    EXPECT_EQ(context->Light(5), nullptr);
    EXPECT_EQ(context->Light(0)->direction[2], 1.0f);
    EXPECT_EQ(context->Light(0)->colour[0], 0.9f);

    context->SetLightRange(0, 0.0f, 4.0f);
    EXPECT_EQ(context->Light(0)->range[0], 0.0f);
    // For a range from 0 to 4, both the reciprocal of the end and that of the width are 1/4.
    EXPECT_EQ(context->Light(0)->range[1], 0.25f);
    EXPECT_EQ(context->Light(0)->range[4], 0.25f);
    context->SetLightSpotCone(0, 0.5f, 0.5f);
    // Equal cone bounds have no width to take a reciprocal of, so zero is stored in place of a
    // division by zero.
    EXPECT_EQ(context->Light(0)->spotCone[2], 0.0f);

    context->SetLightEnabled(0, 0);
    // The record holds the opposite of the argument: enabling with 0 sets off to 1.
    EXPECT_EQ(context->Light(0)->off, 1);
    context->SetLightKind(0, kLightSpot);
    // Growing the list keeps the existing record with its type and direction. The new records are
    // all zero, which makes them enabled but black; they do not get the defaults of a new context
    // until ResetLight is called.
    ASSERT_TRUE(context->SetLightCount(3));
    EXPECT_EQ(context->Light(0)->type, kLightSpot);
    EXPECT_EQ(context->Light(0)->direction[2], 1.0f);
    for (int32_t i = 1; i < 3; ++i) {
        const RenderLight* l = context->Light(i);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->off, 0);
        EXPECT_EQ(l->type, 0);
        EXPECT_EQ(l->colour[0], 0.0f);
        EXPECT_EQ(l->range[3], 0.0f);
    }
    context->ResetLight(2);
    EXPECT_EQ(context->Light(2)->colour[2], 0.9f);
    // A negative count is refused and the three lights stay as they were.
    EXPECT_FALSE(context->SetLightCount(-1));
    EXPECT_EQ(context->LightCount(), 3u);
}

TEST_F(RenderContextTest, LightingParameters) {
    const float ambient[3] = {0.2f, 0.2f, 0.2f};
    const float reflectance[3] = {0.5f, 1, 1};
    const float emissive[3] = {0.1f, 0, 0};
    context->SetAmbientReflectance(reflectance);
    context->SetEmissiveColor(emissive);
    context->SetAmbientLight(ambient);
    // Effective ambient is light times reflectance plus emission: 0.2 * 0.5 + 0.1 = 0.2 for the
    // first component and 0.2 * 1 + 0 = 0.2 for the others. The inputs are chosen so that all
    // three agree only if both terms are applied.
    for (int32_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(context->shading.lighting.effectiveAmbient[i], 0.2f) << i;
    const float white[3] = {1, 1, 1};
    context->SetFogColor(white);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(context->GetFogColor()[i], 0.99609375f);
    context->SetFogRange(1.0f, 3.0f);
    EXPECT_EQ(context->shading.lighting.fogRangeReciprocal, 0.5f);
    context->SetSpecular(4.0f, 0.5f);
    float exponent = 0, strength = 0;
    context->GetSpecular(&exponent, &strength);
    EXPECT_EQ(exponent, 4.0f);
    EXPECT_EQ(strength, 0.5f);
    context->SetLineDepthBias(0.5f, 4);
    // A factor of 0.5 is half of 2^23, that is 4194304 in integer depth units, while the getter
    // returns the factor as passed.
    EXPECT_EQ(context->raster.lineDepthBias, (1 << 23) / 2);
    EXPECT_EQ(context->GetLineDepthFactor(), 0.5f);
    context->SetBackfaceCulling(0);
    EXPECT_FALSE(context->IsBackfaceCulling());
    EXPECT_EQ(context->drawers.pipelines[2].direct.cullingOff, 1);
    context->SetBackgroundColor(1.0f, 0.5f, 2.0f);
    // 1.0 is held to 255/256, while 0.5 lies below that limit and passes unchanged.
    EXPECT_EQ(context->GetBackgroundColor()[0], 0.99609375f);
    EXPECT_EQ(context->GetBackgroundColor()[1], 0.5f);
}

TEST_F(RenderContextTest, OperationsStillToComeAnswerWithoutData) {
    EXPECT_EQ(context->GetHitCount(), 0);
    EXPECT_EQ(context->GetFrameDC(), nullptr);
    EXPECT_FALSE(context->PresentToWindow(nullptr, false));
    EXPECT_EQ(context->PurgeTextures(0), 0);
    const uint32_t indices[3] = {0, 1, 2};
    EXPECT_FALSE(context->DrawTriangleList(indices, 1, nullptr));
    const uint32_t before = context->buffers.frameCounter;
    context->ClearColor(nullptr);
    // A clear without a colour still advances the frame counter, even with no target set.
    EXPECT_EQ(context->buffers.frameCounter, before + 1);
}

// Screen lines and points on a 32-bit image against exact pictures.
TEST_F(RenderContextTest, ScreenLinesAndPoints) {
    DibImage image(32, 24, 32, 1, 0);
    ASSERT_TRUE(image.valid);
    context->SetColorTarget(&image.descriptor);
    // The three lines meet near the middle of the image, around x = 17 on row 12, so the pixels
    // there depend on the order of these calls. Reordering them can change the picture.
    context->DrawScreenLine(2.0f, 3.0f, 29.0f, 20.0f, 0x00FF4020u, 256.0f);
    const float green[3] = {0.25f, 0.75f, 0.5f};
    context->DrawScreenLineRGB(30.0f, 2.0f, 4.0f, 22.0f, green, 256.0f);
    context->DrawScreenLine(1.0f, 12.0f, 30.0f, 12.0f, 0x000000FFu, 128.0f);
    context->DrawScreenPoint(6.0f, 18.0f, 0x00FFFF00u, 256.0f);
    const float white[3] = {1, 1, 1};
    context->DrawScreenPointRGB(25.0f, 5.0f, white, 256.0f);
    EXPECT_MATCHES_REFERENCE(PictureOfImage(image), "060-context-screen-lines-points.txt", 0);
}

}  // namespace
