/*
 * Converts between a resource file's bytes and a ResourceFork, in both directions. Reading checks
 * the header, then the map's fixed part, then the type list, and walks each type's reference list
 * to copy names out of the map and bytes out of the data area; later reads rely on the earlier
 * checks, so their order matters. Writing groups the entries by type, builds the data area first
 * to learn its offsets, then the map that refers to them, and last the header, which needs both
 * sizes.
 */
#include "base/ResourceFork.h"

#include <cstring>
#include <unordered_map>

#include "base/ByteCursor.h"

namespace {

constexpr size_t kHeaderBytes = 16;
constexpr size_t kMapFixedBytes = 28;        // header copy, reserved, attributes, two offsets
// The header copy and the reserved bytes take 16 + 6 = 22 bytes, so the three u16 fields sit at
// 22, 24 and 26 and the fixed part ends at 28.
constexpr size_t kMapAttributesAt = 22;
constexpr size_t kMapTypeListOffsetAt = 24;
constexpr size_t kMapNameListOffsetAt = 26;
constexpr size_t kTypeEntryBytes = 8;
// Id 2, name offset 2, attributes 1, data offset 3 and reserved 4 bytes.
constexpr size_t kReferenceBytes = 12;
constexpr uint16_t kNoName = 0xFFFF;
constexpr uint32_t kMaxCountField = 0x10000;  // a "count - 1" field covers 1..65536

// Big-endian fields written at offsets the caller has sized.
void PutU16(std::vector<uint8_t>& b, size_t at, uint32_t v) { StoreU16(b.data() + at, static_cast<uint16_t>(v), ByteOrder::Big); }
void PutU24(std::vector<uint8_t>& b, size_t at, uint32_t v) { StoreU24(b.data() + at, v, ByteOrder::Big); }
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) { StoreU32(b.data() + at, v, ByteOrder::Big); }

// The old size is taken before the resize, because PutU32 writes only into bytes that already
// exist.
void AppendU32(std::vector<uint8_t>& b, uint32_t v) {
    size_t at = b.size();
    b.resize(at + 4);
    PutU32(b, at, v);
}

// Fills fork as it goes, so a failure midway leaves attributes or entries behind;
// ParseResourceFork clears them.
ResourceForkStatus ParseInto(std::span<const uint8_t> bytes, ResourceFork& fork) {
    if (bytes.size() < kHeaderBytes) return ResourceForkStatus::TruncatedHeader;
    ByteCursor file(bytes.data(), bytes.size(), ByteOrder::Big);
    // Held in 64 bits so that the sums below cannot wrap: in 32 bits, 0xFFFFFFFF + 2 would give 1
    // and pass the check.
    const uint64_t dataOffset = file.U32At(0);
    const uint64_t mapOffset = file.U32At(4);
    const uint64_t dataLength = file.U32At(8);
    const uint64_t mapLength = file.U32At(12);
    if (dataOffset + dataLength > bytes.size() || mapOffset + mapLength > bytes.size())
        return ResourceForkStatus::BadHeader;
    std::span<const uint8_t> data = bytes.subspan(size_t(dataOffset), size_t(dataLength));
    std::span<const uint8_t> map = bytes.subspan(size_t(mapOffset), size_t(mapLength));
    // Every read below is checked again by the cursors: a fault in the checks
    // reads zeros, never past the file.
    ByteCursor mapBytes(map.data(), map.size(), ByteOrder::Big);
    ByteCursor dataBytes(data.data(), data.size(), ByteOrder::Big);

    if (map.size() < kMapFixedBytes) return ResourceForkStatus::BadMap;
    fork.fileAttributes = mapBytes.U16At(kMapAttributesAt);
    const size_t typeList = mapBytes.U16At(kMapTypeListOffsetAt);
    const size_t nameList = mapBytes.U16At(kMapNameListOffsetAt);
    // The type list needs at least its two count bytes. The name list may start exactly at the
    // map's end, as it does when no resource has a name.
    if (typeList + 2 > map.size() || nameList > map.size()) return ResourceForkStatus::BadMap;

    const uint16_t typeField = mapBytes.U16At(typeList);
    const size_t typeCount = typeField == 0xFFFF ? 0 : size_t(typeField) + 1;
    const size_t typeEntries = typeList + 2;
    // Passing this check also keeps the subtraction for maxReferences from going below zero.
    if (typeEntries + typeCount * kTypeEntryBytes > map.size()) return ResourceForkStatus::BadTypeList;

    // Reference lists of an honest file do not overlap, so the map bounds the
    // number of references, and the data area bounds the bytes they hold.
    // This keeps a crafted file from multiplying one list or one resource.
    const size_t maxReferences = (map.size() - typeEntries - typeCount * kTypeEntryBytes) / kReferenceBytes;
    size_t references = 0;
    uint64_t dataUsed = 0;

    for (size_t t = 0; t < typeCount; ++t) {
        const size_t entry = typeEntries + t * kTypeEntryBytes;
        const uint32_t type = mapBytes.U32At(entry);
        const size_t count = size_t(mapBytes.U16At(entry + 4)) + 1;
        const size_t list = typeList + mapBytes.U16At(entry + 6);
        if (list + count * kReferenceBytes > map.size()) return ResourceForkStatus::BadTypeList;
        // Summed over all types. A 50-byte map with one type and its type list at 28 has room for
        // (50 - 30 - 8) / 12 = 1 reference.
        references += count;
        if (references > maxReferences) return ResourceForkStatus::BadTypeList;

        for (size_t r = 0; r < count; ++r) {
            const size_t ref = list + r * kReferenceBytes;
            ResourceEntry out;
            out.type = type;
            // The cast brings back negative ids: 0xFFFF becomes -1.
            out.id = static_cast<int16_t>(mapBytes.U16At(ref));
            const uint16_t nameOffset = mapBytes.U16At(ref + 2);
            out.attributes = mapBytes.U8At(ref + 4);
            const uint64_t at = mapBytes.U24At(ref + 5);

            if (nameOffset != kNoName) {
                const size_t name = nameList + nameOffset;
                // The length byte must lie in the map before it is read; the characters are
                // checked after it. A length of 0 gives an empty name with hasName set, which
                // differs from no name.
                if (name >= map.size()) return ResourceForkStatus::BadName;
                const size_t length = mapBytes.U8At(name);
                if (name + 1 + length > map.size()) return ResourceForkStatus::BadName;
                out.hasName = true;
                out.name.assign(reinterpret_cast<const char*>(map.data() + name + 1), length);
            }

            if (at + 4 > data.size()) return ResourceForkStatus::BadData;
            const uint64_t length = dataBytes.U32At(size_t(at));
            if (at + 4 + length > data.size()) return ResourceForkStatus::BadData;
            // Each reference is charged for its length word and bytes, even if another one points
            // at the same place. With one 100-byte resource in a 104-byte data area, a second
            // reference to it brings the sum to 208 and fails.
            dataUsed += 4 + length;
            if (dataUsed > data.size()) return ResourceForkStatus::BadData;
            const uint8_t* first = data.data() + at + 4;
            out.data.assign(first, first + length);
            fork.entries.push_back(std::move(out));
        }
    }
    return ResourceForkStatus::Ok;
}

}  // namespace

ResourceForkStatus ParseResourceFork(std::span<const uint8_t> bytes, ResourceFork& fork) {
    // ParseInto appends to entries, so earlier contents must go first.
    fork = ResourceFork{};
    ResourceForkStatus status = ParseInto(bytes, fork);
    if (status != ResourceForkStatus::Ok) fork = ResourceFork{};
    return status;
}

// bytes is cleared at once and filled only after the last check, so a TooLarge result leaves it
// empty.
ResourceForkStatus SerializeResourceFork(const ResourceFork& fork, std::vector<uint8_t>& bytes) {
    bytes.clear();

    // Types in order of first appearance, each with its entries in order.
    std::vector<uint32_t> types;
    std::vector<std::vector<const ResourceEntry*>> groups;
    std::unordered_map<uint32_t, size_t> groupOf;
    for (const ResourceEntry& entry : fork.entries) {
        // types.size() is the index a new group will get, as types and groups grow together.
        // Entries of types A, B, A give group 0 the entries 0 and 2, and group 1 the entry 1.
        auto [it, added] = groupOf.try_emplace(entry.type, types.size());
        if (added) {
            types.push_back(entry.type);
            groups.emplace_back();
        }
        groups[it->second].push_back(&entry);
    }
    if (types.size() > kMaxCountField) return ResourceForkStatus::TooLarge;

    // Data area, in the same order as the references.
    std::vector<uint8_t> data;
    // Keyed by the entry's address, so two entries with equal contents still get their own data.
    std::unordered_map<const ResourceEntry*, uint32_t> dataOffsetOf;
    for (const auto& group : groups) {
        if (group.size() > kMaxCountField) return ResourceForkStatus::TooLarge;
        for (const ResourceEntry* entry : group) {
            // Only the start of a resource must fit the 24-bit offset; the last one may run past
            // that limit.
            if (data.size() > kResourceMaxDataOffset || entry->data.size() > UINT32_MAX)
                return ResourceForkStatus::TooLarge;
            dataOffsetOf[entry] = uint32_t(data.size());
            AppendU32(data, uint32_t(entry->data.size()));
            data.insert(data.end(), entry->data.begin(), entry->data.end());
        }
    }

    // Map: fixed part, type list, reference lists, name list.
    const size_t typeList = kMapFixedBytes;
    // With two types and three resources the reference lists start at 28 + 2 + 16 = 46 and the
    // name list at 46 + 36 = 82.
    size_t referenceLists = typeList + 2 + types.size() * kTypeEntryBytes;
    size_t references = 0;
    for (const auto& group : groups) references += group.size();
    const size_t nameList = referenceLists + references * kReferenceBytes;
    // This limits the number of resources: a single type can hold (65535 - 38) / 12 = 5458 of
    // them.
    if (nameList > 0xFFFF) return ResourceForkStatus::TooLarge;

    std::vector<uint8_t> map(nameList, 0);
    std::vector<uint8_t> names;
    PutU16(map, kMapAttributesAt, fork.fileAttributes);
    PutU16(map, kMapTypeListOffsetAt, uint32_t(typeList));
    PutU16(map, kMapNameListOffsetAt, uint32_t(nameList));
    PutU16(map, typeList, types.empty() ? 0xFFFF : uint32_t(types.size() - 1));

    size_t ref = referenceLists;
    for (size_t t = 0; t < types.size(); ++t) {
        const size_t entry = typeList + 2 + t * kTypeEntryBytes;
        if (ref - typeList > 0xFFFF) return ResourceForkStatus::TooLarge;
        PutU32(map, entry, types[t]);
        // A group is made together with its first entry, so its size is at least 1 and the
        // subtraction cannot wrap.
        PutU16(map, entry + 4, uint32_t(groups[t].size() - 1));
        PutU16(map, entry + 6, uint32_t(ref - typeList));
        for (const ResourceEntry* resource : groups[t]) {
            PutU16(map, ref, uint16_t(resource->id));
            uint32_t nameOffset = kNoName;
            if (resource->hasName) {
                // The length must fit one byte, and offset 0xFFFF is taken as the mark for no
                // name, so the last usable offset is 0xFFFE.
                if (resource->name.size() > 255 || names.size() >= kNoName)
                    return ResourceForkStatus::TooLarge;
                nameOffset = uint32_t(names.size());
                names.push_back(uint8_t(resource->name.size()));
                names.insert(names.end(), resource->name.begin(), resource->name.end());
            }
            PutU16(map, ref + 2, nameOffset);
            map[ref + 4] = resource->attributes;
            PutU24(map, ref + 5, dataOffsetOf[resource]);
            ref += kReferenceBytes;
        }
    }
    // The map is exactly nameList bytes long here, so the names land at the offset already written
    // for them.
    map.insert(map.end(), names.begin(), names.end());

    const uint64_t mapOffset = uint64_t(kResourceDataAreaOffset) + data.size();
    // The map offset and both lengths are no larger than this sum, so the one check covers the u32
    // header fields.
    if (mapOffset + map.size() > UINT32_MAX) return ResourceForkStatus::TooLarge;

    std::vector<uint8_t> header(kHeaderBytes);
    PutU32(header, 0, kResourceDataAreaOffset);
    PutU32(header, 4, uint32_t(mapOffset));
    PutU32(header, 8, uint32_t(data.size()));
    PutU32(header, 12, uint32_t(map.size()));
    // The map's first 16 bytes stayed zero until now, because the header needs the map's final
    // size.
    std::memcpy(map.data(), header.data(), kHeaderBytes);

    bytes.reserve(size_t(mapOffset) + map.size());
    bytes = header;
    // Zeros fill bytes 16 to 255, so the data area begins where the header says.
    bytes.resize(kResourceDataAreaOffset, 0);
    bytes.insert(bytes.end(), data.begin(), data.end());
    bytes.insert(bytes.end(), map.begin(), map.end());
    return ResourceForkStatus::Ok;
}

// The texts are string literals, so the pointer stays valid; a value outside the enum reaches the
// last return.
const char* ResourceForkStatusText(ResourceForkStatus status) {
    switch (status) {
        case ResourceForkStatus::Ok: return "ok";
        case ResourceForkStatus::TruncatedHeader: return "file shorter than the resource header";
        case ResourceForkStatus::BadHeader: return "data area or map outside the file";
        case ResourceForkStatus::BadMap: return "malformed resource map";
        case ResourceForkStatus::BadTypeList: return "type list or reference list outside the map";
        case ResourceForkStatus::BadName: return "resource name outside the map";
        case ResourceForkStatus::BadData: return "resource data outside the data area";
        case ResourceForkStatus::TooLarge: return "resources too large for the file format";
    }
    return "unknown status";
}
