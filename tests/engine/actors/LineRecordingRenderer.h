// A recording renderer whose line rasteriser keeps the points of every
// line, its colours and the stipple mask in force when each line was drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/Vec3.h"
#include "engine/scene/PreviewRenderer.h"
#include "tests/engine/actors/RecordingPreviewRenderer.h"

// End points are stored by value, so the record outlives the vertex array it was drawn from.
struct EdLine {
    float x1, y1, z1, x2, y2, z2;
    uint32_t stipple;
};
class EdLines : public PreviewLines {
public:
    void SetColorPacked(uint32_t p) override { packed.push_back(p); }
    void SetColor(const float* rgb) override { colours.push_back(Vec3{rgb[0], rgb[1], rgb[2]}); }
    void DrawLine2D(float x1, float y1, float x2, float y2) override {
        // Lines in 2D get z = 0 at both ends.
        lines.push_back({x1, y1, 0, x2, y2, 0, stipple_});
    }
    void DrawLineByIndex(const float* p, uint32_t i, uint32_t j) override {
        // The array has three floats per vertex: index 2 reads p[6], p[7] and p[8].
        lines.push_back({p[3 * i], p[3 * i + 1], p[3 * i + 2], p[3 * j], p[3 * j + 1], p[3 * j + 2], stipple_});
    }
    uint32_t SetShadeLevels(uint32_t) override { return 0; }
    void SetStippleMask(uint32_t mask) override { stipple_ = mask; }
    uint32_t GetStippleMask() const override { return stipple_; }
    // The stipple mask is left as it is, so lines drawn after a Clear still carry the last mask
    // set.
    void Clear() {
        lines.clear();
        colours.clear();
        packed.clear();
    }
    std::vector<EdLine> lines;
    std::vector<Vec3> colours;
    std::vector<uint32_t> packed;

private:
    uint32_t stipple_ = 0;
};
class EdRenderer : public RecordingPreviewRenderer {
public:
    // Lines drawn through this pointer land in edLines and add nothing to the base class's call
    // log.
    PreviewLines* GetPreviewLines() override { return &edLines; }
    EdLines edLines;
};
