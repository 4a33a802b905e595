// Pixel operators on 32-bit pixels 0xAARRGGBB, usable as blend functions
// f (a, b) of the image operations (a the source, b the destination).
// "Colour bytes" are red, green and blue; each operator keeps a's alpha
// unless its name says otherwise.
#pragma once

#include <cstdint>

uint32_t PixelInvert(uint32_t a, uint32_t b);        // all 32 bits of a inverted
uint32_t PixelInvertColour(uint32_t a, uint32_t b);  // a's colour bytes inverted
uint32_t PixelInvertAlpha(uint32_t a, uint32_t b);   // a's alpha inverted, a's colour bytes
uint32_t PixelAdd(uint32_t a, uint32_t b);           // min(a + b, 255) per colour byte
uint32_t PixelSubtract(uint32_t a, uint32_t b);      // max(a - b, 0) per colour byte
uint32_t PixelMultiply(uint32_t a, uint32_t b);      // (a x b) >> 8 per colour byte
uint32_t PixelScreen(uint32_t a, uint32_t b);        // 255 - (((255 - a) x (255 - b)) >> 8)
uint32_t PixelTakeColour(uint32_t a, uint32_t b);    // a's alpha, b's colour bytes
uint32_t PixelTakeAlpha(uint32_t a, uint32_t b);     // b's alpha, a's colour bytes
// Each colour byte ((G x 153) >> 8) + ((R x 78) >> 8) + ((B x 25) >> 8).
uint32_t PixelGrey(uint32_t a, uint32_t b);
