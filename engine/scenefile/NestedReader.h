// The reader of a nested block: made for one block by the handler of the
// keyword that opens it, and given the enclosing reader's scene.
#pragma once

#include <memory>
#include <new>

#include "engine/fileio/KeywordReader.h"
#include "engine/port/DynArray.h"

// A new reader of class Reader carrying outer's scene (none without outer);
// null when it cannot be made (the engine's failure flag is set when memory
// ran out). The reader is owned, so that however the block's read ends (an
// exception from a handler or a message sink included) it goes.
// Any further arguments go to the reader's constructor (a KeywordTable to
// start from, say).
template <class Reader = KeywordReader, class... Args>
std::unique_ptr<Reader> NewNestedReader(const KeywordReader* outer, const Args&... args) {
    std::unique_ptr<Reader> reader(new (std::nothrow) Reader(args...));
    if (!reader) {
        OutOfMemoryFlag() = 1;
        return nullptr;
    }
    if (!reader->IsValid()) return nullptr;
    reader->scene = outer ? outer->scene : nullptr;
    return reader;
}
