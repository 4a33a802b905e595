#include <gtest/gtest.h>

#include <vector>

#include "engine/actors/Actor.h"
#include "engine/figures/Camera.h"
#include "engine/math/Geometry.h"
#include "engine/math/GeometryGroups.h"
#include "engine/math/WorkingCopy.h"
#include "tests/engine/actors/ActorTestSupport.h"
#include "tests/engine/math/GeometryTestSupport.h"

namespace {

class ActorProjectTextureTest : public ActorModelTest {
protected:
    void SetUp() override {
        ActorModelTest::SetUp();
        scene_->SetViewRect(0, 0, 400, 400);
        camera_ = static_cast<Camera*>(NewActor("cam", kCameraCode));
        camera_->SetUp(2, 2);
        camera_->SetModel(kCameraModelReal);
        camera_->Actor::UpdateHierarchy();
        // A quad "front" one unit in front of the camera and a triangle
        // "back"; the actor is moved there by its vertex matrix.
        actor_ = NewActor("card", kPropCode);
        Geometry* g = NewDefaultGeometry();
        AddVertices(g, {{0, 0, 0}, {0.5f, 0, 0}, {0.5f, 0.5f, 0}, {0, 0.5f, 0}, {-0.5f, 0, 0}});
        AddPolygon(g, {0, 1, 2, 3});
        AddPolygon(g, {0, 3, 4});
        AddPolygonToGroup(g, "front", 0);
        AddPolygonToGroup(g, "back", 1);
        actor_->geometry = g;
        actor_->meshCopy = BuildGeometryWorkingCopy(g);
        MatTranslate(0.0f, 0.0f, -1.0f, actor_->vertexWorldMatrix);
    }
    std::vector<float> Uvs(int32_t polygon) const {
        const GeometryTextureData* t = actor_->geometry->textureData;
        std::vector<float> out;
        for (int32_t corner : TextureCorners(actor_->geometry, polygon)) {
            out.push_back(t->textureVertices[corner].u);
            out.push_back(t->textureVertices[corner].v);
        }
        return out;
    }

    Camera* camera_ = nullptr;
    Actor* actor_ = nullptr;
};

TEST_F(ActorProjectTextureTest, GroupPolygonsGetTheirProjectedCorners) {
    ASSERT_EQ(actor_->ProjectTextureFromCamera(camera_, "front"), 0);
    // x across the picture, 1 - y with y running down: the point half the
    // aperture to the right sits at u 1, half up at v 1.
    const std::vector<float> uv = Uvs(0);
    const std::vector<float> want = {0.5f, 0.5f, 1.0f, 0.5f, 1.0f, 1.0f, 0.5f, 1.0f};
    ASSERT_EQ(uv.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(uv[i], want[i], 1e-5f) << i;
    // The other group's polygon has no texture corners.
    EXPECT_TRUE(TextureCorners(actor_->geometry, 1).empty());
    EXPECT_EQ(actor_->geometry->textureData->textureVertexCount, 4);

    // A second group adds its own corners.
    ASSERT_EQ(actor_->ProjectTextureFromCamera(camera_, "back"), 0);
    const std::vector<float> back = Uvs(1);
    ASSERT_EQ(back.size(), 6u);
    EXPECT_NEAR(back[4], 0.0f, 1e-5f);
    EXPECT_NEAR(back[5], 0.5f, 1e-5f);
    EXPECT_EQ(Uvs(0).size(), 8u);
}

TEST_F(ActorProjectTextureTest, RefusedWithoutCameraMeshCopyOrGroup) {
    EXPECT_EQ(actor_->ProjectTextureFromCamera(camera_, "sleeve"), -1);
    EXPECT_EQ(actor_->ProjectTextureFromCamera(nullptr, "front"), -1);
    FreeGeometryWorkingCopy(actor_->meshCopy);
    actor_->meshCopy = nullptr;
    EXPECT_EQ(actor_->ProjectTextureFromCamera(camera_, "front"), -1);
    EXPECT_EQ(actor_->geometry->textureData, nullptr);
}

}  // namespace
