// The shade image: the 256 x 256 32-bit picture of a lit sphere that the
// shade-table rasteriser reads as its two-dimensional shade table. A pixel's
// position on the sphere stands for a surface normal and its colour for the
// light that such a normal receives from the lights of a LightTableSet.
//
// After the response tables (render/pipeline/LightTableSet.h) the painting is
// integer arithmetic throughout: square roots are Newton iterations seeded
// from the neighbouring pixel, three or four steps each.
#pragma once

#include <cstdint>

#include "engine/port/ImageDescriptor.h"
#include "render/pipeline/LightTableSet.h"

inline constexpr int32_t kShadeImageSide = 256;

// Paints the sphere (DrawLitSphere), screens the warped reflection picture
// over it when the set has one, reduces and trims the tones
// (FinishShadeImage) and blurs with radius blurAmount x 16, wrapping around
// the edges. False for an image that is not 32-bit.
bool BuildShadeImage(const LightTableSet& settings, const ImageDescriptor& image, int32_t centreX, int32_t centreY);
// The sphere of diameter sphereDiameter around the centre, cut to the image;
// nothing for diameter 0 (or a centre column of 0, which has no scale).
void DrawLitSphere(const LightTableSet& settings, const ImageDescriptor& image, int32_t centreX, int32_t centreY);
// Stretches the picture smoothly over the work image, then (k > 0) bulges it:
// the centre magnified by about 3k + 1.75. The bulge reads a 256 x 256
// 32-bit picture; any other picture is first scaled smoothly into a copy of
// that size. False when the picture cannot be stretched or copied.
bool WarpPictureOntoSphere(const ImageDescriptor& work, const ImageDescriptor& picture, float k);
// Quantises the dark half to darkCount and the light half to lightCount
// colours (each only below 128; skipped when the work area cannot be had),
// then, with trim, clears what lies outside the sphere's circle and drops
// each channel's image minimum inside it (alpha 0 there).
void FinishShadeImage(const LightTableSet& settings, const ImageDescriptor& image, int32_t darkCount,
                      int32_t lightCount, uint8_t trim);

// d when s's colour bytes are 0; else each colour byte min(d - (d x s >> 8)
// + s, 255) with s's alpha.
uint32_t ScreenBlend(uint32_t s, uint32_t d);
// Every destination pixel becomes ScreenBlend (source pixel, itself), the
// source stretched smoothly over the whole destination.
bool ScreenBlitImage(const ImageDescriptor& destination, const ImageDescriptor& source);
// a toward b and c toward d by fx, then the first toward the second by fy,
// each channel u + ((v - u) x f >> 8).
uint32_t BilinearPacked(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t fx, uint32_t fy);
