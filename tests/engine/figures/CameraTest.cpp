/*
 * Checks the camera actor: the lens defaults and channels it is set up with, its viewpoint, its
 * world transform, drawing, and the conversion of channels loaded from older files. The lens
 * settings exist both as plain fields and as channels, and set-up has to fill both. The world
 * transform depends on whether the camera has a target, a parent or neither, and also yields the
 * vertex matrix and the inverse of the parent's transform. Later tests cover the pointers a camera
 * holds to its target and owner.
 */
#include "engine/figures/Camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/channels/KeyTrack.h"
#include "engine/math/Geometry.h"
#include "engine/math/MatrixRotation.h"
#include "engine/scene/SceneState.h"
#include "tests/engine/figures/CameraTestSupport.h"

namespace {

class CameraTest : public CameraLightTest {};

TEST_F(CameraTest, SetUpGivesLensDefaultsAndTheFiveChannelsInOrder) {
    Camera* camera = NewCamera("cam");
    EXPECT_EQ(camera->model, kCameraModelVoriz);
    EXPECT_FLOAT_EQ(camera->focalInches, 1.0f);
    EXPECT_FLOAT_EQ(camera->aperture, 1.0f);
    EXPECT_FLOAT_EQ(camera->hither, 0.0156f);
    EXPECT_FLOAT_EQ(camera->yon, 10.0f);
    EXPECT_EQ((std::vector<float>{camera->screenLeft, camera->screenRight, camera->screenTop, camera->screenBottom}),
              (std::vector<float>{0, 1, 0, 1}));
    EXPECT_EQ(camera->displayMode, 1);
    EXPECT_EQ(camera->includeInDepthCue, 0);
    EXPECT_FLOAT_EQ(camera->pixelSize, 0.005f);
    EXPECT_EQ(camera->target, nullptr);

    struct Row {
        const char* name;
        TypeCode code;
        int32_t kind;
        bool hidden;
        float value;
        float trackingScale;
        float secondScale;
    };
    // The focal channel holds 25.4 where the field focalInches holds 1, so the channel counts in
    // millimetres. The other lens channels have the same number as their field.
    const Row rows[] = {
        {"aspect", 0x80009, 11, true, 1.0f, 0.01f, 1.0f},     {"focal", 0x80010, 12, false, 25.4f, 0.1f, 0.1f},
        {"aperture", 0x80008, 13, true, 1.0f, 0.025f, 0.025f}, {"hither", 0x80012, 14, false, 0.0156f, 0.005f, 0.005f},
        {"yon", 0x80013, 15, true, 10.0f, 0.1f, 0.1f},
    };
    ASSERT_EQ(camera->channels->Count(), 5);
    for (int32_t i = 0; i < 5; ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        // The list counts from 1, hence i + 1.
        auto* c = static_cast<Channel*>(camera->channels->GetAt(i + 1));
        EXPECT_STREQ(c->internalName, row.name);
        EXPECT_EQ(c->typeCode, row.code);
        EXPECT_EQ(c->kind, row.kind);
        EXPECT_EQ(c->IsHidden(), row.hidden);
        EXPECT_FLOAT_EQ(c->value, row.value);
        EXPECT_FLOAT_EQ(c->initValue, row.value);
        EXPECT_FLOAT_EQ(c->trackingScale, row.trackingScale);
        EXPECT_FLOAT_EQ(c->secondScale, row.secondScale);
        EXPECT_EQ(c->ownerActor, camera);
    }
}

TEST_F(CameraTest, StockMeshLoadsFromTheVorizFolderOnly) {
    // The order matters: first no folder is installed, then one without the file, and only then is
    // the mesh there. The first two must give null and not an error.
    EXPECT_EQ(LoadInstalledMesh(kCameraMeshPath), nullptr);  // no Voriz folder yet
    VorizFolder voriz;
    EXPECT_EQ(LoadInstalledMesh(kCameraMeshPath), nullptr);  // no file there
    // Three vertices and one triangle, the counts expected below.
    voriz.Add("Runtime/geometries/Camera/Camera.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    Geometry* mesh = LoadInstalledMesh(kCameraMeshPath);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->vertexCount, 3);
    EXPECT_EQ(mesh->polygonCount, 1);
    FreeGeometry(mesh);
    // A camera set up there still works as a viewpoint whatever became of
    // the mesh.
    Camera* camera = NewCamera("cam");
    EXPECT_EQ(camera->channels->Count(), 5);
}

TEST_F(CameraTest, StudioCameraEyeSitsInFrontOfItsCentre) {
    struct Case {
        const char* label;
        int32_t model;
        float eyeZ;
        float originZ;
    };
    // The studio model puts its joint origin at z = 2.2 and the eye halfway, at 1.1; the real
    // model has both at 0. In either case the end point lies 0.1 further down the z axis and the
    // up point 0.1 above the origin.
    for (const Case& c : {Case{"voriz", kCameraModelVoriz, 1.1f, 2.2f}, Case{"real", kCameraModelReal, 0.0f, 0.0f}}) {
        SCOPED_TRACE(c.label);
        Camera* camera = NewCamera(c.label, c.model);
        Vec3 eye;
        camera->EyePosition(&eye);
        EXPECT_VEC3_NEAR(eye, 0.0f, 0.0f, c.eyeZ, 1e-6f);
        Vec3 origin, end, up;
        camera->GetWorldJointPoints(&origin, &end, &up);
        EXPECT_VEC3_NEAR(origin, 0.0f, 0.0f, c.originZ, 1e-6f);
        EXPECT_VEC3_NEAR(end, 0.0f, 0.0f, c.originZ - 0.1f, 1e-6f);
        EXPECT_VEC3_NEAR(up, 0.0f, 0.1f, c.originZ, 1e-6f);
    }
}

// The four cases of the world transform, with a geometry matrix that
// doubles so that the order of the vertex matrix shows.
TEST_F(CameraTest, WorldTransformByCase) {
    Matrix4 doubling;
    MatScale(2.0f, 2.0f, 2.0f, doubling);

    // 1. Neither parent nor target: world x geometry.
    Camera* free = NewCamera("free", kCameraModelReal);
    MatTranslate(1.0f, 0.0f, 0.0f, free->localMatrix);
    free->geometryMatrix = doubling;
    free->UpdateWorldTransform();
    // Translation sits in elements 12 to 14 and points multiply from the left. World x geometry
    // therefore doubles the offset after the move, giving 2 in the vertex matrix.
    EXPECT_FLOAT_EQ(free->worldMatrix[12], 1.0f);
    EXPECT_FLOAT_EQ(free->vertexWorldMatrix[12], 2.0f);

    // 2. A target: orbit its world origin; geometry x world.
    Actor* head = NewActor("head");
    head->origin = Vec3{0.0f, 1.0f, 0.0f};
    MatTranslate(2.0f, 0.0f, 0.0f, head->worldMatrix);
    Camera* orbiting = NewCamera("orbiting", kCameraModelReal);
    // Set directly, with no reference added to head, so the pointer is cleared again at the end of
    // this case.
    orbiting->target = head;
    MatTranslate(0.0f, 0.0f, 3.0f, orbiting->localMatrix);
    orbiting->geometryMatrix = doubling;
    orbiting->UpdateWorldTransform();
    // The head's origin (0, 1, 0) moved by its world matrix is (2, 1, 0), and the local offset
    // adds 3 in z. In the vertex matrix the doubling comes first and leaves the offset as it is,
    // so both matrices hold (2, 1, 3).
    EXPECT_VEC3_NEAR((Vec3{orbiting->worldMatrix[12], orbiting->worldMatrix[13], orbiting->worldMatrix[14]}), 2.0f,
                     1.0f, 3.0f, 1e-6f);
    EXPECT_VEC3_NEAR((Vec3{orbiting->vertexWorldMatrix[12], orbiting->vertexWorldMatrix[13],
                           orbiting->vertexWorldMatrix[14]}),
                     2.0f, 1.0f, 3.0f, 1e-6f);
    Matrix4 local;
    // With a target the reported local matrix includes the orbit: x is 2 although localMatrix has
    // 0 there.
    orbiting->GetLocalMatrix(local);
    EXPECT_FLOAT_EQ(local[12], 2.0f);
    EXPECT_FLOAT_EQ(local[14], 3.0f);
    orbiting->target = nullptr;

    // 3. An infinite light as parent: its turn, not its place.
    Light* sun = NewLight("sun");
    sun->lightType = kLightInfinite;
    MatRotateAxis('y', 90.0 * kDegToRad, sun->worldMatrix);
    // An offset that must not show: the quarter turn about y carries (0, 0, 1) to (1, 0, 0), and
    // with the light's place included x would be 6.
    sun->worldMatrix[12] = 5.0f;
    Camera* follower = NewCamera("follower", kCameraModelReal);
    ASSERT_EQ(follower->SetParent(sun, 0, 0, 0, nullptr, 0, 0), 0);
    MatTranslate(0.0f, 0.0f, 1.0f, follower->localMatrix);
    follower->UpdateWorldTransform();
    EXPECT_VEC3_NEAR((Vec3{follower->worldMatrix[12], follower->worldMatrix[13], follower->worldMatrix[14]}), 1.0f,
                     0.0f, 0.0f, 1e-5f);
    // The stored inverse must undo the parent's turn, taking (1, 0, 0) back to (0, 0, 1).
    Vec3 back = CarriedBy(Vec3{1.0f, 0.0f, 0.0f}, follower->parentRotationInverse);
    EXPECT_VEC3_NEAR(back, 0.0f, 0.0f, 1.0f, 1e-5f);

    // 4. Any other parent: its whole world transform.
    Actor* rig = NewActor("rig");
    MatTranslate(5.0f, 0.0f, 0.0f, rig->worldMatrix);
    Camera* carried = NewCamera("carried", kCameraModelReal);
    ASSERT_EQ(carried->SetParent(rig, 0, 0, 0, nullptr, 0, 0), 0);
    MatTranslate(0.0f, 0.0f, 1.0f, carried->localMatrix);
    carried->UpdateWorldTransform();
    EXPECT_FLOAT_EQ(carried->worldMatrix[12], 5.0f);
    EXPECT_FLOAT_EQ(carried->worldMatrix[14], 1.0f);
    EXPECT_FLOAT_EQ(carried->parentRotationInverse[12], -5.0f);

    // A singular parent keeps the previous inverse instead of a half-made one.
    MatZero(rig->worldMatrix);
    carried->UpdateWorldTransform();
    EXPECT_FLOAT_EQ(carried->parentRotationInverse[12], -5.0f);
    EXPECT_FLOAT_EQ(carried->parentRotationInverse[0], 1.0f);
}

TEST_F(CameraTest, PrepareDrawSkipsParallelCamerasAndCustomRendering) {
    CountingSink sink;
    scene_->meshSink = &sink;
    Camera* camera = NewCamera("cam");
    camera->SetGeometry(NewCube(), nullptr, true);
    // All three calls return 0, drawn or not, so only the sink's count tells them apart. This
    // first one is the single mesh it receives.
    EXPECT_EQ(camera->PrepareDraw(nullptr, false, true, nullptr, nullptr), 0);
    camera->focalInches = 0.0f;
    EXPECT_EQ(camera->PrepareDraw(nullptr, false, true, nullptr, nullptr), 0);
    // Restored so that the custom rendering option alone is the reason for the next skip.
    camera->focalInches = 1.0f;
    GetSceneState().options.customRenderedDisplay = 1;
    EXPECT_EQ(camera->PrepareDraw(nullptr, false, true, nullptr, nullptr), 0);
    EXPECT_EQ(sink.meshes, 1);
    // The sink is a local variable and the scene outlives it.
    scene_->meshSink = nullptr;
}

TEST_F(CameraTest, ConvertLoadedChannelsOfAnOlderFile) {
    Camera* camera = NewCamera("cam");
    // Only aspect and focal of the lens channels, then two rotations and a
    // scale as an older file lists them.
    while (camera->channels->Count() > 2) camera->RemoveChannel(static_cast<Channel*>(camera->channels->Last()));
    Channel* focal = static_cast<Channel*>(camera->channels->GetAt(2));
    Channel* xrot = AddChannelTo(camera, kRotateXChannelCode, "xrot", 1, 30.0f);
    Channel* yrot = AddChannelTo(camera, kRotateYChannelCode, "yrot", 2, 0.0f);
    Channel* scale = AddChannelTo(camera, kScaleChannelCode, "scale", 10, 2.0f);
    xrot->SetInitValue(30.0f);
    scale->SetInitValue(0.0f);
    camera->channels->MoveTo(focal, 4);  // aspect, xrot, yrot, focal, scale
    // Both states must be pending for this set-up: one stands for the channel order, the other for
    // the values, and the conversion moves each to done.
    camera->channelOrderState = kCameraChannelsPending;
    camera->channelValueState = kCameraChannelsPending;

    EXPECT_TRUE(camera->ConvertLoadedChannels(true));
    std::vector<std::string> order;
    for (int32_t i = 1; i <= camera->channels->Count(); ++i)
        order.emplace_back(static_cast<Channel*>(camera->channels->GetAt(i))->internalName);
    // The lens channels come first again, and the transform channels follow in reverse: xrot,
    // yrot, scale becomes scale, yrot, xrot.
    EXPECT_EQ(order, (std::vector<std::string>{"aspect", "focal", "scale", "yrot", "xrot"}));
    // Keys and initial values turn into those of the inverse transform: a rotation changes sign,
    // 30 to -30, and a scale becomes its reciprocal, 2 to 0.5.
    EXPECT_FLOAT_EQ(xrot->keyTrack->KeyAt(0)->value, -30.0f);
    EXPECT_FLOAT_EQ(xrot->initValue, -30.0f);
    EXPECT_FLOAT_EQ(yrot->keyTrack->KeyAt(0)->value, 0.0f);
    // Plain negation would turn 0 into -0, which compares equal to 0, so the sign bit is checked
    // separately.
    EXPECT_FALSE(std::signbit(yrot->keyTrack->KeyAt(0)->value));
    EXPECT_FLOAT_EQ(scale->keyTrack->KeyAt(0)->value, 0.5f);
    EXPECT_FLOAT_EQ(scale->initValue, 0.0f);  // an initial 0 is not inverted
    EXPECT_EQ(camera->channelOrderState, kCameraChannelsDone);
    EXPECT_EQ(camera->channelValueState, kCameraChannelsDone);

    // Once only.
    EXPECT_FALSE(camera->ConvertLoadedChannels(true));
    EXPECT_FLOAT_EQ(xrot->keyTrack->KeyAt(0)->value, -30.0f);
}

TEST_F(CameraTest, SetViewRectTakesBottomBeforeTop) {
    Camera* camera = NewCamera("cam");
    // The arguments are left, right, bottom, top, so 0.8 belongs to screenBottom. The fields are
    // listed in that same order below.
    camera->SetViewRect(0.1f, 0.9f, 0.8f, 0.2f);
    EXPECT_EQ((std::vector<float>{camera->screenLeft, camera->screenRight, camera->screenBottom, camera->screenTop}),
              (std::vector<float>{0.1f, 0.9f, 0.8f, 0.2f}));
}

TEST_F(CameraTest, TargetThatGoesIsForgotten) {
    Camera* camera = NewCamera("cam");
    Actor* head = NewActor("head");
    // The reference is what makes the dying head inform the camera; assigning target alone would
    // leave a dangling pointer.
    ASSERT_TRUE(head->AddReference(camera));
    camera->target = head;
    // Taken off the scene's list first, so the scene does not keep a pointer to the deleted actor.
    scene_->actors->RemoveAt(scene_->actors->IndexOf(head));
    delete head;
    EXPECT_EQ(camera->target, nullptr);
}

TEST_F(CameraTest, NotificationsGoToTheOwnersCameraOperation) {
    struct Owner : EngineOwner {
        // Records its arguments and returns 9, a number NotifyOwner can only get from here, which
        // shows that the owner's result is passed back.
        int32_t Reserved3(void* first, int32_t second, int32_t third) override {
            seen = first;
            code = second;
            value = third;
            return 9;
        }
        void* seen = nullptr;
        int32_t code = 0;
        int32_t value = 0;
    } owner;
    Camera* camera = NewCamera("cam");
    // Without an owner the call is harmless and gives 0.
    EXPECT_EQ(camera->NotifyOwner(3, 4), 0);
    camera->owner = &owner;
    EXPECT_EQ(camera->NotifyOwner(3, 4), 9);
    EXPECT_EQ(owner.seen, camera);
    EXPECT_EQ(owner.code, 3);
    EXPECT_EQ(owner.value, 4);
    // The owner is a local variable, while the camera lives on after the test body.
    camera->owner = nullptr;
}

}  // namespace
