// Vertex shading: the lighting formula (ambient, diffuse, a rational
// specular term, attenuation and spot cones, the depth cue), the scalar
// intensity of the ramp and toon kinds, the functions of the shading
// models and the sphere-map reflection coordinates.
//
// Everything computes in float; square roots come from the mantissa table
// (ShadingTables.h), never from the library.
#include <bit>

#include "engine/math/Vec3.h"
#include "render/context/RenderContext.h"
#include "render/pipeline/ShadingTables.h"
#include "render/pipeline/VertexShading.h"
#include "render/raster/VectorLerp.h"

namespace {

// Intensity bounds: 1/128 and 1 - 1/256 - 1/32.
constexpr float kIntensityLow = 0.0078125f;
constexpr float kIntensityHigh = kShadeChannelHigh;
// The one fogMode value that selects the linear range in DepthCue; any other value takes the
// density formula.
constexpr int32_t kLinearFog = 2;
// The eye offset and scale of the reflection vector.
constexpr float kEyeOffsetX = 300.0f;
constexpr float kEyeOffsetY = 200.0f;
constexpr float kEyeScale = 0.00125f;

// NaN fails both comparisons and passes through unchanged.
float Clamp(float v, float low, float high) { return v < low ? low : v > high ? high : v; }

uint32_t Smaller(uint32_t a, uint32_t b) { return a < b ? a : b; }

uint32_t CountOf(const GrowArray* array) { return array ? array->count : 0; }

// Missing data or a count that is not positive becomes 0, so the index checks built on it reject
// every entry.
uint32_t SourceCount(const VertexSource& source) {
    return source.data && source.count > 0 ? static_cast<uint32_t>(source.count) : 0;
}

// The stride counts floats, not bytes, since it is added to a float pointer. No bounds are checked
// here; callers compare the index with a limit first.
const float* SourceEntry(const VertexSource& source, uint32_t i) {
    return source.data + static_cast<ptrdiff_t>(i) * source.stride;
}

}  // namespace

// Gathers once what the shading loops need for each corner: limits, array pointers, the
// square-root table and whether the specular term can contribute. The pointers and counts are
// snapshots, so a pass must be made after the arrays have reached their size and not be used once
// they are resized.
ShadingPass::ShadingPass(RenderContext& rc)
    : context(rc),
      mantissas(InvSqrtMantissas()),
      specularOn(rc.shading.lighting.specularStrength != 0.0f &&
                 (rc.shading.lighting.specular[0] != 0.0f || rc.shading.lighting.specular[1] != 0.0f ||
                  rc.shading.lighting.specular[2] != 0.0f)) {
    const VertexArrayStore::Arrays& a = rc.vertexArrays.currentStore->arrays;
    // A vertex needs both its source position, which Shade reads for point lights, and its
    // projected one, which DepthCue reads; hence the smaller count.
    vertexLimit = Smaller(SourceCount(rc.vertexArrays.vertexSource), CountOf(a.projected));
    // One limit covers marks and colours. A missing array counts as 0, so its null pointer below
    // is not reached by an index under the limit.
    pointLimit = Smaller(CountOf(a.floats), CountOf(a.colors));
    normalLimit = SourceCount(rc.vertexArrays.normalSource);
    colourLimit = SourceCount(rc.vertexArrays.colorSource);
    projected = a.projected ? static_cast<const float*>(a.projected->data) : nullptr;
    colours = a.colors ? static_cast<float*>(a.colors->data) : nullptr;
    floats = a.floats ? static_cast<float*>(a.floats->data) : nullptr;
}

const float* ShadingPass::Normal(uint32_t sp) const { return SourceEntry(context.vertexArrays.normalSource, sp); }

// The colour bound to the vertex wins, then the colour of the draw call, then the context's
// default. The lookup goes by vertex index, not by shading point.
const float* ShadingPass::Material(uint32_t v, const float* colour) const {
    if (v < colourLimit) return context.vertexArrays.colorSource.data + 3 * static_cast<ptrdiff_t>(v);
    return colour ? colour : context.shading.defaultColor;
}

// With uniform axes the given normal itself is returned and scratch stays unwritten, so callers
// must use the result and keep scratch alive as long. Otherwise the normal is multiplied by the
// axis lengths and brought back to unit length; a zero normal stays zero.
const float* ShadingPass::Corrected(const float* normal, float* scratch) const {
    if (!context.transformState.nonUniform) return normal;
    for (int32_t i = 0; i < 3; ++i) scratch[i] = normal[i] * context.transformState.axisLengths[i];
    const float d = Dot3(scratch, scratch);
    const float r = d > 0.0f ? TableInvSqrt(d, mantissas) : 0.0f;
    for (int32_t i = 0; i < 3; ++i) scratch[i] *= r;
    return scratch;
}

// Sums diffuse and specular light over the lights that are on, applies the material to the diffuse
// part only, and clamps before fog is mixed in. The caller must have checked v and the normal
// against the pass's limits.
void ShadingPass::Shade(float* out, uint32_t v, const float* normal, const float* material) const {
    const RenderContext& rc = context;
    const LightingParameters& lp = rc.shading.lighting;
    float scratch[3];
    const float* n = Corrected(normal, scratch);
    float diffuse[3] = {};
    // The ambient sum starts in the specular total, which keeps it from being multiplied by the
    // material colour.
    float spec[3] = {lp.effectiveAmbient[0], lp.effectiveAmbient[1], lp.effectiveAmbient[2]};
    const auto* lights = static_cast<const RenderLight*>(rc.shading.lights.data);
    for (uint32_t i = 0; i < rc.shading.lights.count; ++i) {
        const RenderLight& light = lights[i];
        if (light.off) continue;
        float attenuation = 1.0f;
        float s = 1.0f;
        float toLight[3];
        const float* L = light.objectDirection;
        if (light.type == kLightPoint || light.type == kLightSpot) {
            const float* position = SourceEntry(rc.vertexArrays.vertexSource, v);
            float p[3];
            // Light positions were scaled by the same reciprocals in the light transform, so the
            // difference taken next is within one frame.
            for (int32_t k = 0; k < 3; ++k) p[k] = position[k] * rc.transformState.axisReciprocals[k];
            s = light.LightAttenuation(toLight, attenuation, p, mantissas);
            // Zero means past the light's range or outside its cone, where neither diffuse nor
            // specular light is added.
            if (!(attenuation > 0.0f)) continue;
            L = toLight;
        }
        // For point and spot lights L is not of unit length, and s carries the missing 1 /
        // distance: L = (0, 0, 4) with normal (0, 0, 1) gives 4 * 0.25 = 1. Directional lights
        // keep s at 1.
        float d = Dot3(n, L) * s;
        float sign = 2.0f;
        // Lights the back side by flipping d; the negative sign restores the original value in h
        // below. For d = -0.3, h is 0.3 * -2 = -0.6, twice the signed value.
        if (lp.twoSided && d < 0.0f) {
            d = -d;
            sign = -2.0f;
        }
        // A light behind the surface adds no highlight either.
        if (!(d > 0.0f)) continue;
        for (int32_t k = 0; k < 3; ++k) diffuse[k] += d * attenuation * light.colour[k];
        if (!specularOn) continue;
        // The reflection of L about the normal, against the view direction,
        // through e / (k - k e + e) in place of a power.
        const float h = d * sign;
        const float reflected[3] = {L[0] - h * n[0], L[1] - h * n[1], L[2] - h * n[2]};
        const float e = Dot3(reflected, rc.transformState.viewDirection) * s;
        const float k = lp.specularExponent;
        // With e = 1 the quotient e / q is 1 whatever the exponent, and it drops quickly below
        // that: e = 0.5 and k = 10 give q = 5.5 and about 0.09.
        const float q = k - e * k + e;
        // q can fall to zero or below when e exceeds 1, for example e = 1.2 and k = 10 give -0.8,
        // so both are tested before the division.
        if (!(e > 0.0f && q > 0.0f)) continue;
        const float f = e * lp.specularStrength / q * attenuation;
        for (int32_t c = 0; c < 3; ++c) spec[c] += lp.specular[c] * light.specular[c] * f;
    }
    // In this mode the diffuse part is held to 1 and the sum halved: lit 1.4 with specular 0.2
    // gives (1 + 0.2) * 0.5 = 0.6.
    const bool litTexture = rc.raster.displayMode == kDrawLitTexture && rc.raster.softwareKind;
    for (int32_t c = 0; c < 3; ++c) {
        const float lit = diffuse[c] * material[c];
        const float combined = litTexture ? ((lit < 1.0f ? lit : 1.0f) + spec[c]) * 0.5f : lit + spec[c];
        out[c] = Clamp(combined, kShadeChannelLow, kShadeChannelHigh);
    }
    if (lp.fogOn) DepthCue(out, v);
}

// Mixes the fog colour into an already lit colour in place. Depth comes from the projected z, and
// a z that is not positive, or is NaN, leaves the colour alone.
void ShadingPass::DepthCue(float* colour, uint32_t v) const {
    const RenderContext& rc = context;
    const LightingParameters& lp = rc.shading.lighting;
    const float z = projected[3 * static_cast<size_t>(v) + 2] * rc.transformState.depthScaleInv;
    if (!(z > 0.0f)) return;
    const float* fog = lp.fogColor;
    if (lp.fogMode == kLinearFog) {
        Vec3 halved;
        if (rc.raster.displayMode == kDrawLitTexture) {
            // The lit texture's colours are halved; so is its fog.
            Vec3AddScalar(halved, 0.5f, Vec3{fog[0] * 0.5f, fog[1] * 0.5f, fog[2] * 0.5f});
            fog = &halved.x;
        }
        // With near clipping z is used as the depth itself, otherwise as its reciprocal, so both
        // states yield the same measure here.
        const float depth = rc.transformState.nearClipping ? z : 1.0f / z;
        const float f = Clamp((depth - lp.fogStart) * lp.fogRangeReciprocal, 0.0f, 1.0f);
        // 1 - f is passed because LerpVector is given a value that falls with depth in both modes,
        // as the density formula's f does.
        LerpVector(colour, colour, fog, 1.0f - f);
        return;
    }
    // The two forms agree: density 5 at depth 20 gives 5 / 20 without the reciprocal and 0.05 * 5
    // with it, 0.25 each. At 1 or more the colour stays unfogged.
    float f = rc.transformState.nearClipping ? lp.fogDensity / z : z * lp.fogDensity;
    if (!(f < 1.0f)) return;
    f = Clamp(f, 0.0f, 1.0f);
    LerpVector(colour, colour, fog, f);
}

// The one-channel counterpart of Shade: it reads only element 0 of the ambient, light and specular
// colours and uses each light's direction alone, with no vertex position, attenuation or cone.
float ShadingPass::Intensity(const float* normal) const {
    const RenderContext& rc = context;
    const LightingParameters& lp = rc.shading.lighting;
    float scratch[3];
    const float* n = Corrected(normal, scratch);
    float intensity = lp.effectiveAmbient[0];
    float specular = 0.0f;
    const auto* lights = static_cast<const RenderLight*>(rc.shading.lights.data);
    for (uint32_t i = 0; i < rc.shading.lights.count; ++i) {
        const RenderLight& light = lights[i];
        if (light.type < 0 || light.type > kLightSpot) continue;
        const float* D = light.objectDirection;
        const float d = Dot3(D, n);
        const float value = lp.twoSided && d < 0.0f ? -d : d;
        if (!(value > 0.0f)) continue;
        intensity += value * light.colour[0];
        if (!specularOn) continue;
        // Uses the signed d, not value, so the reflection is the same whether or not two-sided
        // lighting flipped the sign.
        const float reflected[3] = {D[0] - 2.0f * d * n[0], D[1] - 2.0f * d * n[1], D[2] - 2.0f * d * n[2]};
        const float e = Dot3(reflected, rc.transformState.viewDirection);
        const float k = lp.specularExponent;
        const float q = k - e * k + e;
        if (e > 0.0f && q != 0.0f) specular += e * lp.specularStrength * light.specular[0] * lp.specular[0] / q;
    }
    // Diffuse light fills the lower half of the scale and highlights are added on top: intensity
    // 0.8 and specular 0.3 give 0.4 + 0.3 = 0.7, and full diffuse light alone stops at 0.5.
    const float result = (intensity < 1.0f ? intensity : 1.0f) * 0.5f + specular;
    return Clamp(result, kIntensityLow, kIntensityHigh);
}

namespace {

// Calls visit(vertex, shading point) for each corner.
template <typename Visit>
void ForEachCorner(const RenderContext& rc, const uint32_t* indices, int32_t n, Visit visit) {
    // Shading indices go by corner position, not by vertex: vertex indices 7, 9 with shading
    // indices 2, 3 visit (7, 2) and (9, 3). Without them the vertex index serves as both, and
    // without vertex indices the corners are 0 to n - 1.
    const uint32_t* shadingIndices = rc.vertexArrays.cornerIndicesB;
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t v = indices ? indices[i] : static_cast<uint32_t>(i);
        visit(v, shadingIndices ? shadingIndices[i] : v);
    }
}

// The lit colour of shading point sp when lit(sp) says it needs one.
template <typename Test>
void LightCornersWith(const ShadingPass& pass, const uint32_t* indices, int32_t n, const float* colour,
                      Test needsLight) {
    RenderContext& rc = pass.context;
    ForEachCorner(rc, indices, n, [&](uint32_t v, uint32_t sp) {
        // This check comes before anything is indexed by v or sp.
        if (!pass.CanLight(v, sp)) return;
        const float* material = pass.Material(v, colour);
        // The test may also write the mark, so a later corner sharing this shading point sees that
        // it has been lit. The counter below therefore counts vertices really shaded, not corners
        // visited.
        if (!needsLight(pass.floats[sp], material)) return;
        ++rc.shading.shadeVertexCalls;
        pass.Shade(pass.colours + 3 * static_cast<size_t>(sp), v, pass.Normal(sp), material);
    });
}

// Makes a pass for a single call; DrawShading goes to LightCornersWith directly with the pass it
// already holds.
template <typename Test>
void LightCorners(RenderContext* context, const uint32_t* indices, int32_t n, const float* colour, Test needsLight) {
    if (context) LightCornersWith(ShadingPass(*context), indices, n, colour, needsLight);
}

// The intensity of shading point sp into its float when lit(sp) says so.
template <typename Test>
void LightIntensitiesWith(const ShadingPass& pass, const uint32_t* indices, int32_t n, Test needsLight) {
    ForEachCorner(pass.context, indices, n, [&](uint32_t, uint32_t sp) {
        // The limits are tested first so that the float is read only for an index inside the
        // array. The result then overwrites that same float, replacing the mark.
        if (sp >= pass.pointLimit || sp >= pass.normalLimit || !needsLight(pass.floats[sp])) return;
        pass.floats[sp] = pass.Intensity(pass.Normal(sp));
    });
}

template <typename Test>
void LightIntensities(RenderContext* context, const uint32_t* indices, int32_t n, Test needsLight) {
    if (context) LightIntensitiesWith(ShadingPass(*context), indices, n, needsLight);
}

// The tests of the shading models: whether a shading point whose float is
// mark needs its light (and the mark it then keeps).
// (Lambdas, so that each shading loop is made for its own test.)
constexpr auto NeedsLightByKey = [](float& mark, const float* material) {
    // Packs the material into one float: (1, 0.5, 0.25) gives 1024 + 32 + 1 = 1057. A shading
    // point is lit again when a corner brings a different key, and is skipped while the key stays
    // the same.
    const float key = material[2] * 4096.0f + material[1] * 64.0f + material[0];
    if (mark == key) return false;
    mark = key;
    return true;
};
constexpr auto NeedsLightOnce = [](float& mark, const float*) {
    if (mark != RenderContext::kUnshadedFloat) return false;
    // Any value other than kUnshadedFloat would do to stop a second shading; 0 is also the done
    // mark of ComputeReflectionCoordinates.
    mark = 0.0f;
    return true;
};
constexpr auto NeedsLightAlways = [](float&, const float*) { return true; };
// Takes the mark by value, since the intensity written afterwards replaces it.
constexpr auto NeedsIntensityOnce = [](float mark) { return mark == RenderContext::kUnshadedFloat; };
constexpr auto NeedsIntensityAlways = [](float) { return true; };

// Needs no normal and changes no marks: the material goes unlit and unclamped into the colour
// array.
void CopyColoursWith(const ShadingPass& pass, const uint32_t* indices, int32_t n, const float* colour) {
    ForEachCorner(pass.context, indices, n, [&](uint32_t v, uint32_t sp) {
        if (sp >= pass.pointLimit) return;
        const float* material = pass.Material(v, colour);
        for (size_t c = 0; c < 3; ++c) pass.colours[3 * static_cast<size_t>(sp) + c] = material[c];
    });
}

// 0.5 is what Intensity yields for full diffuse light without a highlight.
void HalfIntensitiesWith(const ShadingPass& pass, const uint32_t* indices, int32_t n) {
    ForEachCorner(pass.context, indices, n, [&](uint32_t, uint32_t sp) {
        if (sp < pass.pointLimit) pass.floats[sp] = 0.5f;
    });
}

}  // namespace

// Fills L with the unnormalised vector from p to the light and returns the factor that normalises
// a dot product with it: 1 / distance, times the cone factor for spots. Falloff over distance is
// kept apart in falloff, because Shade applies the two at different places.
float RenderLight::LightAttenuation(float* L, float& falloff, const float* p, const uint32_t* mantissas) const {
    for (int32_t k = 0; k < 3; ++k) L[k] = objectPosition[k] - p[k];
    const float d = Dot3(L, L);
    const float r = d > 0.0f ? TableInvSqrt(d, mantissas) : 0.0f;
    falloff = 1.0f;
    switch (attenuation) {
        // At distance 2, r is 0.5: this mode gives 0.25, while the default mode gives 0.5.
        case kAttenuationInverseSquare: falloff = r * r; break;
        case kAttenuationNone: break;
        case kAttenuationLinearRange:
            if (r <= range[1]) {  // at or past the end
                falloff = 0.0f;
                return 0.0f;
            }
            // Runs only between start and end; nearer than start the falloff stays 1. For a range
            // of 1 to 2, distance 1.5 gives (2 - 1.5) * 1 = 0.5.
            if (r < range[0]) falloff = (range[3] - (r == 0.0f ? 0.0f : 1.0f / r)) * range[4];
            break;
        default: falloff = r; break;
    }
    if (type != kLightSpot) return r;
    // The cosine between the light's axis and the line to the point, which the cone bounds are
    // compared with.
    const float c = Dot3(objectDirection, L) * r;
    if (c < spotCone[0]) {
        falloff = 0.0f;
        return 0.0f;
    }
    if (c < spotCone[1]) {
        // Cubic fade between the cones: bounds 0.5 and 0.8 with a cosine of 0.65 give t = 0.5 and
        // a factor of 0.125. It meets 0 at the outer and 1 at the inner bound.
        const float t = (c - spotCone[0]) * spotCone[2];
        return r * t * t * t;
    }
    return r;
}

float RenderLight::LightAttenuation(float* L, float& falloff, const float* p) const {
    return LightAttenuation(L, falloff, p, InvSqrtMantissas());
}

// Lights one vertex into a buffer of the caller, without touching the marks. A pass is built for
// each call, so loops over many vertices are better served by ShadeVertices.
void RenderContext::ShadeVertex(float* out, int32_t vertex, const float* normal, const float* material) {
    if (!out || !normal || !material) return;
    const ShadingPass pass(*this);
    // A vertex past the bound positions has no place to be lit at.
    if (vertex < 0 || static_cast<uint32_t>(vertex) >= pass.vertexLimit) return;
    ++shading.shadeVertexCalls;
    pass.Shade(out, static_cast<uint32_t>(vertex), normal, material);
}

// The vertex argument is ignored, because Intensity needs only the normal; a null normal gives the
// lowest intensity.
float RenderContext::ComputeIntensity(int32_t, const float* normal) {
    if (!normal) return kIntensityLow;
    return ShadingPass(*this).Intensity(normal);
}

void ShadeVerticesByColorKey(RenderContext* context, const uint32_t* indices, int32_t n, const float* colour) {
    LightCorners(context, indices, n, colour, NeedsLightByKey);
}

void ShadeVerticesOnce(RenderContext* context, const uint32_t* indices, int32_t n, const float* colour) {
    LightCorners(context, indices, n, colour, NeedsLightOnce);
}

void ShadeVerticesAlways(RenderContext* context, const uint32_t* indices, int32_t n, const float* colour) {
    LightCorners(context, indices, n, colour, NeedsLightAlways);
}

void CopyVertexColors(RenderContext* context, const uint32_t* indices, int32_t n, const float* colour) {
    if (context) CopyColoursWith(ShadingPass(*context), indices, n, colour);
}

void ShadeIntensitiesOnce(RenderContext* context, const uint32_t* indices, int32_t n, const float*) {
    LightIntensities(context, indices, n, NeedsIntensityOnce);
}

void ShadeIntensitiesAlways(RenderContext* context, const uint32_t* indices, int32_t n, const float*) {
    LightIntensities(context, indices, n, NeedsIntensityAlways);
}

void SetHalfIntensities(RenderContext* context, const uint32_t* indices, int32_t n, const float*) {
    if (context) HalfIntensitiesWith(ShadingPass(*context), indices, n);
}

// Compares the context's function with the known ones to run their loops on the pass already held,
// where calling through the pointer would build another. Any other function, ShadeNothing
// included, is still called through the pointer, and null does nothing.
void DrawShading::Colours(const uint32_t* indices, int32_t n, const float* colour) const {
    const auto f = pass_.context.shading.lighting.colorFunction;
    if (f == ShadeVerticesByColorKey)
        LightCornersWith(pass_, indices, n, colour, NeedsLightByKey);
    else if (f == ShadeVerticesOnce)
        LightCornersWith(pass_, indices, n, colour, NeedsLightOnce);
    else if (f == ShadeVerticesAlways)
        LightCornersWith(pass_, indices, n, colour, NeedsLightAlways);
    else if (f == CopyVertexColors)
        CopyColoursWith(pass_, indices, n, colour);
    else if (f)
        f(&pass_.context, indices, n, colour);
}

// The same dispatch for the float of each shading point; a new intensity function works through
// the last branch without a case of its own.
void DrawShading::Intensities(const uint32_t* indices, int32_t n, const float* colour) const {
    const auto f = pass_.context.shading.lighting.intensityFunction;
    if (f == ShadeIntensitiesOnce)
        LightIntensitiesWith(pass_, indices, n, NeedsIntensityOnce);
    else if (f == ShadeIntensitiesAlways)
        LightIntensitiesWith(pass_, indices, n, NeedsIntensityAlways);
    else if (f == SetHalfIntensities)
        HalfIntensitiesWith(pass_, indices, n);
    else if (f)
        f(&pass_.context, indices, n, colour);
}

// Fills both slots of model 4, which leaves colours and floats as they are.
void ShadeNothing(RenderContext*, const uint32_t*, int32_t, const float*) {}

namespace {

// The sphere-map scale of z = r.z g, g = 1/|v|. z is held to [-1, 1]: the
// normals are used as given, so rounding can carry z past either end,
// where the index (taken from the mantissa of z + 5) would leave the
// table. Index 1024 (z = 1) is the straight reflection back along z, with
// r.x = r.y = 0: *centre is set. The last interval, index 1023, has no
// entry at its far end (the exponent word follows the table) and takes
// entry 1023 alone.
float SphereMapScale(float z, const float* scales, bool* centre) {
    if (!(z >= -1.0f)) z = -1.0f;  // NaN too
    if (z > 1.0f) z = 1.0f;
    // z + 5 lies in [4, 6]: exponent 2, fraction (z + 1) / 4 of the
    // mantissa, whose top 11 bits are (z + 1) * 512 and low 12 bits the
    // step between two entries.
    const uint32_t mantissa = std::bit_cast<uint32_t>(z + 5.0f) & 0x7FFFFFu;
    // z = 0 gives 5.0, whose fraction is a quarter of the mantissa range, so the index is 512, the
    // middle of the table.
    const uint32_t index = mantissa >> 12;
    *centre = index >= static_cast<uint32_t>(kHalfVectorEntries);
    if (*centre) return 0.0f;
    if (index + 1 >= static_cast<uint32_t>(kHalfVectorEntries)) return scales[index];
    const float fraction = static_cast<float>(mantissa & 0xFFFu) * (1.0f / 4096.0f);
    return scales[index] + (scales[index + 1] - scales[index]) * fraction;
}

}  // namespace

// Reflects the line of sight about each corner's normal and turns the result into sphere-map
// coordinates. It needs the scale table and the normalised storedTransform, both prepared by
// ComputeShadeCoords34 when a reflection depth is set; without the table it returns with nothing
// written.
void ComputeReflectionCoordinates(RenderContext* context, const uint32_t* vertexIndices, const uint32_t* shadingIndices,
                                  int32_t n, float depthFactor) {
    const float* scales = HalfVectorScales();
    if (!context || !scales) return;
    RenderContext& rc = *context;
    const VertexArrayStore::Arrays& a = rc.vertexArrays.currentStore->arrays;
    if (!a.eye || !a.floats || !a.second) return;
    const uint32_t vertexLimit = Smaller(SourceCount(rc.vertexArrays.vertexSource), a.eye->count);
    const uint32_t pointLimit =
        Smaller(Smaller(a.floats->count, a.second->count), SourceCount(rc.vertexArrays.normalSource));
    const auto* eye = static_cast<const float*>(a.eye->data);
    auto* floats = static_cast<float*>(a.floats->data);
    auto* coordinates = static_cast<float*>(a.second->data);
    const float* t = rc.transformState.storedTransform;
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t v = vertexIndices ? vertexIndices[i] : static_cast<uint32_t>(i);
        const uint32_t sp = shadingIndices ? shadingIndices[i] : v;
        // A zero float marks a shading point as done. It is cleared before the work, so corners
        // sharing the point keep the coordinates from the first vertex that reached it.
        if (v >= vertexLimit || sp >= pointLimit || floats[sp] == 0.0f) continue;
        floats[sp] = 0.0f;
        const float* normal = SourceEntry(rc.vertexArrays.normalSource, sp);
        float nn[3];
        // The turned normal is not scaled again, which relies on the unit columns of
        // storedTransform.
        for (int32_t k = 0; k < 3; ++k) nn[k] = normal[0] * t[k] + normal[1] * t[3 + k] + normal[2] * t[6 + k];
        const float* p = eye + 3 * static_cast<size_t>(v);
        // Eye x = 700 gives (700 - 300) * 0.00125 = 0.5; y is negated as well as scaled.
        const float view[3] = {(p[0] - kEyeOffsetX) * kEyeScale, (p[1] - kEyeOffsetY) * -kEyeScale, p[2] * depthFactor};
        const float twice = 2.0f * Dot3(view, nn);
        const float r[3] = {view[0] - twice * nn[0], view[1] - twice * nn[1], view[2] - twice * nn[2]};
        // For a unit normal a reflection keeps the vector's length, so the reciprocal length of
        // view also normalises r.
        const float g = FastInvSqrt(Dot3(view, view));
        bool centre = false;
        const float scale = SphereMapScale(r[2] * g, scales, &centre) * g;
        float* uv = coordinates + 2 * static_cast<size_t>(sp);
        // Maps -1..1 to 0..1, with the second coordinate running the other way: scaled components
        // of 1 and 1 give 1 and 0.
        uv[0] = centre ? 0.5f : (scale * r[0] + 1.0f) * 0.5f;
        uv[1] = centre ? 0.5f : 0.5f - scale * r[1] * 0.5f;
    }
}

void RenderContext::ShadeVertices(const uint32_t* indices, int32_t n, const float* colour) {
    if (n > 0 && shading.lighting.colorFunction) shading.lighting.colorFunction(this, indices, n, colour);
}
