/*
 * Gives plug-ins heap blocks that remember their own size. Each block is one malloc allocation
 * with the size at its start, and the plug-in holds the address just behind that header; HeaderOf
 * and Finish convert between the two. DisposeBlock, ResizeBlock and GetBlockSize therefore accept
 * only pointers that came from NewBlock or ResizeBlock. FillBlockSuite hands out the functions as
 * a table.
 */
#include "engine/plugins/BlockSuite.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "engine/plugins/PluginSuites.h"

namespace {

// The size word sits in a header that keeps the block aligned as the heap
// does (4 bytes on the 32-bit system).
constexpr size_t kBlockHeader = alignof(std::max_align_t);

unsigned char* HeaderOf(void* block) { return static_cast<unsigned char*>(block) - kBlockHeader; }

int32_t SizeWord(void* block) {
    int32_t size;
    std::memcpy(&size, HeaderOf(block), sizeof size);
    return size;
}

void* Finish(void* whole, int32_t size) {
    std::memcpy(whole, &size, sizeof size);
    return static_cast<unsigned char*>(whole) + kBlockHeader;
}

// A size whose block and header still count in 32 bits.
bool HeaderFits(int32_t size) {
    return static_cast<size_t>(size) <= static_cast<size_t>(std::numeric_limits<int32_t>::max()) - kBlockHeader;
}

int32_t NewBlock(int32_t size, void** block) {
    return AtPlugInEdge([&]() -> int32_t {
        // Cleared before the checks, so a failed call leaves null. A size of 0 still gives a real
        // block that consists of the header alone.
        if (block) *block = nullptr;
        if (!block || size < 0) return kPlugInBadParameter;
        if (!HeaderFits(size)) return kPlugInOutOfMemory;
        void* whole = std::malloc(static_cast<size_t>(size) + kBlockHeader);
        if (!whole) return kPlugInOutOfMemory;
        *block = Finish(whole, size);
        return 0;
    });
}

int32_t DisposeBlock(void* block) {
    return AtPlugInEdge([&]() -> int32_t {
        if (block) std::free(HeaderOf(block));
        return 0;
    });
}

int32_t ResizeBlock(void* block, int32_t size, void** resized) {
    return AtPlugInEdge([&]() -> int32_t {
        // Set before anything can fail, so that after a failed resize of an existing block the
        // caller still holds its valid address.
        if (resized) *resized = block;
        if (!resized || size < 0) return kPlugInBadParameter;
        if (!block) return NewBlock(size, resized);
        if (SizeWord(block) == size) return 0;
        if (!HeaderFits(size)) return kPlugInOutOfMemory;
        void* whole = std::realloc(HeaderOf(block), static_cast<size_t>(size) + kBlockHeader);
        if (!whole) return kPlugInOutOfMemory;  // the old block stays valid
        *resized = Finish(whole, size);
        return 0;
    });
}

int32_t GetBlockSize(void* block, int32_t* size) {
    return AtPlugInEdge([&]() -> int32_t {
        if (!block || !size) return kPlugInBadParameter;
        *size = SizeWord(block);
        return 0;
    });
}

int32_t Nothing() { return 0; }

int32_t ClearTwo(int32_t* first, int32_t* second) {
    if (first) *first = 0;
    if (second) *second = 0;
    return 0;
}

}  // namespace

void FillBlockSuite(BlockSuite& table) {
    // The entries are filled by position, so their order must follow the fields of BlockSuite.
    table = {&NewBlock, &DisposeBlock, &ResizeBlock, &GetBlockSize, &Nothing, &ClearTwo};
}
