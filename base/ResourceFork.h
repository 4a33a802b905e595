// The resource file format: an in-memory model of a resource file in the
// classic resource-fork layout, with its reader and writer.
//
// All numbers in the file are big-endian. Layout:
//   header, 16 bytes: u32 data offset, u32 map offset, u32 data length,
//     u32 map length; the writer pads with zeros up to the data area at 256,
//     as classic writers do;
//   data area: per resource a u32 length, then its bytes;
//   map: a copy of the header (16 bytes, zero in some files), 6 reserved
//     bytes, u16 file attributes, u16 offset of the type list from the map,
//     u16 offset of the name list from the map; then
//     type list: u16 number of types - 1 (0xFFFF for none), per type a u32
//       type, u16 number of resources - 1 and u16 offset of its reference
//       list from the start of the type list;
//     reference lists: per resource i16 id, u16 name offset from the start of
//       the name list (0xFFFF: no name), u8 attributes, u24 offset of its
//       length word from the data area, u32 reserved;
//     name list: length-prefixed names.
//
// The reader checks every count and offset against the file's size and gives
// a status; it never reads outside the bytes it is given. The writer groups
// resources by type in order of first appearance and keeps their order within
// a type, so reading a written file gives the entries back in that order.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct ResourceEntry {
    uint32_t type = 0;
    int16_t id = 0;
    bool hasName = false;
    std::string name;            // at most 255 bytes; meaningful when hasName
    uint8_t attributes = 0;
    std::vector<uint8_t> data;   // in file byte order
};

struct ResourceFork {
    uint16_t fileAttributes = 0;
    std::vector<ResourceEntry> entries;
};

enum class ResourceForkStatus {
    Ok,
    TruncatedHeader,   // fewer than 16 bytes
    BadHeader,         // data area or map outside the file
    BadMap,            // map too short, or its type or name list outside it
    BadTypeList,       // type entries or a reference list outside the map
    BadName,           // a name outside the map
    BadData,           // a resource's length word or bytes outside the data area
    TooLarge,          // writer: an offset does not fit its field
};

// Offset of the data area in files we write.
inline constexpr uint32_t kResourceDataAreaOffset = 256;
// Largest data area the 24-bit data offsets can address.
inline constexpr uint32_t kResourceMaxDataOffset = 0xFFFFFF;

// Reads bytes into fork (replacing its contents). On failure fork is empty.
ResourceForkStatus ParseResourceFork(std::span<const uint8_t> bytes, ResourceFork& fork);
// Writes fork into bytes (replacing its contents).
ResourceForkStatus SerializeResourceFork(const ResourceFork& fork, std::vector<uint8_t>& bytes);
// A short English description of a status.
const char* ResourceForkStatusText(ResourceForkStatus status);

// Four-character code: the first character in the most significant byte.
constexpr uint32_t MakeFourCharCode(const char (&text)[5]) {
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
           (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}
