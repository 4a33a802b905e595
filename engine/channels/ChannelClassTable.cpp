/*
 * Holds the fixed table of channel classes and answers lookups in it by type code, by keyword text
 * and by kind. Rows are constants checked at compile time; a second constant index, built from the
 * same rows and sorted by text, lets keyword lookups use a binary search as code lookups do. The
 * keyword functions share one search, FindChannelKeyword, and differ in what they pass on from the
 * entry it finds. The two functions that go from a kind back to a keyword scan a single row, since
 * a kind can occur in several rows. Nothing here changes after compilation, so the returned
 * pointers stay valid for the whole run.
 */
#include "engine/channels/ChannelClassTable.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string_view>

#include "engine/channels/ChannelClasses.h"
#include "engine/channels/ZoneChannel.h"
#include "engine/port/DynArray.h"

namespace {

// Same value as the displayColour default in ChannelClassInfo. Rows must still spell it out,
// because they are initialised by position and the step, display scale and maker come after the
// colour.
constexpr uint32_t kDefault = 0xFFFFFFFFu;
// Equals the stepSize default of ChannelClassInfo, and is written out in the rows for the same
// positional reason as kDefault.
constexpr float kStepDefault = 0.01f;
// Used by the three rotate rows only; the joint row keeps the default step.
constexpr float kStepRotate = 0.15f;
constexpr float kStepTranslate = 0.0001f;
// Shared by the Scale and PropagatingScale rows, which all pair it with a display scale of 100.
// The smooth-scale row does not follow them: it has the default step and a display scale of 1.
constexpr float kStepScale = 0.001f;

// Joint channels start with the angles 270, 180, 90 and 0, jointMult 1.0
// and twistEnd 0.1.
constexpr float kJointMultDefault = 1.0f;
constexpr float kTwistEndDefault = 0.1f;

// Channels are made with no owner and no scene.
template <class T>
SceneObject* MakeChannel(TypeCode, Scene*, EngineOwner*) {
    // The maker ignores its three arguments, so the class alone decides which code the object
    // gets: CodedChannel<WaveChannel, 0x80040> passes 0x80040 to its base. The code in a row's
    // maker therefore has to repeat the row's first column. The asserts below compare only order
    // and counts, so they do not notice a mismatch.
    SceneObject* object = new (std::nothrow) T;
    // The nothrow form of new gives null instead of throwing when the allocation fails. The
    // failure is then reported twice, by the global flag and by the null that is returned, so a
    // caller has to test the result before using it.
    if (!object) OutOfMemoryFlag() = 1;
    return object;
}

// The joint row needs a maker of its own because its starting values are set through the
// JointChannel pointer, before the object is handed back as a plain SceneObject. With
// MakeChannel<JointChannel> in the row, the channel would keep whatever its constructor leaves.
// Failure is reported as in MakeChannel, and the early return keeps the assignments from going
// through null.
SceneObject* MakeJointChannel(TypeCode, Scene*, EngineOwner*) {
    auto* joint = new (std::nothrow) JointChannel;
    if (!joint) {
        OutOfMemoryFlag() = 1;
        return nullptr;
    }
    joint->jointMult = kJointMultDefault;
    joint->twistEnd = kTwistEndDefault;
    joint->SetAngles(270.0f, 180.0f, 90.0f, 0.0f);
    return joint;
}

// One row per channel class, in type-code order (FindChannelClass searches
// it by halves).
constexpr ChannelClassInfo kChannelClasses[] = {
    {0x80008, "ApertureChannel", ChannelFamily::CameraLens, kLensAperture, 0, {}, kDefault, kStepDefault, 1.0f, MakeChannel<ApertureChannel>},
    {0x80009, "AspectChannel", ChannelFamily::CameraLens, kLensAspect, 0, {}, kDefault, kStepDefault, 1.0f, MakeChannel<AspectChannel>},
    {0x8000A, "CamAutoCenterXChannel", ChannelFamily::ShadowFraming, kFrameCenterX, 1, {{"camAutoCenterX", 37}}, kDefault, kStepDefault, 1.0f, MakeChannel<CamAutoCenterXChannel>, ChannelWriteRule::Rule8},
    {0x8000B, "CamAutoCenterYChannel", ChannelFamily::ShadowFraming, kFrameCenterY, 1, {{"camAutoCenterY", 38}}, kDefault, kStepDefault, 1.0f, MakeChannel<CamAutoCenterYChannel>, ChannelWriteRule::Rule8},
    {0x8000C, "CamAutoScaleChannel", ChannelFamily::ShadowFraming, kFrameScale, 1, {{"camAutoScale", 39}}, kDefault, kStepDefault, 1.0f, MakeChannel<CamAutoScaleChannel>, ChannelWriteRule::Rule8},
    {0x8000D, "PlainValueChannel", ChannelFamily::Plain, 0, 0, {}, kDefault, kStepDefault, 1.0f, MakeChannel<PlainValueChannel>},
    {0x8000E, "DepthMapSizeChannel", ChannelFamily::LightShadow, kShadowDepthMapSize, 1, {{"depthMapSize", 40}}, kDefault, kStepDefault, 1.0f, MakeChannel<DepthMapSizeChannel>, ChannelWriteRule::Rule10},
    {0x8000F, "DepthMapStrengthChannel", ChannelFamily::LightShadow, kShadowStrength, 1, {{"depthMapStrength", 41}}, kDefault, kStepDefault, 1.0f, MakeChannel<DepthMapStrengthChannel>, ChannelWriteRule::Rule10},
    {0x80010, "FocalChannel", ChannelFamily::Focal, 0, 1, {{"focal", 12}}, kDefault, kStepDefault, 1.0f, MakeChannel<FocalChannel>, ChannelWriteRule::Rule7},
    {0x80011, "GeomSwitchChannel", ChannelFamily::GeomSwitch, 0, 1, {{"geomChan", 43, 0x1, ChannelSetUp::KeyZeroConstant}}, kDefault, kStepDefault, 1.0f, MakeChannel<GeomSwitchChannel>, ChannelWriteRule::Rule11, ChannelOwnLines::UniqueInterp},
    {0x80012, "HitherChannel", ChannelFamily::CameraLens, kLensHither, 1, {{"hither", 14}}, kDefault, kStepDefault, 1.0f, MakeChannel<HitherChannel>, ChannelWriteRule::Rule7},
    {0x80013, "YonChannel", ChannelFamily::CameraLens, kLensYon, 0, {}, kDefault, kStepDefault, 1.0f, MakeChannel<YonChannel>},
    {0x80014, "KdBlueChannel", ChannelFamily::LightColour, kLightBlue, 1, {{"kdBlue", 25}}, kDefault, kStepDefault, 1.0f, MakeChannel<KdBlueChannel>, ChannelWriteRule::Rule9},
    {0x80015, "KdGreenChannel", ChannelFamily::LightColour, kLightGreen, 1, {{"kdGreen", 24}}, kDefault, kStepDefault, 1.0f, MakeChannel<KdGreenChannel>, ChannelWriteRule::Rule9},
    {0x80016, "KdRedChannel", ChannelFamily::LightColour, kLightRed, 1, {{"kdRed", 23}}, kDefault, kStepDefault, 1.0f, MakeChannel<KdRedChannel>, ChannelWriteRule::Rule9},
    {0x80017, "KdIntensityChannel", ChannelFamily::LightColour, kLightIntensity, 1, {{"kdIntensity", 29}}, kDefault, kStepDefault, 100.0f, MakeChannel<KdIntensityChannel>, ChannelWriteRule::Rule9},
    {0x80018, "PropagatingScaleChannel", ChannelFamily::PropagatingScale, kAxisUniform, 1, {{"propagatingScale", 10}}, 0xFFA0FFA0u, kStepScale, 100.0f, MakeChannel<PropagatingScaleChannel>, ChannelWriteRule::Rule2},
    {0x80019, "ScaleChannel", ChannelFamily::Scale, kAxisUniform, 1, {{"scale", 10}}, 0xFFA0FFA0u, kStepScale, 100.0f, MakeChannel<ScaleChannel>, ChannelWriteRule::Rule4},
    {0x8001A, "TaperXChannel", ChannelFamily::Taper, 0, 1, {{"taperX", 26}}, kDefault, kStepDefault, 10.0f, MakeChannel<TaperXChannel>, ChannelWriteRule::Rule3},
    {0x8001B, "TaperYChannel", ChannelFamily::Taper, 1, 1, {{"taperY", 27}}, kDefault, kStepDefault, 10.0f, MakeChannel<TaperYChannel>, ChannelWriteRule::Rule3},
    {0x8001C, "TaperZChannel", ChannelFamily::Taper, 2, 1, {{"taperZ", 28}}, kDefault, kStepDefault, 10.0f, MakeChannel<TaperZChannel>, ChannelWriteRule::Rule3},
    {0x8001D, "TargetGeomChannel", ChannelFamily::MorphTarget, 0, 1, {{"targetGeom", 0, 0, ChannelSetUp::MorphTarget}}, kDefault, kStepDefault, 1.0f, MakeChannel<TargetGeomChannel>, ChannelWriteRule::MorphTarget, ChannelOwnLines::MorphDeltas},
    {0x8001E, "XOffsetChannel", ChannelFamily::OriginOffset, 0, 2, {{"xOffsetA", 17, 0x1}, {"xOffsetB", 18, 0x1}}, kDefault, kStepDefault, 1.0f, MakeChannel<XOffsetChannel>, ChannelWriteRule::Rule1},
    {0x8001F, "YOffsetChannel", ChannelFamily::OriginOffset, 1, 2, {{"yOffsetA", 19, 0x1}, {"yOffsetB", 20, 0x1}}, kDefault, kStepDefault, 1.0f, MakeChannel<YOffsetChannel>, ChannelWriteRule::Rule1},
    {0x80020, "ZOffsetChannel", ChannelFamily::OriginOffset, 2, 2, {{"zOffsetA", 21, 0x1}, {"zOffsetB", 22, 0x1}}, kDefault, kStepDefault, 1.0f, MakeChannel<ZOffsetChannel>, ChannelWriteRule::Rule1},
    {0x80021, "PropagatingScaleXChannel", ChannelFamily::PropagatingScale, 0, 1, {{"propagatingScaleX", 7}}, kDefault, kStepScale, 100.0f, MakeChannel<PropagatingScaleXChannel>, ChannelWriteRule::Rule2},
    {0x80022, "PropagatingScaleYChannel", ChannelFamily::PropagatingScale, 1, 1, {{"propagatingScaleY", 8}}, kDefault, kStepScale, 100.0f, MakeChannel<PropagatingScaleYChannel>, ChannelWriteRule::Rule2},
    {0x80023, "PropagatingScaleZChannel", ChannelFamily::PropagatingScale, 2, 1, {{"propagatingScaleZ", 9}}, kDefault, kStepScale, 100.0f, MakeChannel<PropagatingScaleZChannel>, ChannelWriteRule::Rule2},
    {0x80024, "RotateXChannel", ChannelFamily::Rotate, 0, 1, {{"rotateX", 1}}, 0xFFFFFF90u, kStepRotate, 1.0f, MakeChannel<RotateXChannel>, ChannelWriteRule::Rule7},
    {0x80025, "RotateYChannel", ChannelFamily::Rotate, 1, 1, {{"rotateY", 2}}, 0xFFFFFF90u, kStepRotate, 1.0f, MakeChannel<RotateYChannel>, ChannelWriteRule::Rule7, ChannelOwnLines::MirroredKeys},
    {0x80026, "RotateZChannel", ChannelFamily::Rotate, 2, 1, {{"rotateZ", 3}}, 0xFFFFFF90u, kStepRotate, 1.0f, MakeChannel<RotateZChannel>, ChannelWriteRule::Rule7, ChannelOwnLines::MirroredKeys},
    {0x80027, "ScaleXChannel", ChannelFamily::Scale, 0, 1, {{"scaleX", 7}}, 0xFFA0FFA0u, kStepScale, 100.0f, MakeChannel<ScaleXChannel>, ChannelWriteRule::Rule5},
    {0x80028, "ScaleYChannel", ChannelFamily::Scale, 1, 1, {{"scaleY", 8}}, 0xFFA0FFA0u, kStepScale, 100.0f, MakeChannel<ScaleYChannel>, ChannelWriteRule::Rule4},
    {0x80029, "ScaleZChannel", ChannelFamily::Scale, 2, 1, {{"scaleZ", 9}}, 0xFFA0FFA0u, kStepScale, 100.0f, MakeChannel<ScaleZChannel>, ChannelWriteRule::Rule4},
    {0x8002A, "TranslateXChannel", ChannelFamily::Translate, 0, 1, {{"translateX", 4}}, 0xFFFFC07Fu, kStepTranslate, 1.0f, MakeChannel<TranslateXChannel>, ChannelWriteRule::Rule6},
    {0x8002B, "TranslateYChannel", ChannelFamily::Translate, 1, 1, {{"translateY", 5}}, 0xFFFFC07Fu, kStepTranslate, 1.0f, MakeChannel<TranslateYChannel>, ChannelWriteRule::Rule6},
    {0x8002C, "TranslateZChannel", ChannelFamily::Translate, 2, 1, {{"translateZ", 6}}, 0xFFFFC07Fu, kStepTranslate, 1.0f, MakeChannel<TranslateZChannel>, ChannelWriteRule::Rule6},
    {0x80038, "HandPoseChannel", ChannelFamily::HandPose, 0, 1, {{"handGrasp", 46}}, kDefault, kStepDefault, 1.0f, MakeChannel<HandPoseChannel<0x80038>>, ChannelWriteRule::Rule7},
    {0x80039, "HandPoseChannel", ChannelFamily::HandPose, 1, 1, {{"thumbGrasp", 47}}, kDefault, kStepDefault, 1.0f, MakeChannel<HandPoseChannel<0x80039>>, ChannelWriteRule::Rule7},
    {0x8003A, "HandPoseChannel", ChannelFamily::HandPose, 2, 1, {{"handSpread", 48}}, kDefault, kStepDefault, 1.0f, MakeChannel<HandPoseChannel<0x8003A>>, ChannelWriteRule::Rule7},
    {0x8003F, "DeformerPropChannel", ChannelFamily::DeformerProp, 0, 1, {{"deformerPropChan", 49}}, kDefault, kStepDefault, 1.0f, MakeChannel<DeformerPropChannel>, ChannelWriteRule::DeformerProp, ChannelOwnLines::DeformerZones},
    {0x80040, "WaveChannel", ChannelFamily::Wave, 0, 1, {{"waveLength", 52}}, kDefault, kStepDefault, 1.0f, MakeChannel<CodedChannel<WaveChannel, 0x80040>>, ChannelWriteRule::Rule9},
    {0x80041, "WaveChannel", ChannelFamily::Wave, 0, 1, {{"waveAmplitudeNoise", 63}}, kDefault, kStepDefault, 1.0f, MakeChannel<CodedChannel<WaveChannel, 0x80041>>, ChannelWriteRule::Rule9},
    {0x80042, "WaveChannel", ChannelFamily::Wave, 0, 1, {{"waveStretch", 53}}, kDefault, kStepDefault, 1.0f, MakeChannel<CodedChannel<WaveChannel, 0x80042>>, ChannelWriteRule::Rule9},
    {0x80044, "WaveChannel", ChannelFamily::Wave, 0, 1, {{"waveFrequency", 51}}, kDefault, kStepDefault, 1.0f, MakeChannel<CodedChannel<WaveChannel, 0x80044>>, ChannelWriteRule::Rule9},
    {0x80045, "WaveChannel", ChannelFamily::Wave, 0, 1, {{"waveSinusoidal", 54}}, kDefault, kStepDefault, 1.0f, MakeChannel<CodedChannel<WaveChannel, 0x80045>>, ChannelWriteRule::Rule9},
    {0x80046, "WaveChannel", ChannelFamily::Wave, 0, 1, {{"waveRectangular", 55}}, kDefault, kStepDefault, 1.0f, MakeChannel<CodedChannel<WaveChannel, 0x80046>>, ChannelWriteRule::Rule9},
    {0x80047, "WaveChannel", ChannelFamily::Wave, 0, 1, {{"waveTriangular", 56}}, kDefault, kStepDefault, 1.0f, MakeChannel<CodedChannel<WaveChannel, 0x80047>>, ChannelWriteRule::Rule9},
    {0x80048, "WaveChannel", ChannelFamily::Wave, 0, 1, {{"waveTurbulence", 57}}, kDefault, kStepDefault, 1.0f, MakeChannel<CodedChannel<WaveChannel, 0x80048>>, ChannelWriteRule::Rule9},
    {0x80049, "AutoFocalChannel", ChannelFamily::AutoFocal, 0, 1, {{"camAutoFocal", 58}}, kDefault, kStepDefault, 1.0f, MakeChannel<AutoFocalChannel>, ChannelWriteRule::Rule8},
    {0x8004A, "LightConeChannel", ChannelFamily::LightCone, 0, 1, {{"liteFalloffStart", 59}}, kDefault, kStepDefault, 1.0f, MakeChannel<CodedChannel<LightConeChannel, 0x8004A>>, ChannelWriteRule::Rule9},
    {0x8004B, "LightConeChannel", ChannelFamily::LightCone, 0, 1, {{"liteFalloffEnd", 60}}, kDefault, kStepDefault, 1.0f, MakeChannel<CodedChannel<LightConeChannel, 0x8004B>>, ChannelWriteRule::Rule9},
    {0x8004C, "LightConeChannel", ChannelFamily::LightCone, 0, 2, {{"liteAttenStart", 61}, {"liteAttenuation", 61}}, kDefault, kStepDefault, 1.0f, MakeChannel<CodedChannel<LightConeChannel, 0x8004C>>, ChannelWriteRule::Rule9},
    {0x8004D, "WaveChannel", ChannelFamily::Wave, 0, 1, {{"wavePhase", 62}}, kDefault, kStepDefault, 1.0f, MakeChannel<CodedChannel<WaveChannel, 0x8004D>>, ChannelWriteRule::Rule9},
    {0x8004E, "WaveChannel", ChannelFamily::Wave, 0, 1, {{"waveAmplitude", 50}}, kDefault, kStepDefault, 1.0f, MakeChannel<CodedChannel<WaveChannel, 0x8004E>>, ChannelWriteRule::Rule9},
    {0x8004F, "WaveChannel", ChannelFamily::Wave, 0, 1, {{"waveOffset", 64}}, kDefault, kStepDefault, 1.0f, MakeChannel<CodedChannel<WaveChannel, 0x8004F>>, ChannelWriteRule::Rule9},
    {0x80055, "ValueParmChannel", ChannelFamily::ValueParm, 0, 1, {{"valueParm", 65}}, kDefault, kStepDefault, 1.0f, MakeChannel<ValueParmChannel>, ChannelWriteRule::Rule1},
    {0x8005B, "PointAtChannel", ChannelFamily::PointAt, 0, 1, {{"pointAtParm", 66, 0, ChannelSetUp::PointAtLink}}, kDefault, kStepDefault, 1.0f, MakeChannel<PointAtChannel>, ChannelWriteRule::Rule1, ChannelOwnLines::PointAtTarget},
    {0x8005C, "LightConeChannel", ChannelFamily::LightCone, 0, 1, {{"liteAttenEnd", 67}}, kDefault, kStepDefault, 1.0f, MakeChannel<CodedChannel<LightConeChannel, 0x8005C>>, ChannelWriteRule::Rule9},
    {0x80060, "RuntimeLinkChannel", ChannelFamily::RuntimeLink, 0, 0, {}, kDefault, kStepDefault, 1.0f, MakeChannel<RuntimeLinkChannel>},
    {0x280061, "MaterialChannel", ChannelFamily::Material, 0, 1, {{"mtlKdRed", 69}}, kDefault, kStepDefault, 1.0f, MakeChannel<MaterialChannelOf<0x280061>>, ChannelWriteRule::Rule9, ChannelOwnLines::MaterialName},
    {0x280062, "MaterialChannel", ChannelFamily::Material, 1, 1, {{"mtlKdGreen", 70}}, kDefault, kStepDefault, 1.0f, MakeChannel<MaterialChannelOf<0x280062>>, ChannelWriteRule::Rule9, ChannelOwnLines::MaterialName},
    {0x280063, "MaterialChannel", ChannelFamily::Material, 2, 1, {{"mtlKdBlue", 71}}, kDefault, kStepDefault, 1.0f, MakeChannel<MaterialChannelOf<0x280063>>, ChannelWriteRule::Rule9, ChannelOwnLines::MaterialName},
    {0x280064, "MaterialChannel", ChannelFamily::Material, 3, 1, {{"mtlKsRed", 72}}, kDefault, kStepDefault, 1.0f, MakeChannel<MaterialChannelOf<0x280064>>, ChannelWriteRule::Rule9, ChannelOwnLines::MaterialName},
    {0x280065, "MaterialChannel", ChannelFamily::Material, 4, 1, {{"mtlKsGreen", 73}}, kDefault, kStepDefault, 1.0f, MakeChannel<MaterialChannelOf<0x280065>>, ChannelWriteRule::Rule9, ChannelOwnLines::MaterialName},
    {0x280066, "MaterialChannel", ChannelFamily::Material, 5, 1, {{"mtlKsBlue", 74}}, kDefault, kStepDefault, 1.0f, MakeChannel<MaterialChannelOf<0x280066>>, ChannelWriteRule::Rule9, ChannelOwnLines::MaterialName},
    {0x280067, "MaterialChannel", ChannelFamily::Material, 6, 1, {{"mtlKaRed", 75}}, kDefault, kStepDefault, 1.0f, MakeChannel<MaterialChannelOf<0x280067>>, ChannelWriteRule::Rule9, ChannelOwnLines::MaterialName},
    {0x280068, "MaterialChannel", ChannelFamily::Material, 7, 1, {{"mtlKaGreen", 76}}, kDefault, kStepDefault, 1.0f, MakeChannel<MaterialChannelOf<0x280068>>, ChannelWriteRule::Rule9, ChannelOwnLines::MaterialName},
    {0x280069, "MaterialChannel", ChannelFamily::Material, 8, 1, {{"mtlKaBlue", 77}}, kDefault, kStepDefault, 1.0f, MakeChannel<MaterialChannelOf<0x280069>>, ChannelWriteRule::Rule9, ChannelOwnLines::MaterialName},
    {0x28006A, "MaterialChannel", ChannelFamily::Material, 9, 1, {{"mtlTexRed", 78}}, kDefault, kStepDefault, 1.0f, MakeChannel<MaterialChannelOf<0x28006A>>, ChannelWriteRule::Rule9, ChannelOwnLines::MaterialName},
    {0x28006B, "MaterialChannel", ChannelFamily::Material, 10, 1, {{"mtlTexGreen", 79}}, kDefault, kStepDefault, 1.0f, MakeChannel<MaterialChannelOf<0x28006B>>, ChannelWriteRule::Rule9, ChannelOwnLines::MaterialName},
    {0x28006C, "MaterialChannel", ChannelFamily::Material, 11, 1, {{"mtlTexBlue", 80}}, kDefault, kStepDefault, 1.0f, MakeChannel<MaterialChannelOf<0x28006C>>, ChannelWriteRule::Rule9, ChannelOwnLines::MaterialName},
    {0x28006D, "MaterialChannel", ChannelFamily::Material, 12, 1, {{"mtlRflRed", 81}}, kDefault, kStepDefault, 1.0f, MakeChannel<MaterialChannelOf<0x28006D>>, ChannelWriteRule::Rule9, ChannelOwnLines::MaterialName},
    {0x28006E, "MaterialChannel", ChannelFamily::Material, 13, 1, {{"mtlRflGreen", 82}}, kDefault, kStepDefault, 1.0f, MakeChannel<MaterialChannelOf<0x28006E>>, ChannelWriteRule::Rule9, ChannelOwnLines::MaterialName},
    {0x28006F, "MaterialChannel", ChannelFamily::Material, 14, 1, {{"mtlRflBlue", 83}}, kDefault, kStepDefault, 1.0f, MakeChannel<MaterialChannelOf<0x28006F>>, ChannelWriteRule::Rule9, ChannelOwnLines::MaterialName},
    {0x280070, "MaterialChannel", ChannelFamily::Material, 15, 1, {{"mtlNs", 84}}, kDefault, kStepDefault, 1.0f, MakeChannel<MaterialChannelOf<0x280070>>, ChannelWriteRule::Rule9, ChannelOwnLines::MaterialName},
    {0x280071, "MaterialChannel", ChannelFamily::Material, 16, 1, {{"mtlBumpStrength", 85}}, kDefault, kStepDefault, 1.0f, MakeChannel<MaterialChannelOf<0x280071>>, ChannelWriteRule::Rule9, ChannelOwnLines::MaterialName},
    {0x280072, "MaterialChannel", ChannelFamily::Material, 17, 1, {{"mtlRflStrength", 86}}, kDefault, kStepDefault, 1.0f, MakeChannel<MaterialChannelOf<0x280072>>, ChannelWriteRule::Rule9, ChannelOwnLines::MaterialName},
    {0x280073, "MaterialChannel", ChannelFamily::Material, 18, 1, {{"mtlTMin", 87}}, kDefault, kStepDefault, 1.0f, MakeChannel<MaterialChannelOf<0x280073>>, ChannelWriteRule::Rule9, ChannelOwnLines::MaterialName},
    {0x280074, "MaterialChannel", ChannelFamily::Material, 19, 1, {{"mtlTMax", 88}}, kDefault, kStepDefault, 1.0f, MakeChannel<MaterialChannelOf<0x280074>>, ChannelWriteRule::Rule9, ChannelOwnLines::MaterialName},
    {0x280075, "MaterialChannel", ChannelFamily::Material, 20, 1, {{"mtlTExpo", 89}}, kDefault, kStepDefault, 1.0f, MakeChannel<MaterialChannelOf<0x280075>>, ChannelWriteRule::Rule9, ChannelOwnLines::MaterialName},
    {0x38002D, "SmoothScaleChannel", ChannelFamily::SmoothScale, 0, 3, {{"smoothScaleX", 36, 0x1, ChannelSetUp::SmoothScale, 0}, {"smoothScaleY", 36, 0x1, ChannelSetUp::SmoothScale, 1}, {"smoothScaleZ", 36, 0x1, ChannelSetUp::SmoothScale, 2}}, kDefault, kStepDefault, 1.0f, MakeChannel<SmoothScaleChannel>, ChannelWriteRule::Rule1},
    {0x58002F, "JointChannel", ChannelFamily::Joint, 0, 6, {{"jointX", 30, 0x1, ChannelSetUp::Joint}, {"jointY", 31, 0x1, ChannelSetUp::Joint}, {"jointZ", 32, 0x1, ChannelSetUp::Joint}, {"twistX", 33, 0x1, ChannelSetUp::Joint}, {"twistY", 34, 0x1, ChannelSetUp::Joint}, {"twistZ", 35, 0x1, ChannelSetUp::Joint}}, kDefault, kStepDefault, 1.0f, MakeJointChannel, ChannelWriteRule::Rule1},
    {0x1180033, "ZoneOriginChannel", ChannelFamily::Zone, 0, 0, {}, kDefault, kStepDefault, 1.0f, MakeChannel<ZoneOriginChannel>},
    {0x2180035, "CurveChannel", ChannelFamily::Curve, 0, 1, {{"curve", 45, 0, ChannelSetUp::Curve}}, kDefault, kStepDefault, 1.0f, MakeChannel<CurveChannel>, ChannelWriteRule::Rule3},
};

// The array takes its size from its rows, so this ties it to the count published in the header.
// Adding or removing a row means changing kChannelClassCount too, or the build stops here.
static_assert(std::size(kChannelClasses) == kChannelClassCount);

// Compares each row with the one before it, hence the start at 1. The test is >=, so a repeated
// code fails as well as a misplaced one, and a code can belong to one row at most. Order goes by
// the whole number, not by its low digits: 0x38002D stands after 0x280075, not after 0x8002C.
constexpr bool RowsInCodeOrder() {
    for (size_t i = 1; i < std::size(kChannelClasses); ++i)
        if (kChannelClasses[i - 1].code >= kChannelClasses[i].code) return false;
    return true;
}
// FindChannelClass relies on this order. In an unsorted table its binary search could step past a
// row that exists and report the code as unknown.
static_assert(RowsInCodeOrder());

// Adds up the keywordCount column, not the entries actually filled in. A count that is too small
// hides the row's last keywords from every lookup here; one that is too large brings a null text
// into the index below, which cannot be evaluated as a constant and so fails to compile.
constexpr int32_t CountKeywords() {
    int32_t n = 0;
    for (const ChannelClassInfo& row : kChannelClasses) n += row.keywordCount;
    return n;
}
// The index below has exactly kChannelKeywordCount places. With fewer keywords than that, the
// spare places would remain as default entries pointing at row 0; with more, the fill would run
// past the end. A new keyword therefore needs the header's count raised with it.
static_assert(CountKeywords() == kChannelKeywordCount);

// Every keyword with its row and place in the row, sorted by text; equal
// texts keep table order, so a search finds the table's first.
struct KeywordPlace {
    // A view of the table's string literal, not a copy, which is what lets the whole index be a
    // compile-time constant.
    std::string_view text;
    // Position in kChannelClasses, not a type code.
    int32_t row = 0;
    // Position in that row's keywords array, below its keywordCount.
    int32_t index = 0;
};

// Orders by text, then row, then place in the row. The last two matter because std::sort does not
// keep equal elements in their original order; without them equal texts could end up either way
// round. Texts compare by character code, so capitals come before small letters and a prefix comes
// before its longer forms: "scale", "scaleX", "scaleY".
constexpr bool PlaceBefore(const KeywordPlace& a, const KeywordPlace& b) {
    if (a.text != b.text) return a.text < b.text;
    return a.row != b.row ? a.row < b.row : a.index < b.index;
}

// Built by a lambda that runs at compile time, so there is no start-up work and no initialisation
// order to respect. Rows without keywords add nothing: rows 0 and 1 have none, so the first place
// filled is "camAutoCenterX" with row 2, index 0. Sorting then mixes the rows: "camAutoFocal",
// from the much later row 0x80049, moves ahead of "camAutoScale".
constexpr auto kKeywordPlaces = [] {
    std::array<KeywordPlace, kChannelKeywordCount> places{};
    size_t n = 0;
    for (size_t r = 0; r < std::size(kChannelClasses); ++r)
        for (int32_t i = 0; i < kChannelClasses[r].keywordCount; ++i)
            places[n++] = {kChannelClasses[r].keywords[i].text, static_cast<int32_t>(r), i};
    // FindChannelKeyword searches with the same text comparison. If the order changes here, for
    // example to ignore case, the search has to change with it.
    std::sort(places.begin(), places.end(), PlaceBefore);
    return places;
}();

}  // namespace

// The span refers to the constant array itself, so callers may keep it or pointers to its rows.
std::span<const ChannelClassInfo> ChannelClassTable() { return kChannelClasses; }

// Binary search for the first row whose code is not below the one asked for. That row need not be
// a match, because the codes have gaps: 0x80043 lands on row 0x80044 and so gives null.
const ChannelClassInfo* FindChannelClass(TypeCode code) {
    const auto* end = std::end(kChannelClasses);
    const auto* at = std::lower_bound(std::begin(kChannelClasses), end, code,
                                      [](const ChannelClassInfo& row, TypeCode c) { return row.code < c; });
    // The end test has to come first. A code above the last row, 0x2180035, leaves the search at
    // the end, where there is no row to read.
    return at != end && at->code == code ? at : nullptr;
}

// The search behind all the lookups by text. It finds a place in the sorted index, then goes
// through the row and index numbers to the entry in the table, so callers get the full entry with
// its creation columns. row may be null when the caller needs only the entry.
const ChannelKeyword* FindChannelKeyword(const char* keyword, const ChannelClassInfo** row) {
    // Cleared before anything can fail, so that both null returns below leave the caller with a
    // null row and not an old value.
    if (row) *row = nullptr;
    // Must come before the view is made, since a string_view cannot be built from a null pointer.
    // Other text has to be null-terminated, because its length is found by scanning.
    if (!keyword) return nullptr;
    const std::string_view text(keyword);
    const auto* at = std::lower_bound(kKeywordPlaces.begin(), kKeywordPlaces.end(), text,
                                      [](const KeywordPlace& place, std::string_view t) { return place.text < t; });
    // The search stops at the first text not below the one asked for, so equality still has to be
    // tested: "rotate" stops at "rotateX" and is refused, which keeps prefixes from matching.
    if (at == kKeywordPlaces.end() || at->text != text) return nullptr;
    const ChannelClassInfo& info = kChannelClasses[at->row];
    if (row) *row = &info;
    return &info.keywords[at->index];
}

// Both results come from one search, so the row is null exactly when the kind is -1. Test for
// failure with -1 or the null row, not with 0: "targetGeom" is a valid keyword of kind 0. The kind
// given is the one the keyword reads as, not CreatedKind(), which is 42 for that keyword.
const ChannelClassInfo* FindChannelClassByKeyword(const char* keyword, int32_t* kind) {
    const ChannelClassInfo* row = nullptr;
    const ChannelKeyword* entry = FindChannelKeyword(keyword, &row);
    if (kind) *kind = entry ? entry->kind : -1;
    return row;
}

// The kind alone does not identify the class: "scaleX" and "propagatingScaleX" both give 7, and
// "scale" and "propagatingScale" both give 10. Use FindChannelClassByKeyword when the row matters.
int32_t ChannelKindForKeyword(const char* keyword) {
    const ChannelKeyword* entry = FindChannelKeyword(keyword, nullptr);
    return entry ? entry->kind : -1;
}

// Strict counterpart of ChannelKeywordForKind: in a row of several keywords, a kind or axis that
// matches none gives null, not a substitute. axis counts only for smooth-scale entries, and kind
// is ignored for those.
const char* ChannelBlockKeyword(const ChannelClassInfo& row, int32_t kind, int32_t axis) {
    // A single keyword is returned without looking at the kind. Morph targets depend on this: they
    // are made with kind 42 while their entry holds 0, so the comparison below would find nothing
    // for them.
    if (row.keywordCount == 1) return row.keywords[0].text;
    // A row with no keywords skips the loop and reaches the null at the end.
    for (int32_t i = 0; i < row.keywordCount; ++i) {
        const ChannelKeyword& entry = row.keywords[i];
        // The three smooth-scale entries all have kind 36, so only the axis can tell them apart:
        // axis 1 gives "smoothScaleY". Other rows go by kind: in the joint row, 33 gives "twistX".
        const bool match = entry.setUp == ChannelSetUp::SmoothScale ? entry.axis == axis : entry.kind == kind;
        // The first match wins, so the order of entries within a row matters. Both keywords of row
        // 0x8004C have kind 61; a channel of that row is written as "liteAttenStart", and
        // "liteAttenuation" is only recognised on lookup by text.
        if (match) return entry.text;
    }
    return nullptr;
}

// Lenient counterpart of ChannelBlockKeyword: for a row with keywords it always finds one. It
// takes no axis, so for the smooth-scale row kind 36 gives "smoothScaleX" whichever axis the
// channel has.
const char* ChannelKeywordForKind(const ChannelClassInfo& row, int32_t kind) {
    if (row.keywordCount == 0) return nullptr;
    for (int32_t i = 0; i < row.keywordCount; ++i)
        if (row.keywords[i].kind == kind) return row.keywords[i].text;
    // Reached when no entry has the kind. A morph target's 42 ends here and still gets
    // "targetGeom"; in the x-offset row, a kind other than 17 or 18 gets "xOffsetA", where
    // ChannelBlockKeyword would return null.
    return row.keywords[0].text;
}
