// Texture binding, bump slope maps and the texture cache of the render
// context.
//
// Every chain a context draws through is held (MipChain holders) by the
// context while it is bound, and by its cache record while it is cached:
// releasing a record, purging the cache or destroying a context that shares
// the cache never frees a chain that a rasteriser still reads.
#include <cstdint>
#include <new>

#include "render/context/RenderContext.h"
#include "render/context/SortedIdTable.h"
#include "render/image/BumpSlopeMap.h"
#include "render/image/DibImage.h"
#include "render/image/Downsample.h"
#include "render/image/ImageAccess.h"
#include "render/image/MipChain.h"
#include "render/image/TextureCopies.h"

namespace {

// The id of an image: the given one, or (for 0) its pixel pointer, cut to
// 32 bits.
uint32_t IdOf(const ImageDescriptor& image, uint32_t id) {
    return id != 0 ? id : static_cast<uint32_t>(reinterpret_cast<uintptr_t>(image.pixels));
}

// A colour image whose sides are not powers of two is drawn from a scaled
// copy: the spans' masks and every mip level address power-of-two sides
// only. Only the depths the spans read are scaled.
bool NeedsScaledCopy(const ImageDescriptor& image) {
    return IsUsable(image) && (image.depth == 8 || image.depth == 32) && !HasPowerOfTwoSides(image);
}

MipChain* ChainOf(const SortedIdRecord* record) { return record ? static_cast<MipChain*>(record->valueB) : nullptr; }

// Caches a new chain under id: in the record of id when it holds no chain,
// else as a new record. A record that holds another chain keeps it, and
// the new chain stays uncached (held by its context only).
void CacheChain(SortedIdTable* cache, SortedIdRecord* record, uint32_t id, MipChain* chain) {
    if (!cache) return;
    if (record) {
        if (record->valueB) return;
        record->valueB = chain;
        chain->AddHolder();
    } else if (cache->Insert(id, 0, chain) == 0) {
        chain->AddHolder();
    }
}

// Slope maps of every level k = 0 .. L at strength 256 >> k; level 0 ends
// current.
void BuildSlopeLevels(MipChain& chain) {
    for (uint32_t k = 0; k <= chain.LevelCount(); ++k) {
        chain.SelectLevel(static_cast<int32_t>(k));
        BuildBumpSlopeMap(*chain.currentDescriptor, kBumpStrength >> k);
    }
    chain.SelectLevel(0);
}

bool SameImage(const ImageDescriptor& a, const ImageDescriptor& b) {
    return a.pixels == b.pixels && a.firstRow == b.firstRow && a.SameLayout(b);
}

}  // namespace

bool RenderContext::SetTexture(const ImageDescriptor* image, uint32_t id, uint32_t flags, int32_t slot) {
    switch (slot) {
        case kColorTextureSlot: BindColorTexture(image, id, flags); return true;
        case kBumpTextureSlot: BindBumpMap(image, id, flags); return true;
        case kShadeTableSlot: BindShadeTable(image); return true;
        default: return false;
    }
}

MipChain* RenderContext::ColorChainFor(const ImageDescriptor& image, uint32_t id, uint32_t flags) {
    const bool scaled = NeedsScaledCopy(image);
    const bool cache = (flags & kTextureCache) != 0;
    if (!cache && !scaled) return nullptr;
    const int32_t w = scaled ? PowerOfTwoAtMost(image.width) : image.width;
    const int32_t h = scaled ? PowerOfTwoAtMost(image.height) : image.height;
    const bool refresh = (flags & kTextureRefresh) != 0;
    SortedIdRecord* record = cache && textures.textureCache ? textures.textureCache->Lookup(id) : nullptr;
    if (MipChain* chain = ChainOf(record)) {
        // A cached chain serves only an image of its own size and depth;
        // one made on other pixels only when a refresh can point it at
        // these.
        const ImageDescriptor& top = chain->topDescriptor;
        const bool fits =
            top.width == w && top.height == h && top.depth == image.depth &&
            (scaled ? chain->ownedImage != nullptr
                    : chain->ownedImage == nullptr && (top.pixels == image.pixels || (refresh && chain->valid)));
        if (fits) {
            if (refresh && scaled) {
                ScaleTextureInto(chain->ownedImage->descriptor, image);
                chain->Update(nullptr);
            } else if (refresh) {
                chain->Update(&image);
            }
            return chain;
        }
    }
    MipChain* chain = nullptr;
    if (scaled) {
        DibImage* copy = MakePowerOfTwoCopy(image);
        // Without the copy the image is drawn as it is, without levels.
        if (!copy) return nullptr;
        chain = new (std::nothrow) MipChain(copy);
        if (!chain) delete copy;
    } else {
        chain = new (std::nothrow) MipChain(&image);
    }
    if (chain && cache) CacheChain(textures.textureCache, record, id, chain);
    return chain;
}

void RenderContext::BindColorTexture(const ImageDescriptor* image, uint32_t id, uint32_t flags) {
    if (!image && !textures.texture) return;
    // The bound copy itself (GetTexture of a scaled image) stays bound: a
    // chain made on it would outlive the chain that owns its pixels.
    const auto* held = static_cast<const MipChain*>(textures.textureEntry);
    if (image && held && held->ownedImage && image->pixels == held->ownedImage->descriptor.pixels) return;
    if (image) id = IdOf(*image, id);
    MipChain* chain = image ? ColorChainFor(*image, id, flags) : nullptr;
    const ImageDescriptor* bound = chain && chain->ownedImage ? &chain->ownedImage->descriptor : image;
    // The same pixels through the same chain: the rasterisers have them.
    if (bound && textures.texture && chain == textures.textureEntry && SameImage(*bound, *textures.texture)) return;
    if (chain) chain->AddHolder();
    MipChain::DropHolder(static_cast<MipChain*>(textures.textureEntry));
    textures.textureEntry = chain;
    textures.ownTexture = bound ? *bound : ImageDescriptor{};
    textures.texture = bound ? &textures.ownTexture : nullptr;
    for (RasterContext* r : TexturedRasterizers()) {
        r->textureChain = chain;
        TextureRasterizer::SetTexture(*r, textures.texture, 0);
    }
    drawers.smoothLineRasterizer.SetTexture(textures.texture, kLineTextureSlot);
    textures.textureId = id;
    ApplyModeTextures();
    // The textured rasterisers choose by texture depth; stageDepth is the
    // depth their last choice was made for (RechooseAll).
    const int32_t depth = textures.texture ? textures.texture->depth : -1;
    if (depth != raster.stageDepth) ChooseSpans();
}

MipChain* RenderContext::BumpChainFor(const ImageDescriptor& image, uint32_t id, uint32_t flags) {
    if (!IsUsable(image)) return nullptr;
    const int32_t w = PowerOfTwoAtMost(image.width);
    const int32_t h = PowerOfTwoAtMost(image.height);
    SortedIdRecord* record = textures.textureCache ? textures.textureCache->Lookup(id) : nullptr;
    if (MipChain* chain = ChainOf(record)) {
        const ImageDescriptor& top = chain->topDescriptor;
        if (chain->valid && chain->ownedImage && top.depth == 8) {
            // The heights go through the same conversion as a new map's,
            // at level 0's size; a failed conversion keeps the slopes.
            if ((flags & kTextureRefresh) != 0 && FillHeightImage(top, image)) {
                chain->Update(nullptr);
                BuildSlopeLevels(*chain);
            }
            return chain;
        }
    }
    DibImage* heights = new DibImage(w, h, 8, 0, 0);
    if (!heights || !heights->valid || !FillHeightImage(heights->descriptor, image)) {
        delete heights;
        return nullptr;
    }
    auto* chain = new (std::nothrow) MipChain(heights);
    if (!chain) {
        delete heights;
        return nullptr;
    }
    if (!chain->valid) {
        chain->Release();
        delete chain;
        return nullptr;
    }
    BuildSlopeLevels(*chain);
    CacheChain(textures.textureCache, record, id, chain);
    return chain;
}

void RenderContext::BindBumpMap(const ImageDescriptor* image, uint32_t id, uint32_t flags) {
    MipChain* chain = image ? BumpChainFor(*image, IdOf(*image, id), flags) : nullptr;
    if (!chain) {
        ClearBumpMap();
        drawers.shadedRasterizer.ChooseSpans();
        return;
    }
    chain->SelectLevel(0);
    chain->AddHolder();
    MipChain::DropHolder(textures.bumpEntry);
    textures.bumpEntry = chain;
    drawers.shadedRasterizer.secondChain = chain;
    textures.bumpSlopes = *chain->currentDescriptor;
    TextureRasterizer::SetTexture(drawers.shadedRasterizer, chain->currentDescriptor, 1);
    drawers.shadedRasterizer.ChooseSpans();
}

void RenderContext::ClearBumpMap() {
    textures.bumpSlopes = ImageDescriptor{};
    drawers.shadedRasterizer.secondChain = nullptr;
    drawers.shadedRasterizer.secondTexture = nullptr;
    MipChain::DropHolder(textures.bumpEntry);
    textures.bumpEntry = nullptr;
}

void RenderContext::BindShadeTable(const ImageDescriptor* image) {
    if (image && textures.shadeTableBound && image->pixels == textures.shadeTable.pixels) return;
    textures.shadeTable = image ? *image : ImageDescriptor{};
    textures.shadeTableBound = image ? 1 : 0;
    drawers.smoothLineRasterizer.SetTexture(image ? &textures.shadeTable : nullptr, kLineShadeTextureSlot);
    drawers.shadedRasterizer.shadeImage = textures.shadeTable;
    drawers.shadedRasterizer.shadeTableLog2 =
        image && textures.shadeTable.width > 0
            ? static_cast<uint32_t>(IntegerLog2(static_cast<uint32_t>(textures.shadeTable.width)))
            : 0;
    ChooseSpans();
}

void RenderContext::ApplyModeTextures() {
    if (!(raster.displayMode == kDrawGouraudTexture && HasColorTexture())) drawers.gouraudRasterizer.texture = nullptr;
    if (raster.displayMode == kDrawTexture || raster.displayMode == kDrawGouraudTexture ||
        raster.displayMode == kDrawLitTexture || raster.displayMode == kDrawShadeTable) {
        drawers.lineRasterizer.SetTexture(textures.texture, kLineTextureSlot);
        drawers.lineRasterizer.UpdateTextureScale();
    } else {
        drawers.lineRasterizer.SetTexture(nullptr, kLineTextureSlot);
    }
}

void RenderContext::DropTextureHolds() {
    for (RasterContext* r : TexturedRasterizers()) r->textureChain = nullptr;
    MipChain::DropHolder(static_cast<MipChain*>(textures.textureEntry));
    textures.textureEntry = nullptr;
    ClearBumpMap();
}

// The texture cache.

bool RenderContext::IsTextureCached(uint32_t id) {
    return textures.textureCache && textures.textureCache->Contains(id);
}

bool RenderContext::ReleaseCachedTexture(uint32_t id) {
    if (!textures.textureCache) return false;
    if (SortedIdRecord* record = textures.textureCache->Lookup(id)) {
        MipChain::DropHolder(ChainOf(record));
        record->valueB = nullptr;
    }
    textures.textureCache->Remove(id);
    return true;
}

bool RenderContext::ReleaseAllCachedTextures() {
    PurgeTextures(0);
    return true;
}

namespace {

// Releases the records that pass the test, in order, examining a position
// again after each release; a record that a release leaves in place (a
// reference count above 1) is passed once its count stops falling.
template <class Test>
int32_t ReleaseRecords(RenderContext& context, SortedIdTable& cache, Test test) {
    int32_t released = 0;
    for (uint32_t i = 0; i < cache.Count();) {
        const SortedIdRecord* record = cache.At(i);
        if (!test(*record)) {
            ++i;
            continue;
        }
        const uint32_t count = cache.Count();
        const uint32_t references = record->references;
        context.ReleaseCachedTexture(record->id);
        ++released;
        if (cache.Count() == count && (references <= 1 || cache.At(i)->references == references)) ++i;
    }
    return released;
}

}  // namespace

int32_t RenderContext::PurgeTextures(uint32_t age) {
    if (!textures.textureCache) return 0;
    const uint32_t now = buffers.frameCounter;
    return ReleaseRecords(*this, *textures.textureCache, [&](const SortedIdRecord& r) { return now - r.stamp > age; });
}

void RenderContext::ReleaseEveryCachedTexture() {
    if (textures.textureCache)
        ReleaseRecords(*this, *textures.textureCache, [](const SortedIdRecord&) { return true; });
}
