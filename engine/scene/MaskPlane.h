// MaskPlane: a plane of bytes with a pen, beside an offscreen buffer's
// picture. The actor preview repeats the lines it draws into it, so that a
// mask of the drawn lines (255 on a line, 0 elsewhere) exists beside the
// picture.
#pragma once

#include <cstdint>

#include "platform/toolbox/ToolboxScreen.h"

struct MaskPlane {
    uint8_t* bytes = nullptr;  // owned: width x height bytes, row after row
    int32_t penX = 0;
    int32_t penY = 0;
    int32_t width = 0;
    int32_t height = 0;

    // width = right - left, height = bottom - top, every byte 0 (no bytes
    // when they cannot be had or the rectangle is empty). Frees what the
    // plane held first.
    void Init(const ToolboxRect& rect);
    void Free();
    // Pen to (x - 1, y): x is counted from 1. Each coordinate is held to
    // 0 .. size - 1.
    void MoveTo(int32_t x, int32_t y);
    // Sets the bytes of the line from the pen to (x, y) (held like MoveTo)
    // to 255, both ends included, and leaves the pen at the end. Nothing
    // without bytes.
    void LineTo(int32_t x, int32_t y);
    uint8_t At(int32_t x, int32_t y) const { return bytes[int64_t{y} * width + x]; }

private:
    void Clamp(int32_t x, int32_t y, int32_t* outX, int32_t* outY) const;
};
