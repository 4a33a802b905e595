// The property list a plug-in carries as its "PIPL" resource, and its parser.
//
// The list as the parser gets it (the resource from its third byte; all
// numbers little-endian):
//   0-3   not read
//   4-7   number of properties, signed; 0 or less = none
//   8 on  the properties: vendor (4, not read), key (4: a four-character
//         code stored as a number, so its characters stand reversed), id
//         (4, not read), data length L (4), L bytes of data padded with zeros
//         to a multiple of 4.
//
// The count and each length are checked against the list's size: the first
// property that does not fit ends the parse. A value too short for its key
// ('kind', 'vers', 'ivrs' under 4 bytes, 'pwpc' under 8, a length-prefixed
// text whose count passes its length) is ignored. The list is never written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/ResourceFork.h"

inline constexpr uint32_t kPropertyKind = MakeFourCharCode("kind");
inline constexpr uint32_t kPropertyName = MakeFourCharCode("name");
inline constexpr uint32_t kPropertyCategory = MakeFourCharCode("catg");
inline constexpr uint32_t kPropertyVersion = MakeFourCharCode("vers");
inline constexpr uint32_t kPropertyInterfaceVersion = MakeFourCharCode("ivrs");
inline constexpr uint32_t kPropertyHost = MakeFourCharCode("host");
inline constexpr uint32_t kPropertyPowerPc = MakeFourCharCode("pwpc");
inline constexpr uint32_t kPropertyM68k = MakeFourCharCode("m68k");
inline constexpr uint32_t kPropertyEntryPoint = MakeFourCharCode("wx86");

inline constexpr size_t kPlugInTextBytes = 256;
// Bytes of the resource before the list the parser reads.
inline constexpr size_t kPropertyListSkip = 2;

struct PlugInProperties {
    uint32_t kind = 0;
    unsigned char name[kPlugInTextBytes] = {};      // length-prefixed
    unsigned char category[kPlugInTextBytes] = {};  // length-prefixed
    int32_t version = 0;
    int32_t powerPc[2] = {-1, -1};
    // Zero-terminated; a name of 256 characters or more does not fit and
    // leaves it empty, so that no other entry point is named.
    char entryPoint[kPlugInTextBytes] = {};
};

// Fills properties (reset first) from the list of size bytes; 1 when 'kind',
// 'name', 'catg' and a version were all seen, else 0.
int32_t ParsePlugInProperties(const uint8_t* list, size_t size, PlugInProperties* properties);
