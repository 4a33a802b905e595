// The differential harness of the textured spans: a span against the
// reference evaluator (TexturedReference.h) on small random trapezoids,
// comparing the colour and depth buffers, the edges handed back and the
// result byte for byte.
//
// The trapezoids cover equal x, crossing edges, edges on pixel centres,
// clip edges inside, empty rows and calls, rows of 1 to about 70 pixels,
// 16- and 32-bit targets with padded and bottom-up rows, the 5-5-5 and
// 5-6-5 layouts, a depth buffer present or (for members that use none)
// null, and extreme gradients. Each round binds a 32-bit texture level of
// 1 to 64 texels a side (powers of two, padded or bottom-up rows, no
// slack after the last texel, mip levels 0 to 4 with their masks), sets the float planes of perspective
// stepping (q mostly positive, sometimes 0, negative or huge) and a depth
// x step of 0 now and then, and publishes the shade modulation tables for
// the layout in use, as the chooser does. The seed is fixed; VORIZ_SPAN_ROUNDS in the
// environment multiplies the number of trapezoids for longer runs.
// The shade-table spans also get a 256 x 256 shade table of random
// entries, random material rows and colour multiplier, and a dither shift
// of 0 or anywhere from -14 to 6.
// The bump-mapped shade spans also get a bump level of the texture level's
// size, twice as large or smaller (down to one byte), of random, flat or
// extreme slope bytes, and a remap table, the identity or random.
#pragma once

#include <cstdint>
#include <string>

#include "render/raster/SpanTable.h"
#include "tests/render/spans/TexturedReference.h"

// Runs span against the reference on rounds trapezoids; each mismatch is a
// test failure labelled with label and the round. Returns the number of
// pixels the reference drew or tested, so callers can see that something
// was compared.
int64_t CompareTexturedSpan(const std::string& label, SpanFunction span, const SpanAxes& axes,
                            const TexturedPixelRule& rule, int32_t rounds, uint32_t seed);

// Runs two bodies of one member (a portable and an SSE2 body) on rounds
// trapezoids made as CompareTexturedSpan makes them (under the dither shift
// in force) and compares what they
// leave (colour and depth buffers, edges, result) byte for byte; each
// difference is a test failure labelled with label and the round. Returns
// the number of pixels of the rows compared.
int64_t CompareTexturedBodies(const std::string& label, SpanFunction first, SpanFunction second,
                              const SpanAxes& axes, int32_t rounds, uint32_t seed);

// rounds times the factor VORIZ_SPAN_ROUNDS sets (1 without it).
int32_t HarnessRounds(int32_t rounds);
