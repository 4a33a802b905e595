#include "engine/math/MaterialRecord.h"

#include <cstdlib>
#include <new>

#include "engine/port/DynArray.h"

MaterialRecord* CreateMaterialRecord() {
    auto* record = new (std::nothrow) MaterialRecord;
    if (!record) OutOfMemoryFlag() = 1;
    return record;
}

void DestroyMaterialRecord(MaterialRecord* record) {
    if (!record) return;
    // The texts come from the C allocator (see the record's contract).
    for (MaterialBuffer& buffer : record->buffers) {
        std::free(buffer.text);
        buffer.text = nullptr;
    }
    delete record;
}
