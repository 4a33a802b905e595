/*
 * Turns the multi-byte fields of engine resources around in place. The library enters through the
 * callback, which maps a table index to a type code; ConvertResourceByteOrder then sends the
 * geometry block to a cursor-driven walk and the other types to a switch over fixed offsets. Both
 * paths check the size before the first write, so a refused resource keeps its bytes. Swapping is
 * its own inverse, so direction matters only where a count or version must be read to steer the
 * conversion. Nothing is kept between calls.
 */
#include "engine/port/ResourceByteOrder.h"

#include "base/ByteCursor.h"
#include "engine/port/ActrLayout.h"
#include "platform/toolbox/ToolboxByteOrder.h"
#include "platform/toolbox/ToolboxResources.h"

namespace {

// The names pick table entries by position, so reordering the table in the header would silently
// give each type another type's layout.
constexpr uint32_t kTypeActr = kResourceByteOrderTypes[0];
constexpr uint32_t kTypePopm = kResourceByteOrderTypes[1];
constexpr uint32_t kTypeCrst = kResourceByteOrderTypes[2];
constexpr uint32_t kTypePzst = kResourceByteOrderTypes[3];
constexpr uint32_t kTypeLtst = kResourceByteOrderTypes[4];
constexpr uint32_t kTypeCmst = kResourceByteOrderTypes[5];
constexpr uint32_t kTypeCphr = kResourceByteOrderTypes[6];

// Settings records: 256 text bytes, then the u32 version and a u16.
constexpr size_t kSettingsVersionAt = 256;
constexpr size_t kSettingsShortAt = 260;
constexpr size_t kSettingsBodyAt = 262;

// The offsets chain without gaps. For 'crST', 266 + 17 * 16 = 538, 538 + 17 * 4 = 606, and the
// optional four floats end at 622. For 'pzST', 262 + 18 * 12 = 478, two words reach 486, and three
// more floats reach 498. Changing one group count moves everything after it.
constexpr size_t kPopmValues = 14;
constexpr size_t kCrstGroupsAt = 266, kCrstGroups = 17;
constexpr size_t kCrstRunAt = 538, kCrstRunFloats = 17;
constexpr size_t kCrstExtraAt = 606, kCrstExtraVersion = 2;
constexpr size_t kCrstSize = 606, kCrstExtraSize = 622;
constexpr size_t kPzstGroups = 18;
constexpr size_t kPzstWordsAt = 478;
constexpr size_t kPzstExtraAt = 486, kPzstExtraVersion = 3;
constexpr size_t kPzstSize = 486, kPzstExtraSize = 498;
constexpr size_t kLtstShortsAt = 298, kLtstSize = 316;
constexpr size_t kCameraGroupBytes = 44, kCameraGroups = 4;
constexpr size_t kCmstSize = kSettingsBodyAt + kCameraGroups * kCameraGroupBytes;

void Swap32(uint8_t* p) { ToolboxSwap32(p); }
void Swap16(uint8_t* p) { ToolboxSwap16(p); }

// The order the bytes are in before the conversion.
ByteOrder OrderBefore(int32_t direction) { return direction == kByteOrderToFile ? ByteOrder::Little : ByteOrder::Big; }

// A version or count in memory order, whichever order the bytes are in now.
uint32_t ReadInMemoryOrder(const uint8_t* p, int32_t direction) { return LoadU32(p, OrderBefore(direction)); }

// Walks the block by its layout; with apply set, turns each part around
// once it has been read.
bool WalkGeometryBlock(uint8_t* data, size_t size, int32_t direction, bool apply) {
    // The cursor decodes in the order the bytes have now, so a part must be read before it is
    // swapped; header and record then supply the decoded values that steer the rest of the walk.
    ByteCursor cursor(data, size, OrderBefore(direction));
    ActrHeader header;
    if (!ReadActrHeader(cursor, header)) return false;
    if (apply) SwapActrHeader(data, header);
    // Every record takes at least its name, so a bad count ends at the end.
    ActrRecordView record;
    for (int32_t r = 0; r < header.recordCount; ++r) {
        if (!ReadActrRecord(cursor, header.format, record)) return false;
        if (apply) SwapActrRecord(data, record);
    }
    // Material sections follow all the records, one for each, which is why they need a second loop
    // over the same count instead of a step inside the first.
    if (ActrPartIn(kActrMaterialSection, header.format)) {
        ActrPartView section;
        for (int32_t r = 0; r < header.recordCount; ++r) {
            if (!ReadActrMaterialSection(cursor, section)) return false;
            if (apply) SwapActrMaterialSection(data, section);
        }
    }
    return true;
}

// All or nothing: a check pass first, then the conversion.
bool ConvertGeometryBlock(int32_t direction, uint8_t* data, size_t size) {
    // The && keeps the writing pass from starting unless the reading pass reached the end. A
    // failure found halfway through a single writing pass would leave the block in mixed order.
    return WalkGeometryBlock(data, size, direction, false) && WalkGeometryBlock(data, size, direction, true);
}

void SwapFloats(uint8_t* p, size_t count) {
    for (size_t i = 0; i < count; ++i) ToolboxSwapFloat(p + 4 * i);
}

void SwapSettingsHead(uint8_t* d) {
    Swap32(d + kSettingsVersionAt);
    Swap16(d + kSettingsShortAt);
}

// Checks the length a type needs, then swaps its fields at fixed offsets. Bytes beyond that length
// are accepted and left alone.
bool ConvertFixed(int32_t direction, uint32_t type, uint8_t* d, size_t size) {
    switch (type) {
        case kTypePopm:
            if (size < 2 * kPopmValues) return false;
            for (size_t i = 0; i < kPopmValues; ++i) Swap16(d + 2 * i);
            return true;
        case kTypeCrst: {
            // The version at 256 may be read only once the record is known to reach 262; the full
            // length can be tested only after that, since it depends on the version.
            if (size < kSettingsBodyAt) return false;
            // Must come before SwapSettingsHead. Version 2 in a file is 00 00 00 02 and reads as 2
            // here; read in the same order after the swap it would be 0x02000000.
            const bool extra = ReadInMemoryOrder(d + kSettingsVersionAt, direction) >= kCrstExtraVersion;
            if (size < (extra ? kCrstExtraSize : kCrstSize)) return false;
            SwapSettingsHead(d);
            ToolboxSwapFloat(d + kSettingsBodyAt);
            for (size_t g = 0; g < kCrstGroups; ++g) SwapFloat4(d + kCrstGroupsAt + 16 * g);
            SwapFloats(d + kCrstRunAt, kCrstRunFloats);
            if (extra) SwapFloat4(d + kCrstExtraAt);
            return true;
        }
        case kTypePzst: {
            if (size < kSettingsBodyAt) return false;
            // Same order of steps as for 'crST': version 3 asks for 498 bytes, version 2 for only
            // 486.
            const bool extra = ReadInMemoryOrder(d + kSettingsVersionAt, direction) >= kPzstExtraVersion;
            if (size < (extra ? kPzstExtraSize : kPzstSize)) return false;
            SwapSettingsHead(d);
            for (size_t g = 0; g < kPzstGroups; ++g) SwapVector3(d + kSettingsBodyAt + 12 * g);
            Swap32(d + kPzstWordsAt);
            Swap32(d + kPzstWordsAt + 4);
            if (extra) SwapVector3(d + kPzstExtraAt);
            return true;
        }
        // The u32 at 256 is swapped here too but does not affect the length, so one check is
        // enough: 262 + 36 = 298, and 298 + 18 = 316.
        case kTypeLtst:
            if (size < kLtstSize) return false;
            SwapSettingsHead(d);
            for (size_t g = 0; g < 3; ++g) SwapVector3(d + kSettingsBodyAt + 12 * g);
            for (size_t g = 0; g < 3; ++g) SwapShort3(d + kLtstShortsAt + 6 * g);
            return true;
        case kTypeCmst:
            if (size < kCmstSize) return false;
            SwapSettingsHead(d);
            for (size_t g = 0; g < kCameraGroups; ++g) SwapCameraGroup(d + kSettingsBodyAt + kCameraGroupBytes * g);
            return true;
        case kTypeCphr:
            if (size < 4) return false;
            Swap32(d);
            return true;
        // ConvertResourceByteOrder filters out unknown types and diverts 'ACTR' before calling, so
        // its calls don't end up here.
        default:
            return true;
    }
}

}  // namespace

// A failure is sticky: once failed is set, later calls return 0 and leave the position alone.
// Since 0 can also be a real count, callers must test failed to tell the two apart.
int32_t ReadCountConverted(ByteOrderCursor& cursor, int32_t direction) {
    ByteCursor bytes(cursor.data, cursor.size, OrderBefore(direction));
    const int32_t value = !cursor.failed && bytes.Seek(cursor.position) ? bytes.I32() : 0;
    if (cursor.failed || bytes.Failed()) {
        cursor.failed = true;
        return 0;
    }
    // The value was taken above, so swapping now cannot disturb it; a check pass skips this but
    // still advances, keeping both passes in step.
    if (cursor.apply) Swap32(cursor.data + cursor.position);
    cursor.position += 4;
    return value;
}

int32_t ConvertResourceByteOrder(int32_t direction, uint32_t type, int32_t size, void* data) {
    bool known = false;
    for (uint32_t t : kResourceByteOrderTypes) known = known || t == type;
    if (!known) return 1;
    // A negative size must be stopped before the casts below: -1 as size_t would be huge and pass
    // every length test.
    if (size < 0 || (!data && size > 0)) return 0;
    auto* bytes = static_cast<uint8_t*>(data);
    if (type == kTypeActr) return ConvertGeometryBlock(direction, bytes, size_t(size)) ? 1 : 0;
    return ConvertFixed(direction, type, bytes, size_t(size)) ? 1 : 0;
}

int32_t ResourceByteOrderCallback(int32_t direction, int32_t typeIndex, int32_t size, void* data) {
    // Guards the table lookup below; an index outside the table counts as nothing to convert, not
    // as a failure.
    if (typeIndex < 0 || typeIndex >= kResourceByteOrderTypeCount) return 1;
    return ConvertResourceByteOrder(direction, kResourceByteOrderTypes[typeIndex], size, data);
}

void InstallResourceByteOrderCallback() {
    ToolboxSetByteOrderCallback(ResourceByteOrderCallback, kResourceByteOrderTypes, kResourceByteOrderTypeCount);
}

void SwapAt(void*, void* address) { ToolboxSwap32(address); }

void SwapVector3(void* address) { SwapFloats(static_cast<uint8_t*>(address), 3); }

void SwapShort3(void* address) {
    auto* p = static_cast<uint8_t*>(address);
    for (size_t i = 0; i < 3; ++i) Swap16(p + 2 * i);
}

void SwapFloat4(void* address) { SwapFloats(static_cast<uint8_t*>(address), 4); }

// Five floats fill bytes 0 to 19, the text at 20 to 23 is skipped, four floats fill 24 to 39 and
// the last one ends the group at 44.
void SwapCameraGroup(void* address) {
    auto* p = static_cast<uint8_t*>(address);
    SwapFloats(p, 5);
    SwapFloats(p + 24, 4);
    ToolboxSwapFloat(p + 40);
}
