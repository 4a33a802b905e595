// The clipboard of the Windows stand-in and its chain of viewers.
//
// Provides: SetClipboardViewer, ChangeClipboardChain, OpenClipboard,
// CloseClipboard, EmptyClipboard, SetClipboardData, GetClipboardData,
// IsClipboardFormatAvailable.
//
// The viewer chain is a list, newest viewer first; the stand-in sends no
// WM_DRAWCLIPBOARD or WM_CHANGECBCHAIN messages. Data put on the clipboard
// belongs to it from then on: a global memory block that is freed when it is
// replaced, when the clipboard is emptied, and at a reset. CF_BITMAP holds a
// bitmap of the headless GDI (Win32Gdi.h) instead, deleted the same way.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/Win32Export.h"
#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32Types.h"

struct Win32Bitmap;

inline constexpr uint32_t CF_TEXT = 1;
inline constexpr uint32_t CF_BITMAP = 2;
inline constexpr uint32_t CF_DIB = 8;
inline constexpr uint32_t CF_HDROP = 15;

// Puts window at the head of the viewer chain and answers the viewer that
// was there before (the next viewer), null when the chain was empty.
WIN32_EXPORT HWND SetClipboardViewer(HWND window);
// Takes remove out of the chain (next is the viewer after it, which the
// stand-in does not need). False when remove is not in the chain.
WIN32_EXPORT bool ChangeClipboardChain(HWND remove, HWND next);
// False while the clipboard is open.
WIN32_EXPORT bool OpenClipboard(HWND owner);
// False when it was not open.
WIN32_EXPORT bool CloseClipboard();
// Frees every format; the clipboard must be open.
WIN32_EXPORT bool EmptyClipboard();
// The clipboard must be open; the block then belongs to the clipboard (an
// older block of the format is freed). Answers the block, or null on failure
// (the caller keeps the block then).
WIN32_EXPORT HGLOBAL SetClipboardData(uint32_t format, HGLOBAL data);
// The CF_BITMAP form: the clipboard must be open and the bitmap must not be
// selected into a DC; it then belongs to the clipboard. Null on failure
// (also for any other format).
WIN32_EXPORT Win32Bitmap* SetClipboardData(uint32_t format, Win32Bitmap* bitmap);
// The block of the format (still the clipboard's), null when absent or for
// CF_BITMAP.
WIN32_EXPORT HGLOBAL GetClipboardData(uint32_t format);
// GetClipboardData(CF_BITMAP): the clipboard's bitmap, null when absent.
WIN32_EXPORT Win32Bitmap* GetClipboardBitmap();
WIN32_EXPORT bool IsClipboardFormatAvailable(uint32_t format);
