// Height presets and body proportions of a figure: the preset table (a
// figure's height in head heights and the scales of the standard body parts
// that go with it), the per-part scale and rotation helpers, and the two
// records that carry a figure's proportions and pose to and from other code.
//
// Standard parts are found by display name: the localised form of the
// canonical name ("lCollar" and "rCollar" are tried as written first);
// channels by the localised forms of "scale", "xScale", "yScale", "zScale",
// "taper", "xtran", "ytran", "ztran" and the literal "BreastSize". Missing
// parts and channels are skipped.
#pragma once

#include <cstdint>

class Actor;

// --- Height presets --------------------------------------------------------

inline constexpr int32_t kHeightPresetColumnCount = 8;
// Not a preset: applying it sets the neutral values and keeps canonType.
inline constexpr int32_t kNeutralHeightPresetId = 1151;
inline constexpr int32_t kFirstHeightPresetId = 1148;
inline constexpr int32_t kLastHeightPresetId = 1156;

struct HeightPresetColumn {
    int32_t id;
    float canonType;
};

// The columns of kHeightPresetRows, in table order.
inline constexpr HeightPresetColumn kHeightPresetColumns[kHeightPresetColumnCount] = {
    {1152, 4.0f}, {1153, 5.0f}, {1154, 6.0f}, {1155, 7.0f}, {1148, 7.5f}, {1149, 8.0f}, {1150, 8.5f}, {1156, 9.0f}};

enum class PresetChannel : uint8_t { YTran, Scale, XScale, YScale, ZScale, BreastSize };

// One channel of one to three parts (canonical names) per preset column. A
// part's channel that no row names takes its neutral value: 0 for "ytran"
// and "BreastSize", else 1.
struct HeightPresetRow {
    const char* parts[3];
    PresetChannel channel;
    float values[kHeightPresetColumnCount];
};

inline constexpr HeightPresetRow kHeightPresetRows[] = {
    {{"BODY"}, PresetChannel::YTran, {-0.326f, -0.268f, -0.211f, -0.143f, -0.064f, -0.01f, 0.037f, 0.048f}},
    {{"BODY"}, PresetChannel::Scale, {0.35f, 0.51f, 0.54f, 0.71f, 1.0f, 1.0f, 1.05f, 1.08f}},
    {{"chest"}, PresetChannel::BreastSize, {-1.6f, -1.6f, -1.0f, -0.4f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {{"head"}, PresetChannel::Scale, {1.75f, 1.14f, 1.0f, 0.95f, 1.0f, 1.0f, 1.0f, 1.0f}},
    {{"head"}, PresetChannel::XScale, {1.0925f, 1.15f, 1.42f, 1.32f, 1.0f, 1.0f, 1.0f, 1.12f}},
    {{"head"}, PresetChannel::YScale, {1.04f, 1.15f, 1.3534f, 1.34f, 1.0f, 1.0f, 1.0f, 1.0812f}},
    {{"head"}, PresetChannel::ZScale, {1.0f, 1.17f, 1.35f, 1.29f, 1.0f, 1.0f, 1.0f, 1.0f}},
    {{"neck"}, PresetChannel::XScale, {1.064f, 1.0f, 1.0f, 0.9f, 0.65f, 1.0f, 0.8f, 1.0f}},
    {{"neck"}, PresetChannel::YScale, {1.27f, 1.26f, 1.26f, 1.07f, 1.2f, 1.0f, 1.045f, 1.0f}},
    {{"neck"}, PresetChannel::ZScale, {1.0f, 1.0f, 0.9f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    {{"chest", "lCollar", "rCollar"}, PresetChannel::XScale, {1.0545f, 0.87f, 0.91f, 0.9f, 0.77f, 1.0f, 0.99f, 1.25f}},
    {{"chest", "lCollar", "rCollar"}, PresetChannel::YScale, {0.77f, 0.89f, 1.18f, 1.18f, 0.912f, 1.0f, 1.034f, 1.06f}},
    {{"chest", "lCollar", "rCollar"}, PresetChannel::ZScale, {1.0f, 0.9f, 0.9f, 0.9f, 0.73f, 1.0f, 1.0f, 1.15f}},
    {{"abdomen"}, PresetChannel::XScale, {1.501f, 1.13f, 1.04f, 1.04f, 0.84f, 1.0f, 0.88f, 1.15f}},
    {{"abdomen"}, PresetChannel::YScale, {1.66f, 1.02f, 1.1514f, 1.14f, 0.912f, 1.0f, 1.045f, 1.325f}},
    {{"abdomen"}, PresetChannel::ZScale, {1.34f, 0.95f, 1.0f, 1.0f, 0.95f, 1.0f, 0.9f, 1.15f}},
    {{"hip"}, PresetChannel::Scale, {1.0f, 1.0f, 1.0f, 1.0f, 0.9f, 1.0f, 1.0f, 1.0f}},
    {{"hip"}, PresetChannel::XScale, {1.387f, 0.98f, 1.05f, 1.05f, 0.88f, 1.0f, 0.91f, 1.0f}},
    {{"hip"}, PresetChannel::YScale, {0.87f, 0.71f, 0.909f, 0.9f, 0.96f, 1.0f, 0.99f, 1.0f}},
    {{"hip"}, PresetChannel::ZScale, {1.39f, 0.96f, 1.0f, 1.0f, 0.95f, 1.0f, 1.0f, 1.0f}},
    {{"lThigh", "rThigh"}, PresetChannel::XScale, {0.9215f, 0.77f, 0.82f, 0.82f, 0.75f, 1.0f, 0.92f, 1.15f}},
    {{"lThigh", "rThigh"}, PresetChannel::YScale, {0.77f, 0.94f, 1.1514f, 1.14f, 0.912f, 1.0f, 1.1f, 1.06f}},
    {{"lThigh", "rThigh"}, PresetChannel::ZScale, {1.0f, 0.75f, 0.8f, 0.8f, 0.84f, 1.0f, 1.0f, 1.0f}},
    {{"lShin", "rShin"}, PresetChannel::XScale, {1.2065f, 0.87f, 0.87f, 0.87f, 0.79f, 1.0f, 0.96f, 1.15f}},
    {{"lShin", "rShin"}, PresetChannel::YScale, {0.66f, 0.64f, 0.8282f, 0.82f, 0.864f, 1.0f, 1.045f, 1.06f}},
    {{"lShin", "rShin"}, PresetChannel::ZScale, {0.93f, 0.8f, 0.7f, 0.7f, 0.9f, 1.0f, 1.0f, 1.0f}},
    {{"lShldr", "rShldr"}, PresetChannel::Scale, {1.0f, 1.0f, 1.0f, 1.0f, 0.98f, 1.0f, 1.0f, 1.0f}},
    {{"lShldr", "rShldr"}, PresetChannel::XScale, {0.95f, 0.95f, 1.04f, 0.97f, 0.95f, 1.0f, 1.0f, 1.0f}},
    {{"lShldr", "rShldr"}, PresetChannel::YScale, {1.0f, 0.93f, 0.7777f, 0.84f, 0.8f, 1.0f, 0.858f, 1.06f}},
    {{"lShldr", "rShldr"}, PresetChannel::ZScale, {1.0f, 0.7f, 0.74f, 0.77f, 0.8f, 1.0f, 0.78f, 1.15f}},
    {{"lForeArm", "rForeArm"}, PresetChannel::Scale, {1.0f, 0.95f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    {{"lForeArm", "rForeArm"}, PresetChannel::XScale, {0.684f, 0.72f, 0.85f, 0.99f, 0.9f, 1.0f, 1.06f, 1.0f}},
    {{"lForeArm", "rForeArm"}, PresetChannel::YScale, {1.09f, 0.81f, 0.8585f, 0.77f, 0.75f, 1.0f, 0.891f, 1.06f}},
    {{"lForeArm", "rForeArm"}, PresetChannel::ZScale, {1.21f, 0.85f, 0.74f, 0.74f, 0.75f, 1.14f, 0.81f, 1.2f}},
    {{"lHand", "rHand"}, PresetChannel::Scale, {1.0f, 1.0f, 1.0f, 0.8f, 0.87f, 1.0f, 0.91f, 1.0f}},
    {{"lHand", "rHand"}, PresetChannel::XScale, {0.665f, 0.65f, 0.89f, 0.76f, 0.91f, 1.0f, 0.88f, 1.0f}},
    {{"lHand", "rHand"}, PresetChannel::YScale, {1.6f, 0.75f, 1.0908f, 0.97f, 0.9216f, 1.0f, 1.034f, 1.0f}},
    {{"lHand", "rHand"}, PresetChannel::ZScale, {1.08f, 0.7f, 0.73f, 0.73f, 1.0f, 1.0f, 0.85f, 1.0f}},
    {{"lFoot", "rFoot"}, PresetChannel::XScale, {1.349f, 1.1f, 1.08f, 1.08f, 0.9f, 1.0f, 1.0f, 1.0f}},
    {{"lFoot", "rFoot"}, PresetChannel::YScale, {1.14f, 0.91f, 1.1514f, 1.14f, 0.8448f, 1.0f, 1.0f, 1.0f}},
    {{"lFoot", "rFoot"}, PresetChannel::ZScale, {0.79f, 0.84f, 0.9f, 0.9f, 0.85f, 1.0f, 1.0f, 1.0f}},
};

// The column of a preset id; -1 for any other id (the neutral one too).
int32_t HeightPresetColumnOf(int32_t presetId);
// The value a preset gives a part's channel (column -1: the neutral value).
float HeightPresetValue(const char* part, PresetChannel channel, int32_t column);

// The standard parts a preset scales after "BODY", in the order they are set.
inline constexpr int32_t kPresetPartCount = 19;
inline constexpr const char* kPresetParts[kPresetPartCount] = {
    "head",   "neck",     "chest", "lCollar", "rCollar", "abdomen", "hip",      "lThigh", "lShin", "lShldr",
    "lForeArm", "lHand", "lFoot", "rThigh",  "rShin",   "rShldr",  "rForeArm", "rHand",  "rFoot"};

// --- Per-part channels -----------------------------------------------------

// The five scale channels as values and initial values / values only; then
// the actor's hierarchy is updated. Nothing for a null actor.
void SetBodyPartScales(Actor* actor, float scale, float xScale, float yScale, float zScale, float taper);
void SetBodyPartScaleValues(Actor* actor, float scale, float xScale, float yScale, float zScale, float taper);
// The five values; a missing channel leaves its output unchanged.
void GetBodyPartScales(const Actor* actor, float* scale, float* xScale, float* yScale, float* zScale, float* taper);
// The rotation channels of kinds 1, 2 and 3, where they exist; then the
// hierarchy is updated.
void SetBodyPartRotations(Actor* actor, float x, float y, float z);
void GetBodyPartRotations(const Actor* actor, float* x, float* y, float* z);

// --- Records ---------------------------------------------------------------

// The parts of both records, in record order.
inline constexpr int32_t kRecordPartCount = 17;
inline constexpr const char* kRecordParts[kRecordPartCount] = {
    "head",   "neck",   "chest",  "abdomen", "hip",      "lThigh",   "rThigh", "lShin", "rShin",
    "lFoot",  "rFoot",  "lShldr", "rShldr",  "lForeArm", "rForeArm", "lHand",  "rHand"};
inline constexpr int32_t kRecordLeadingBytes = 262;

struct PartScales {
    float xScale = 1.0f;
    float yScale = 1.0f;
    float zScale = 1.0f;
    float scale = 1.0f;
};

// A figure's proportions. The fields are natural-aligned: the first float
// follows the leading block at offset 264.
struct ProportionRecord {
    uint8_t leading[kRecordLeadingBytes] = {};  // not used here
    float bodyYTran = 0.0f;                      // read only
    PartScales parts[kRecordPartCount];
    float tapers[kRecordPartCount] = {};
    PartScales body;
};

struct PartRotation {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// A figure's pose: the rotations of the standard parts and the "BODY"'s
// rotation and translation.
struct PoseRecord {
    uint8_t leading[kRecordLeadingBytes] = {};  // not used here
    PartRotation parts[kRecordPartCount];
    PartRotation body;
    int32_t figureIdA = 0;  // read only
    int32_t figureIdB = 0;  // read only
    float bodyXTran = 0.0f;
    float bodyYTran = 0.0f;
    float bodyZTran = 0.0f;
};
