// Texture copies that the render context owns: colour textures and bump
// heights whose sides are not powers of two are scaled into a copy whose
// sides are the powers of two not above them (the masks of the textured
// spans and of every mip level address power-of-two sides only), and bump
// heights of any size become an 8-bit height image.
#pragma once

#include <cstdint>

#include "base/PowerOfTwo.h"
#include "engine/port/ImageDescriptor.h"

class DibImage;

bool HasPowerOfTwoSides(const ImageDescriptor& image);

// Scales source over the whole of destination, both of one depth: 32-bit
// smoothly; 8-bit by nearest texel (palette indices are not blended).
// False for other depths and when the stretch fails.
bool ScaleTextureInto(const ImageDescriptor& destination, const ImageDescriptor& source);
// A new image of the power-of-two sides not above the image's, of its depth
// and orientation, filled by ScaleTextureInto; null for a depth other than
// 8 or 32 bits and when the copy cannot be made.
DibImage* MakePowerOfTwoCopy(const ImageDescriptor& image);

// Converts source (8- or 32-bit) into the 8-bit height image, scaled
// smoothly over its whole size when the sizes differ. False for other
// depths and when a work image cannot be had.
bool FillHeightImage(const ImageDescriptor& heights, const ImageDescriptor& source);
