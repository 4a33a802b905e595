// Camera and light parameter channels: each copies its value into a field of
// its owner camera or light when it applies (the field chosen by the class
// table row), with the limits and side effects of its parameter: the kd
// colour channels clamp below at 0 and notify the owner object, the
// depth-map and geometry-switch channels always clamp, "focal" keeps the
// camera's scale and dolly channels in step, and the framing channels fit a
// light's shadow camera to the scene's bounding box.
#pragma once

#include <cstdint>

#include "engine/channels/Channel.h"

class Camera;
class Light;

// The channels' value as an integer: truncated toward zero, clamped to the
// 32-bit range, NaN as 0 (a value operation can give NaN or infinity).
int32_t ChannelValueToInt(float v);

// Notification the kd colour channels send their owner object after a set.
inline constexpr int32_t kMessageLightColourChanged = 5000;

// The owner as a camera or a light (null when it is none).
Camera* OwnerCamera(const Channel& channel);
Light* OwnerLight(const Channel& channel);

// The camera's aspect (no field written), aperture, hither and yon.
class CameraLensChannel : public Channel {
public:
    using Channel::Channel;
    void Apply(float weight) override;
};

// "focal": millimetres; focalInches = value / 25.4.
class FocalChannel : public Channel {
public:
    static constexpr TypeCode kCode = 0x80010;
    FocalChannel() : Channel(kCode, nullptr) {}
    void Apply(float weight) override;
    // Below 0.01 reads as 0.
    void GetValue(float* out) override;
    // 0 below 0.01, at most 1000; on a "voriz" camera the scale channel and
    // the dolly channels follow.
    void SetValue(float v) override;
    void ResetValue() override;
    void KeyCurrentFrame() override;

private:
    // The owner camera's "scale" channel and its three dolly channels when
    // the owner is a "voriz" camera; false otherwise.
    bool FindCompanions(Channel** scale, Channel* dolly[3]) const;
};

// "camAutoCenterX", "camAutoCenterY", "camAutoScale".
class ShadowFramingChannel : public Channel {
public:
    using Channel::Channel;
    void Apply(float weight) override;
};

// "kdRed", "kdGreen", "kdBlue", "kdIntensity".
class LightColourChannel : public Channel {
public:
    using Channel::Channel;
    void Apply(float weight) override;
    void SetValue(float v) override;
};

// "depthMapSize", "depthMapStrength".
class LightShadowChannel : public Channel {
public:
    using Channel::Channel;
    void Apply(float weight) override;
    void SetValue(float v) override;
};

// "geomChan": selects one of the owner's alternate geometries.
class GeomSwitchChannel : public Channel {
public:
    static constexpr TypeCode kCode = 0x80011;
    GeomSwitchChannel() : Channel(kCode, nullptr) {}
    void Apply(float weight) override;
    void SetValue(float v) override;
};

// The plain class 0x8000D: reads its value when it applies.
class PlainValueChannel : public Channel {
public:
    static constexpr TypeCode kCode = 0x8000D;
    PlainValueChannel() : Channel(kCode, nullptr) {}
    void Apply(float weight) override;
};

#define VORIZ_CODED_CHANNEL(Name, Family, Code) \
    class Name : public Family {                \
    public:                                     \
        static constexpr TypeCode kCode = Code; \
        Name() : Family(Code, nullptr) {}       \
    };
VORIZ_CODED_CHANNEL(ApertureChannel, CameraLensChannel, 0x80008)
VORIZ_CODED_CHANNEL(AspectChannel, CameraLensChannel, 0x80009)
VORIZ_CODED_CHANNEL(HitherChannel, CameraLensChannel, 0x80012)
VORIZ_CODED_CHANNEL(YonChannel, CameraLensChannel, 0x80013)
VORIZ_CODED_CHANNEL(CamAutoCenterXChannel, ShadowFramingChannel, 0x8000A)
VORIZ_CODED_CHANNEL(CamAutoCenterYChannel, ShadowFramingChannel, 0x8000B)
VORIZ_CODED_CHANNEL(CamAutoScaleChannel, ShadowFramingChannel, 0x8000C)
VORIZ_CODED_CHANNEL(KdBlueChannel, LightColourChannel, 0x80014)
VORIZ_CODED_CHANNEL(KdGreenChannel, LightColourChannel, 0x80015)
VORIZ_CODED_CHANNEL(KdRedChannel, LightColourChannel, 0x80016)
VORIZ_CODED_CHANNEL(KdIntensityChannel, LightColourChannel, 0x80017)
VORIZ_CODED_CHANNEL(DepthMapSizeChannel, LightShadowChannel, 0x8000E)
VORIZ_CODED_CHANNEL(DepthMapStrengthChannel, LightShadowChannel, 0x8000F)
#undef VORIZ_CODED_CHANNEL
