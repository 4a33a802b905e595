// A PreviewRenderer that draws nothing and records every call with its
// values, for the tests of the actor's preview drawing. Its lines and edge
// drawer record into the same log; its shading routine gives each shaded
// vertex its base colour.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/PreviewRenderer.h"

// Filled by position as name, floats, integers, so the order of the fields matters to the braces
// used throughout.
struct PreviewCall {
    std::string name;
    std::vector<float> f;    // float arguments (colours: three)
    std::vector<int64_t> i;  // integer arguments and index lists
};

class RecordingPreviewRenderer;

class RecordingPreviewLines : public PreviewLines {
public:
    // Binds to the renderer's own log instead of keeping one, so line calls and renderer calls
    // share one sequence and their order can be tested. The log must outlive this object.
    explicit RecordingPreviewLines(std::vector<PreviewCall>& log) : log_(log) {}
    void SetColorPacked(uint32_t packed) override { log_.push_back({"Lines.SetColorPacked", {}, {packed}}); }
    void SetColor(const float* rgb) override { log_.push_back({"Lines.SetColor", {rgb[0], rgb[1], rgb[2]}, {}}); }
    void DrawLine2D(float x1, float y1, float x2, float y2) override {
        log_.push_back({"Lines.DrawLine2D", {x1, y1, x2, y2}, {}});
    }
    // Only the two indices are recorded; the vertex array is ignored.
    void DrawLineByIndex(const float*, uint32_t i, uint32_t j) override {
        log_.push_back({"Lines.DrawLineByIndex", {}, {i, j}});
    }
    uint32_t SetShadeLevels(uint32_t n) override {
        log_.push_back({"Lines.SetShadeLevels", {}, {n}});
        return 0;
    }
    // Kept as state without a log entry, so changing the mask does not shift the positions of the
    // recorded calls.
    void SetStippleMask(uint32_t mask) override { stipple_ = mask; }
    uint32_t GetStippleMask() const override { return stipple_; }

private:
    std::vector<PreviewCall>& log_;
    uint32_t stipple_ = 0;
};

// The setters only store their values; DrawSegment is what writes to the log, together with the
// colour and style in force at that moment. A test of the line scale has to ask GetLineScale,
// since the scale is not logged.
class RecordingEdgeDrawer : public PreviewEdgeDrawer {
public:
    explicit RecordingEdgeDrawer(std::vector<PreviewCall>& log) : log_(log) {}
    void SetRenderer(PreviewRenderer* r) override { renderer_ = r; }
    PreviewRenderer* GetRenderer() const override { return renderer_; }
    void SetLineColor(const Vec3& c) override { colour_ = c; }
    Vec3 GetLineColor() const override { return colour_; }
    void SetStyle(int32_t s) override { style_ = s; }
    int32_t GetStyle() const override { return style_; }
    void SetLineScale(const Vec3& s) override { scale_ = s; }
    Vec3 GetLineScale() const override { return scale_; }
    void DrawSegment(uint32_t i, uint32_t j) override {
        // A segment from 4 to 7 in style 2 is recorded with the integers 4, 7, 2.
        log_.push_back({"Edge.DrawSegment", {colour_.x, colour_.y, colour_.z}, {i, j, style_}});
    }

private:
    std::vector<PreviewCall>& log_;
    PreviewRenderer* renderer_ = nullptr;
    Vec3 colour_;
    int32_t style_ = 0;
    Vec3 scale_;
};

// Setters log their arguments, and some also keep the value for a getter or a later call. Source
// arrays and corner indices are kept as bare pointers, so the caller must keep them alive while
// they are in use.
class RecordingPreviewRenderer : public PreviewRenderer {
public:
    std::vector<PreviewCall> log;

    // Calls of that name, in order.
    std::vector<PreviewCall> Calls(const std::string& name) const {
        // The records are copied, so the result stays valid when later calls make the log grow.
        std::vector<PreviewCall> out;
        for (const PreviewCall& c : log)
            if (c.name == name) out.push_back(c);
        return out;
    }
    int64_t Count(const std::string& name) const {
        return std::count_if(log.begin(), log.end(), [&](const PreviewCall& c) { return c.name == name; });
    }
    // The last call of that name (an empty record when there is none).
    PreviewCall Last(const std::string& name) const {
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (it->name == name) return *it;
        return {};
    }
    // Position of the first call of that name at or after from, or -1.
    int64_t IndexOf(const std::string& name, size_t from = 0) const {
        // To check an order of calls, pass the position after an earlier hit as from. A from
        // beyond the end gives -1.
        for (size_t k = from; k < log.size(); ++k)
            if (log[k].name == name) return static_cast<int64_t>(k);
        return -1;
    }

    void SetDisplayMode(int32_t mode) override {
        displayMode_ = mode;
        Add("SetDisplayMode", {}, {mode});
    }
    int32_t GetDisplayMode() const override { return displayMode_; }
    void SetShadingModel(int32_t model) override { Add("SetShadingModel", {}, {model}); }
    void SetSpecular(float exponent, float strength) override { Add("SetSpecular", {exponent, strength}, {}); }
    void SetSpecularColor(const float* c) override { Add3("SetSpecularColor", c); }
    void SetAmbientReflectance(const float* c) override { Add3("SetAmbientReflectance", c); }
    void SetEmissiveColor(const float* c) override {
        // Copied, so GetEmissiveColor can return a pointer that does not depend on the caller's
        // array. Before the first call it reads as three zeros.
        std::copy(c, c + 3, emissive_);
        Add3("SetEmissiveColor", c);
    }
    const float* GetEmissiveColor() const override { return emissive_; }
    void SetOpacity(float opacity) override { Add("SetOpacity", {opacity}, {}); }
    void SetBilinearFiltering(uint8_t on) override { Add("SetBilinearFiltering", {}, {on}); }
    void SetBackfaceCulling(uint8_t on) override { Add("SetBackfaceCulling", {}, {on}); }
    void SetDepthBufferEnabled(uint8_t on) override { Add("SetDepthBufferEnabled", {}, {on}); }
    void SetLineDepthBias(float factor, int32_t shift) override { Add("SetLineDepthBias", {factor}, {shift}); }
    void SetDepthScale(float scale) override { Add("SetDepthScale", {scale}, {}); }
    void SetLineLoopMode(uint8_t on) override { Add("SetLineLoopMode", {}, {on}); }
    void SetRasterFlags(uint32_t flags) override {
        rasterFlags_ = flags;
        Add("SetRasterFlags", {}, {flags});
    }
    uint32_t GetRasterFlags() const override { return rasterFlags_; }
    void SetFogEnabled(uint8_t on) override { Add("SetFogEnabled", {}, {on}); }
    void SetFogColor(const float* c) override { Add3("SetFogColor", c); }
    void SetFogRange(float start, float end) override { Add("SetFogRange", {start, end}, {}); }
    void SetVertexSource(const float* data, int32_t stride, int32_t count) override {
        vertices_ = data;
        AddSource("SetVertexSource", data, stride, count);
    }
    void SetNormalSource(const float* data, int32_t stride, int32_t count) override {
        AddSource("SetNormalSource", data, stride, count);
    }
    void SetColorSource(const float* data, int32_t stride, int32_t count) override {
        colourSource_ = data;
        colourCount_ = count;
        // Must come before the loop, which appends the values to log.back(), that is, to this very
        // entry. A count of 4 adds 12 floats; a null source adds none.
        AddSource("SetColorSource", data, stride, count);
        // The colours as they were handed over.
        for (int32_t k = 0; data && k < 3 * count; ++k) log.back().f.push_back(data[k]);
    }
    void SetTexCoordSource(const float* data, int32_t stride, int32_t count) override {
        // Only the pointer and count are kept here. The coordinates are read in LoadTexCoords, so
        // the array must still exist then, and changes made in between show up in that record.
        texCoords_ = data;
        texCoordCount_ = count;
        AddSource("SetTexCoordSource", data, stride, count);
    }
    bool LoadTexCoords() override {
        // The coordinates as they were loaded.
        PreviewCall c{"LoadTexCoords", {}, {}};
        // Two floats per vertex, so a count of 4 records 8; without a source the record stays
        // empty.
        for (int32_t k = 0; texCoords_ && k < 2 * texCoordCount_; ++k) c.f.push_back(texCoords_[k]);
        log.push_back(c);
        return true;
    }
    void SetTextureScale(float su, float sv) override { Add("SetTextureScale", {su, sv}, {}); }
    void SetCornerIndicesA(const uint32_t* indices) override {
        // Stays in force for the draws that follow until another call replaces it; null switches
        // the corners off. The log tells only whether there was an array, since its length is
        // unknown here.
        cornersA_ = indices;
        Add("SetCornerIndicesA", {}, {indices ? 1 : 0});
    }
    void SetFaceNormals(const float* normals) override {
        // Only the first normal is logged. The integer, 1 or 0, tells a set array from a null one.
        if (normals)
            Add("SetFaceNormals", {normals[0], normals[1], normals[2]}, {1});
        else
            Add("SetFaceNormals", {}, {0});
    }
    int32_t ResetVertexFloats() override {
        Add("ResetVertexFloats", {}, {});
        return 0;
    }
    bool SetTexture(const ImageDescriptor* image, uint32_t id, uint32_t flags, int32_t slot) override {
        // The log takes the id, flags and slot but not the image, so a test compares this member,
        // which holds the image of the latest call.
        texture = image;
        Add("SetTexture", {}, {id, flags, slot});
        return true;
    }
    bool SetObjectTransform(const Matrix4& matrix, const Vec3& scale, const Vec3& offset, bool keep) override {
        PreviewCall c{"SetObjectTransform", {}, {keep ? 1 : 0}};
        // The record holds 22 floats: the matrix at 0 to 15, the scale at 16 to 18 and the offset
        // at 19 to 21. The one integer is the keep flag.
        c.f.assign(matrix.m, matrix.m + 16);
        c.f.insert(c.f.end(), {scale.x, scale.y, scale.z, offset.x, offset.y, offset.z});
        log.push_back(c);
        return true;
    }
    void SetLightTransform(const Matrix4& matrix) override {
        log.push_back({"SetLightTransform", std::vector<float>(matrix.m, matrix.m + 16), {}});
    }
    void SetViewDirectionFromMatrix(const Matrix4& matrix, bool negate) override {
        log.push_back({"SetViewDirectionFromMatrix", std::vector<float>(matrix.m, matrix.m + 16), {negate ? 1 : 0}});
    }
    bool DrawPolygon(const uint32_t* indices, int32_t n, const float* colour) override {
        AddDraw("DrawPolygon", indices, n, colour);
        return true;
    }
    bool DrawPoints(const uint32_t* indices, int32_t n, const float* colour) override {
        AddDraw("DrawPoints", indices, n, colour);
        return true;
    }
    bool DrawLineStrip(const uint32_t* indices, int32_t n, const float* colour) override {
        AddDraw("DrawLineStrip", indices, n, colour);
        return true;
    }
    bool SetLightCount(int32_t count) override {
        lightCount_ = count;
        Add("SetLightCount", {}, {count});
        return true;
    }
    int32_t GetLightCount() const override { return lightCount_; }
    void ShadeVertices(const uint32_t* indices, int32_t n, const float* colour) override {
        // The colour is read without a null check, unlike in the draw calls. Of the vertices only
        // their number is logged; which ones were shaded shows in the shaded array.
        Add("ShadeVertices", {colour[0], colour[1], colour[2]}, {n});
        for (int32_t k = 0; k < n; ++k) {
            // Null indices mean the vertices 0 to n - 1.
            const uint32_t v = indices ? indices[k] : static_cast<uint32_t>(k);
            // Grows the array to reach vertex v: for v = 5 it needs 18 floats. Vertices skipped on
            // the way read as zero, and colours from earlier calls stay until they are
            // overwritten. Widening to size_t before the addition keeps a very large index from
            // wrapping around.
            if (shaded.size() < 3 * (size_t{v} + 1)) shaded.resize(3 * (size_t{v} + 1));
            // Emission plus a fixed depth-cue tint, so a test sees the routine ran.
            for (uint32_t c = 0; c < 3; ++c) shaded[3 * v + c] = colour[c] + shadeTint;
        }
    }
    // Null until a vertex has been shaded. Ask again after each ShadeVertices, since growing the
    // array may move it.
    const float* GetShadedColors() const override { return shaded.empty() ? nullptr : shaded.data(); }
    bool HasShadingCache() const override { return true; }
    PreviewLines* GetPreviewLines() override { return &lines; }
    PreviewEdgeDrawer* GetEdgeDrawer() override { return &drawer; }

    // Both bind to log, so they are declared after it: members are built in order of declaration.
    RecordingPreviewLines lines{log};
    RecordingEdgeDrawer drawer{log};
    std::vector<float> shaded;
    // At 0 the shaded colours equal the base colours; a test sets another value to tell shaded
    // colours from unshaded ones.
    float shadeTint = 0.0f;
    const ImageDescriptor* texture = nullptr;
    // The texture corner indices of each draw (empty without).
    const uint32_t* cornersA_ = nullptr;
    const float* texCoords_ = nullptr;
    int32_t texCoordCount_ = 0;
    const float* colourSource_ = nullptr;
    int32_t colourCount_ = 0;
    const float* vertices_ = nullptr;

private:
    void Add(const char* name, std::vector<float> f, std::vector<int64_t> i) {
        log.push_back({name, std::move(f), std::move(i)});
    }
    void Add3(const char* name, const float* c) { Add(name, {c[0], c[1], c[2]}, {}); }
    void AddSource(const char* name, const float* data, int32_t stride, int32_t count) {
        // A pointer is logged as 1 or 0, so expected records do not depend on addresses.
        Add(name, {}, {data ? 1 : 0, stride, count});
    }
    // i: the indices, then (when texture corners are set) the texture
    // corners; f: the colour (none for null).
    void AddDraw(const char* name, const uint32_t* indices, int32_t n, const float* colour) {
        // Indices 0, 1, 2 with corners 4, 5, 6 give the integers 0, 1, 2, 4, 5, 6, so a draw of n
        // vertices has n integers without corners and 2n with them. Corners are read at the
        // positions 0 to n - 1, not through the vertex indices.
        PreviewCall c{name, {}, {}};
        for (int32_t k = 0; k < n; ++k) c.i.push_back(indices[k]);
        if (cornersA_)
            for (int32_t k = 0; k < n; ++k) c.i.push_back(cornersA_[k]);
        if (colour) c.f = {colour[0], colour[1], colour[2]};
        log.push_back(c);
    }

    int32_t displayMode_ = 0;
    float emissive_[3] = {};
    uint32_t rasterFlags_ = 0;
    // Code that asks for the light count before setting one is told 2.
    int32_t lightCount_ = 2;
};
