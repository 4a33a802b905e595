// RenderSettings: the renderer's defaults of one engine universe (diffuse,
// specular and exponent, texture and bump strength, antialiasing, texture
// and bump use, shadows, what a render is drawn over, render into a new
// window). The "renderDefaults" block of a scene file sets them; they keep
// their values from file to file. The record lives in the universe's
// FileIoState, so each universe has its own.
//
// The first and last words are 0 when the record is made; the other fields
// start at the values below until a file sets them.
#pragma once

#include <cstdint>

// 16.16 fixed-point 1.0.
inline constexpr int32_t kRenderFixedOne = 0x10000;

struct RenderSettings {
    void SetKd(float value) { Kd = value; }
    void SetKs(float value) { Ks = value; }
    void SetNs(float value) { Ns = value; }
    void SetTextureStrength(float value) { textureStrength = value; }
    void SetBumpStrength(float value) { bumpStrength = value; }
    float GetKd() const { return Kd; }
    float GetKs() const { return Ks; }
    float GetNs() const { return Ns; }
    float GetTextureStrength() const { return textureStrength; }
    float GetBumpStrength() const { return bumpStrength; }
    // Any non-zero value stores 1.
    void SetAntialiasing(uint8_t on) { antialiasing = on ? 1 : 0; }
    uint8_t GetAntialiasing() const { return antialiasing; }
    void SetUseTexture(uint8_t value) { useTexture = value; }
    void SetUseBump(uint8_t value) { useBump = value; }

    uint32_t firstWord = 0;  // unused
    float Kd = 0.8f;
    float Ks = 0.5f;
    float Ns = 20.0f;
    float textureStrength = 1.0f;
    float bumpStrength = 1.0f;
    uint8_t antialiasing = 0;
    uint8_t useTexture = 1;
    uint8_t useBump = 1;
    uint8_t castShadows = 1;
    uint8_t toNewWindow = 0;
    // What a render is drawn over: exactly one of the three is 1 after a
    // "renderOver" line (none when its word was missing).
    uint8_t renderOverBlack = 0;
    uint8_t renderOverColor = 1;
    uint8_t renderOverPicture = 0;
    uint32_t lastWord = 0;  // unused
};
