// Whole scene files of tests/data/scene read through every registered block
// reader: broken scenes give an error status or a scene without the broken
// part, never a crash or a hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/actors/ActorKinds.h"
#include "engine/figures/Camera.h"
#include "engine/fileio/FileIoState.h"
#include "engine/scene/MovieInfo.h"
#include "tests/engine/scenefile/SceneFileTestData.h"

namespace {

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

class MalformedSceneTest : public SceneDataTest {};

TEST_F(MalformedSceneTest, BrokenScenesGiveAStatusOrASceneWithoutTheBrokenPart) {
    const std::string plain = ReadTestDataFile("Stick.pz3");
    const std::string packed = ReadTestDataFile("StickGz.pz3");
    ASSERT_FALSE(plain.empty());
    ASSERT_TRUE(IsGzip(packed));
    const size_t docAt = plain.find("doc\n");
    ASSERT_NE(docAt, std::string::npos);

    struct Case {
        const char* label;
        std::string bytes;
        std::vector<int32_t> results;  // the statuses allowed
        int docRead;                   // the doc block took effect: 1 yes, 0 no, -1 either
        const char* message;           // a message shown, or null
    };
    const Case cases[] = {
        {"whole plain", plain, {0}, 1, nullptr},
        {"whole gzip", packed, {0}, 1, nullptr},
        {"truncated gzip", packed.substr(0, packed.size() / 2), {kSceneReadFailed}, 0, nullptr},
        {"gzip without its trailer", packed.substr(0, packed.size() - 8), {0, kSceneReadFailed}, -1, nullptr},
        {"missing opening brace", plain.substr(plain.find('\n')), {kSceneReadFailed}, 0, "m39"},
        {"unknown blocks", plain.substr(0, docAt) + "mystery\n\t{\n\tinner\n\t\t{\n\t\tx 1\n\t\t}\n\t}\n" +
                               "strangeWord 1 2 3\n" + plain.substr(docAt),
         {0}, 1, nullptr},
        {"missing include", Replaced(plain, ":runtime:libraries:CHARACTER:mini:stick.cr2", ":nowhere:none.cr2"),
         {0}, 1, "m38"},
        {"missing geometry file", Replaced(plain, ":RUNTIME:geometries:Mini:BALL.OBJ", ":Runtime:none.obj"), {0},
         1, nullptr},
        {"keys past the frame count", Replaced(plain, "k  29  0.25", "k  2900000  0.25"), {0}, 1, nullptr},
        {"negative key frame", Replaced(plain, "k  15  90", "k  -15  90"), {0}, 1, nullptr},
        {"cut inside the doc block", plain.substr(0, docAt + 40), {0, kSceneReadFailed}, 0, nullptr},
        {"cut inside a channel", plain.substr(0, plain.find("keys", plain.find("prop ball\n\t{\n\tname")) + 20),
         {0, kSceneReadFailed}, 0, nullptr},
        {"doc naming nothing", Replaced(plain, "useCamera MAIN_CAMERA", "useCamera NOBODY\n\tpickActor NOBODY"), {0},
         0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        scene_.reset();
        scene_ = std::make_unique<Scene>(nullptr, &owner_);
        GetActorState().CurrentActor = nullptr;
        sink_.texts.clear();
        const int32_t result = ReadScene(c.bytes);
        EXPECT_NE(std::find(c.results.begin(), c.results.end(), result), c.results.end()) << "status " << result;
        EXPECT_EQ(scene_->keywordReader, nullptr);
        EXPECT_EQ(GetFileIoState().includeDepth, 0);
        if (c.docRead == 1) {
            Actor* camera = scene_->FindActorByName("MAIN_CAMERA");
            ASSERT_TRUE(IsExactType(camera, kCameraCode));
            EXPECT_EQ(scene_->currentCamera, camera);
            EXPECT_EQ(scene_->cameras[kMainCamera], camera);
        } else if (c.docRead == 0) {
            EXPECT_EQ(CurrentActor(), nullptr);
        }
        bool shown = c.message == nullptr;
        for (const std::string& text : sink_.texts)
            if (c.message && text.rfind(c.message, 0) == 0) shown = true;
        EXPECT_TRUE(shown) << (c.message ? c.message : "");
    }
}

TEST_F(MalformedSceneTest, DocumentSettingsOfTheFixture) {
    ASSERT_EQ(ReadScene(ReadTestDataFile("Stick.pz3")), 0);
    EXPECT_EQ(scene_->displayMode, 10);
    EXPECT_EQ(GetRenderSettings().GetAntialiasing(), 1);
    EXPECT_EQ(GetRenderSettings().renderOverBlack, 1);
    EXPECT_EQ(scene_->sketchSettings->bgStyle, 2);
    EXPECT_EQ(scene_->movieInfo->GetFrameCount(), 30);
}

}  // namespace
