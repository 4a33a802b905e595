// Byte order of engine resources between resource files and memory.
//
// Seven resource types of the engine are stored big-endian in resource files
// and little-endian in memory (the layout the engine's records have). The
// toolbox library calls back on every load and store of such a resource
// (ToolboxSetByteOrderCallback), and the callback turns every multi-byte
// field around in place. Byte blocks that are texts are left as they are.
//
// Direction: 0 = memory order to file order (counts and versions are read
// before they are turned around); any other value = file order to memory
// order (they are turned around, then read).
//
// Layouts (byte offsets from the resource's start):
//   'ACTR'  the geometry block, walked record by record (below);
//   'Popm'  fourteen u16 (0..26);
//   'crST'  256 text bytes; u32 version at 256; u16 at 260; float at 262;
//           17 groups of four floats from 266; 17 floats from 538 to 602;
//           with version >= 2 four floats at 606;
//   'pzST'  256 text bytes; u32 version at 256; u16 at 260; 18 groups of
//           three floats from 262; u32 at 478 and 482; with version >= 3
//           three floats at 486;
//   'ltST'  256 text bytes; u32 at 256; u16 at 260; three groups of three
//           floats from 262; three groups of three u16 from 298;
//   'cmST'  256 text bytes; u32 at 256; u16 at 260; four 44-byte groups
//           from 262 (five floats at 0..16, four text bytes at 20, four
//           floats at 24..36, one float at 40);
//   'CPHR'  one u32 at 0.
//
// 'ACTR' walk: by the block layout of ActrLayout.h; every count, value,
// vertex, index and polygon field is turned around (names and material
// entries are text), and with format 6 and later the per-polygon material
// words. The 32-bit smoothing of format 5 records is turned around too.
//
// Every count is checked against the resource's size before it is used. A
// resource too short for its layout, an 'ACTR' block with a negative count,
// an unknown format or a count that runs past the end is left untouched and
// gives 0; conversion is all or nothing.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int32_t kResourceByteOrderTypeCount = 7;
// The types by the index that the library passes to the callback.
inline constexpr uint32_t kResourceByteOrderTypes[kResourceByteOrderTypeCount] = {
    0x41435452,  // 'ACTR'
    0x506F706D,  // 'Popm'
    0x63725354,  // 'crST'
    0x707A5354,  // 'pzST'
    0x6C745354,  // 'ltST'
    0x636D5354,  // 'cmST'
    0x43504852,  // 'CPHR'
};

// Converts the resource in place. 1 when converted, and for a type outside
// the table (left untouched); 0 when the bytes do not fit the layout.
int32_t ConvertResourceByteOrder(int32_t direction, uint32_t type, int32_t size, void* data);
// The library's callback: the type by its index in kResourceByteOrderTypes
// (an index outside it is left untouched, 1).
int32_t ResourceByteOrderCallback(int32_t direction, int32_t typeIndex, int32_t size, void* data);
// Registers ResourceByteOrderCallback and the type table with the toolbox
// library; the port's start-up calls it.
void InstallResourceByteOrderCallback();

// A bounded cursor over a resource being converted. With apply clear the
// walk only reads (a check pass).
struct ByteOrderCursor {
    uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;
    bool apply = true;
    bool failed = false;  // set when a read would pass the end
};

// The 32-bit value at the cursor in memory order; turns it around (when
// applying) and moves the cursor 4 bytes on. Past the end: 0 and failed.
int32_t ReadCountConverted(ByteOrderCursor& cursor, int32_t direction);

// Turn-around helpers for fixed groups (no bounds: the caller checks).
void SwapAt(void* ignored, void* address);  // one u32
void SwapVector3(void* address);            // three floats
void SwapShort3(void* address);             // three u16
void SwapFloat4(void* address);             // four floats
void SwapCameraGroup(void* address);        // one 44-byte camera group
