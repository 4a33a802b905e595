/*
 * Creates, copies and frees material records and the texts they own. Records come from two sources
 * that must not be mixed: CreateMaterialRecord pairs with FreeMaterialRecord, which uses delete,
 * while NewMaterialRecordBlock pairs with FreeMaterialRecordBlock, which returns the whole block
 * to DynArray. CopyMaterialRecord duplicates texts so that each record owns its own, whereas
 * Material::Copy leaves ownership and links alone and allocates nothing.
 */
#include "engine/math/MaterialRecord.h"

#include <cstring>
#include <new>

#include "engine/port/DynArray.h"

namespace {

constexpr int32_t kMaxMaterialNameLength = kMaterialNameBytes - 1;

}  // namespace

char* NewMaterialText(const char* text) {
    if (!text) return nullptr;
    const size_t length = std::strlen(text);
    // The terminator must still fit in an int32_t byte count, so INT32_MAX - 1 characters is the
    // longest text accepted. No allocation is tried beyond that, hence the flag is set here.
    if (length >= static_cast<size_t>(INT32_MAX)) {
        OutOfMemoryFlag() = 1;
        return nullptr;
    }
    const int32_t bytes = static_cast<int32_t>(length) + 1;
    auto* copy = static_cast<char*>(DynArray::CreateWithGrowStep(bytes, 1, 0));
    if (copy) std::memcpy(copy, text, static_cast<size_t>(bytes));
    return copy;
}

void FreeMaterialText(char* text) {
    if (text) DynArray::Free(text);
}

// The member defaults do not apply to these records: NsExponent starts at 0 rather than 30, and
// textureMap at 0 rather than 1.
MaterialRecord* NewMaterialRecordBlock(int32_t count) {
    if (count < 1) return nullptr;
    // MaterialRecord is an implicit-lifetime aggregate: a zeroed block holds
    // records whose every field is zero.
    auto* block = static_cast<MaterialRecord*>(DynArray::Create(count, static_cast<int32_t>(sizeof(MaterialRecord)), 0));
    if (!block) return nullptr;
    for (int32_t k = 0; k + 1 < count; ++k) block[k].next = &block[k + 1];
    return block;
}

void FreeMaterialRecordBlock(MaterialRecord* block) {
    if (!block) return;
    // The count is read from the array itself, so block must be its first record, not one reached
    // through next.
    const int32_t count = DynArray::Count(block);
    for (int32_t k = 0; k < count; ++k)
        for (MaterialBuffer& buffer : block[k].buffers) {
            FreeMaterialText(buffer.text);
            buffer.text = nullptr;
        }
    DynArray::Free(block);
}

bool CopyMaterialRecord(MaterialRecord* target, const MaterialRecord* source) {
    if (!target || !source) return false;
    if (target == source) return true;
    // The whole-record assignment below overwrites next and both text pointers, so the target's
    // own values are set aside first.
    MaterialRecord* const next = target->next;
    char* texts[2] = {target->buffers[0].text, target->buffers[1].text};
    bool ok = true;
    for (int i = 0; i < 2; ++i) {
        if (!source->buffers[i].text) continue;
        char* copy = NewMaterialText(source->buffers[i].text);
        // A failed duplicate does not stop the copy: the other text and all plain fields are still
        // taken over, and only the result reports it.
        if (!copy) {
            ok = false;
            continue;
        }
        // Freed only once the duplicate exists, so a failure leaves the old text usable.
        FreeMaterialText(texts[i]);
        texts[i] = copy;
    }
    *target = *source;
    target->name[kMaxMaterialNameLength] = 0;
    target->next = next;
    // Without this both records would point at the source's texts and each would free them.
    target->buffers[0].text = texts[0];
    target->buffers[1].text = texts[1];
    return ok;
}

MaterialRecord* CreateMaterialRecord() {
    auto* record = new (std::nothrow) MaterialRecord;
    if (!record) OutOfMemoryFlag() = 1;
    return record;
}

void FreeMaterialRecord(MaterialRecord* record) {
    if (!record) return;
    for (MaterialBuffer& buffer : record->buffers) {
        FreeMaterialText(buffer.text);
        buffer.text = nullptr;
    }
    delete record;
}

void Material::Copy(const MaterialRecord* source, MaterialRecord* destination) {
    if (!source || !destination || source == destination) return;
    // An empty source name keeps the destination's name, so unnamed settings can be applied to a
    // named material.
    if (source->name[0] != '\0') {
        std::memcpy(destination->name, source->name, sizeof destination->name);
        destination->name[kMaxMaterialNameLength] = '\0';
    }
    std::memcpy(destination->KdColor, source->KdColor, sizeof destination->KdColor);
    std::memcpy(destination->KsColor, source->KsColor, sizeof destination->KsColor);
    std::memcpy(destination->TextureColor, source->TextureColor, sizeof destination->TextureColor);
    std::memcpy(destination->KaColor, source->KaColor, sizeof destination->KaColor);
    std::memcpy(destination->ReflectionColor, source->ReflectionColor, sizeof destination->ReflectionColor);
    destination->NsExponent = source->NsExponent;
    destination->bumpStrength = source->bumpStrength;
    destination->reflectionStrength = source->reflectionStrength;
    destination->tMin = source->tMin;
    destination->tMax = source->tMax;
    destination->tExpo = source->tExpo;
    destination->textureMap = source->textureMap;
    destination->reflectionMap = source->reflectionMap;
    destination->transparencyMap = source->transparencyMap;
    destination->bumpMap = source->bumpMap;
    destination->materialFlags = source->materialFlags;
}
