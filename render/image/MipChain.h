// MipChain: a texture with its successively halved copies, so that a
// textured polygon or line reads from the level whose texel size fits its
// pixel footprint. Level 0 is the texture itself (the chain's copy of its
// descriptor; the pixels stay the caller's), level k the k-th halved image,
// made by Downsample2x2 from the level above.
//
// A chain whose levels could not all be made is invalid: it keeps level 0
// current and ignores updates, and the texture is drawn from its top level.
//
// Holders: a chain is shared by its texture-cache record and by every render
// context that has it bound; each takes a hold (AddHolder) and lets go
// (DropHolder), and the last to let go releases and deletes the chain, so
// no holder ever reads a freed chain.
#pragma once

#include <cstdint>

#include "engine/port/GrowArray.h"
#include "engine/port/ImageDescriptor.h"

class DibImage;

class MipChain {
public:
    MipChain();
    // Builds from the descriptor when one is given.
    explicit MipChain(const ImageDescriptor* descriptor);
    // Builds from the image's descriptor, then owns the image (deleted with
    // the chain).
    explicit MipChain(DibImage* image);
    MipChain(const MipChain&) = delete;
    MipChain& operator=(const MipChain&) = delete;
    ~MipChain();

    // L = max(0, floor(log2(max(width, height) - 1))) levels of halved sizes
    // (a side below 3 becomes 2), each a bottom-up DibImage of the top's depth
    // without a section, filled by Update. Levels of an earlier build are
    // released first; an owned image stays owned.
    void Build(const ImageDescriptor& descriptor);
    // Refills the levels from the top (replaced by descriptor when one is
    // given); the first failed downsampling stops the walk. Nothing on an
    // invalid chain. True when every level was made.
    bool Update(const ImageDescriptor* descriptor);
    // k clamped into 0 .. L (0 on an invalid chain) becomes current.
    void SelectLevel(int32_t k);
    // Deletes the levels and the owned image; the chain is invalid after.
    void Release();

    void AddHolder() { ++holders; }
    // One holder fewer; at none the chain is released and deleted. Nothing
    // for null.
    static void DropHolder(MipChain* chain);

    uint32_t LevelCount() const { return levels.count; }
    // Level k (1 .. L) image, or null.
    DibImage* Level(uint32_t k) const;

    uint8_t valid = 0;
    int32_t currentLevel = 0;
    DibImage* ownedImage = nullptr;
    const ImageDescriptor* currentDescriptor = nullptr;
    float width = 0.0f;
    float height = 0.0f;
    ImageDescriptor topDescriptor;
    GrowArray levels;            // DibImage pointers, zero-filled
    float uScale = 0.0f;         // width x 3/1024
    float vScale = 0.0f;         // height x 3/1024
    float lineScale = 0.0f;      // 0.25 x max(1, 2048 / sqrt(width^2 + height^2))
    float lineScaleCopy = 0.0f;  // the same value; the line selections read this one
    float polygonScale = 1.0f;
    int32_t holders = 0;

private:
    void DeleteLevels();
};
