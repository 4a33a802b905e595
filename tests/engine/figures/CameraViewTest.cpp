/*
 * Checks a camera's view computation against numbers worked out by hand: projection, field of
 * view, pixel rays, screen mapping, pixel size and trackball turns. ViewingCamera sets the scene's
 * view size, builds the camera and gives it a focal length, then a test reads the matrices and
 * fields that UpdateView left behind. Tests that change the camera's matrices call
 * UpdateWorldTransform before UpdateView, since the view is taken from the world transform. The
 * current actor and the out-of-memory flag are shared state, so the tests that set them put them
 * back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/figures/Camera.h"
#include "engine/math/MatrixRotation.h"
#include "platform/toolbox/ToolboxScreen.h"
#include "tests/engine/figures/CameraTestSupport.h"

namespace {

class CameraViewTest : public CameraLightTest {
protected:
    // A plain camera at the origin looking along -z, with that focal length
    // (millimetres) and view rectangle, its view updated.
    Camera* ViewingCamera(float focalMillimetres, int32_t width, int32_t height, int32_t model = kCameraModelReal) {
        // The scene's rectangle takes the bottom before the right edge, so the height goes ahead
        // of the width.
        scene_->SetViewRect(0, 0, height, width);
        Camera* camera = NewCamera("viewer", model);
        camera->FindChannelByName("focal")->SetValue(focalMillimetres);
        // The focal length is set on its channel, so the hierarchy is updated again before the
        // view is computed; 25.4 mm arrives as a focalInches of 1.
        camera->Actor::UpdateHierarchy();
        camera->UpdateView();
        return camera;
    }
    // Applies the projection matrix alone, so points are given in camera space: z = -1 is one unit
    // in front, and an x or y of 1 is the edge of the picture.
    static Vec3 Projected(const Camera& camera, const Vec3& p) { return CarriedBy(p, camera.projectionMatrix); }
};

TEST_F(CameraViewTest, PerspectiveProjectionAndFieldOfView) {
    Camera* camera = ViewingCamera(25.4f, 400, 400);
    EXPECT_FLOAT_EQ(camera->focalInches, 1.0f);
    EXPECT_FLOAT_EQ(camera->aspect, 1.0f);
    // With an aperture and a focal length of 1 inch, half the picture is 0.5 wide at depth 1, so x
    // = 0.5 lands exactly on the edge.
    EXPECT_NEAR(Projected(*camera, Vec3{0.5f, 0.0f, -1.0f}).x, 1.0f, 1e-6f);
    EXPECT_NEAR(Projected(*camera, Vec3{0.0f, 0.5f, -1.0f}).y, 1.0f, 1e-6f);
    // Twice as deep: half as far out.
    EXPECT_NEAR(Projected(*camera, Vec3{0.5f, 0.0f, -2.0f}).x, 0.5f, 1e-6f);
    // 2 * atan(0.5 / 1) is 53.13 degrees; with the aperture of 2 set below it is 2 * atan(1 / 1) =
    // 90.
    EXPECT_NEAR(camera->FieldOfView(), 53.130102f, 1e-4f);
    // The field of view follows the aperture, not the aspect.
    camera->aperture = 2.0f;
    // No UpdateView follows these two writes, so FieldOfView has to work from the aperture as it
    // stands at the call.
    camera->aspect = 3.0f;
    EXPECT_NEAR(camera->FieldOfView(), 90.0f, 1e-4f);
}

// The scene's view matrix inverts world x geometry: with a translation of 1
// along x and a doubling geometry matrix, x' = 2x + 2 (geometry x world
// would give 2x + 1), so the world origin maps to -1 (not -0.5).
TEST_F(CameraViewTest, ViewMatrixInvertsWorldTimesGeometry) {
    Camera* camera = ViewingCamera(25.4f, 400, 400);
    MatTranslate(1.0f, 0.0f, 0.0f, camera->localMatrix);
    MatScale(2.0f, 2.0f, 2.0f, camera->geometryMatrix);
    camera->UpdateWorldTransform();
    camera->UpdateView();
    // The scene's first matrix and the camera's own ViewMatrix must agree after the update.
    EXPECT_VEC3_NEAR(CarriedBy(Vec3{}, scene_->matrices[0]), -1.0f, 0.0f, 0.0f, 1e-6f);
    EXPECT_VEC3_NEAR(CarriedBy(Vec3{}, camera->ViewMatrix()), -1.0f, 0.0f, 0.0f, 1e-6f);
}

TEST_F(CameraViewTest, ParallelProjectionIgnoresDepth) {
    Camera* camera = ViewingCamera(0.0f, 400, 400);
    // A focal length of 0 selects the parallel projection: x = 0.25 lands on 0.5 at depth 1 and at
    // depth 7, and the field of view is a fixed 90 degrees.
    EXPECT_EQ(camera->focalInches, 0.0f);
    EXPECT_NEAR(Projected(*camera, Vec3{0.25f, 0.0f, -1.0f}).x, 0.5f, 1e-6f);
    EXPECT_NEAR(Projected(*camera, Vec3{0.25f, 0.0f, -7.0f}).x, 0.5f, 1e-6f);
    EXPECT_EQ(camera->FieldOfView(), 90.0f);
}

TEST_F(CameraViewTest, ScreenMappingOfTheRightHalfClipsThePort) {
    scene_->SetViewRect(0, 0, 480, 640);
    Camera* camera = NewCamera("cam");
    // The fractions are left, right, bottom, top, with the top at 0: left becomes 0.5 * 640 = 320
    // and bottom 1.0 * 480 = 480. Width and height still come back for the whole view.
    camera->SetViewRect(0.5f, 1.0f, 1.0f, 0.0f);
    int32_t width = 0, height = 0;
    float left = 0, right = 0, bottom = 0, top = 0;
    camera->ComputeScreenMapping(&width, &height, &left, &right, &bottom, &top);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_EQ((std::vector<float>{left, right, top, bottom}), (std::vector<float>{320, 640, 0, 480}));
    // Computing the mapping also narrows the port's clip to the camera's rectangle, and ResetClip
    // is needed to open it to the whole view again.
    ToolboxRect clip;
    ToolboxGetClip(&clip);
    EXPECT_EQ((std::vector<int16_t>{clip.top, clip.left, clip.bottom, clip.right}),
              (std::vector<int16_t>{0, 320, 480, 640}));
    camera->ResetClip();
    ToolboxGetClip(&clip);
    EXPECT_EQ((std::vector<int16_t>{clip.top, clip.left, clip.bottom, clip.right}), (std::vector<int16_t>{0, 0, 480, 640}));
}

TEST_F(CameraViewTest, ScreenToWorldAlongThePixelRay) {
    Camera* camera = ViewingCamera(25.4f, 400, 400);
    camera->localMatrix[12] = 3.0f;  // move it; the eye follows
    camera->UpdateWorldTransform();
    camera->UpdateView();
    Vec3 eye;
    camera->EyePosition(&eye);
    Vec3 out;
    // At depth 0 the pixel has no influence, so an arbitrary one must give the eye exactly,
    // without a tolerance.
    camera->ScreenToWorld(Vec3{17.0f, 45.0f, 0.0f}, &out);
    EXPECT_EQ(out.x, eye.x);
    EXPECT_EQ(out.y, eye.y);
    EXPECT_EQ(out.z, eye.z);
    // The centre pixel at depth 2 lies 2 in front of the eye.
    camera->ScreenToWorld(Vec3{200.0f, 200.0f, 2.0f}, &out);
    EXPECT_VEC3_NEAR(out, 3.0f, 0.0f, -2.0f, 1e-4f);
    // The right edge at depth 1 lies half the aperture out.
    camera->ScreenToWorld(Vec3{400.0f, 200.0f, 1.0f}, &out);
    // The eye is at x = 3 and half the aperture is 0.5, which gives 3.5.
    EXPECT_VEC3_NEAR(out, 3.5f, 0.0f, -1.0f, 1e-4f);
    EXPECT_NEAR(camera->DistanceToEye(Vec3{3.0f, 4.0f, 0.0f}), 4.0f, 1e-6f);
    // Depth is measured along the viewing direction, so the point's y of 1 does not count; the
    // straight distance would be sqrt(26).
    EXPECT_NEAR(camera->DepthOfPoint(Vec3{3.0f, 1.0f, -5.0f}), 5.0f, 1e-5f);
}

TEST_F(CameraViewTest, PixelSizeNeverDropsBelowTheFloor) {
    Camera* camera = ViewingCamera(25.4f, 400, 400);
    // The reference is the camera's own origin: depth 0, both pixels at the
    // eye.
    EXPECT_FLOAT_EQ(camera->pixelSize, 0.005f);
    // A current actor 100 units away gives a pixel of 100 / 400.
    Actor* far = NewActor("far");
    // The actor's world matrix is written directly, because the pixel size is taken at the
    // position that matrix holds.
    MatTranslate(0.0f, 0.0f, -100.0f, far->vertexWorldMatrix);
    GetActorState().CurrentActor = far;
    camera->UpdateView();
    EXPECT_NEAR(camera->pixelSize, 0.25f, 1e-3f);
    // The current actor is global state and must not outlast the test that made it.
    GetActorState().CurrentActor = nullptr;
}

TEST_F(CameraViewTest, ShadowCameraModelStoresAspectOne) {
    Camera* depth = ViewingCamera(25.4f, 640, 320, kCameraModelDepth);
    EXPECT_EQ(depth->aspect, 1.0f);
    depth->SetModel(kCameraModelReal);
    depth->UpdateView();
    // The real model takes the aspect from the view, 640 / 320 = 2, once UpdateView has run after
    // the model change.
    EXPECT_EQ(depth->aspect, 2.0f);
}

TEST_F(CameraViewTest, ScreenToGround) {
    struct Case {
        const char* label;
        float focal;
        float y;  // pixel row
        bool hits;
    };
    const Case cases[] = {
        {"perspective, below the centre", 25.4f, 300.0f, true},
        {"perspective, above the centre (behind)", 25.4f, 100.0f, false},
        {"parallel, level ray", 0.0f, 300.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Camera* camera = ViewingCamera(c.focal, 400, 400);
        // From a height of 1, row 300 looks down 0.25 for each unit of depth and meets y = 0 four
        // units ahead. Row 100 looks up by the same slope, so its line meets the ground behind the
        // eye.
        camera->localMatrix[13] = 1.0f;  // one unit above the ground
        camera->UpdateWorldTransform();
        camera->UpdateView();
        Vec3 out;
        const Vec3 pixel{200.0f, c.y, 0.0f};
        EXPECT_EQ(camera->ScreenToGround(pixel, &out), c.hits);
        if (c.hits) {
            EXPECT_EQ(out.y, 0.0f);
            EXPECT_LT(out.z, 0.0f);
            EXPECT_NEAR(out.x, 0.0f, 1e-4f);
        } else {
            // A miss hands the pixel's own x and y back in place of a ground point.
            EXPECT_EQ(out.x, pixel.x);
            EXPECT_EQ(out.y, pixel.y);
        }
        // The next case builds another camera, so this one leaves the actor list and the
        // current-camera slot before it is deleted; otherwise both could hold a dangling pointer.
        scene_->actors->RemoveAt(scene_->actors->IndexOf(camera));
        scene_->currentCamera = nullptr;
        delete camera;
    }
}

TEST_F(CameraViewTest, ViewProjectionMapsThePictureToTheUnitSquare) {
    Camera* camera = ViewingCamera(25.4f, 640, 480);
    Matrix4 m;
    camera->ComputeViewProjection(m);
    const float a = 640.0f / 480.0f;
    EXPECT_VEC3_NEAR(CarriedBy(Vec3{0.0f, 0.0f, -1.0f}, m), 0.5f, 0.5f, 2.0f, 1e-6f);
    // The unit square has y running down, so the top right corner of the picture goes to (1, 0).
    // Half the picture's height at depth 1 is 0.5 / a = 0.375.
    Vec3 corner = CarriedBy(Vec3{0.5f, 0.5f / a, -1.0f}, m);
    EXPECT_NEAR(corner.x, 1.0f, 1e-5f);
    EXPECT_NEAR(corner.y, 0.0f, 1e-5f);
}

TEST_F(CameraViewTest, TrackballTurnsAboutTheVerticalForASidewaysDrag) {
    Camera* camera = ViewingCamera(25.4f, 400, 400);
    camera->CreateTransformChannels("yxz");
    camera->Actor::UpdateHierarchy();
    Channel* yrot = camera->FindChannelByName("yrot");
    Channel* xrot = camera->FindChannelByName("xrot");
    ASSERT_NE(yrot, nullptr);
    // A drag that ends where it began must leave both angles at exactly 0.
    camera->TrackballRotate(Vec3{200.0f, 200.0f, 0.0f}, Vec3{200.0f, 200.0f, 0.0f});
    EXPECT_EQ(yrot->value, 0.0f);
    EXPECT_EQ(xrot->value, 0.0f);
    camera->TrackballRotate(Vec3{200.0f, 200.0f, 0.0f}, Vec3{210.0f, 200.0f, 0.0f});
    // The mirrored points meet the trackball sphere 4.29 degrees apart; the
    // turn is twice that.
    EXPECT_NEAR(std::fabs(yrot->value), 8.584f, 0.01f);
    EXPECT_NEAR(xrot->value, 0.0f, 1e-3f);
}

TEST_F(CameraViewTest, LabelledUpdateKeepsTheRectangleAndSetsTheLabelColour) {
    Camera* camera = ViewingCamera(25.4f, 400, 400);
    camera->SetViewRect(0.25f, 0.75f, 1.0f, 0.0f);
    GetFiguresState().labelColor[0] = 700;
    camera->UpdateViewLabelled();
    uint16_t colour[3];
    ToolboxGetForeColor(colour);
    EXPECT_EQ(colour[0], 700);
    EXPECT_EQ(camera->screenLeft, 0.25f);
    EXPECT_EQ(camera->screenRight, 0.75f);
}

TEST_F(CameraViewTest, OffCameraOrFailureFlagLeavesTheViewAlone) {
    Camera* camera = ViewingCamera(25.4f, 400, 400);
    // The wider aperture serves as a probe: x = 0.5 projects to 1 while the old matrix stands, and
    // to 0.5 / 2 = 0.25 once an update gets through.
    camera->aperture = 4.0f;
    camera->SetOn(false);
    camera->UpdateView();
    EXPECT_NEAR(Projected(*camera, Vec3{0.5f, 0.0f, -1.0f}).x, 1.0f, 1e-6f);
    camera->SetOn(true);
    OutOfMemoryFlag() = 1;
    camera->UpdateView();
    // The flag is global and blocks UpdateView while set, so it is cleared before the last update.
    OutOfMemoryFlag() = 0;
    EXPECT_NEAR(Projected(*camera, Vec3{0.5f, 0.0f, -1.0f}).x, 1.0f, 1e-6f);
    camera->UpdateView();
    EXPECT_NEAR(Projected(*camera, Vec3{0.5f, 0.0f, -1.0f}).x, 0.25f, 1e-6f);
}

TEST_F(CameraViewTest, DepthRangeCallbacks) {
    Light* lamp = NewLight("lamp");  // without mesh: an empty range
    AccumulateDepthRange(lamp, nullptr);
    // Near above far marks the empty range; a light without a mesh adds nothing to it.
    EXPECT_EQ(GetFiguresState().depthNear, 100000.0f);
    EXPECT_EQ(GetFiguresState().depthFar, -100000.0f);
    // Cleared first, so that the 1 read below must come from the call.
    lamp->updatePending = 0;
    MarkActorUpdatePending(lamp);
    EXPECT_EQ(lamp->updatePending, 1);
}

}  // namespace
