// The channel class table: one row for each of the 85 channel type codes.
// A row gives the class, the keyword(s) that name its block in the scene text
// with the kind each keyword stands for, the display colour of its dial, the
// family and the parameter that selects the behaviour within the family
// (axis, owner field), the dial step, the display scale and the maker that
// CreateObjectByType calls. Channels find their row by type code
// (Channel::classInfo); the scene-file reader and writer take keywords and
// kinds from it, and the reader makes a keyword's new channel by its
// creation columns (initial flags and set-up).
#pragma once

#include <cstdint>
#include <span>

#include "engine/scene/ObjectFactory.h"
#include "engine/scene/TypeCode.h"

enum class ChannelFamily : uint8_t {
    Plain,             // base behaviour only (the plain class 0x8000D)
    Rotate,            // parameter: axis 0 x, 1 y, 2 z
    Translate,         // axis
    Scale,             // axis, kAxisUniform for "scale"
    PropagatingScale,  // axis, kAxisUniform for "propagatingScale"
    Taper,             // axis
    OriginOffset,      // axis
    CameraLens,        // CameraLensField
    Focal,
    ShadowFraming,     // ShadowFramingMode
    LightColour,       // LightColourField
    LightShadow,       // LightShadowField
    GeomSwitch,
    ValueParm,
    AutoFocal,
    LightCone,
    Wave,
    HandPose,
    DeformerProp,
    MorphTarget,
    PointAt,
    RuntimeLink,
    Material,          // parameter: field 0 (mtlKdRed) to 20 (mtlTExpo)
    Zone,
    Joint,
    SmoothScale,
    Curve,
};

inline constexpr int32_t kAxisUniform = 3;

enum CameraLensField : int32_t { kLensAspect, kLensAperture, kLensHither, kLensYon };
enum ShadowFramingMode : int32_t { kFrameCenterX, kFrameCenterY, kFrameScale };
enum LightColourField : int32_t { kLightRed, kLightGreen, kLightBlue, kLightIntensity };
enum LightShadowField : int32_t { kShadowDepthMapSize, kShadowStrength };

inline constexpr int32_t kMaxChannelKeywords = 6;
inline constexpr int32_t kChannelClassCount = 85;
inline constexpr int32_t kChannelKeywordCount = 90;

// How the channel block reader sets up a channel it makes for a keyword.
enum class ChannelSetUp : uint8_t {
    Init,             // Channel::Init
    KeyZeroConstant,  // Init; key 0 gets constant interpolation
    PointAtLink,      // Init; refers to its actor and becomes its point-at channel
    Joint,            // the joint set-up from the owner's mesh
    SmoothScale,      // the smooth-scale set-up from the owner's mesh, on `axis`
    Curve,            // the curve set-up from the owner's mesh
    MorphTarget,      // the morph-target set-up without deltas, kind kMorphTargetChannelKind
};

// Every morph target is made with this kind; its keyword reads as 0.
inline constexpr int32_t kMorphTargetChannelKind = 42;

struct ChannelKeyword {
    const char* text = nullptr;
    int32_t kind = 0;  // the kind the keyword reads as (0 for "targetGeom")
    // Creation columns.
    uint32_t initialFlags = 0;  // 0x1: hidden from the start
    ChannelSetUp setUp = ChannelSetUp::Init;
    int32_t axis = 0;  // smooth-scale set-up: 0 x, 1 y, 2 z

    // The kind a channel made for this keyword gets.
    constexpr int32_t CreatedKind() const {
        return setUp == ChannelSetUp::MorphTarget ? kMorphTargetChannelKind : kind;
    }
};

// When a class's block is written (ChannelWriter.h gives each rule's tests
// of the option word and the owner). Never: the class has no block.
enum class ChannelWriteRule : uint8_t {
    Never,
    Rule1,
    Rule2,
    Rule3,
    Rule4,
    Rule5,
    Rule6,
    Rule7,
    Rule8,
    Rule9,
    Rule10,
    Rule11,
    DeformerProp,
    MorphTarget,
};

// Lines a class writes of its own around the common body.
enum class ChannelOwnLines : uint8_t {
    None,
    MaterialName,   // "mtlName" before the body
    UniqueInterp,   // "uniqueInterp" before the body
    PointAtTarget,  // "pointAtTarget" after the body, with a target
    MirroredKeys,   // rotateY, rotateZ: keys negated in the write range under 0x20000
    DeformerZones,  // "addZone" and "deformerProp" after the body
    MorphDeltas,    // "indexes", "numbDeltas" and the "deltas" block after the body
};

struct ChannelClassInfo {
    TypeCode code = 0;
    const char* className = nullptr;
    ChannelFamily family = ChannelFamily::Plain;
    int32_t parameter = 0;
    int32_t keywordCount = 0;
    ChannelKeyword keywords[kMaxChannelKeywords] = {};
    uint32_t displayColour = 0xFFFFFFFF;
    float stepSize = 0.01f;
    float displayScale = 1.0f;
    ObjectMaker make = nullptr;
    // Writer columns.
    ChannelWriteRule writeRule = ChannelWriteRule::Never;
    ChannelOwnLines ownLines = ChannelOwnLines::None;
};

// The rows, in type-code order.
std::span<const ChannelClassInfo> ChannelClassTable();
// The row of code; null for a code that is no channel class.
const ChannelClassInfo* FindChannelClass(TypeCode code);
// The row whose keyword equals keyword exactly (case-sensitive), with the
// keyword's kind in *kind; null (and *kind -1) when none.
const ChannelClassInfo* FindChannelClassByKeyword(const char* keyword, int32_t* kind);
// The keyword entry equal to keyword (exact, case-sensitive) and its row in
// *row; null (and *row null) when none.
const ChannelKeyword* FindChannelKeyword(const char* keyword, const ChannelClassInfo** row);
// The kind a channel keyword stands for; -1 for any other text (null too).
int32_t ChannelKindForKeyword(const char* keyword);
// The keyword a channel of this row and kind is written under: the one with
// that kind, else the first; null for a row without keywords.
const char* ChannelKeywordForKind(const ChannelClassInfo& row, int32_t kind);

// The keyword a channel's block is written under: for a row of one keyword
// that keyword; for a row of several the one of the channel's kind (the
// smooth-scale row: of its axis). Null when the row has no keyword, or none
// for that kind or axis: such a channel writes nothing.
const char* ChannelBlockKeyword(const ChannelClassInfo& row, int32_t kind, int32_t axis);

// Exactly the material channel codes (0x280061 to 0x280075). IsKindOf(code,
// 0x280000) is also true for the smooth-scale class 0x38002D, whose code
// holds every bit of the material family; material tests use this one.
constexpr bool IsMaterialChannelCode(TypeCode code) {
    return code >= kFirstMaterialChannelCode && code <= kLastMaterialChannelCode;
}
