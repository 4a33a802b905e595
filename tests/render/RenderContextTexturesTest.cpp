// Texture binding, the texture cache and bump slope maps of the render
// context, and the chains that stay alive while anything draws through
// them.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "render/image/BumpSlopeMap.h"
#include "tests/render/TextureTestSupport.h"

namespace {

using TextureBindingTest = TextureContextTest;

constexpr uint32_t kCached = kTextureCache;
// Refresh goes together with the cache bit, since it rebuilds the levels of a chain that is
// already in the cache and keeps the same chain object.
constexpr uint32_t kRefreshCached = kTextureCache | kTextureRefresh;

// A diagonal line over the target whose texture coordinates run from 0 to
// range in both directions.
struct TexturedLine {
    // Two vertices of x, y and z. The second differs from the first in both x and y, so the line
    // is a true diagonal.
    std::vector<float> xyz{-0.9f, -0.8f, 0, 0.9f, 0.5f, 0};
    // Stored as u, v for each vertex, so index 3 is the v of the second one. A test overwrites
    // that entry to get a line along which v does not change.
    std::vector<float> uv;
    explicit TexturedLine(float range) : uv{0, 0, range, range} {}
};

// The refused calls carry a real image and the cache flag, so a slot check made too late would
// show up as a bound texture or as a record in the cache.
TEST_F(TextureBindingTest, SlotsOtherThanTheThreeAreRefused) {
    DibImage* image = Texture(4, 4);
    for (int32_t slot : {-1, 3, 100}) {
        EXPECT_FALSE(context->SetTexture(&image->descriptor, 0, kCached, slot)) << slot;
        EXPECT_EQ(context->GetTexture(), nullptr);
        EXPECT_EQ(context->textures.textureCache->Count(), 0u);
    }
    // Unbinding must succeed on each valid slot even when nothing was bound there.
    for (int32_t slot : {0, 1, 2}) EXPECT_TRUE(context->SetTexture(nullptr, 0, 0, slot)) << slot;
}

TEST_F(TextureBindingTest, TheSameColourImageTwiceLeavesTheRasterisersUntouched) {
    for (uint32_t flags : {0u, kCached}) {
        SCOPED_TRACE(flags);
        DibImage* image = Texture(8, 8);
        // Each round starts with no texture. Otherwise the second round would follow a texture of
        // the same depth, and the spans would not be chosen again.
        context->SetTexture(nullptr, 0, 0, 0);
        chooses().clear();
        ASSERT_TRUE(context->SetTexture(&image->descriptor, 0, flags, 0));
        EXPECT_EQ(AllChooses(), oneRound) << "no texture before: the spans are chosen again";
        ASSERT_NE(context->GetTexture(), nullptr);
        // The context copies the descriptor but shares the pixels of this 8 x 8 image, hence a
        // different descriptor address with an equal pixel pointer.
        EXPECT_NE(context->GetTexture(), &image->descriptor) << "the context's own copy";
        EXPECT_EQ(context->GetTexture()->pixels, image->descriptor.pixels);
        // An id of 0 makes the context use the low 32 bits of the pixel address as the id.
        EXPECT_EQ(context->GetTextureId(), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(image->descriptor.pixels)));
        // Marks in the rasterisers that a second hand-over would overwrite.
        for (RasterContext* r : {static_cast<RasterContext*>(&context->drawers.textureRasterizer),
                                 static_cast<RasterContext*>(&context->drawers.shadedRasterizer),
                                 static_cast<RasterContext*>(&context->drawers.trueColorRasterizer)}) {
            EXPECT_EQ(r->texture, context->GetTexture());
            // Without the cache flag both sides are null here; with it both are the chain that was
            // just made.
            EXPECT_EQ(r->textureChain, Chain());
            r->uMask = 0xABC;
        }
        // The smooth line rasteriser is not in the list above, so it gets its mark separately.
        context->drawers.smoothLineRasterizer.uMask = 0xABC;
        chooses().clear();
        ASSERT_TRUE(context->SetTexture(&image->descriptor, 0, flags, 0));
        EXPECT_EQ(AllChooses(), 0);
        EXPECT_EQ(context->drawers.textureRasterizer.uMask, 0xABCu);
        EXPECT_EQ(context->drawers.shadedRasterizer.uMask, 0xABCu);
        EXPECT_EQ(context->drawers.trueColorRasterizer.uMask, 0xABCu);
        EXPECT_EQ(context->drawers.smoothLineRasterizer.uMask, 0xABCu);
    }
}

TEST_F(TextureBindingTest, TheCacheFlagMakesAndReusesOneChain) {
    DibImage* image = Texture(8, 8);
    // Both images use this one id on purpose. The first binding has no cache flag and must leave
    // no record behind that the second could pick up by mistake.
    const uint32_t id = 41;
    context->SetTexture(&image->descriptor, id, 0, 0);
    EXPECT_EQ(Chain(), nullptr) << "without the cache flag there is no chain";
    EXPECT_FALSE(context->IsTextureCached(id));

    DibImage* other = Texture(4, 4);
    context->SetTexture(&other->descriptor, id, kCached, 0);
    MipChain* chain = Chain();
    ASSERT_NE(chain, nullptr);
    EXPECT_TRUE(context->IsTextureCached(id));
    EXPECT_EQ(chain->holders, 2) << "the record and the context";
    EXPECT_EQ(context->drawers.textureRasterizer.textureChain, chain);
    EXPECT_EQ(chain->topDescriptor.pixels, other->descriptor.pixels);

    // Bound again after another image: the cached chain comes back.
    context->SetTexture(&image->descriptor, 0, 0, 0);
    // Binding another image drops the context's hold, and the record's hold alone keeps the chain
    // alive.
    EXPECT_EQ(chain->holders, 1);
    context->SetTexture(&other->descriptor, id, kCached, 0);
    EXPECT_EQ(Chain(), chain);
    EXPECT_EQ(context->textures.textureCache->Count(), 1u);

    // The refresh flag rebuilds the levels from the changed pixels.
    std::memset(other->descriptor.pixels, 0xFF, size_t(other->descriptor.pitch) * 4);
    // Image, id and chain are all as before, so only the refresh flag can cause the rebuild.
    context->SetTexture(&other->descriptor, id, kRefreshCached, 0);
    EXPECT_EQ(Chain(), chain);
    uint32_t texel = 0;
    // Level 1 is read because the top level shares its pixels with the image and would show the
    // new bytes without any rebuild. Level 1 has its own storage, and a level made from pixels
    // that are all 0xFF is 0xFF too.
    std::memcpy(&texel, chain->Level(1)->descriptor.PixelAddress(0, 0), 4);
    EXPECT_EQ(texel, 0xFFFFFFFFu);

    // Unbinding with the cache flag makes no empty chain.
    context->SetTexture(nullptr, 99, kCached, 0);
    EXPECT_EQ(context->GetTexture(), nullptr);
    EXPECT_EQ(Chain(), nullptr);
    EXPECT_EQ(context->drawers.textureRasterizer.textureChain, nullptr);
    EXPECT_EQ(context->drawers.textureRasterizer.texture, nullptr);
    EXPECT_EQ(context->textures.textureCache->Count(), 1u);
    EXPECT_FALSE(context->IsTextureCached(99));
    // Unbinding gives up the context's hold only. The record for id 41 stays and can be bound
    // again.
    EXPECT_EQ(chain->holders, 1);
}

TEST_F(TextureBindingTest, ANewTextureDepthChoosesTheSpansAgain) {
    DibImage* first = Texture(8, 8);
    DibImage* second = Texture(4, 4);
    DibImage* palette = Texture(8, 8, 8);
    DibImage* otherTarget = Texture(16, 16);
    // One binding and its expected effect. The steps run in order on one context, so each result
    // depends on the texture and target that the step before left behind.
    struct Step {
        const char* label;
        const ImageDescriptor* texture;  // the colour texture bound (null: none)
        const ImageDescriptor* newTarget;  // a target set before the binding
        bool rechosen;
    };
    // The rule checked is that a binding chooses again when the texture depth differs from the one
    // last chosen for, with no texture counting as -1. From 32 to 32 nothing happens, from 32 to 8
    // and from 8 to -1 there is a round each, and from -1 to -1 nothing.
    const Step steps[] = {
        {"a 32-bit texture after none", &first->descriptor, nullptr, true},
        {"another 32-bit texture", &second->descriptor, nullptr, false},
        {"an 8-bit texture", &palette->descriptor, nullptr, true},
        {"none", nullptr, nullptr, true},
        {"none again", nullptr, nullptr, false},
        // The target change chooses without a texture; the texture of the
        // target's depth must be chosen for all the same.
        {"a 32-bit texture after a target change", &first->descriptor, &otherTarget->descriptor, true},
        {"after a target change with a texture bound", &second->descriptor, &target->descriptor, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.label);
        if (s.newTarget) {
            // Only the first target step unbinds before the change, so that the target is set with
            // no texture. In the last step the texture stays bound, the target change already
            // chooses for its depth, and the binding after it has nothing left to choose.
            if (s.texture == &first->descriptor) context->SetTexture(nullptr, 0, 0, 0);
            context->SetColorTarget(s.newTarget);
        }
        // Cleared after the target change, which chooses by itself, so that only the binding is
        // counted.
        chooses().clear();
        context->SetTexture(s.texture, 0, 0, 0);
        EXPECT_EQ(AllChooses(), s.rechosen ? oneRound : 0);
        EXPECT_EQ(context->raster.stageDepth, s.texture ? s.texture->depth : -1);
    }
}

// A purge takes an age in frames and returns how many records it released. A record goes only when
// it was last used more than that many frames ago.
TEST_F(TextureBindingTest, PurgingReleasesRecordsByAgeFromTheFirstFrameOn) {
    DibImage* a = Texture(4, 4);
    DibImage* b = Texture(8, 8);
    context->SetTexture(&a->descriptor, 10, kCached, 0);
    context->SetTexture(&b->descriptor, 20, kCached, 0);
    ASSERT_EQ(context->textures.textureCache->Count(), 2u);
    EXPECT_EQ(context->PurgeTextures(0), 0) << "frame 0: every stamp equals the counter";
    // Clearing the colour target moves the frame counter on, here from 0 to 1. Both records keep
    // the stamp 0.
    context->ClearColor(nullptr);
    EXPECT_EQ(context->PurgeTextures(1), 0) << "an age at the counter keeps them";
    // An age larger than the counter, 5 at frame 1, must keep the records as well and not wrap
    // round to a huge limit.
    EXPECT_EQ(context->PurgeTextures(5), 0);
    EXPECT_EQ(context->PurgeTextures(0), 2);
    EXPECT_EQ(context->textures.textureCache->Count(), 0u);
    EXPECT_FALSE(context->IsTextureCached(10));
    // The bound texture keeps its chain.
    ASSERT_NE(Chain(), nullptr);
    // The record's hold went with the purge, and the one left is the context's.
    EXPECT_EQ(Chain()->holders, 1);
    EXPECT_TRUE(Chain()->valid);

    // The purged id can be used again: this binding makes a new record for the release calls that
    // follow.
    context->SetTexture(&a->descriptor, 10, kCached, 0);
    EXPECT_TRUE(context->ReleaseAllCachedTextures());
    EXPECT_EQ(context->textures.textureCache->Count(), 0u);
    EXPECT_TRUE(context->ReleaseCachedTexture(12345)) << "an absent id with a cache";
    // With the cache itself gone, releasing an id reports false, where an absent id in an existing
    // cache reported true. Lookups and purges must still cope with having no table.
    context->ReleaseTextureCache();
    EXPECT_FALSE(context->ReleaseCachedTexture(10));
    EXPECT_FALSE(context->IsTextureCached(10));
    EXPECT_EQ(context->PurgeTextures(0), 0);
}

// Faults of chains freed while the rasterisers still read them. The line
// reads the chain's own pixels (the power-of-two copy of a 100 x 60 image)
// and, attached to the line rasteriser, its levels.
class HeldChainTest : public TextureContextTest {
protected:
    // Binds and prepares the state but draws nothing; DrawLine does that later, after the test has
    // released what it wants to release.
    void BindAndDraw(RenderContext* c, DibImage* image, uint32_t id) {
        c->SetTexture(&image->descriptor, id, kCached, 0);
        c->SetDisplayMode(4);
        // The pointer is set directly and takes no hold, so it stays valid only as long as the
        // record or a context still holds the chain.
        c->drawers.lineRasterizer.mipChain = static_cast<MipChain*>(c->textures.textureEntry);
    }
    // Blanks the target first, so that the lit pixels counted at the end come from this line
    // alone. A drawing that silently did nothing fails the count.
    void DrawLine() {
        Blank();
        TexturedLine line(0.5f);
        ASSERT_TRUE(Place(line.xyz, line.uv, {}));
        const uint32_t pair[2] = {0, 1};
        EXPECT_TRUE(context->DrawLines(pair, 2, nullptr));
        EXPECT_GT(Lit(), 10);
    }
};

TEST_F(HeldChainTest, BindPurgeThenDrawATexturedLine) {
    // The 100 x 60 image matters: its texels live in a copy owned by the chain, so freeing the
    // chain early would take away the pixels as well as the levels.
    BindAndDraw(context, Texture(100, 60), 5);
    context->ClearColor(nullptr);
    // The purge releases the record, and from here on only the context's hold keeps the chain for
    // the line.
    ASSERT_EQ(context->PurgeTextures(0), 1);
    DrawLine();
}

TEST_F(HeldChainTest, ReleasedRecordThenTheSamePixelsHandOnTheNewChain) {
    DibImage* image = Texture(16, 16);
    BindAndDraw(context, image, 0);
    // The binding passed id 0, so the id has to be asked for before the record can be released by
    // it.
    const uint32_t id = context->GetTextureId();
    ASSERT_TRUE(context->ReleaseCachedTexture(id));
    // Image and flags are the same as before, but the record is gone. The context must not take
    // this for an unchanged texture: it has to make a new record and chain and hand them to the
    // rasterisers.
    context->SetTexture(&image->descriptor, 0, kCached, 0);
    MipChain* fresh = Chain();
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(context->IsTextureCached(id));
    EXPECT_EQ(fresh->holders, 2);
    for (RasterContext* r : {static_cast<RasterContext*>(&context->drawers.textureRasterizer),
                             static_cast<RasterContext*>(&context->drawers.shadedRasterizer),
                             static_cast<RasterContext*>(&context->drawers.trueColorRasterizer)})
        EXPECT_EQ(r->textureChain, fresh);
    // The helper attached the earlier chain here by hand, so the new one is attached in the same
    // way before drawing.
    context->drawers.lineRasterizer.mipChain = fresh;
    DrawLine();
}

TEST_F(HeldChainTest, TwoContextsShareACacheAndOneIsDestroyed) {
    RenderContext* other = new RenderContext;
    ASSERT_NE(other, nullptr);
    // Sharing adds a reference to the table, which makes two: one for each context.
    ASSERT_TRUE(other->SetTextureCache(context->GetTextureCache()));
    EXPECT_EQ(context->GetTextureCache()->refCount, 2);
    BindAndDraw(context, Texture(100, 60), 7);
    // The other context binds the same record, then goes after a frame:
    // its purge releases the record while this context draws through it.
    other->SetTexture(&images.back()->descriptor, 7, kCached, 0);
    // The holders are the record and the two contexts. The line rasteriser's pointer is not
    // counted.
    EXPECT_EQ(Chain()->holders, 3);
    // Moves the other context past frame 0, since a purge at frame 0 would find no record old
    // enough to release.
    other->ClearColor(nullptr);
    other->Release();
    // The table is shared, so a record purged by one context is gone for the other too.
    EXPECT_FALSE(context->IsTextureCached(7));
    EXPECT_EQ(context->GetTextureCache()->refCount, 1);
    EXPECT_EQ(Chain()->holders, 1);
    DrawLine();
}

// Giving up the old cache before taking the new one would bring the count from 1 to 0 and free the
// very table being set.
TEST_F(HeldChainTest, SettingTheSameCacheAgainKeepsIt) {
    SortedIdTable* cache = context->GetTextureCache();
    ASSERT_EQ(cache->refCount, 1);
    EXPECT_TRUE(context->SetTextureCache(cache));
    EXPECT_EQ(context->GetTextureCache(), cache);
    EXPECT_EQ(cache->refCount, 1);
}

TEST_F(HeldChainTest, AnImageWhoseSidesAreNotPowersOfTwoIsBoundAsAScaledCopy) {
    DibImage* image = Texture(100, 60);
    BindAndDraw(context, image, 0);
    const ImageDescriptor* bound = context->GetTexture();
    ASSERT_NE(bound, nullptr);
    // Each side goes down to the nearest power of two: 100 becomes 64 and 60 becomes 32.
    EXPECT_EQ(bound->width, 64);
    EXPECT_EQ(bound->height, 32);
    EXPECT_NE(bound->pixels, image->descriptor.pixels);
    MipChain* chain = Chain();
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->ownedImage->descriptor.pixels, bound->pixels);
    // A mask is the side minus one, so that coordinates wrap with a single AND.
    EXPECT_EQ(context->drawers.textureRasterizer.uMaskFull, 63u);
    EXPECT_EQ(context->drawers.textureRasterizer.vMaskFull, 31u);
    EXPECT_EQ(context->drawers.lineRasterizer.texture, bound) << "the line rasteriser takes power-of-two sides";
    // Every level halves exactly: the spans' masks shifted by the level
    // stay inside it.
    for (uint32_t k = 1; k <= chain->LevelCount(); ++k) {
        const DibImage* level = chain->Level(k);
        EXPECT_LT(context->drawers.textureRasterizer.uMaskFull >> k, static_cast<uint32_t>(level->width)) << k;
        EXPECT_LT(context->drawers.textureRasterizer.vMaskFull >> k, static_cast<uint32_t>(level->height)) << k;
    }
    // Lines read the top level (no v step) and the smallest (a diagonal).
    std::set<int32_t> levels;
    for (float v : {0.0f, 0.5f}) {
        TexturedLine line(0.5f);
        line.uv[3] = v;
        ASSERT_TRUE(Place(line.xyz, line.uv, {}));
        const uint32_t pair[2] = {0, 1};
        Blank();
        context->DrawLines(pair, 2, nullptr);
        EXPECT_GT(Lit(), 10);
        // Records the level that the drawing selected. The two lines together must give exactly
        // the two ends of the chain.
        levels.insert(chain->currentLevel);
    }
    EXPECT_EQ(levels, (std::set<int32_t>{0, static_cast<int32_t>(chain->LevelCount())}));
    // The same image again: compared by its copy, nothing is handed on.
    chooses().clear();
    // A mark that a second hand-over would overwrite with the real mask.
    context->drawers.textureRasterizer.uMask = 0xABC;
    context->SetTexture(&image->descriptor, 0, kCached, 0);
    EXPECT_EQ(Chain(), chain);
    EXPECT_EQ(context->drawers.textureRasterizer.uMask, 0xABCu);
    // The bound copy handed back (as GetTexture gives it) keeps its chain.
    for (uint32_t flags : {0u, kCached}) {
        // Taken by value, so that the argument is a separate descriptor and only its pixel pointer
        // can tell the context that this is its own copy.
        const ImageDescriptor copy = *context->GetTexture();
        context->SetTexture(&copy, 0, flags, 0);
        EXPECT_EQ(Chain(), chain);
        EXPECT_EQ(context->GetTexture()->pixels, bound->pixels);
    }
    // A refresh scales into the same copy again.
    std::memset(image->descriptor.pixels, 0, size_t(image->descriptor.pitch) * 60);
    context->SetTexture(&image->descriptor, 0, kRefreshCached, 0);
    // Starts at a value other than zero, so that the check cannot pass on the initial value. The
    // mask below leaves out the top byte.
    uint32_t texel = 1;
    std::memcpy(&texel, bound->PixelAddress(10, 10), 4);
    EXPECT_EQ(texel & 0xFFFFFFu, 0u);
}

TEST_F(HeldChainTest, WithoutTheCacheFlagTheScaledCopyIsTheContextsAlone) {
    DibImage* image = Texture(100, 60);
    context->SetTexture(&image->descriptor, 0, 0, 0);
    // A power-of-two image bound without the cache flag has no chain. This one needs a chain,
    // because something has to own the scaled pixels.
    ASSERT_NE(Chain(), nullptr);
    EXPECT_EQ(Chain()->holders, 1);
    EXPECT_EQ(context->textures.textureCache->Count(), 0u);
    EXPECT_EQ(context->GetTexture()->width, 64);
    // The context was the only holder, so unbinding ends the chain and its copy.
    context->SetTexture(nullptr, 0, 0, 0);
    EXPECT_EQ(Chain(), nullptr);
}

// Bump maps.

using BumpMapTest = TextureContextTest;

// Heights 200 - 40 (x / 2) in every row: level 0 has dx 15 at even columns
// from 2 on and 7 at odd ones; each halved level sees +40 between
// neighbours at half the strength before: dx 12.
void StepHeights(DibImage* image) {
    for (int32_t y = 0; y < image->height; ++y)
        for (int32_t x = 0; x < image->width; ++x) {
            // Columns 0 to 7 get 200, 200, 160, 160, 120, 120, 80, 80. The value reaches 0 at
            // column 10 and would wrap from column 12 on, so images must be at most 12 wide.
            const auto h = static_cast<uint8_t>(200 - 40 * (x / 2));
            uint8_t* p = image->descriptor.PixelAddress(x, y);
            if (image->descriptor.depth == 8) *p = h;
            else {
                // Repeats the height in the three low bytes, 160 giving 0x00A0A0A0, so that 32-bit
                // and 8-bit images yield the same slopes.
                const uint32_t v = uint32_t{h} * 0x010101u;
                std::memcpy(p, &v, 4);
            }
        }
}

// Checks a chain made from StepHeights. A slope byte holds dx in its low four bits; the high four
// stay at 7 throughout, since all rows are alike.
void ExpectStepSlopes(const MipChain& chain) {
    const ImageDescriptor& top = chain.topDescriptor;
    ASSERT_EQ(top.depth, 8);
    for (int32_t y = 0; y < top.height; ++y)
        for (int32_t x = 0; x < top.width; ++x) {
            // Column 2 is 40 lower than column 1 and gives 0x7F, while column 3 equals column 2
            // and gives 0x77. The first row and column have no neighbour before them and are flat.
            const uint8_t expected = y == 0 || x == 0 ? kFlatSlopes : x % 2 == 0 ? 0x7F : 0x77;
            EXPECT_EQ(*top.PixelAddress(x, y), expected) << "level 0 at " << x << "," << y;
        }
    for (uint32_t k = 1; k <= chain.LevelCount(); ++k) {
        const ImageDescriptor& level = chain.Level(k)->descriptor;
        // The first row and column are left out here and only the inner slopes are compared.
        for (int32_t y = 1; y < level.height; ++y)
            for (int32_t x = 1; x < level.width; ++x)
                EXPECT_EQ(*level.PixelAddress(x, y), 0x7C) << "level " << k << " at " << x << "," << y;
    }
}

TEST_F(BumpMapTest, HeightsBecomeSlopesOnEveryLevelAtHalvedStrengths) {
    for (int32_t depth : {8, 32}) {
        SCOPED_TRACE(depth);
        DibImage* heights = Texture(8, 8, depth);
        StepHeights(heights);
        chooses().clear();
        // No cache flag is passed, yet the last check of the loop finds a record: the bump slot
        // caches its converted slopes regardless, under the pixel address as id.
        ASSERT_TRUE(context->SetTexture(&heights->descriptor, 0, 0, 1));
        EXPECT_EQ(chooses()[&context->drawers.shadedRasterizer], 1);
        MipChain* chain = context->textures.bumpEntry;
        ASSERT_NE(chain, nullptr);
        // An 8 x 8 map has the levels 4 x 4 and 2 x 2 below the top.
        EXPECT_EQ(chain->LevelCount(), 2u);
        ExpectStepSlopes(*chain);
        EXPECT_EQ(context->drawers.shadedRasterizer.secondChain, chain);
        EXPECT_EQ(context->drawers.shadedRasterizer.secondTexture, chain->currentDescriptor);
        EXPECT_EQ(context->textures.bumpSlopes.pixels, chain->topDescriptor.pixels);
        EXPECT_TRUE(context->IsTextureCached(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(heights->descriptor.pixels))));
    }
}

TEST_F(BumpMapTest, AFlatHeightImageGivesFlatSlopes) {
    DibImage* heights = Texture(4, 4, 8);
    std::memset(heights->descriptor.pixels, 60, size_t(heights->descriptor.pitch) * 4);
    context->SetTexture(&heights->descriptor, 0, 0, 1);
    ASSERT_NE(context->textures.bumpEntry, nullptr);
    const ImageDescriptor& top = context->textures.bumpEntry->topDescriptor;
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(*top.PixelAddress(x, y), kFlatSlopes);
}

TEST_F(BumpMapTest, RefreshingConvertsAnyHeightImageAtLevelZerosSize) {
    DibImage* flat = Texture(8, 8, 8);
    std::memset(flat->descriptor.pixels, 60, size_t(flat->descriptor.pitch) * 8);
    // All later bindings use this id, so they refresh this one chain, whose level 0 stays 8 x 8.
    context->SetTexture(&flat->descriptor, 77, kCached, 1);
    MipChain* chain = context->textures.bumpEntry;
    ASSERT_NE(chain, nullptr);
    struct Case {
        const char* label;
        int32_t w, h, depth;
    };
    // The taller images have more rows than level 0. Their rows are all alike, so the expected
    // slopes are the same as for an 8 x 8 image.
    const Case cases[] = {{"32-bit", 8, 8, 32}, {"taller", 8, 64, 8}, {"taller 32-bit", 8, 32, 32}};
    // Each case starts from flat slopes, so a refresh that did nothing cannot pass on the steps
    // left by the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DibImage* heights = Texture(c.w, c.h, c.depth);
        StepHeights(heights);
        context->SetTexture(&heights->descriptor, 77, kRefreshCached, 1);
        EXPECT_EQ(context->textures.bumpEntry, chain);
        EXPECT_EQ(chain->topDescriptor.width, 8);
        EXPECT_EQ(chain->topDescriptor.height, 8);
        ExpectStepSlopes(*chain);
        // Back to flat for the next case.
        context->SetTexture(&flat->descriptor, 77, kRefreshCached, 1);
    }
}

TEST_F(BumpMapTest, AHeightImageThatCannotBeCopiedClearsTheBumpMap) {
    DibImage* good = Texture(4, 4, 8);
    DibImage* sixteen = Texture(4, 4, 16);
    struct Case {
        const char* label;
        const ImageDescriptor* image;
        // A value of 0 refuses the next request, which makes the copy fail for an image that is
        // otherwise good.
        int32_t allowance;  // port requests still granted (-1: all)
    };
    const ImageDescriptor invalid;
    const Case cases[] = {{"no image", nullptr, -1},
                          {"a 16-bit image", &sixteen->descriptor, -1},
                          {"an invalid image", &invalid, -1},
                          {"no memory for the copy", &good->descriptor, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Not cached, so that the failing binding has to copy.
        context->SetTexture(&good->descriptor, 0, 0, 1);
        // Binding in the bump slot makes a record even without the flag, so it is removed here by
        // its pixel address. The context still holds the chain, as the next check shows.
        context->ReleaseCachedTexture(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(good->descriptor.pixels)));
        ASSERT_NE(context->textures.bumpEntry, nullptr);
        chooses().clear();
        // The limit covers the one binding only and is lifted before the checks, so that no other
        // allocation fails.
        MovingPortBlocks::allowance = c.allowance;
        context->SetTexture(c.image, 0, 0, 1);
        MovingPortBlocks::allowance = -1;
        EXPECT_EQ(context->textures.bumpEntry, nullptr);
        // Besides the context's own entry, the rasteriser's pointers must go as well, or it would
        // go on reading the earlier chain.
        EXPECT_EQ(context->drawers.shadedRasterizer.secondChain, nullptr);
        EXPECT_EQ(context->drawers.shadedRasterizer.secondTexture, nullptr);
        EXPECT_FALSE(context->textures.bumpSlopes.valid);
        // Losing the bump map changes what the shaded rasteriser has to draw, so its spans are
        // chosen once more.
        EXPECT_EQ(chooses()[&context->drawers.shadedRasterizer], 1);
    }
}

// The shade-table slot.

using ShadeSlotTest = TextureContextTest;

TEST_F(ShadeSlotTest, TheShadeTableGoesToBothShadeRasterisers) {
    DibImage* table = Texture(256, 256);
    chooses().clear();
    context->SetTexture(&table->descriptor, 0, 0, 2);
    EXPECT_EQ(AllChooses(), oneRound);
    // The smooth line rasteriser points at the context's own descriptor, while the shaded one
    // keeps a descriptor of its own over the same pixels.
    EXPECT_EQ(context->drawers.smoothLineRasterizer.shadeTexture, &context->textures.shadeTable);
    EXPECT_EQ(context->drawers.shadedRasterizer.shadeImage.pixels, table->descriptor.pixels);
    EXPECT_TRUE(context->drawers.shadedRasterizer.shadeImage.valid);
    // The side of the table as a power of two: 256 gives 8, and the 128 of the smaller table below
    // gives 7.
    EXPECT_EQ(context->drawers.shadedRasterizer.shadeTableLog2, 8u);

    chooses().clear();
    // A second descriptor at another address, which shows that the comparison goes by the pixels
    // and not by the descriptor.
    ImageDescriptor samePixels = table->descriptor;
    context->SetTexture(&samePixels, 0, 0, 2);
    EXPECT_EQ(AllChooses(), 0) << "the same pixel pointer changes nothing";

    DibImage* small = Texture(128, 128);
    context->SetTexture(&small->descriptor, 0, 0, 2);
    EXPECT_EQ(context->drawers.shadedRasterizer.shadeTableLog2, 7u);
    EXPECT_EQ(context->drawers.smoothLineRasterizer.shadeTexture, nullptr) << "its walkers read 256 x 256 only";

    context->SetTexture(nullptr, 0, 0, 2);
    // Without a table the size goes back to 0 and the image becomes invalid, so no size from the
    // earlier table is left behind.
    EXPECT_EQ(context->drawers.shadedRasterizer.shadeTableLog2, 0u);
    EXPECT_FALSE(context->drawers.shadedRasterizer.shadeImage.valid);
    EXPECT_EQ(context->drawers.smoothLineRasterizer.shadeTexture, nullptr);
}

}  // namespace
