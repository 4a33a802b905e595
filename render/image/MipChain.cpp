/*
 * Keeps a top image's descriptor and a list of successively halved images below it. Build sizes
 * and allocates the levels, Update fills them from the top down, and SelectLevel points
 * currentDescriptor at one of them. Level 0 is the stored descriptor and level k sits in entry k -
 * 1. The chain owns its levels, and they can be selected only while valid is set.
 */
#include "render/image/MipChain.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "render/image/DibImage.h"
#include "render/image/Downsample.h"

namespace {

constexpr float kTexelScale = 3.0f / 1024.0f;
constexpr float kLineScaleBase = 0.25f;
constexpr float kLineSpan = 2048.0f;
constexpr int32_t kSmallestLevelSide = 2;

// max(0, the biased exponent of value's float minus 127).
uint32_t LevelsFor(int32_t largestSide) {
    // Side 256 gives 255.0, exponent 7, so seven levels from 128 down to 2; side 257 gives eight.
    // Side 1 gives 0.0, whose exponent of -127 is raised to 0.
    const float value = static_cast<float>(largestSide) - 1.0f;
    const auto exponent = static_cast<int32_t>((std::bit_cast<uint32_t>(value) >> 23) & 0xFF) - 127;
    return static_cast<uint32_t>(std::max(0, exponent));
}

}  // namespace

MipChain::MipChain() {
    levels.Init(sizeof(DibImage*), 0, 0, 0, 1);
    currentDescriptor = &topDescriptor;
}

MipChain::MipChain(const ImageDescriptor* descriptor) : MipChain() {
    if (descriptor) Build(*descriptor);
}

MipChain::MipChain(DibImage* image) : MipChain() {
    if (!image) return;
    Build(image->descriptor);
    // The chain now owns the image, even if Build left the chain invalid; Release deletes it.
    ownedImage = image;
}

MipChain::~MipChain() { Release(); }

DibImage* MipChain::Level(uint32_t k) const {
    if (k < 1 || k > levels.count) return nullptr;
    return static_cast<DibImage**>(levels.data)[k - 1];
}

void MipChain::DeleteLevels() {
    auto** entries = static_cast<DibImage**>(levels.data);
    for (uint32_t i = 0; i < levels.count; ++i) {
        delete entries[i];
        entries[i] = nullptr;
    }
}

void MipChain::Build(const ImageDescriptor& descriptor) {
    DeleteLevels();
    valid = 0;
    polygonScale = 1.0f;
    topDescriptor = descriptor;
    // currentDescriptor may still point into a level just deleted, so it goes back to the top
    // before any early return.
    SelectLevel(0);
    if (!descriptor.valid) {
        levels.SetCount(0);
        return;
    }
    const uint32_t count = LevelsFor(std::max(descriptor.width, descriptor.height));
    if (!levels.SetCount(count)) {
        levels.SetCount(0);
        return;
    }
    width = static_cast<float>(descriptor.width);
    height = static_cast<float>(descriptor.height);
    auto** entries = static_cast<DibImage**>(levels.data);
    // Null entries let DeleteLevels run safely over a list that an early return below leaves half
    // filled.
    std::fill(entries, entries + count, nullptr);
    int32_t w = descriptor.width;
    int32_t h = descriptor.height;
    for (uint32_t k = 1; k <= count; ++k) {
        w >>= 1;
        h >>= 1;
        // Downsample2x2 refuses a source side below 2, so a narrow image's short side stays at 2.
        if (w < 3) w = kSmallestLevelSide;
        if (h < 3) h = kSmallestLevelSide;
        DibImage* level = new DibImage(w, h, descriptor.depth, 0, 0);
        if (!level) return;
        entries[k - 1] = level;
        if (!level->valid) return;
    }
    // Set before the call, because Update refuses an invalid chain.
    valid = 1;
    Update(nullptr);
    uScale = width * kTexelScale;
    vScale = height * kTexelScale;
    // A 640 x 480 image has diagonal 800, so span is 2.56 and lineScale 0.64; diagonals of 2048 or
    // more give 0.25.
    const float span = kLineSpan / std::sqrt(width * width + height * height);
    lineScale = kLineScaleBase * (span > 1.0f ? span : 1.0f);
    lineScaleCopy = lineScale;
    polygonScale = 1.0f;
}

bool MipChain::Update(const ImageDescriptor* descriptor) {
    if (!valid) return false;
    if (descriptor) topDescriptor = *descriptor;
    const ImageDescriptor* above = &topDescriptor;
    for (uint32_t k = 1; k <= levels.count; ++k) {
        const DibImage* level = Level(k);
        // Each level is made from the one just filled, so the order matters. The levels keep their
        // size and depth, and a new top of another depth fails here.
        if (!Downsample2x2(*above, level->descriptor)) return false;
        above = &level->descriptor;
    }
    return true;
}

void MipChain::SelectLevel(int32_t k) {
    const int32_t last = valid ? static_cast<int32_t>(levels.count) : 0;
    currentLevel = std::clamp(k, 0, last);
    currentDescriptor = currentLevel == 0 ? &topDescriptor : &Level(static_cast<uint32_t>(currentLevel))->descriptor;
}

void MipChain::Release() {
    DeleteLevels();
    levels.SetCapacity(0);
    delete ownedImage;
    ownedImage = nullptr;
    // Cleared before SelectLevel, which then settles on level 0 without looking up a deleted
    // level.
    valid = 0;
    levels.Free();
    levels.Init(sizeof(DibImage*), 0, 0, 0, 1);
    SelectLevel(0);
}

void MipChain::DropHolder(MipChain* chain) {
    // With two holders the first call only counts down and the second deletes the chain.
    if (!chain || --chain->holders > 0) return;
    chain->Release();
    delete chain;
}
