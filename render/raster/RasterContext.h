// RasterContext: the one record that every polygon rasteriser is and that
// every span function receives. It holds every field that any span reads:
// the clip rectangle and target, the depth buffer, raster flags and opacity,
// the edge tables of the polygon being drawn, its attribute planes, the
// texture state of the textured rasterisers and the shade-table words.
// Rasteriser classes derive from it; state that only a class's own spans
// read (ramp tables, recorder lists) stays in that class.
//
// Fixed point: edge x and slopes 20.12; colour channels and texture
// coordinates units of 2^-25 (8-bit channel = value >> 17, 5-bit = value
// >> 20, texel = value >> 17); depth units of 2^-27, larger values nearer,
// compared as signed 32-bit integers.
//
// The span contract (SpanFunction): span(context, edgeA, edgeB, firstRow,
// endRow) draws rows firstRow to endRow - 1 of the trapezoid bounded by the
// two edges and returns endRow. When firstRow >= endRow it returns endRow
// and changes nothing. The left edge is the one with the smaller edgeX, on
// equal x the smaller edgeSlope, on both equal edgeA. Per row the first
// pixel is max(clip left, (left x + 2047) >> 12) (the ramp, toon and
// recorder spans use + 2048), the end pixel min(clip right, (right x +
// 2048) >> 12); then both x values step by their slopes. After the last row
// both advanced x values are stored back into edgeX. Rows are not clipped
// by the span: the set-up clips the edge rows. Empty spans return endRow
// and touch nothing. SpanContract.h holds the shared pieces.
#pragma once

#include <cstdint>

#include "engine/port/ImageDescriptor.h"
#include "engine/port/PortRect.h"

struct RasterContext;
class MipChain;

using SpanFunction = int32_t (*)(RasterContext* context, uint32_t edgeA, uint32_t edgeB, int32_t firstRow,
                                 int32_t endRow);
// Maps the raster flags, the opacity and the presence of a depth buffer to
// one span of a group.
using SpanSelector = SpanFunction (*)(RasterContext* context);
// The one-set selectors: the caller passes the raster flags with the
// screen-door bit cleared, and the depth bits cleared when there is no
// depth buffer.
using FlagsSpanSelector = SpanFunction (*)(RasterContext* context, uint32_t flags);
// An optional client hook every chooser asks first; non-zero means the hook
// has chosen the span function(s) itself.
using ChooseHook = int32_t (*)(RasterContext* context);

// Raster flag bits.
inline constexpr uint32_t kRasterColorWrite = 2;
inline constexpr uint32_t kRasterDepthTest = 4;
inline constexpr uint32_t kRasterDepthWrite = 8;
inline constexpr uint32_t kRasterScreenDoor = 16;
inline constexpr uint32_t kRasterFlagsDefault = kRasterColorWrite | kRasterDepthTest | kRasterDepthWrite;

inline constexpr uint32_t kOpacityOpaque = 256;
inline constexpr int32_t kEdgeTableSize = 256;
inline constexpr uint32_t kShadeTableLog2Default = 8;

// Fixed-point scales.
inline constexpr int32_t kEdgeFractionBits = 12;
inline constexpr int32_t kChannelFractionBits = 25;
inline constexpr int32_t kDepthFractionBits = 27;
inline constexpr double kEdgeOne = 4096.0;             // 2^12
inline constexpr double kChannelOne = 33554432.0;      // 2^25
inline constexpr double kDepthOne = 134217728.0;       // 2^27

// Ordered 4 x 4 thresholds of the screen door, stored << 12 and indexed by
// (y & 3) x 4 + (x & 3); also the ordered-dither offsets of the 16-bit
// spans that build pixels from channels.
inline constexpr uint32_t kScreenDoorThresholds[16] = {
    8u << 12,   184u << 12, 104u << 12, 216u << 12, 152u << 12, 40u << 12,  248u << 12, 82u << 12,
    200u << 12, 120u << 12, 168u << 12, 24u << 12,  88u << 12,  232u << 12, 56u << 12,  136u << 12};
// Weights that dither the blend of the 16-bit spans blending interpolated
// colours (only value >> 5 is used).
inline constexpr uint32_t kBlendWeightTable[16] = {8,   184, 104, 216, 152, 40, 240, 82,
                                                   200, 120, 168, 24,  88,  232, 56, 136};

inline constexpr uint32_t DitherIndex(int32_t x, int32_t y) {
    return (static_cast<uint32_t>(y) & 3u) * 4u + (static_cast<uint32_t>(x) & 3u);
}

struct RasterContext {
    uint32_t topEdge = 0;  // edge at which the trapezoid walk starts
    ChooseHook chooseHook = nullptr;
    SpanFunction currentSpan = nullptr;
    PortRect clipRect;     // right and bottom exclusive; written by the owner
    ImageDescriptor target;
    int32_t* depthBuffer = nullptr;  // rows of target.width values, row 0 first
    uint32_t rasterFlags = kRasterFlagsDefault;
    uint32_t mipLevel = 0;
    uint32_t shadeTableLog2 = kShadeTableLog2Default;

    // Edge tables of the polygon being drawn.
    int32_t edgeX[kEdgeTableSize] = {};      // 20.12, at the row the next trapezoid starts
    int32_t edgeSlope[kEdgeTableSize] = {};  // 20.12 per row
    int32_t edgeFirstRow[kEdgeTableSize] = {};
    int32_t edgeEndRow[kEdgeTableSize] = {};  // row after the last

    uint32_t flatColor = 0;  // packed in the target's format

    // Planes: every value holds at the centre of pixel (originX, originY).
    int32_t originX = 0;
    int32_t originY = 0;
    int32_t originZ = 0;    // 2^-27
    int32_t depthBias = 0;  // 2^-27, added to every interpolated depth
    int32_t originC[5] = {};  // red, green, blue, u, v; 2^-25
    uint32_t opacity = kOpacityOpaque;  // 0 to 256
    float dzdxF = 0, dzdyF = 0;
    float dcdxF[5] = {};
    float dcdyF[5] = {};
    int32_t dzdx = 0, dzdy = 0;  // 2^-27
    int32_t dcdx[5] = {};        // 2^-25
    int32_t dcdy[5] = {};
    float originZF = 0, originUF = 0, originVF = 0;

    // Texture state of the textured rasterisers (the untextured spans read
    // none of it).
    uint8_t perspective = 1;
    uint8_t bilinear = 0;
    uint8_t clamp = 0;
    const ImageDescriptor* texture = nullptr;
    const ImageDescriptor* secondTexture = nullptr;
    const uint8_t* byteTable = nullptr;  // 256 bytes; the identity table by default
    MipChain* textureChain = nullptr;
    MipChain* secondChain = nullptr;
    uint32_t uMask = 0, uMaskFull = 0;
    uint32_t vMask = 0, vMaskFull = 0;
    float uScale = 1.0f, vScale = 1.0f;
    float uUnits = 1.0f, vUnits = 1.0f;  // size x scale / 256
    float uOffset = 0.0f, vOffset = 0.0f;

    // Shade-table words: the colour's rows in the 32- and 16-bit modulation
    // tables (entry offsets), and five words no span reads.
    int32_t shadeRow32[3] = {};
    int32_t shadeRow16[3] = {};
    uint32_t shadeReserved[5] = {};
    ImageDescriptor shadeImage;
    ImageDescriptor spareImage;  // no span reads it
    ImageDescriptor auxImage;    // second target of the texture rasteriser
    uint16_t colorMultiplier[4] = {};  // lanes, lowest first

    SpanFunction affineSpan = nullptr;
    SpanFunction perspectiveSpan = nullptr;
};
