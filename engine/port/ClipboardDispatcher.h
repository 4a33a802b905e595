// The clipboard dispatcher handed to the toolbox library in its start-up
// record: the library's scrap operations reach the Windows clipboard
// through it, as device-independent bitmaps, bitmaps and text.
//
// Operations: 0 GetClipboardDataAs (a = format, b = device context, c =
// handle or null, f = out size); 1 PutClipboardData (size = *f, d = type,
// e = data); 2 QueryClipboardData (a = format); 3 and 4 answer false; any
// other operation answers the low byte of a.
//
// A picture of the library is a 10-byte header of five 16-bit values
// (total size in its low 16 bits, 0, 0, height, width) followed by the
// image data. Clipboard blocks come from other programs: every size read
// from them is checked against the block, and sizes are computed in full
// width.
#pragma once

#include <cstdint>

#include "platform/toolbox/ToolboxHandles.h"
#include "platform/win32/Win32Types.h"

inline constexpr int32_t kClipboardNoData = -102;
inline constexpr int32_t kClipboardPictureHeaderBytes = 10;
// Offset of the pixels in a bitmap read as format 2: the picture header and
// a 40-byte bitmap header.
inline constexpr int32_t kClipboardBitmapPixelsOffset = 50;
inline constexpr int32_t kClipboardPixelsPerMetre = 2800;
inline constexpr uint32_t kScrapTypePicture = 0x50494354;  // 'PICT'
inline constexpr uint32_t kScrapTypeText = 0x54455854;     // 'TEXT'

uint8_t ClipboardDispatcher(int32_t operation, intptr_t a, void* b, ToolboxHandle c, uint32_t d, void* e,
                            int32_t* f);

// Sets *size and answers true when the clipboard holds data of the format;
// with a handle the data is copied into it (sized first, unlocked at the
// end):
//   8 (a DIB): size = block + 10; the picture header (height and width from
//     the low 16 bits of the block's bitmap header) and the block;
//   2 (a bitmap): row = width x 3 rounded up to 4 bytes, size = row x
//     height + 50; the picture header, a 40-byte header (24 bits, one plane,
//     no compression, 2800 pixels per metre) and the pixels GetDIBits reads
//     through context;
//   1 (text): size = block - 1 (0 for an empty block); the text without its
//     final byte.
// No data of the format, a block that cannot be locked, a DIB block shorter
// than its bitmap header, or a size beyond 32 bits: size -102, false. A
// handle that cannot take the size: size the handle's status, false.
bool GetClipboardDataAs(int32_t format, HDC context, ToolboxHandle handle, int32_t* size);
// 'PICT': the data after its 10-byte header goes to the clipboard as a DIB
// (format 8); 'TEXT': size bytes go as text (format 1). False for other
// types, a picture shorter than its header, null data or a negative size,
// or when the block cannot be made or the clipboard refuses it.
bool PutClipboardData(int32_t size, uint32_t type, const void* data);
// Format 2 or 8 with such data on the clipboard: the size on offer (as
// GetClipboardDataAs gives it) goes to the scrap's size variable, both
// flags become 1, the change counter counts one, and the answer is true.
// Otherwise false, nothing changed.
bool QueryClipboardData(int32_t format);
