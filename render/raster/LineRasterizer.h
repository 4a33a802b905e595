// LineRasterizer: points and lines drawn straight into the render context's
// frame buffer and depth buffer. Every point and line of the renderer ends
// here: screen lines, the pipelines' shaded points and segments, the view
// line drawer's edges and the preview's outlines and guides.
//
// A line is clipped (LineClipper.h), set up here (major axis, end points
// ordered along it, everything in fixed point) and handed to one walker of
// LineWalkers.h, chosen once per line by kind, axis and target depth. Points
// are drawn here whole: a 13-pixel spot, the 3 x 3 block around the point
// and one pixel two steps away in each axis direction.
//
// Fixed point: screen positions 16.16, rounded to nearest; depths 2^-27
// (larger is nearer), plus the depth offset; interpolated colours 2^-25
// (1.0 = 2^25); texture coordinates 17 fractional bits of texels.
//
// The render context owns two instances (this class and the smooth line
// rasteriser derived from it) and copies into them its clip rectangle,
// target, depth buffer (only while depth testing is on: null means no depth
// test), depth offset, smoothing setting and textures. Nothing here
// allocates. No operation of the system sets the pick flag, the depth-write
// flag, PlotCallback or the mip chain: they are public members.
//
// Drawing never reaches outside the target: the clip rectangle is used
// intersected with the target's bounds (and with the range of 16.16
// positions).
//
// The scene model reaches it as its PreviewLines (engine/scene/
// PreviewRenderer.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/port/ImageDescriptor.h"
#include "engine/port/PortRect.h"
#include "engine/scene/PreviewRenderer.h"

class MipChain;

// Each pixel of a line, when set, is handed here instead of being written:
// (x, y, coverage level, plot user word). The result is ignored.
using PlotFunction = int32_t (*)(int32_t x, int32_t y, uint8_t level, uint32_t user);
// A picked point or line: (first pick identifier, depth offset + depth in
// 2^-27, x, y, pick context).
using PickFunction = void (*)(uint32_t id, int64_t depth, int32_t x, int32_t y, void* context);

// Added to the depth of points and, on 32-bit targets, of the lines drawn
// by this class before the depth test and the depth write.
inline constexpr int32_t LineDepthBias = 600;

inline constexpr int32_t kShadeRampSize = 257;
inline constexpr int32_t kShadeRamp5Size = 33;
inline constexpr uint32_t kMaxShadeLevels = 256;
inline constexpr int32_t kSlopeReciprocalEntries = 2048;
// Major differences below this use the reciprocal table.
inline constexpr float kSlopeTableRange = 64.0f;

// The 16.16 positions of the line set-ups and the drawable extent they
// can address (with room for the clip window's one-pixel margin).
inline constexpr double kLineOne = 65536.0;
inline constexpr int32_t kMaxLineExtent = 32000;
// Whether a coordinate has a 16.16 value (NaN has none).
inline bool InLineRange(float v) { return v > -32768.0f && v < 32768.0f; }
// Truncation toward zero, saturated to the 32-bit range; 0 for NaN.
int32_t TruncToInt(float v);

// Entry i = 16 / (i - 1023.5): 1/d at the middle of d's sixteenth-pixel
// bucket, for the bucket floor((d + 64) x 16) of a difference |d| < 64.
inline constexpr std::array<float, kSlopeReciprocalEntries> MakeSlopeReciprocalTable() {
    std::array<float, kSlopeReciprocalEntries> table{};
    for (int32_t i = 0; i < kSlopeReciprocalEntries; ++i) table[static_cast<size_t>(i)] = 16.0f / (static_cast<float>(i) - 1023.5f);
    return table;
}
inline constexpr std::array<float, kSlopeReciprocalEntries> SlopeReciprocalTable = MakeSlopeReciprocalTable();
// 1 / d: from the table for |d| < 64 (the bucket read from the mantissa of
// 192 + d), else by division.
float SlopeReciprocal(float d);

// Start values and per-step increments of three interpolated attributes
// (red, green, blue in 2^-25; or u and v in 17 fractional bits of texels).
struct LineRecord {
    int32_t value[3] = {};
    int32_t step[3] = {};
};
// Start depth (depth offset included) and depth step, 2^-27.
struct LineDepth {
    int32_t start = 0;
    int32_t step = 0;
};

// Texture slots of SetTexture.
inline constexpr int32_t kLineTextureSlot = 0;
inline constexpr int32_t kLineShadeTextureSlot = 2;
// The only shade texture the smooth line rasteriser can read: its walkers
// index 256 rows and columns of 32-bit texels.
inline constexpr int32_t kShadeTextureSize = 256;

class LineRasterizer : public PreviewLines {
public:
    LineRasterizer();
    ~LineRasterizer() override = default;
    LineRasterizer(const LineRasterizer&) = delete;
    LineRasterizer& operator=(const LineRasterizer&) = delete;

    // Points are three floats (x, y, depth), colours three floats (red,
    // green, blue), texture coordinates two (u, v). Index pairs are two
    // consecutive indices.

    // Nothing in this class (the smooth line rasteriser draws it).
    virtual void DrawLineColorTexture(const float* p1, const float* c1, const float* t1, const float* p2,
                                      const float* c2, const float* t2);
    // A line with interpolated colour, or with texture coordinates (u, v in
    // the attribute's first two floats) when a 32-bit texture is current.
    virtual void DrawLineAttr(const float* p1, const float* a1, const float* p2, const float* a2);
    // A line in the current colour, depth-tested when a depth buffer is
    // attached (else as DrawLine2D).
    void DrawLine(const float* p1, const float* p2);
    void DrawLineColorTextureByIndexPairs(const float* points, const float* colours, const float* coordinates,
                                          const uint32_t* pointPair, const uint32_t* colourPair,
                                          const uint32_t* coordinatePair);
    void DrawLineTextureByIndexPairs(const float* points, const float* coordinates, const uint32_t* pointPair,
                                     const uint32_t* coordinatePair);
    void DrawLineColorByIndexPairs(const float* points, const float* colours, const uint32_t* pointPair,
                                   const uint32_t* colourPair);
    void DrawLineColorTextureByIndex(const float* points, const float* colours, const float* coordinates,
                                     uint32_t i, uint32_t j);
    void DrawLineTextureByIndex(const float* points, const float* coordinates, uint32_t i, uint32_t j);
    void DrawLineColorByIndex(const float* points, const float* colours, uint32_t i, uint32_t j);
    void DrawLineByIndex(const float* points, uint32_t i, uint32_t j) override;
    // A screen line without depth.
    void DrawLine2D(float x1, float y1, float x2, float y2) override;
    void DrawPointVector(const float* point);
    void DrawPointByIndex(const float* points, uint32_t index);
    // DrawPoint at depth 0 with the depth buffer detached for the call.
    void DrawPoint2D(float x, float y);
    // The working copies: texture scale factors / 256.
    void UpdateTextureScale();
    // Each channel clamp(floor(c x 256), 0, 255) of c rounded to 1/65536,
    // packed 0x00RRGGBB. Null changes nothing.
    void SetColor(const float* rgb) override;
    void SetColorPacked(uint32_t packed) override { colour = packed; }
    void SetStippleMask(uint32_t mask) override { stippleMask = mask; }
    uint32_t GetStippleMask() const override { return stippleMask; }

    void SetModeFlag(uint8_t smooth) { smoothing = smooth; }
    // n (at most 256) as the coverage intensity: fills ShadeRamp and
    // ShadeRamp5. The same count again changes nothing and answers it;
    // otherwise answers min(n >> 3, 31).
    uint32_t SetShadeLevels(uint32_t n) override;
    // Slot 0: the current (and saved) texture when its sides are powers of
    // two, else none. Slot 2: the shade texture when it is 256 x 256 of 32
    // bits, else none. Other slots: nothing.
    void SetTexture(const ImageDescriptor* image, int32_t slot);
    // The 13-pixel spot; with the pick flag set only DrawPointPick.
    void DrawPoint(float x, float y, float depth);
    // Reports the point to PickCallback when its 2 x 2 box around it
    // overlaps the clip rectangle.
    void DrawPointPick(float x, float y, float depth);
    // The base texture and its masks current again.
    void RestoreBaseTexture();

    // The drawing operations by value: the six coordinates always through
    // the clipper and the reciprocal always by division.
    void DrawLineByValue(float x1, float y1, float z1, float x2, float y2, float z2);

    // Clippers (LineClipper.cpp): false when the line is rejected; with the
    // pick flag set the line is reported by PickLine and rejected. The end
    // points may come back exchanged.
    bool ClipLine2D(float* x1, float* y1, float* x2, float* y2);
    // Reads and clears ExactClipFlag; always clips to the inset window.
    bool ClipLine3D(float* p1, float* p2);
    // Reads and clears ExactClipFlag: set, the clip rectangle; clear, the
    // inset window. Carries the depth and a (and b, when not null) of each
    // end (three floats each).
    bool ClipLineAttr(float* p1, float* p2, float* a1, float* a2, float* b1, float* b2);
    void PickLine(float x1, float y1, float z1, float x2, float y2, float z2);

    // The clip rectangle within the target's bounds (and the 16.16 range);
    // empty without a target.
    PortRect DrawableRect() const;

    uint8_t smoothing = 1;
    uint32_t stippleMask = 0;  // a major step whose counter shares a bit with it is skipped
    uint32_t colour = 0;       // 0x00RRGGBB
    uint8_t ShadeRamp[kShadeRampSize] = {};
    uint8_t ShadeRamp5[kShadeRamp5Size] = {};
    uint8_t depthWrite = 0;
    int32_t halfWidth = 0;    // 16.16, per line
    int32_t smoothStart = 0;  // 16.16, per line
    PortRect clipRect;        // right and bottom exclusive
    const ImageDescriptor* target = nullptr;
    int32_t* depthBuffer = nullptr;  // rows of target width entries; null: no depth test
    int32_t depthOffset = 0;
    uint32_t shadeLevelCount = 0;
    const ImageDescriptor* texture = nullptr;  // a mip level while a line is drawn
    const ImageDescriptor* shadeTexture = nullptr;
    uint32_t uMask = 0, vMask = 0;
    PlotFunction PlotCallback = nullptr;
    uint32_t plotUserWord = 0;
    uint8_t pickFlag = 0;
    uint32_t pickId[2] = {};
    PickFunction PickCallback = nullptr;
    void* pickContext = nullptr;
    float uWorkingScale = 1.0f / 256.0f, vWorkingScale = 1.0f / 256.0f;
    float uScale = 1.0f, vScale = 1.0f;
    float uOffset = 0.0f, vOffset = 0.0f;
    LineRecord lineRecord;
    LineDepth lineDepth;
    MipChain* mipChain = nullptr;
    uint32_t savedUMask = 0, savedVMask = 0;
    const ImageDescriptor* savedTexture = nullptr;

    // Whether a current texture gives texels (32 bits deep).
    bool HasTrueColorTexture() const { return texture != nullptr && texture->depth == 32; }
    // depth offset + round(depth x 2^27), as the pick callback receives it.
    int64_t PickDepth(float depth) const;

private:
    // The depth line of DrawLine (quick: the inset-window accept and the
    // reciprocal table) and of DrawLineByValue.
    void DrawDepthLine(const float* p1, const float* p2, bool quick);
};
