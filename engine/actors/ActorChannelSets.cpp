// Standard channel sets and channel-wide operations: the default channels of
// a new light or actor, the standard channels of a figure's root, resetting
// the transform channels, the channel hooks run over every channel, hiding
// the translations, static key tracks, the two remembered channel pairs and
// the parameter list of the old scene layout.
#include <cstring>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorKinds.h"
#include "engine/actors/ActorRecipes.h"
#include "engine/channels/Channel.h"
#include "engine/channels/KeyTrack.h"
#include "base/FixedField.h"
#include "engine/fileio/FileStream.h"
#include "engine/math/EulerAngles.h"
#include "engine/math/MatrixRotation.h"
#include "engine/names/LocalizedNames.h"
#include "engine/names/NameTranslation.h"
#include "engine/port/DynArray.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

namespace {

// Goes into each recipe RecipeFor makes, but the recipe's setMinimum flag is true only for the
// scale rows.
constexpr float kSetScaleMinimum = 0.001f;
constexpr float kSetScaleTracking = 0.004f;
constexpr float kSetTranslationTracking = 0.002f;

struct RotationAxis {
    char letter;
    TypeCode code;
    const char* internalName;
    int32_t kind;
};

constexpr RotationAxis kRotationAxes[] = {
    {'x', kRotateXChannelCode, "xrot", 1},
    {'y', kRotateYChannelCode, "yrot", 2},
    {'z', kRotateZChannelCode, "zrot", 3},
};

// Matches lower-case letters only. Any other letter gives nullptr, which CreateDefaultChannels
// takes as a position to skip.
const RotationAxis* AxisFor(char letter) {
    for (const RotationAxis& axis : kRotationAxes)
        if (axis.letter == letter) return &axis;
    return nullptr;
}

// One row of a channel set: the class, the name (an entry of the channel
// name list, with its file form), the kind and the values.
struct ChannelSetRow {
    TypeCode code;
    int16_t nameEntry;
    const char* fileForm;
    int32_t kind;
    float value;  // at every key, and the initial value
    float tracking;
    // Set on the rows whose value is 1, clear on the rotations and translations, which have to
    // reach zero and below.
    bool scaleMinimum;
};

// Turns a table row into a recipe. One tracking number fills both scales, and one value serves as
// current and initial value. The display name is left alone, so a caller that wants one sets it
// afterwards.
ChannelRecipe RecipeFor(const ChannelSetRow& row) {
    ChannelRecipe recipe;
    recipe.code = row.code;
    recipe.internalName = row.fileForm;
    recipe.kind = row.kind;
    recipe.value = row.value;
    recipe.initValue = row.value;
    recipe.trackingScale = row.tracking;
    recipe.secondScale = row.tracking;
    recipe.setMinimum = row.scaleMinimum;
    recipe.minimum = kSetScaleMinimum;
    return recipe;
}

constexpr ChannelSetRow kDefaultScales[] = {
    {kScaleChannelCode, kScaleEntry, "scale", 10, 1.0f, kSetScaleTracking, true},
    {kScaleXChannelCode, kXScaleEntry, "xScale", 7, 1.0f, kSetScaleTracking, true},
    {kScaleYChannelCode, kYScaleEntry, "yScale", 8, 1.0f, kSetScaleTracking, true},
    {kScaleZChannelCode, kZScaleEntry, "zScale", 9, 1.0f, kSetScaleTracking, true},
};

// The rotations apply in the order y, x, z.
constexpr ChannelSetRow kStandardChannels[] = {
    {kPropagatingScaleChannelCode, kScaleEntry, "scale", 10, 1.0f, kSetScaleTracking, true},
    {0x80021, kXScaleEntry, "xScale", 7, 1.0f, kSetScaleTracking, true},
    {0x80022, kYScaleEntry, "yScale", 8, 1.0f, kSetScaleTracking, true},
    {0x80023, kZScaleEntry, "zScale", 9, 1.0f, kSetScaleTracking, true},
    {kRotateYChannelCode, kYrotEntry, "yrot", 2, 0.0f, 1.0f, false},
    {kRotateXChannelCode, kXrotEntry, "xrot", 1, 0.0f, 1.0f, false},
    {kRotateZChannelCode, kZrotEntry, "zrot", 3, 0.0f, 1.0f, false},
    {kTranslateXChannelCode, kXtranEntry, "xtran", 4, 0.0f, kSetTranslationTracking, false},
    {kTranslateYChannelCode, kYtranEntry, "ytran", 5, 0.0f, kSetTranslationTracking, false},
    {kTranslateZChannelCode, kZtranEntry, "ztran", 6, 0.0f, kSetTranslationTracking, false},
};

// Same order as the names in ResetTranslationChannels, which uses one index for both arrays.
constexpr int32_t kTranslationKinds[3] = {4, 5, 6};

// Accepts null, so the reset methods can pass the result of a lookup straight in and a missing
// channel is simply passed over.
void SetChannel(Channel* c, float v, bool allKeys) {
    if (!c) return;
    if (allKeys)
        c->SetValueAtAllKeys(v);
    else
        c->SetValue(v);
}

// The parameter list's tokens are at most 31 characters.
constexpr uint32_t kParameterTokenBytes = 32;
constexpr char kParameterType[] = "PARM";

// Kinds of the parameter names that have no channel of that name.
struct ParameterKind {
    int16_t nameEntry;  // 0: the name is compared as it is
    const char* name;
    int32_t kind;
};

// The dolly names share kinds 4 to 6 with the translations, so an entry named dollyY can end up in
// the channel of kind 5.
constexpr ParameterKind kParameterKinds[] = {
    {kXrotEntry, "xrot", 1},  {kYrotEntry, "yrot", 2},  {kZrotEntry, "zrot", 3},  {kXtranEntry, "xtran", 4},
    {kYtranEntry, "ytran", 5}, {kZtranEntry, "ztran", 6}, {0, "dollyX", 4},        {0, "dollyY", 5},
    {0, "dollyZ", 6},          {kScaleEntry, "scale", 10},
};

// Compares exact, case-sensitive text. Entries with a name number are compared in their localised
// form, because ReadParameterList passes a name it has already localised. Zero means no match, so
// no entry of the table may use kind 0.
int32_t ParameterKindOf(const char* name) {
    for (const ParameterKind& entry : kParameterKinds) {
        const char* text = entry.nameEntry ? LocalizedChannelName(entry.nameEntry, entry.name) : entry.name;
        if (std::strcmp(text, name) == 0) return entry.kind;
    }
    return 0;
}

}  // namespace

// Channel sets.

void Actor::CreateDefaultChannels(const char* axisOrder, const char* scaleName, const char* rotName0,
                                  const char* rotName1, const char* rotName2) {
    const char* const rotationNames[3] = {rotName0, rotName1, rotName2};
    // A display name belongs to a position, not to an axis: with the order "yxz", rotName0 goes to
    // the y rotation and rotName1 to x. An unknown letter still uses up its position and name. A
    // null order makes no rotations, and a short one stops at its end.
    for (int i = 0; i < 3 && axisOrder && axisOrder[i] != '\0'; ++i) {
        const RotationAxis* axis = AxisFor(axisOrder[i]);
        if (!axis) continue;
        ChannelRecipe rotation;
        rotation.code = axis->code;
        rotation.internalName = axis->internalName;
        rotation.kind = axis->kind;
        rotation.displayName = rotationNames[i];
        AddRecipeChannel(this, rotation);
    }
    // A light stops here with its rotations and gets no scale channels.
    if (GetTypeCode() == kLightCode) return;
    for (const ChannelSetRow& row : kDefaultScales) {
        ChannelRecipe scale = RecipeFor(row);
        // Only the overall scale, kind 10, shows the caller's name; the three axis scales show
        // their localised names. The internal name stays the file form that RecipeFor set.
        scale.displayName = row.kind == 10 ? scaleName : LocalizedChannelName(row.nameEntry, row.fileForm);
        AddRecipeChannel(this, scale);
    }
}

// Adds the rows from top to bottom, so moving a row in kStandardChannels changes the order in
// which the channels are added.
void Actor::CreateStandardChannels() {
    for (const ChannelSetRow& row : kStandardChannels) {
        ChannelRecipe recipe = RecipeFor(row);
        // Both names are the localised one.
        recipe.internalName = LocalizedChannelName(row.nameEntry, row.fileForm);
        AddRecipeChannel(this, recipe);
    }
}

// Resetting.

void Actor::ResetTranslationChannels(bool allKeys) {
    const char* const names[3] = {"xtran", "ytran", "ztran"};
    for (int k = 0; k < 3; ++k) {
        // The name wins over the kind. A translation channel that goes by another name is still
        // reached through its kind, 4, 5 or 6.
        Channel* c = FindChannelByName(names[k]);
        SetChannel(c ? c : FindChannelByKind(kTranslationKinds[k]), 0.0f, allKeys);
    }
}

// Brings the figure back to neutral: translations and rotations to 0, scales to 1. With allKeys
// the whole animation is flattened, otherwise a single SetValue is made on each channel.
void Actor::ResetTransformChannels(bool allKeys) {
    ResetTranslationChannels(allKeys);
    for (int32_t kind : {7, 8, 9, 10}) SetChannel(FindChannelByKind(kind), 1.0f, allKeys);
    for (int32_t kind : {1, 2, 3}) SetChannel(FindChannelByKind(kind), 0.0f, allKeys);
}

// Channel hooks.

#define VORIZ_CHANNEL_HOOK(Number) \
    void Actor::RunChannelHook##Number() { ForEachChannelIn(channels, [](Channel* c) { c->Hook##Number(); }); }
// Number 4 is left out of this series because RunChannelHook4 is written out below, with a memory
// check and a result.
VORIZ_CHANNEL_HOOK(1)
VORIZ_CHANNEL_HOOK(2)
VORIZ_CHANNEL_HOOK(3)
VORIZ_CHANNEL_HOOK(5)
VORIZ_CHANNEL_HOOK(6)
VORIZ_CHANNEL_HOOK(7)
VORIZ_CHANNEL_HOOK(8)
#undef VORIZ_CHANNEL_HOOK

bool Actor::RunChannelHook4() {
    // The flag is tested before each channel, so once memory has run out the remaining channels
    // are passed over. A flag that is already set on entry skips every hook and makes the result
    // false.
    ForEachChannelIn(channels, [](Channel* c) {
        if (!OutOfMemoryFlag()) c->Hook4();
    });
    // The actor's own key track is no channel, so the loop above does not reach it. Without a
    // current movie its length stays as it is.
    if (keyTrack) {
        if (const MovieInfo* movie = CurrentMovieInfo()) keyTrack->FitToFrameCount(movie->GetFrameCount());
    }
    MarkChanged();
    return OutOfMemoryFlag() == 0;
}

// Visibility and static tracks.

void Actor::HideTranslationChannels() {
    for (int32_t kind : kTranslationKinds)
        if (Channel* c = FindChannelByKind(kind)) c->SetHidden(true);
}

// Undoes HideTranslationChannels, and also shows a translation channel that was hidden for some
// other reason, since no earlier state is kept.
void Actor::ShowTranslationChannels() {
    for (int32_t kind : kTranslationKinds)
        if (Channel* c = FindChannelByKind(kind)) c->SetHidden(false);
}

// Looks at the channels' tracks only; the actor's own track, which SetKeyTracksStatic switches
// too, does not count here.
bool Actor::AnyKeyTrackStatic() const {
    bool any = false;
    ForEachChannelIn(channels, [&any](const Channel* c) { any = any || (c->keyTrack && c->keyTrack->IsStatic()); });
    return any;
}

void Actor::SetKeyTracksStatic(bool on) {
    // Values are captured only on the change from no static track to static ones. If one track is
    // static already, the value fields stay as they are, so a repeated call does not replace the
    // held values.
    if (on && !AnyKeyTrackStatic()) {
        // A static track answers the channel's value field: it takes the
        // current value without the value operations.
        if (scene) scene->readingValues = 1;
        // Reads each channel into its own value field. This has to finish before the tracks are
        // switched below, because a static track would answer with the old content of that field.
        ForEachChannelIn(channels, [](Channel* c) { c->GetValue(&c->value); });
        if (scene) scene->readingValues = 0;
    }
    if (keyTrack) keyTrack->SetStatic(on);
    ForEachChannelIn(channels, [on](Channel* c) {
        if (c->keyTrack) c->keyTrack->SetStatic(on);
    });
}

// Channel pairs.

void Actor::SetChannelRefA(int32_t kind1, int32_t kind2) {
    channelRefA[0] = kind1;
    channelRefA[1] = kind2;
}

void Actor::SetChannelRefB(int32_t kind1, int32_t kind2) {
    channelRefB[0] = kind1;
    channelRefB[1] = kind2;
}

// Looks the channels up at the time of the call. Either output may be null if the caller wants
// only one, and a result can be null when the actor has no channel of that kind.
void Actor::GetChannelRefA(Channel** channel1, Channel** channel2) const {
    if (channel1) *channel1 = FindChannelByKind(channelRefA[0]);
    if (channel2) *channel2 = FindChannelByKind(channelRefA[1]);
}

void Actor::GetChannelRefB(Channel** channel1, Channel** channel2) const {
    if (channel1) *channel1 = FindChannelByKind(channelRefB[0]);
    if (channel2) *channel2 = FindChannelByKind(channelRefB[1]);
}

// The parameter list of the old scene layout.

int32_t Actor::ReadParameterList(FileStream* stream) {
    if (!stream) return -1;
    int32_t count = 0;
    if (!stream->ReadLong(&count)) return -1;

    // The first entry of each rotation axis, in read order.
    int32_t readOrder[3] = {};
    Channel* rotation[3] = {};
    int32_t recorded = 0;
    for (int32_t entry = 0; entry < count; ++entry) {
        char type[kParameterTokenBytes];
        char name[kParameterTokenBytes];
        if (!stream->ReadToken(type, sizeof type) || !stream->ReadToken(name, sizeof name)) return -1;
        // A name without a loaded localised form keeps its file form.
        char localName[kLocalizedNameBytes];
        CanonicalToLocalPartName(name, localName, sizeof localName);
        if (localName[0] == '\0') CopyToField(localName, name);
        if (std::strcmp(type, kParameterType) != 0) continue;

        // Tries the name first, then the kind: a dollyX entry on an actor without such a channel
        // gives kind 4 and lands in its x translation.
        Channel* c = FindChannelByName(localName);
        if (!c) {
            const int32_t kind = ParameterKindOf(localName);
            if (kind) c = FindChannelByKind(kind);
        }
        if (!c) {
            // The values of an unknown parameter still have to be read past, or the next entry's
            // type would be taken from the middle of them.
            if (SkipLegacyValues(stream) != 0) return -1;
            continue;
        }
        if (c->ReadLegacyValues(stream) != 0) return -1;
        // Kinds 1 to 3 become axes 0 to 2. Entries read as yrot, xrot, zrot give readOrder 1, 0,
        // 2. A second entry for an axis changes the channel's value but not its place in the
        // order.
        if (c->kind >= 1 && c->kind <= 3 && !rotation[c->kind - 1] && recorded < 3) {
            rotation[c->kind - 1] = c;
            readOrder[recorded++] = c->kind - 1;
        }
    }

    int32_t order[3];
    GetRotationOrder(order, nullptr, nullptr, nullptr);
    // Angles mean a different pose when applied in another order, so they are converted only if
    // the orders differ. With fewer than three axes read, the file's order is not fully known and
    // the angles stay as read.
    if (recorded == 3 && (order[0] != readOrder[0] || order[1] != readOrder[1] || order[2] != readOrder[2])) {
        float angle[3];  // by axis
        for (int axis = 0; axis < 3; ++axis) rotation[axis]->GetValue(&angle[axis]);
        Matrix4 m;
        MatIdentity(m);
        Matrix4 turn;
        // Builds the pose the file meant by taking the turns in the file's order, with the angles
        // changed from degrees to radians.
        for (int32_t axis : readOrder)
            MatMultiply(m, MatRotateAxis("xyz"[axis], angle[axis] * kDegToRad, turn), m);
        float turned[3] = {angle[order[0]], angle[order[1]], angle[order[2]]};  // by order position
        MatToEulerOrder(m, turned, order, angle[0], angle[1], angle[2]);
        // Position k belongs to axis order[k]: with the order 1, 0, 2, turned[0] goes to the y
        // rotation.
        for (int k = 0; k < 3; ++k) rotation[order[k]]->SetValue(turned[k]);
    }
    UpdateHierarchy();
    return 0;
}
