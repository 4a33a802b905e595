// Bitmaps and device contexts of the Windows stand-in: a headless GDI.
//
// Provides: CreateDIBSection, CreateCompatibleBitmap, CreateCompatibleDC,
// GetWindowDC, SelectObject, DeleteDC, DeleteObject, GetObjectA, BitBlt,
// StretchBlt, StretchDIBits, GetDIBits, GetPixel, SetPixel, CreateSolidBrush,
// FillRect, SetBkColor,
// GetStretchBltMode, SetStretchBltMode.
//
// There is no display. A window DC (GetDC, GetWindowDC) draws into a 32-bit
// surface of its window, sized to the window's client area (the screen's
// size for the screen DC), which tests read back (Win32GdiTesting.h); the
// whole-window DC shares the client surface. A memory DC draws into the
// bitmap selected into it; a new memory DC holds the 1 x 1 stock bitmap.
// Bitmaps are plain memory: a DIB section is laid out as its header says
// (rows of ((bits x width + 31) / 32) x 4 bytes, bottom-up unless the
// height is negative); a compatible bitmap has the screen's depth and, at
// 16 bits, the screen's 16-bit layout (Win32ScreenTesting.h), so that
// SetPixel quantises a colour as that screen would.
//
// Every copy samples the nearest source pixel (COLORONCOLOR, whatever the
// stretch mode): destination pixel i of an extent of n takes source pixel
// (i x source extent) / n. Only SRCCOPY is performed; extents must be
// positive. Pixels outside either surface are left alone. Copies between two
// surfaces of one layout move the stored pixel values (alpha bytes
// included); others go through 8-bit red, green and blue, writing 0 into a
// 32-bit pixel's fourth byte. Palette pixels read their colour-table entry
// and write the nearest one.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Export.h"
#include "platform/win32/Win32Types.h"

struct Win32Bitmap;
using HBITMAP = Win32Bitmap*;
// Any GDI object: a bitmap (or, later, a brush).
using HGDIOBJ = void*;
using COLORREF = uint32_t;  // 0x00BBGGRR

inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
inline constexpr uint32_t SRCCOPY = 0x00CC0020;
inline constexpr uint32_t DIB_RGB_COLORS = 0;
inline constexpr uint32_t BI_RGB = 0;
inline constexpr uint32_t BI_BITFIELDS = 3;
inline constexpr int32_t BLACKONWHITE = 1;
inline constexpr int32_t WHITEONBLACK = 2;
inline constexpr int32_t COLORONCOLOR = 3;
inline constexpr int32_t HALFTONE = 4;
inline constexpr int32_t OBJ_BITMAP = 7;

inline constexpr COLORREF RGB(uint8_t red, uint8_t green, uint8_t blue) {
    return uint32_t{red} | (uint32_t{green} << 8) | (uint32_t{blue} << 16);
}
inline constexpr uint8_t GetRValue(COLORREF c) { return static_cast<uint8_t>(c); }
inline constexpr uint8_t GetGValue(COLORREF c) { return static_cast<uint8_t>(c >> 8); }
inline constexpr uint8_t GetBValue(COLORREF c) { return static_cast<uint8_t>(c >> 16); }

// The 40-byte bitmap header; a negative height marks a top-down bitmap.
struct BITMAPINFOHEADER {
    uint32_t biSize = 0;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 0;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
    uint8_t rgbBlue = 0;
    uint8_t rgbGreen = 0;
    uint8_t rgbRed = 0;
    uint8_t rgbReserved = 0;
};

// The header, then the colour table (or, with BI_BITFIELDS, the red, green
// and blue masks as three 32-bit words) at biSize bytes from its start.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

// Native sizes: 32 bytes here (24 in a 32-bit process).
struct BITMAP {
    int32_t bmType = 0;
    int32_t bmWidth = 0;
    int32_t bmHeight = 0;
    int32_t bmWidthBytes = 0;
    uint16_t bmPlanes = 0;
    uint16_t bmBitsPixel = 0;
    void* bmBits = nullptr;
};

// Native sizes: 104 bytes here (84 in a 32-bit process).
struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    uint32_t dsBitfields[3] = {};
    void* dshSection = nullptr;
    uint32_t dsOffset = 0;
};

// Largest pixel memory of one bitmap; larger requests fail as if memory
// had run out.
inline constexpr uint64_t kWin32MaxBitmapBytes = uint64_t{1} << 30;

// A bitmap laid out as info describes (depth 1, 4, 8, 16, 24 or 32; BI_RGB,
// or BI_BITFIELDS at 16 and 32 bits), its pixels zero and their address in
// *bits. Only DIB_RGB_COLORS and no file mapping (section null) are
// provided. Null, *bits null, for anything else or when memory runs out.
WIN32_EXPORT HBITMAP CreateDIBSection(HDC context, const BITMAPINFO* info, uint32_t usage, void** bits,
                                      void* section, uint32_t offset);
// A bitmap of the screen's depth (top-down, pixels zero); null for a
// non-positive size, an unknown context or when memory runs out.
WIN32_EXPORT HBITMAP CreateCompatibleBitmap(HDC context, int32_t width, int32_t height);
// A memory DC holding the stock bitmap; context may be null (the screen) or
// any DC. Null for an unknown context.
WIN32_EXPORT HDC CreateCompatibleDC(HDC context);
// The DC of the whole window (null: the screen); release it with ReleaseDC.
WIN32_EXPORT HDC GetWindowDC(HWND window);
// Selects a bitmap into a memory DC and answers the bitmap it held; null
// (nothing changed) for another DC, an unknown object, or a bitmap held by
// another DC.
WIN32_EXPORT HGDIOBJ SelectObject(HDC context, HGDIOBJ object);
// Deletes a memory DC (its bitmap stays); false for any other DC.
WIN32_EXPORT bool DeleteDC(HDC context);
// Deletes a GDI object; false for an unknown object or a bitmap still
// selected into a DC. The stock bitmap is never deleted (true).
WIN32_EXPORT bool DeleteObject(HGDIOBJ object);
// For a bitmap: with out null, the size of its record (DIBSECTION for a DIB
// section, else BITMAP); else fills the largest record that size holds and
// answers its size; 0 when none fits or the object is unknown.
WIN32_EXPORT int32_t GetObjectA(HGDIOBJ object, int32_t size, void* out);

WIN32_EXPORT bool BitBlt(HDC destination, int32_t x, int32_t y, int32_t width, int32_t height, HDC source,
                         int32_t sourceX, int32_t sourceY, uint32_t operation);
WIN32_EXPORT bool StretchBlt(HDC destination, int32_t x, int32_t y, int32_t width, int32_t height, HDC source,
                             int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight,
                             uint32_t operation);
// Draws from pixel memory that info describes. As on Windows, the source
// rectangle of a bottom-up image is measured from its bottom-left corner,
// of a top-down one from its top-left corner. As on Windows, the number of
// source scan lines copied (the source height, however many destination
// rows that stretches to), 0 on failure.
WIN32_EXPORT int32_t StretchDIBits(HDC context, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sourceX,
                                   int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight, const void* bits,
                                   const BITMAPINFO* info, uint32_t usage, uint32_t operation);
// Copies rows first .. first + count - 1 of a bitmap (not selected into any
// DC) into bits, laid out as info says (depth 16, 24 or 32; width that of
// the bitmap); row 0 is the bottom row when info's height is positive, the
// top row when negative. With bits null, fills info's size fields instead
// and answers 1. The number of rows copied, 0 on failure.
WIN32_EXPORT int32_t GetDIBits(HDC context, HBITMAP bitmap, uint32_t first, uint32_t count, void* bits,
                               BITMAPINFO* info, uint32_t usage);
// CLR_INVALID outside the DC's surface.
WIN32_EXPORT COLORREF GetPixel(HDC context, int32_t x, int32_t y);
// The colour as stored (quantised to the surface's layout); CLR_INVALID
// outside the surface.
WIN32_EXPORT COLORREF SetPixel(HDC context, int32_t x, int32_t y, COLORREF colour);
// The DC's mode (BLACKONWHITE for a new DC); 0 for an unknown DC.
WIN32_EXPORT int32_t GetStretchBltMode(HDC context);
// The previous mode; 0 (nothing changed) for an unknown DC or a mode
// outside 1 to 4.
WIN32_EXPORT int32_t SetStretchBltMode(HDC context, int32_t mode);

// A solid brush of that colour; DeleteObject frees it.
WIN32_EXPORT HBRUSH CreateSolidBrush(COLORREF colour);
// Fills the rectangle, clipped to the context's surface, with the brush's
// colour. False for a bad context or brush.
WIN32_EXPORT bool FillRect(HDC context, const RECT* rect, HBRUSH brush);
// Sets the text background colour and answers the previous one (white at
// first); CLR_INVALID for a bad context.
WIN32_EXPORT COLORREF SetBkColor(HDC context, COLORREF colour);
// The text background colour; CLR_INVALID for a bad context.
WIN32_EXPORT COLORREF GetBkColor(HDC context);
