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
// 'ACTR' walk: a first count; when negative, the record count is its
// negation and a format (2..7) follows, else it is the record count and the
// format is 2. Per record: the group capacity (formats >= 4; W = capacity /
// 32), a 32-byte name, V and 3V floats, C and C indices, P and P polygon
// records (format 2: 30 bytes, u32 at 0, 4, 10, 14; format 3: 18 bytes, u32
// at 0, 4, 8, 12; formats 4, 6, 7: 14 + 4W bytes, u32 at 0, 4, 8 and W
// words from 14; format 5: 19 + 4W bytes, u32 at 0, 4, 8, u16 material at
// 13, u32 smoothing at 15, W words from 19), the texture flag and, when it
// is set, TV and 2TV floats, TC and TC u32, TP and 2TP u32; with format >= 3
// M and M 40-byte material entries (texts); with format 6 P material words.
// With format >= 7, after all records, per record a count and that many u32.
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
