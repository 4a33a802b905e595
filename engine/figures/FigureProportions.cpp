// Height presets and body proportions: the preset table applied to the
// standard body parts, the proportion and pose records, and keeping the
// feet on their height when the proportions change.
#include "engine/figures/FigureProportions.h"

#include <cstring>

#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/figures/Figure.h"
#include "engine/math/Matrix4.h"
#include "engine/names/NameTranslation.h"
#include "engine/scene/FixedText.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/SceneState.h"

namespace {

// Told to the owner when the guides follow a new preset, and when the
// proportions or the pose of the figure changed.
constexpr int32_t kMessageGuidesRebuilt = 1288;
constexpr int32_t kMessageFigurePosed = 1072;

constexpr const char* kBreastSizeName = "BreastSize";
// The channels of a part's proportions, in the order of the helpers' values.
constexpr const char* kPartScaleChannels[5] = {"scale", "xScale", "yScale", "zScale", "taper"};

// A part or channel name in its localised form; the file form while no
// localised text is loaded for it.
struct LocalName {
    // The member initialiser zeroes text before this body runs, so the first byte can be tested
    // even if the call wrote nothing.
    explicit LocalName(const char* canonical) {
        CanonicalToLocalPartName(canonical, text, sizeof text);
        if (text[0] == '\0') CopyFixedText(text, canonical);
    }
    char text[kObjectNameBytes] = {};
};

// A standard part by the display name of its localised form; the collars
// are tried as written first.
Actor* FindStandardPart(const Figure& figure, const char* canonical) {
    if (std::strcmp(canonical, "lCollar") == 0 || std::strcmp(canonical, "rCollar") == 0) {
        if (Actor* a = figure.FindActorByDisplayName(canonical)) return a;
    }
    // The temporary lives until the end of the full expression, so its text is valid during the
    // lookup but must not be kept in a pointer.
    return figure.FindActorByDisplayName(LocalName(canonical).text);
}

float NeutralValue(PresetChannel channel) {
    return channel == PresetChannel::YTran || channel == PresetChannel::BreastSize ? 0.0f : 1.0f;
}

bool RowNames(const HeightPresetRow& row, const char* part) {
    // Rows that name fewer than three parts leave the remaining pointers null, and strcmp must not
    // see those.
    for (const char* name : row.parts)
        if (name && std::strcmp(name, part) == 0) return true;
    return false;
}

void SetNamedValueAndInit(Actor* actor, const char* canonical, float value) {
    const LocalName name(canonical);
    actor->SetChannelValueByName(name.text, value);
    actor->SetChannelInitValueByName(name.text, value);
}

void SetNamedValue(Actor* actor, const char* canonical, float value) {
    actor->SetChannelValueByName(LocalName(canonical).text, value);
}

void GetNamedValue(const Actor* actor, const char* canonical, float* value) {
    actor->GetChannelValueByName(LocalName(canonical).text, value);
}

// The figure's own scene is asked first; the current movie serves for a figure without a scene or
// whose scene has no movieInfo.
bool HasMovie(const Figure& figure) {
    return (figure.scene && figure.scene->movieInfo) || CurrentMovieInfo();
}

void MarkFigureChanged(Figure& figure) {
    if (figure.scene) figure.scene->MarkFigureChanged(&figure);
}

}  // namespace

// Columns follow rising height, not rising ids, so an index cannot be computed from the id: 1148
// is column 4 and 1152 is column 0.
int32_t HeightPresetColumnOf(int32_t presetId) {
    for (int32_t k = 0; k < kHeightPresetColumnCount; ++k)
        if (kHeightPresetColumns[k].id == presetId) return k;
    return -1;
}

float HeightPresetValue(const char* part, PresetChannel channel, int32_t column) {
    // This check keeps the index into row.values in range and turns the -1 of an unknown id into
    // neutral values. For column 0, "chest" with XScale gives 1.0545, while "chest" with Scale has
    // no row and gives 1.
    if (column < 0 || column >= kHeightPresetColumnCount) return NeutralValue(channel);
    for (const HeightPresetRow& row : kHeightPresetRows)
        if (row.channel == channel && RowNames(row, part)) return row.values[column];
    return NeutralValue(channel);
}

// --- Per-part channels -------------------------------------------------------

namespace {

// The values must stand in the order of kPartScaleChannels, as they are paired by index alone. The
// hierarchy is updated once, after all five are written.
void SetScaleChannels(Actor* actor, const float values[5], bool withInitValues) {
    if (!actor) return;
    for (int32_t k = 0; k < 5; ++k) {
        if (withInitValues)
            SetNamedValueAndInit(actor, kPartScaleChannels[k], values[k]);
        else
            SetNamedValue(actor, kPartScaleChannels[k], values[k]);
    }
    actor->UpdateHierarchy();
}

}  // namespace

void SetBodyPartScales(Actor* actor, float scale, float xScale, float yScale, float zScale, float taper) {
    const float values[5] = {scale, xScale, yScale, zScale, taper};
    SetScaleChannels(actor, values, true);
}

void SetBodyPartScaleValues(Actor* actor, float scale, float xScale, float yScale, float zScale, float taper) {
    const float values[5] = {scale, xScale, yScale, zScale, taper};
    SetScaleChannels(actor, values, false);
}

void GetBodyPartScales(const Actor* actor, float* scale, float* xScale, float* yScale, float* zScale, float* taper) {
    if (!actor) return;
    float* out[5] = {scale, xScale, yScale, zScale, taper};
    for (int32_t k = 0; k < 5; ++k) GetNamedValue(actor, kPartScaleChannels[k], out[k]);
}

void SetBodyPartRotations(Actor* actor, float x, float y, float z) {
    if (!actor) return;
    const float values[3] = {x, y, z};
    // The three rotation kinds are consecutive, so kKindRotateX + k pairs x, y and z with their
    // channels without going through localised names.
    for (int32_t k = 0; k < 3; ++k)
        if (Channel* c = actor->FindChannelByKind(kKindRotateX + k)) c->SetValue(values[k]);
    actor->UpdateHierarchy();
}

void GetBodyPartRotations(const Actor* actor, float* x, float* y, float* z) {
    if (!actor) return;
    float* out[3] = {x, y, z};
    for (int32_t k = 0; k < 3; ++k)
        if (Channel* c = actor->FindChannelByKind(kKindRotateX + k)) c->GetValue(out[k]);
}

// --- Height presets ------------------------------------------------------------

bool Figure::ApplyHeightPreset(int32_t presetId) {
    const int32_t column = HeightPresetColumnOf(presetId);
    // An unknown id leaves canonType alone but still resets the parts below to neutral values. Id
    // 1152 finds column 0: canonType becomes 4, and the body gets a ytran of -0.326 and a scale of
    // 0.35.
    if (column >= 0) canonType = kHeightPresetColumns[column].canonType;
    auto value = [column](const char* part, PresetChannel channel) {
        return HeightPresetValue(part, channel, column);
    };
    if (Actor* body = FindStandardPart(*this, kBodyActorName)) {
        SetNamedValueAndInit(body, "ytran", value(kBodyActorName, PresetChannel::YTran));
        SetNamedValueAndInit(body, "scale", value(kBodyActorName, PresetChannel::Scale));
        // No table row covers the body's axis scales, so they are set to 1 outright; otherwise
        // values left by ApplyProportions would distort the new preset.
        SetNamedValueAndInit(body, "xScale", 1.0f);
        SetNamedValueAndInit(body, "yScale", 1.0f);
        SetNamedValueAndInit(body, "zScale", 1.0f);
        body->UpdateHierarchy();
    }
    for (const char* part : kPresetParts) {
        Actor* actor = FindStandardPart(*this, part);
        if (!actor) continue;
        if (std::strcmp(part, "chest") == 0) {
            // This channel goes by its literal name, so it bypasses the helpers, which would look
            // up a localised one.
            const float breasts = value(part, PresetChannel::BreastSize);
            actor->SetChannelValueByName(kBreastSizeName, breasts);
            actor->SetChannelInitValueByName(kBreastSizeName, breasts);
        }
        SetBodyPartScales(actor, value(part, PresetChannel::Scale), value(part, PresetChannel::XScale),
                          value(part, PresetChannel::YScale), value(part, PresetChannel::ZScale), 0.0f);
    }
    // The guides are rebuilt only once all parts have their new scales. The result tells whether
    // the guide box was built, not whether any part was found.
    BuildHeadGuides();
    NotifyOwner(kMessageGuidesRebuilt, 0);
    return BuildGuideBox() != 0;
}

// Exact comparison of floats works here because ApplyHeightPreset copies canonType from this same
// table. A value that matches no column reports the last id, 1156.
int32_t Figure::HeightPresetId() const {
    for (const HeightPresetColumn& column : kHeightPresetColumns)
        if (canonType == column.canonType) return column.id;
    return kLastHeightPresetId;
}

// --- Records -------------------------------------------------------------------

void Figure::ApplyProportions(const ProportionRecord& record) {
    Actor* body = FindStandardPart(*this, kBodyActorName);
    if (!body || !HasMovie(*this)) return;
    MarkFigureChanged(*this);
    float lowest = kNoLowestPoint;
    // The height must be measured before any scale changes, because MoveLowestPointTo below brings
    // the rescaled figure back to it.
    LowestPoint(&lowest);
    SetNamedValue(body, "scale", record.body.scale);
    SetNamedValue(body, "xScale", record.body.xScale);
    SetNamedValue(body, "yScale", record.body.yScale);
    SetNamedValue(body, "zScale", record.body.zScale);
    // The collars are not among the record's parts, so they keep the scales they had. Parts the
    // figure lacks arrive as null and are skipped by the helper.
    for (int32_t k = 0; k < kRecordPartCount; ++k) {
        const PartScales& s = record.parts[k];
        // PartScales stores scale last while the helper takes it first, so the fields are passed
        // one by one.
        SetBodyPartScaleValues(FindStandardPart(*this, kRecordParts[k]), s.scale, s.xScale, s.yScale, s.zScale,
                               record.tapers[k]);
    }
    MarkFigureChanged(*this);
    // Only the scales of the record are applied; its bodyYTran is not used, since the vertical
    // position follows from the measured height.
    MoveLowestPointTo(lowest);
    MarkFigureChanged(*this);
    NotifyOwner(kMessageFigurePosed, 0);
}

// Missing parts and channels leave their fields untouched, so a freshly made record reports scales
// of 1 and tapers of 0 for them.
void Figure::ReadProportions(ProportionRecord& record) const {
    if (const Actor* body = FindStandardPart(*this, kBodyActorName)) {
        GetNamedValue(body, "ytran", &record.bodyYTran);
        GetNamedValue(body, "scale", &record.body.scale);
        GetNamedValue(body, "xScale", &record.body.xScale);
        GetNamedValue(body, "yScale", &record.body.yScale);
        GetNamedValue(body, "zScale", &record.body.zScale);
    }
    for (int32_t k = 0; k < kRecordPartCount; ++k) {
        PartScales& s = record.parts[k];
        GetBodyPartScales(FindStandardPart(*this, kRecordParts[k]), &s.scale, &s.xScale, &s.yScale, &s.zScale,
                          &record.tapers[k]);
    }
}

void Figure::ApplyPose(const PoseRecord& record) {
    Actor* body = FindStandardPart(*this, kBodyActorName);
    if (!body || !HasMovie(*this)) return;
    MarkFigureChanged(*this);
    SolveInkyChains(nullptr);
    SetNamedValue(body, "xtran", record.bodyXTran);
    SetNamedValue(body, "ytran", record.bodyYTran);
    SetNamedValue(body, "ztran", record.bodyZTran);
    for (int32_t k = 0; k < kRecordPartCount; ++k) {
        const PartRotation& r = record.parts[k];
        SetBodyPartRotations(FindStandardPart(*this, kRecordParts[k]), r.x, r.y, r.z);
    }
    // The hierarchy update inside this call comes after the three translations above, which were
    // written without updating the body.
    SetBodyPartRotations(body, record.body.x, record.body.y, record.body.z);
    GetSceneState().SceneUpdateHold = 0;
    MarkFigureChanged(*this);
    NotifyOwner(kMessageFigurePosed, 0);
}

void Figure::ReadPose(PoseRecord& record) const {
    for (int32_t k = 0; k < kRecordPartCount; ++k) {
        PartRotation& r = record.parts[k];
        GetBodyPartRotations(FindStandardPart(*this, kRecordParts[k]), &r.x, &r.y, &r.z);
    }
    const Actor* body = FindStandardPart(*this, kBodyActorName);
    if (body) {
        GetBodyPartRotations(body, &record.body.x, &record.body.y, &record.body.z);
        GetNamedValue(body, "xtran", &record.bodyXTran);
        GetNamedValue(body, "ytran", &record.bodyYTran);
        GetNamedValue(body, "ztran", &record.bodyZTran);
    }
    record.figureIdA = figureIdA;
    record.figureIdB = figureIdB;
}

// --- Keeping the feet down -----------------------------------------------------

void Figure::MoveLowestPointTo(float height) {
    float lowest = kNoLowestPoint;
    LowestPoint(&lowest);
    const Actor* body = FindStandardPart(*this, kBodyActorName);
    // The shift goes to the body's children and not to the body, whose own translation channels
    // therefore keep their values.
    if (!body || !body->children) return;
    // The offset is the target minus the present height: with a target of 0 and a lowest point at
    // -0.2, everything rises by 0.2. List positions in the loop below count from 1.
    const Vec3 offset{0.0f, height - lowest, 0.0f};
    for (int32_t i = 1; i <= body->children->Count(); ++i) {
        auto* child = static_cast<Actor*>(body->children->GetAt(i));
        Actor* p = child ? child->parent : nullptr;
        if (!p) continue;
        Matrix4 w;
        MatMultiply(p->geometryMatrix, p->worldMatrix, w);
        // The offset is a displacement, not a point, so the parent's translation must not enter
        // into it. Only rotation and scale are undone: under an unrotated parent scaled evenly by
        // 2, a rise of 0.2 becomes 0.1 in the child's channels.
        w[12] = w[13] = w[14] = 0.0f;
        Matrix4 inverse;
        // A parent scaled to nothing has no inverse: its child stays put
        // rather than taking the half-reduced matrix's nonsense.
        if (MatInvert(4, w.m, inverse.m) != kMatInvertDone) continue;
        Vec3 local;
        MatTransformPoints(&offset, &local, 1, inverse);
        // The shift is added to the present translation, so the child's sideways position
        // survives; the zeros stand in for channels that cannot be read.
        float t[3] = {0.0f, 0.0f, 0.0f};
        GetNamedValue(child, "xtran", &t[0]);
        GetNamedValue(child, "ytran", &t[1]);
        GetNamedValue(child, "ztran", &t[2]);
        SetNamedValue(child, "xtran", t[0] + local.x);
        SetNamedValue(child, "ytran", t[1] + local.y);
        SetNamedValue(child, "ztran", t[2] + local.z);
        child->KeyChannelsAtCurrentFrame(false);
        // Only the child's subtree changed; bringing the parent's whole
        // subtree up to date once per child would cost the square of the
        // children.
        child->UpdateHierarchy();
    }
}
