// The reader of a block nested in another block.
#pragma once

#include <new>

#include "engine/fileio/KeywordReader.h"
#include "engine/port/DynArray.h"

// A new reader that takes the outer reader's scene (none without one); null,
// with the engine's failure flag set so that the read unwinds, when it
// cannot be made. The caller deletes it.
inline KeywordReader* NewNestedReader(const KeywordReader* outer) {
    auto* reader = new (std::nothrow) KeywordReader;
    if (!reader || !reader->IsValid()) {
        delete reader;
        OutOfMemoryFlag() = 1;
        return nullptr;
    }
    reader->scene = outer ? outer->scene : nullptr;
    return reader;
}
