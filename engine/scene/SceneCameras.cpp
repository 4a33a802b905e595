// The standard cameras: attaching the face, hand and posing cameras to
// their body parts, the code of the current camera, and a new spot light
// with its shadow camera.
#include "engine/actors/Actor.h"
#include "engine/actors/ActorRecipes.h"
#include "engine/channels/Channel.h"
#include "engine/figures/Figure.h"
#include "engine/figures/Props.h"
#include "engine/math/RandomNumbers.h"
#include "engine/names/LocalizedNames.h"
#include "engine/port/IndexedString.h"
#include "engine/scene/FixedText.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "platform/toolbox/ToolboxResources.h"
#include "platform/toolbox/ToolboxStringList.h"
#include "platform/toolbox/ToolboxText.h"

namespace {

// Hangs the face, hand and posing cameras on body parts, reports which standard camera is current,
// and builds a spot light with its shadow camera. The attach methods each look up a camera and a
// target actor, then hand both to one shared routine that sets the parent, the attachment link and
// the three offset channels. The light is built in a fixed sequence: object, channels, random
// colour and placement, rotation, then a camera parented to the light. Much of the work goes by
// name, so the internal names of actors and channels are part of the contract here.
constexpr int16_t kShadowCameraNameEntry = 18;
constexpr int16_t kLightNameList = 1027;
constexpr int16_t kLightNameEntry = 1;
// Entries in kChannelNameList, used for the display names of the light's own channels.
enum ChannelName : int16_t {
    kRedName = 19,
    kGreenName = 20,
    kBlueName = 21,
    kIntensityName = 22,
    kShadowStrengthName = 28,
    kDepthMapSizeName = 29,
};

// Tracking step for the channels built here, apart from shadowStrength (0.01) and depthMapSize
// (1.0).
constexpr float kStep = 0.004f;
constexpr uint32_t kCreateHidden = 0x1;

// The actor of that name when it is a camera.
Camera* CameraNamed(const Scene& scene, const char* name) {
    // The type code is tested before the cast because another kind of actor could hold the name.
    // Such an actor gives null, which Attach takes as nothing to do.
    Actor* actor = scene.FindActorByName(name);
    return actor && actor->GetTypeCode() == kCameraCode ? static_cast<Camera*>(actor) : nullptr;
}

// Points the camera's attachment at target (none: detached), linked so that
// the camera hears when the target goes.
void SetAttachment(Camera* camera, Actor* target) {
    // Leaving early keeps a repeated attach to the same target from adding a second reference.
    if (camera->target == target) return;
    if (camera->target) camera->target->UnlinkReference(camera);
    // The pointer is cleared before the new link is tried and set only if AddReference succeeds. A
    // refused link therefore leaves the camera detached, not pointing at an actor that would never
    // tell it about its removal.
    camera->target = nullptr;
    if (target && target->AddReference(camera)) camera->target = target;
}

struct Offsets {
    float x, y, z;
    bool keysBeforeY;  // the left-hand camera refreshes yOffset from its keys first
};

// Writes one offset channel and keys it at the current frame; a camera without that channel is
// left as it is. The order matters: with keysFirst the given value is the last one written before
// the key is made, otherwise the refresh from the keys comes last.
void SetOffset(Camera* camera, const char* name, float value, bool keysFirst) {
    Channel* channel = camera->FindChannelByName(name);
    if (!channel) return;
    if (keysFirst) {
        channel->UpdateValueFromKeys();
        channel->SetValue(value);
    } else {
        channel->SetValue(value);
        channel->UpdateValueFromKeys();
    }
    channel->KeyCurrentFrame();
}

// Attaches camera to target with the offsets; without target, re-parents
// it to the actor named fallback (none: no parent) and detaches it.
void Attach(Camera* camera, Actor* target, const Offsets& offsets, const char* fallback) {
    // Callers pass the result of a lookup unchecked, so a missing camera ends here.
    if (!camera) return;
    // The offsets are left untouched on this path; only the parent and the attachment change.
    if (!target) {
        if (fallback)
            camera->SetParentByName(fallback);
        else
            camera->SetParent(nullptr, 0, 0, 0, nullptr, 0, 0);
        SetAttachment(camera, nullptr);
        return;
    }
    camera->SetParent(target, 0, 0, 0, nullptr, 1, 0);
    SetAttachment(camera, target);
    SetOffset(camera, "xOffset", offsets.x, false);
    SetOffset(camera, "yOffset", offsets.y, offsets.keysBeforeY);
    SetOffset(camera, "zOffset", offsets.z, false);
}

// Tries the localised display name first and falls back to the internal name, so a channel whose
// display name differs is still found. Null when neither matches.
Channel* FindRotation(const Actor* actor, int16_t localisedEntry, const char* internalName) {
    Channel* channel = actor->FindChannelByDisplayName(LocalizedName(kChannelNameList, localisedEntry));
    return channel ? channel : actor->FindChannelByName(internalName);
}

// Writes the value at all keys and also as the initial value, so the two agree.
void SetValueAndInit(Channel* channel, float value) {
    channel->SetValueAtAllKeys(value);
    channel->SetInitValue(value);
}

// Fills a recipe in which value also serves as the initial value and step as both scales. Fields
// not set here, such as the minimum, keep the defaults of ChannelRecipe, and a caller may change
// them afterwards. displayName may be null, as for autoScale.
ChannelRecipe Recipe(TypeCode code, const char* internalName, int32_t kind, uint32_t flags, float value,
                     float step, const char* displayName) {
    ChannelRecipe recipe;
    recipe.code = code;
    recipe.internalName = internalName;
    recipe.kind = kind;
    recipe.initialFlags = flags;
    recipe.value = value;
    recipe.initValue = value;
    recipe.trackingScale = step;
    recipe.secondScale = step;
    recipe.displayName = displayName;
    return recipe;
}

float RandomFloat(double a, double b) { return static_cast<float>(RandomInRange(a, b)); }

}  // namespace

void Scene::AttachFaceCamera() {
    Attach(CameraNamed(*this, "FACE_CAMERA"), FindActorByName("head"), {0.0f, 0.028f, 0.0f, false},
           kUniverseActorName);
}

// The x offset mirrors that of the right hand: 0.018 here, -0.018 there. Without an lHand actor
// the camera ends up with no parent, whereas the face camera goes to the universe actor.
void Scene::AttachLeftHandCamera() {
    Attach(CameraNamed(*this, "LHAND_CAMERA"), FindActorByName("lHand"), {0.018f, -0.006f, 0.0f, true}, nullptr);
}

void Scene::AttachRightHandCamera() {
    Attach(CameraNamed(*this, "RHAND_CAMERA"), FindActorByName("rHand"), {-0.018f, -0.006f, 0.0f, false},
           nullptr);
}

void Scene::AttachPosingCamera() {
    Actor* target = nullptr;
    // The hip is preferred and the figure's root actor stands in for it. With no current figure
    // the target stays null, so the camera is detached and put under the universe actor.
    if (currentFigure) {
        target = FindActorByName("hip");
        if (!target) target = currentFigure->rootActor;
    }
    Attach(cameras[kPosingCamera], target, {0.0f, -0.088f, 0.0f, false}, kUniverseActorName);
}

// Compares by identity, first with the camera slots and then with the actors found by name.
// kMainCameraCode is also the answer for no current camera and for one that matches nothing, so it
// does not prove that the main camera is current.
int32_t Scene::CurrentCameraCode() const {
    const Camera* current = currentCamera;
    if (!current) return kMainCameraCode;
    struct SlotCode {
        int32_t slot;
        int32_t code;
    };
    static constexpr SlotCode kSlots[] = {
        {kMainCamera, kMainCameraCode},   {kRightCamera, kRightCameraCode},   {kLeftCamera, kLeftCameraCode},
        {kDollyCamera, kDollyCameraCode}, {kPosingCamera, kPosingCameraCode}, {kTopCamera, kTopCameraCode},
        {kFrontCamera, kFrontCameraCode},
    };
    // An empty slot cannot match, since current is known to be non-null here.
    for (const SlotCode& row : kSlots)
        if (current == cameras[row.slot]) return row.code;
    struct NamedCode {
        int32_t slot;  // kNoSlot: the name alone
        const char* name;
        int32_t code;
    };
    static constexpr int32_t kNoSlot = -1;
    static constexpr NamedCode kNamed[] = {
        {kFaceCamera, "FACE_CAMERA", kFaceCameraCode},
        {kLeftHandCamera, "LHAND_CAMERA", kLeftHandCameraCode},
        {kRightHandCamera, "RHAND_CAMERA", kRightHandCameraCode},
        {kNoSlot, "AUX_CAMERA", kAuxCameraCode},
        {kNoSlot, "BACK_CAMERA", kBackCameraCode},
        {kNoSlot, "BOTTOM_CAMERA", kBottomCameraCode},
    };
    // For example, when the current camera is the actor found as BACK_CAMERA, the seven slots and
    // the first four rows miss, and the fifth row returns kBackCameraCode.
    for (const NamedCode& row : kNamed) {
        // The kNoSlot test must come first, or cameras would be indexed with -1.
        if (row.slot != kNoSlot && current == cameras[row.slot]) return row.code;
        if (static_cast<const Actor*>(current) == FindActorByName(row.name)) return row.code;
    }
    return kMainCameraCode;
}

// Does nothing if the light cannot be created. If only the camera fails, the light stays in the
// scene without a shadow camera and the scene is still flagged as changed.
void Scene::CreateSpotLight() {
    SceneObject* made = CreateObjectByType(kLightCode, this, owner);
    if (!made) return;
    auto* light = static_cast<Light*>(made);
    light->InitDefaults();
    InsertActor(light, 0);

    light->dynamicsLock = 1;
    // Fixed names, stored as they are: a second spot light has the same
    // internal name (the naming operations would make it unique).
    CopyFixedText(light->internalName, "spotLight 1");
    CopyFixedText(light->displayName, LocalizedName(kLightNameList, kLightNameEntry));
    light->SetEndPoint(Vec3{0.0f, 0.0f, 0.07f});
    light->SetOn(true);
    light->includeInDepthCue = 1;

    char shadowStrengthName[kIndexedStringBytes];
    char depthMapSizeName[kIndexedStringBytes];
    GetIndexedString(shadowStrengthName, kChannelNameList, kShadowStrengthName);
    GetIndexedString(depthMapSizeName, kChannelNameList, kDepthMapSizeName);
    AddRecipeChannel(light, Recipe(0x8000F, "shadowStrength", 41, 0, 1.0f, 0.01f, shadowStrengthName));
    AddRecipeChannel(light, Recipe(0x8000E, "depthMapSize", 40, 0, 256.0f, 1.0f, depthMapSizeName));

    // The qualified call runs the Actor version on the light. The light's own
    // CreateDefaultChannels is called further down, once the shadow camera is set.
    light->Actor::CreateDefaultChannels("xyz", LocalizedName(kChannelNameList, kScaleEntry),
                                        LocalizedName(kChannelNameList, kXrotEntry),
                                        LocalizedName(kChannelNameList, kYrotEntry),
                                        LocalizedName(kChannelNameList, kZrotEntry));

    ChannelRecipe scale = Recipe(kScaleChannelCode, "scale", 10, 0, 1.0f, kStep,
                                 LocalizedName(kChannelNameList, kScaleEntry));
    // The minimum keeps a positive floor of 0.001 under the scale, so it is set before the channel
    // is made.
    scale.setMinimum = true;
    scale.minimum = 0.001f;
    AddRecipeChannel(light, scale);

    light->SetParentByName(kUniverseActorName);
    light->SetChannelRefA(1, 2);

    // The colour and position values are drawn in this order.
    const float red = RandomFloat(0.5, 1.0);
    const float green = RandomFloat(0.5, 1.0);
    const float blue = RandomFloat(0.5, 1.0);
    const float x = RandomFloat(-0.35, -0.1);
    const float y = RandomFloat(0.2, 0.5);
    const float z = RandomFloat(-0.2, 0.2);
    // The colour parts fall between 0.5 and 1.0, so the light is never very dark, while the
    // intensity starts at 1.0.
    const ChannelRecipe colourAndPosition[] = {
        Recipe(0x80016, "KdRed", 23, 0, red, kStep, LocalizedName(kChannelNameList, kRedName)),
        Recipe(0x80015, "KdGreen", 24, 0, green, kStep, LocalizedName(kChannelNameList, kGreenName)),
        Recipe(0x80014, "KdBlue", 25, 0, blue, kStep, LocalizedName(kChannelNameList, kBlueName)),
        Recipe(0x80017, "KdIntensity", 29, 0, 1.0f, kStep, LocalizedName(kChannelNameList, kIntensityName)),
        Recipe(kTranslateXChannelCode, "xtran", 4, kCreateHidden, x, kStep, LocalizedName(kChannelNameList, kXtranEntry)),
        Recipe(kTranslateYChannelCode, "ytran", 5, kCreateHidden, y, kStep, LocalizedName(kChannelNameList, kYtranEntry)),
        Recipe(kTranslateZChannelCode, "ztran", 6, kCreateHidden, z, kStep, LocalizedName(kChannelNameList, kZtranEntry)),
    };
    for (const ChannelRecipe& recipe : colourAndPosition) AddRecipeChannel(light, recipe);

    // The rotation channels are looked up, not added from recipes, so this has to follow the
    // creation of the default channels.
    if (Channel* xrot = FindRotation(light, kXrotEntry, "xrot")) SetValueAndInit(xrot, -42.0f);
    // Drawn outside the test for yrot, so the number of random draws is the same whether or not
    // that channel exists.
    const float yaw = RandomFloat(-60.0, -120.0);
    if (Channel* yrot = FindRotation(light, kYrotEntry, "yrot")) SetValueAndInit(yrot, yaw);
    if (Channel* zrot = FindRotation(light, kZrotEntry, "zrot")) {
        SetValueAndInit(zrot, 0.0f);
        light->UpdateHierarchy();
    }
    light->SetShadowsOn(1);

    SceneObject* madeCamera = CreateObjectByType(kCameraCode, this, owner);
    if (madeCamera) {
        auto* camera = static_cast<Camera*>(madeCamera);
        camera->SetUp(2, 2);
        camera->dynamicsLock = 1;
        CopyFixedText(camera->internalName, "SHADOW_CAM_LITE 4");
        // The list string carries its length in the first byte: 3, 'C', 'a', 'm' becomes the C
        // string "Cam".
        unsigned char listText[kIndexedStringBytes] = {};
        ToolboxGetListString(listText, kCameraNameList, kShadowCameraNameEntry);
        // The error is read straight after the fetch, before another resource call can replace it.
        // On failure the display name is left as it was.
        if (ToolboxResourceError() == 0) {
            char name[kIndexedStringBytes];
            ToolboxLengthPrefixedToC(listText, name);
            CopyFixedText(camera->displayName, name);
        }
        camera->SetEndPoint(Vec3{0.0f, 1.0f, 0.0f});
        camera->SetOn(false);
        camera->includeInDepthCue = 0;
        camera->SetParent(light, 0, 0, 0, nullptr, 1, 0);
        camera->SetViewRect(0.0f, 1.0f, 0.0f, 1.0f);
        camera->flags |= kActorHidden;

        // Pairs a recipe with the hidden state to apply once the channel exists. All seven are
        // created with kCreateHidden; afterwards scale, xtran and ytran are shown, and autoScale,
        // ztran, autoX and autoY stay hidden.
        struct CameraChannel {
            ChannelRecipe recipe;
            bool hidden;
        };
        const CameraChannel cameraChannels[] = {
            {Recipe(0x8000C, "autoScale", 39, kCreateHidden, 1.0f, kStep, nullptr), true},
            {Recipe(kScaleChannelCode, "scale", 10, kCreateHidden, 1.0f, kStep,
                    LocalizedName(kChannelNameList, kScaleEntry)),
             false},
            {Recipe(kTranslateZChannelCode, "ztran", 6, kCreateHidden, -100.0f, kStep,
                    LocalizedName(kChannelNameList, kZtranEntry)),
             true},
            {Recipe(0x8000A, "autoX", 37, kCreateHidden, 0.0f, kStep, nullptr), true},
            {Recipe(0x8000B, "autoY", 38, kCreateHidden, 0.0f, kStep, nullptr), true},
            {Recipe(kTranslateXChannelCode, "xtran", 4, kCreateHidden, 0.0f, kStep,
                    LocalizedName(kChannelNameList, kXtranEntry)),
             false},
            {Recipe(kTranslateYChannelCode, "ytran", 5, kCreateHidden, 0.0f, kStep,
                    LocalizedName(kChannelNameList, kYtranEntry)),
             false},
        };
        for (const CameraChannel& entry : cameraChannels)
            if (Channel* channel = AddRecipeChannel(camera, entry.recipe)) channel->SetHidden(entry.hidden);

        camera->SetModel(kCameraModelDepth);
        AddActorLast(camera, 1, false);
        // The light is given its camera before its own default channels are created and before the
        // camera's hierarchy is updated.
        light->SetShadowCamera(camera);
        // Linked, so that the light hears when its shadow camera goes.
        camera->AddReference(light);
        light->CreateDefaultChannels(1);
        camera->UpdateHierarchy();
    }
    // Reached with or without a shadow camera, because the light has been inserted either way.
    flags |= kSceneActorAdded;
}
