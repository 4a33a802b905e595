#include "engine/port/ResourceByteOrder.h"

#include "platform/toolbox/ToolboxByteOrder.h"
#include "platform/toolbox/ToolboxResources.h"

namespace {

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

constexpr int32_t kFirstFormat = 2, kLastFormat = 7;
constexpr int32_t kGroupWordBits = 32;
constexpr size_t kGeometryNameBytes = 32;
constexpr size_t kMaterialEntryBytes = 40;

void Swap32(uint8_t* p) { ToolboxSwap32(p); }
void Swap16(uint8_t* p) { ToolboxSwap16(p); }

uint32_t ReadLittle32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint32_t ReadBig32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// A version or count in memory order, whichever order the bytes are in now.
uint32_t ReadInMemoryOrder(const uint8_t* p, int32_t direction) {
    return direction == kByteOrderToFile ? ReadLittle32(p) : ReadBig32(p);
}

void SwapRun32(uint8_t* p, size_t count) {
    for (size_t i = 0; i < count; ++i) Swap32(p + 4 * i);
}

bool Need(ByteOrderCursor& c, uint64_t bytes) {
    if (c.failed || bytes > c.size - c.position) {
        c.failed = true;
        return false;
    }
    return true;
}

// A count that must not be negative.
bool ReadCount(ByteOrderCursor& c, int32_t direction, int64_t& count) {
    count = ReadCountConverted(c, direction);
    if (count < 0) c.failed = true;
    return !c.failed;
}

bool Skip(ByteOrderCursor& c, uint64_t bytes) {
    if (!Need(c, bytes)) return false;
    c.position += size_t(bytes);
    return true;
}

bool SwapWords(ByteOrderCursor& c, uint64_t count) {
    if (!Need(c, count * 4)) return false;
    if (c.apply) SwapRun32(c.data + c.position, size_t(count));
    c.position += size_t(count * 4);
    return true;
}

// The polygon records of one geometry record.
bool SwapPolygons(ByteOrderCursor& c, int32_t format, int64_t count, int64_t groupWords) {
    uint64_t recordBytes = 0;
    switch (format) {
        case 2: recordBytes = 30; break;
        case 3: recordBytes = 18; break;
        case 5: recordBytes = 19 + 4 * uint64_t(groupWords); break;
        default: recordBytes = 14 + 4 * uint64_t(groupWords); break;  // 4, 6, 7
    }
    if (!Need(c, uint64_t(count) * recordBytes)) return false;
    if (c.apply) {
        for (int64_t i = 0; i < count; ++i) {
            uint8_t* r = c.data + c.position + size_t(uint64_t(i) * recordBytes);
            switch (format) {
                case 2:
                    Swap32(r), Swap32(r + 4), Swap32(r + 10), Swap32(r + 14);
                    break;
                case 3:
                    SwapRun32(r, 4);
                    break;
                case 5:
                    SwapRun32(r, 3);
                    Swap16(r + 13);
                    Swap32(r + 15);  // smoothing
                    SwapRun32(r + 19, size_t(groupWords));
                    break;
                default:
                    SwapRun32(r, 3);
                    SwapRun32(r + 14, size_t(groupWords));
                    break;
            }
        }
    }
    c.position += size_t(uint64_t(count) * recordBytes);
    return true;
}

bool WalkGeometryRecord(ByteOrderCursor& c, int32_t direction, int32_t format) {
    int64_t groupWords = 1;  // formats 2 and 3 have capacity 32
    int64_t n = 0;
    if (format >= 4) {
        if (!ReadCount(c, direction, n)) return false;
        groupWords = n / kGroupWordBits;
    }
    if (!Skip(c, kGeometryNameBytes)) return false;
    if (!ReadCount(c, direction, n) || !SwapWords(c, 3 * uint64_t(n))) return false;  // vertices
    if (!ReadCount(c, direction, n) || !SwapWords(c, uint64_t(n))) return false;      // corners
    int64_t polygons = 0;
    if (!ReadCount(c, direction, polygons) || !SwapPolygons(c, format, polygons, groupWords)) return false;
    const int32_t textured = ReadCountConverted(c, direction);
    if (c.failed) return false;
    if (textured != 0) {
        if (!ReadCount(c, direction, n) || !SwapWords(c, 2 * uint64_t(n))) return false;  // texture vertices
        if (!ReadCount(c, direction, n) || !SwapWords(c, uint64_t(n))) return false;      // texture corners
        if (!ReadCount(c, direction, n) || !SwapWords(c, 2 * uint64_t(n))) return false;  // texture polygons
    }
    if (format >= 3 && (!ReadCount(c, direction, n) || !Skip(c, uint64_t(n) * kMaterialEntryBytes))) return false;
    if (format == 6 && !SwapWords(c, uint64_t(polygons))) return false;
    return true;
}

bool WalkGeometryBlock(ByteOrderCursor& c, int32_t direction) {
    const int32_t first = ReadCountConverted(c, direction);
    if (c.failed) return false;
    int64_t records = first;
    int32_t format = kFirstFormat;
    if (first < 0) {
        records = -int64_t(first);
        format = ReadCountConverted(c, direction);
        if (c.failed) return false;
    }
    if (format < kFirstFormat || format > kLastFormat) return false;
    // Every record takes at least its name, so a bad count ends at the end.
    for (int64_t r = 0; r < records; ++r)
        if (!WalkGeometryRecord(c, direction, format)) return false;
    if (format >= 7) {
        int64_t n = 0;
        for (int64_t r = 0; r < records; ++r)
            if (!ReadCount(c, direction, n) || !SwapWords(c, uint64_t(n))) return false;
    }
    return true;
}

bool ConvertGeometryBlock(int32_t direction, uint8_t* data, size_t size) {
    ByteOrderCursor check{data, size, 0, false, false};
    if (!WalkGeometryBlock(check, direction)) return false;
    ByteOrderCursor apply{data, size, 0, true, false};
    return WalkGeometryBlock(apply, direction);
}

void SwapFloats(uint8_t* p, size_t count) {
    for (size_t i = 0; i < count; ++i) ToolboxSwapFloat(p + 4 * i);
}

void SwapSettingsHead(uint8_t* d) {
    Swap32(d + kSettingsVersionAt);
    Swap16(d + kSettingsShortAt);
}

bool ConvertFixed(int32_t direction, uint32_t type, uint8_t* d, size_t size) {
    switch (type) {
        case kTypePopm:
            if (size < 2 * kPopmValues) return false;
            for (size_t i = 0; i < kPopmValues; ++i) Swap16(d + 2 * i);
            return true;
        case kTypeCrst: {
            if (size < kSettingsBodyAt) return false;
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
            const bool extra = ReadInMemoryOrder(d + kSettingsVersionAt, direction) >= kPzstExtraVersion;
            if (size < (extra ? kPzstExtraSize : kPzstSize)) return false;
            SwapSettingsHead(d);
            for (size_t g = 0; g < kPzstGroups; ++g) SwapVector3(d + kSettingsBodyAt + 12 * g);
            Swap32(d + kPzstWordsAt);
            Swap32(d + kPzstWordsAt + 4);
            if (extra) SwapVector3(d + kPzstExtraAt);
            return true;
        }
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
        default:
            return true;
    }
}

}  // namespace

int32_t ReadCountConverted(ByteOrderCursor& cursor, int32_t direction) {
    if (!Need(cursor, 4)) return 0;
    uint8_t* p = cursor.data + cursor.position;
    const auto value = int32_t(ReadInMemoryOrder(p, direction));
    if (cursor.apply) Swap32(p);
    cursor.position += 4;
    return value;
}

int32_t ConvertResourceByteOrder(int32_t direction, uint32_t type, int32_t size, void* data) {
    bool known = false;
    for (uint32_t t : kResourceByteOrderTypes) known = known || t == type;
    if (!known) return 1;
    if (size < 0 || (!data && size > 0)) return 0;
    auto* bytes = static_cast<uint8_t*>(data);
    if (type == kTypeActr) return ConvertGeometryBlock(direction, bytes, size_t(size)) ? 1 : 0;
    return ConvertFixed(direction, type, bytes, size_t(size)) ? 1 : 0;
}

int32_t ResourceByteOrderCallback(int32_t direction, int32_t typeIndex, int32_t size, void* data) {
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

void SwapCameraGroup(void* address) {
    auto* p = static_cast<uint8_t*>(address);
    SwapFloats(p, 5);
    SwapFloats(p + 24, 4);
    ToolboxSwapFloat(p + 40);
}
