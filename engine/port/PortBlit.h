// Stretched copies of rectangles between device contexts, the drawing of an
// image's pixel memory into a device context, and a byte checksum.
//
// Copies use SRCCOPY; each answers whether the platform call succeeded and
// false (calling nothing) for a null argument.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/port/ImageDescriptor.h"
#include "engine/port/PortRect.h"
#include "platform/win32/Win32Types.h"

bool StretchRectBlt(HDC destination, HDC source, const PortRect* destinationRect, const PortRect* sourceRect);
// The same DC on both sides.
bool StretchRectBltWithin(HDC context, const PortRect* destinationRect, const PortRect* sourceRect);
// Draws the image's source rectangle (displayed rows) into the destination
// rectangle. Both are first clipped against the image's bounds
// (MapRectBetweenFrames); nothing left draws nothing and answers true.
// Images below 8 bits per pixel are refused (false, nothing drawn). The
// 16-bit layouts (pixel formats 9 to 12) draw through colour masks. The
// rectangles are in displayed rows (row 0 on top) for either orientation.
bool StretchImageBits(HDC context, const ImageDescriptor* image, const PortRect* destinationRect,
                      const PortRect* sourceRect);

// With n = length / 4 words and r = length % 4 tail bytes: word k adds its
// value plus n - 1 - k, tail byte j its value as a signed byte plus
// r - 1 - j; wrapping at 32 bits. 0 for null.
uint32_t SumBytes(const void* buffer, size_t length);
