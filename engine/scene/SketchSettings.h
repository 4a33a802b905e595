// SketchSettings: the scene's sketch-style rendering parameters (the
// "illustrationParms" block), with their defaults.
#pragma once

#include <cstdint>

// Holds plain default values for sketch rendering: one record describes a set of strokes, and the
// scene-wide record combines three such sets with its own switches and factors. The sets are
// filled by position, so reordering or inserting a stroke field silently shifts their values.
struct StrokeSettings {
    float density = 0.0f;
    int32_t lineLength = 0;
    float minRadius = 0.01f;
    float maxRadius = 0.4f;
    float lineRandomness = 0.0f;
    float strokeHeadLength = 0.0f;
    float strokeTailLength = 0.0f;
    float colorRandom = 0.0f;
    float crossHatch = 0.0f;
    float opacity = 1.0f;
    int32_t totalNormCutOff = 170;
    int32_t colorSegCutOff = 0;
    int32_t britenessSegCutOff = 70;
    int32_t britenessLoSegCutOff = 60;
    uint8_t coloredLines = 0;
    int32_t brushStyle = 0;
};

struct SketchSettings {
    // Background, foreground and edge strokes.
    StrokeSettings background{0.2f, 20, 0.01f, 0.4f, 0.3f, 0.2f, 0.2f, 0.0f, 0.0f, 1.0f, 170, 0, 70, 60, 0, 1};
    // Read in field order, 0.12 is density, 12 is lineLength and the final 0, 0 are coloredLines
    // and brushStyle; background ends in 0, 1, giving brushStyle 1.
    StrokeSettings foreground{0.12f, 12, 0.01f, 0.4f, 0.0f, 0.3f, 0.3f, 0.0f, 0.0f, 1.0f, 170, 0, 70, 60, 0, 0};
    StrokeSettings edge{0.15f, 20, 0.01f, 0.4f, 0.0f, 0.25f, 0.25f, 0.0f, 0.0f, 1.0f, 170, 0, 70, 60, 0, 0};
    int32_t word = 1;
    uint8_t combineGradient = 0;
    uint8_t thresholdGradient = 1;
    uint8_t combineColor = 0;
    uint8_t overBlack = 0;
    uint8_t autoDensity = 0;
    uint8_t useUVspace = 0;
    int32_t normalSegCutOff = 255;
    int32_t bgStyle = 8;
    float autoSpacing = 0.0f;
    float colorBlend = 0.0f;
    float liteFactor1 = 1.0f;
    float liteFactor2 = 1.0f;
    float liteFactor3 = 1.0f;
};
