// TypeCode: the 32-bit identity of every engine object. The high 16 bits are
// a bit mask of the class family (a subclass adds bits to its parent's), the
// low 16 bits number the concrete class; a code with low word 0 names an
// abstract family.
#pragma once

#include <cstdint>

using TypeCode = uint32_t;

// Abstract families.
inline constexpr TypeCode kFigureFamily = 0x20000;
inline constexpr TypeCode kActorFamily = 0x40000;
inline constexpr TypeCode kChannelFamily = 0x80000;
inline constexpr TypeCode kPropFamily = 0xC0000;
inline constexpr TypeCode kZoneChannelFamily = 0x180000;
inline constexpr TypeCode kCurvePropFamily = 0x1C0000;
inline constexpr TypeCode kMaterialChannelFamily = 0x280000;
inline constexpr TypeCode kSmoothScaleFamily = 0x380000;
inline constexpr TypeCode kDeformerPropFamily = 0x4C0000;
inline constexpr TypeCode kZonePropFamily = 0x8C0000;
inline constexpr TypeCode kValueOperationFamily = 0x4000000;
inline constexpr TypeCode kSceneTreeNodeFamily = 0x8000000;

// Concrete classes the engine tests against.
inline constexpr TypeCode kSceneCode = 0x10001;
inline constexpr TypeCode kFigureCode = 0x20002;
inline constexpr TypeCode kBodyPartCode = 0x40003;
inline constexpr TypeCode kCameraCode = 0x40004;
inline constexpr TypeCode kLightCode = 0x40005;
inline constexpr TypeCode kMirrorActorCode = 0x40007;
inline constexpr TypeCode kPropCode = 0xC0006;
inline constexpr TypeCode kCurvePropCode = 0x1C0036;
inline constexpr TypeCode kBasePropCode = 0x2C003B;
inline constexpr TypeCode kMagnetDeformerPropCode = 0x4C003C;
inline constexpr TypeCode kWaveDeformerPropCode = 0x4C0043;
inline constexpr TypeCode kSphereZonePropCode = 0x8C003D;
inline constexpr TypeCode kSpheres2ZonePropCode = 0x8C003E;

inline constexpr TypeCode kTargetGeomChannelCode = 0x8001D;
inline constexpr TypeCode kPropagatingScaleChannelCode = 0x80018;
inline constexpr TypeCode kScaleChannelCode = 0x80019;
inline constexpr TypeCode kRotateXChannelCode = 0x80024;
inline constexpr TypeCode kRotateYChannelCode = 0x80025;
inline constexpr TypeCode kRotateZChannelCode = 0x80026;
inline constexpr TypeCode kScaleXChannelCode = 0x80027;
inline constexpr TypeCode kScaleYChannelCode = 0x80028;
inline constexpr TypeCode kScaleZChannelCode = 0x80029;
inline constexpr TypeCode kTranslateXChannelCode = 0x8002A;
inline constexpr TypeCode kTranslateYChannelCode = 0x8002B;
inline constexpr TypeCode kTranslateZChannelCode = 0x8002C;
inline constexpr TypeCode kSmoothScaleChannelCode = 0x38002D;
inline constexpr TypeCode kJointChannelCode = 0x58002F;
inline constexpr TypeCode kUnnamedZoneChannelCode = 0x1180033;
inline constexpr TypeCode kCurveChannelCode = 0x2180035;
inline constexpr TypeCode kHandGraspChannelCode = 0x80038;
inline constexpr TypeCode kThumbGraspChannelCode = 0x80039;
inline constexpr TypeCode kHandSpreadChannelCode = 0x8003A;
inline constexpr TypeCode kDeformerPropChannelCode = 0x8003F;
inline constexpr TypeCode kValueParmChannelCode = 0x80055;
inline constexpr TypeCode kPointAtChannelCode = 0x8005B;
inline constexpr TypeCode kRuntimeLinkChannelCode = 0x80060;
inline constexpr TypeCode kFirstMaterialChannelCode = 0x280061;
inline constexpr TypeCode kLastMaterialChannelCode = 0x280075;

inline constexpr TypeCode kValueOpPlusCode = 0x4000050;
inline constexpr TypeCode kValueOpMinusCode = 0x4000051;
inline constexpr TypeCode kValueOpTimesCode = 0x4000052;
inline constexpr TypeCode kValueOpDivideByCode = 0x4000053;
inline constexpr TypeCode kValueOpDivideIntoCode = 0x4000054;
inline constexpr TypeCode kValueOpDeltaAddCode = 0x4000056;

// True when code equals family, or when (code ^ family) + (family &
// 0xFFFF0000), in 32 bits, equals code: for an abstract family that is
// "every bit of the family is set in code"; for a concrete one, equality.
constexpr bool IsKindOf(TypeCode code, TypeCode family) {
    return code == family || static_cast<uint32_t>((code ^ family) + (family & 0xFFFF0000u)) == code;
}

// True for a channel class. The family test alone is not enough: the prop
// family 0xC0000 holds every bit of the channel family 0x80000.
constexpr bool IsChannelCode(TypeCode code) {
    return IsKindOf(code, kChannelFamily) && !IsKindOf(code, kActorFamily);
}
