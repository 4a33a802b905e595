// Light records and the lighting parameters of the render context.
#include <cmath>
#include <iterator>

#include "render/context/RenderContext.h"
#include "render/pipeline/VertexShading.h"

namespace {

// Zero maps to 0 instead of infinity, so a range or cone of no width gets a zero factor.
float Reciprocal(float v) { return v != 0.0f ? 1.0f / v : 0.0f; }

// A null source leaves the target as it was, which makes null a harmless argument for the colour
// and position setters below.
void CopyTriple(float* to, const float* from) {
    if (!from) return;
    for (int32_t i = 0; i < 3; ++i) to[i] = from[i];
}

}  // namespace

// Keeps the bounds with their reciprocals because LightAttenuation works with the reciprocal
// distance and compares it without dividing. Start 1 and end 2 give 1, 0.5, 1, 2 and 1.
void RenderLight::SetRange(float start, float end) {
    range[0] = Reciprocal(start);
    range[1] = Reciprocal(end);
    range[2] = start;
    range[3] = end;
    range[4] = Reciprocal(end - start);
}

// Both bounds are cosines, so outer is the smaller number. For 0.5 and 0.8 the third entry is 1 /
// 0.3, which maps the band between them to 0..1.
void RenderLight::SetSpotCone(float outer, float inner) {
    spotCone[0] = outer;
    spotCone[1] = inner;
    spotCone[2] = Reciprocal(inner - outer);
}

// Leaves the off flag, the position and the object-frame copies untouched; a caller that needs
// those changed must set them itself.
void RenderLight::Reset() {
    type = 0;
    const float defaultDirection[3] = {1.0f, 1.0f, -1.0f};
    CopyTriple(direction, defaultDirection);
    for (int32_t i = 0; i < 3; ++i) {
        colour[i] = 0.9f;
        specular[i] = 0.7f;
    }
    attenuation = 0;
    SetRange(1.0f, 2.0f);
    SetSpotCone(0.5f, 0.8f);
}

// The bounds check that the light setters rely on: an index out of range gives null, and the
// setter then does nothing.
RenderLight* RenderContext::Light(int32_t i) const {
    if (i < 0 || static_cast<uint32_t>(i) >= shading.lights.count) return nullptr;
    return static_cast<RenderLight*>(shading.lights.data) + i;
}

bool RenderContext::SetLightCount(int32_t count) {
    // The sign is tested first, since a negative count would turn into a huge unsigned one.
    return count >= 0 && shading.lights.SetCount(static_cast<uint32_t>(count));
}

void RenderContext::ResetLight(int32_t light) {
    if (RenderLight* l = Light(light)) l->Reset();
}

void RenderContext::SetLightKind(int32_t light, int32_t type) {
    if (RenderLight* l = Light(light)) l->type = type;
}

void RenderContext::SetLightEnabled(int32_t light, int32_t on) {
    // The flag is stored inverted: any nonzero argument clears off, and Shade skips a light whose
    // off is set.
    if (RenderLight* l = Light(light)) l->off = on == 0 ? 1 : 0;
}

// Stores a unit vector. The length is taken in double because the square of a large float, such as
// 1e30, overflows float but fits double.
void RenderContext::SetLightDirection(int32_t light, const float* direction) {
    RenderLight* l = Light(light);
    if (!l || !direction) return;
    const double x = direction[0], y = direction[1], z = direction[2];
    const double length = std::sqrt(x * x + y * y + z * z);
    // A zero vector has no direction: the light keeps its own.
    if (!(length > 0.0)) return;
    l->direction[0] = static_cast<float>(x / length);
    l->direction[1] = static_cast<float>(y / length);
    l->direction[2] = static_cast<float>(z / length);
}

void RenderContext::SetLightColor(int32_t light, const float* colour) {
    if (RenderLight* l = Light(light)) CopyTriple(l->colour, colour);
}

void RenderContext::SetLightSpecular(int32_t light, const float* colour) {
    if (RenderLight* l = Light(light)) CopyTriple(l->specular, colour);
}

void RenderContext::SetLightPosition(int32_t light, const float* position) {
    if (RenderLight* l = Light(light)) CopyTriple(l->position, position);
}

void RenderContext::SetLightAttenuation(int32_t light, int32_t mode) {
    if (RenderLight* l = Light(light)) l->attenuation = mode;
}

void RenderContext::SetLightRange(int32_t light, float start, float end) {
    if (RenderLight* l = Light(light)) l->SetRange(start, end);
}

void RenderContext::SetLightSpotCone(int32_t light, float outer, float inner) {
    if (RenderLight* l = Light(light)) l->SetSpotCone(outer, inner);
}

void RenderContext::SetCullOrientation(uint8_t orientation) {
    // The new value is stored before SyncCulling runs, here and in SetBackfaceCulling.
    raster.cullOrientation = orientation;
    SyncCulling();
}

void RenderContext::SetBackfaceCulling(uint8_t on) {
    raster.cullingOff = on ? 0 : 1;
    SyncCulling();
}

// Scales the shifted depth step by the factor and drops the fraction: a step of 4096, shift 4 and
// factor 1.5 give 256 * 1.5 = 384. A shift of 36 acts as 4.
void RenderContext::SetLineDepthBias(float factor, int32_t shift) {
    shading.lighting.lineDepthFactor = factor;
    // The shift counts modulo 32, as the processor's shift does.
    const int32_t step = raster.depthStep >> (static_cast<uint32_t>(shift) & 31u);
    const double bias = static_cast<double>(step) * static_cast<double>(factor);
    // The range test comes before the cast, which would be undefined outside 32 bits. NaN fails
    // both comparisons and gives 0.
    raster.lineDepthBias = bias > -2147483648.0 && bias < 2147483648.0 ? static_cast<int32_t>(bias) : 0;
}

namespace {

// The two halves of a shading model: one fills colours, the other the single float of a shading
// point.
struct ShadingFunctions {
    VertexColorFunction colour;
    VertexIntensityFunction intensity;
};

// Models 0 to 4; every other model shades always.
constexpr ShadingFunctions kShadingModels[] = {
    {&ShadeVerticesByColorKey, &ShadeIntensitiesOnce},
    {&ShadeVerticesOnce, &ShadeIntensitiesOnce},
    {&CopyVertexColors, &SetHalfIntensities},
    {&ShadeVerticesAlways, &ShadeIntensitiesAlways},
    {&ShadeNothing, &ShadeNothing},
};
constexpr ShadingFunctions kShadeAlways = kShadingModels[3];

}  // namespace

// An unknown model number is stored as given but gets the functions of model 3.
void RenderContext::SetShadingModel(int32_t model) {
    shading.lighting.shadingModel = model;
    constexpr auto kModels = static_cast<int32_t>(std::size(kShadingModels));
    const ShadingFunctions& f = model >= 0 && model < kModels ? kShadingModels[model] : kShadeAlways;
    shading.lighting.colorFunction = f.colour;
    shading.lighting.intensityFunction = f.intensity;
}

// Folds ambient, reflectance and emissive into one sum that shading starts from: 0.5 * 0.4 + 0.1 =
// 0.3. Each setter of the three inputs must call it, or shading keeps the old sum.
void RenderContext::UpdateEffectiveAmbient() {
    for (int32_t i = 0; i < 3; ++i)
        shading.lighting.effectiveAmbient[i] =
            shading.lighting.ambient[i] * shading.lighting.ambientReflectance[i] + shading.lighting.emissive[i];
}

void RenderContext::SetAmbientLight(const float* colour) {
    CopyTriple(shading.lighting.ambient, colour);
    UpdateEffectiveAmbient();
}

void RenderContext::SetAmbientReflectance(const float* colour) {
    CopyTriple(shading.lighting.ambientReflectance, colour);
    UpdateEffectiveAmbient();
}

void RenderContext::SetEmissiveColor(const float* colour) {
    CopyTriple(shading.lighting.emissive, colour);
    UpdateEffectiveAmbient();
}

// The last choice of ShadingPass::Material, used when neither a bound colour nor a draw colour
// applies.
void RenderContext::SetDefaultVertexColor(const float* colour) { CopyTriple(shading.defaultColor, colour); }

void RenderContext::SetSpecularColor(const float* colour) { CopyTriple(shading.lighting.specular, colour); }

// A strength of 0 switches the specular term off for a whole shading pass.
void RenderContext::SetSpecular(float exponent, float strength) {
    shading.lighting.specularExponent = exponent;
    shading.lighting.specularStrength = strength;
}

void RenderContext::GetSpecular(float* exponent, float* strength) const {
    if (exponent) *exponent = shading.lighting.specularExponent;
    if (strength) *strength = shading.lighting.specularStrength;
}

void RenderContext::SetFogColor(const float* colour) {
    if (!colour) return;
    for (int32_t i = 0; i < 3; ++i) shading.lighting.fogColor[i] = AtMostChannelMax(colour[i]);
}

void RenderContext::SetToneTriple(const float* values) { CopyTriple(shading.lighting.toneTriple, values); }

// Start 10 and end 30 store 0.05, so the linear depth cue reaches (20 - 10) * 0.05 = 0.5 at depth
// 20.
void RenderContext::SetFogRange(float start, float end) {
    shading.lighting.fogStart = start;
    shading.lighting.fogRangeReciprocal = 1.0f / (end - start);
}
