// Prop, hair, camera and light library files written from a scene and read
// back: the current prop's parent question, what a write brings along,
// the camera and light libraries' layouts, failures and round trips, over
// the stick scene of tests/data/scene.
#include "engine/figures/ObjectLibraryFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/ResourceFork.h"
#include "engine/actors/ActorState.h"
#include "engine/channels/Channel.h"
#include "engine/figures/Camera.h"
#include "engine/figures/FigureLibraryFiles.h"
#include "engine/figures/Light.h"
#include "engine/figures/Prop.h"
#include "engine/fileio/FileIoState.h"
#include "engine/port/MessageSink.h"
#include "engine/scene/MovieInfo.h"
#include "tests/engine/scenefile/SceneFileTestData.h"

namespace {

constexpr uint32_t kPropType = MakeFourCharCode("pp2T");
constexpr uint32_t kHairType = MakeFourCharCode("hr2T");

// The stick scene with the ball parented as given.
std::string StickWithBallUnder(const std::string& parent) {
    std::string text = ReadTestDataFile("Stick.pz3");
    const std::string line = "\tparent UNIVERSE\n\tchannels\n\t\t{\n\t\trotateX xrot";
    const size_t where = text.find(line);
    if (where != std::string::npos) text.replace(where, std::strlen("\tparent UNIVERSE"), "\tparent " + parent);
    return text;
}

// A scene whose frame range query refuses.
class RefusingScene : public Scene {
public:
    using Scene::Scene;
    int32_t GetFrameRange(int32_t*, int32_t*) const override { return -1; }
};

class ObjectLibraryFilesTest : public SceneDataTest {
protected:
    void SetUp() override {
        SceneDataTest::SetUp();
        PortLists lists = SceneReaderLists();
        std::vector<std::string> roots(59);
        roots[kCameraRootEntry - 1] = ":Runtime:Libraries:Camera:";
        roots[kLightRootEntry - 1] = ":Runtime:Libraries:Light:";
        lists[kLibraryRootList] = roots;
        UseLists(lists);
        for (const char* kind : {"Props", "Camera", "Light"}) folder_.MakeFolder(std::string("Voriz/Runtime/Libraries/") + kind);
    }
    void TearDown() override {
        SetMessageSink(&sink_);
        SceneDataTest::TearDown();
    }
    Scene* Load(const std::string& text, bool refusingRange = false) {
        scene_.reset();
        if (refusingRange)
            scene_ = std::make_unique<RefusingScene>(nullptr, &owner_);
        else
            scene_ = std::make_unique<Scene>(nullptr, &owner_);
        SceneState& state = GetSceneState();
        state.CurrentScene = scene_.get();
        state.CurrentMovieInfo = scene_->movieInfo;
        GetFileIoState().SceneFileOptions = kReaderOptionsSceneRead;
        EXPECT_EQ(ReadScene(text), 0);
        GetFileIoState().SceneFileOptions = kReaderOptionsIdle;
        sink_.texts.clear();
        sink_.alerts.clear();
        return scene_.get();
    }
    std::string Library(const std::string& relative) { return Read("Voriz/Runtime/Libraries/" + relative); }
    bool LibraryExists(const std::string& relative) { return folder_.Exists("Voriz/Runtime/Libraries/" + relative); }
    // The "parent" or "smartparent" line of the named section in text.
    static std::string ParentLine(const std::string& text, const std::string& section) {
        const size_t at = text.find("\n" + section + "\n\t{\n\tname");
        if (at == std::string::npos) return "no section";
        const size_t line = text.find("parent", at);
        const size_t start = text.rfind('\t', line) + 1;
        return text.substr(start, text.find('\n', line) - start);
    }
    std::vector<std::string> Temporaries(const std::string& relative) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.Host("Voriz/Runtime/Libraries/" + relative))) {
            const std::string name = entry.path().filename().string();
            if (name.size() > 4 && name.substr(name.size() - 4) == ".TMP") names.push_back(name);
        }
        return names;
    }
    int32_t ChildIndex(Actor* parent, Actor* child) const {
        for (int32_t i = 1; parent->children && i <= parent->children->Count(); ++i)
            if (parent->children->GetAt(i) == child) return i;
        return 0;
    }
};

// --- Prop and hair files -----------------------------------------------------------

// The ball under the chest, the current actor: answered no, or without a
// sink, the file holds the ball alone under "UNIVERSE"; answered yes, as a
// smart parent under the chest. A hair file never asks. The ball stays the
// chest's child at its place, its world matrix unchanged.
TEST_F(ObjectLibraryFilesTest, APropUnderABodyPartIsWrittenUnderUniverseUnlessItsParentIsKept) {
    struct Case {
        const char* label;
        bool sink;
        int32_t answer;
        uint32_t type;
        const char* file;
        const char* parentLine;
        size_t questions;
    };
    const Case cases[] = {
        {"answered no", true, 0, kPropType, "Props/ball.pp2", "parent UNIVERSE", 1},
        {"no sink", false, 1, kPropType, "Props/ball.pp2", "parent UNIVERSE", 0},
        {"answered yes", true, 1, kPropType, "Props/ball.pp2", "smartparent chest:1", 1},
        {"hair never asks", true, 1, kHairType, "Props/ball.hr2", "parent UNIVERSE", 0},
        {"compressed type", true, 0, MakeFourCharCode("pp2Z"), "Props/ball.ppz", "parent UNIVERSE", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scene* scene = Load(StickWithBallUnder("chest"));
        Actor* ball = scene->FindActorByName("ball");
        Actor* chest = scene->FindActorByName("chest:1");
        ASSERT_TRUE(ball && chest);
        ASSERT_EQ(ball->parent, chest);
        const int32_t place = ChildIndex(chest, ball);
        const Matrix4 world = ball->worldMatrix;
        GetActorState().CurrentActor = ball;
        sink_.answer = c.answer;
        if (!c.sink) RemoveMessageSink();
        ASSERT_TRUE(WritePropLibraryFile(scene, "ball.obj", "Props", ":Runtime:Libraries:", c.type, 0, 0));
        SetMessageSink(&sink_);
        EXPECT_EQ(sink_.alerts.size(), c.questions);
        if (!sink_.alerts.empty()) {
            EXPECT_EQ(sink_.alerts[0].kind, 0);
            EXPECT_EQ(sink_.alerts[0].alertId, kKeepParentAlert);
            EXPECT_EQ(sink_.alerts[0].listId, kKeepParentList);
            EXPECT_EQ(sink_.alerts[0].index, kKeepParentEntry);
        }
        const std::string text = Library(c.file);
        EXPECT_EQ(ParentLine(text, "prop ball"), c.parentLine) << text;
        // The file holds the ball alone.
        EXPECT_EQ(text.find("actor "), std::string::npos);
        EXPECT_EQ(text.find("camera "), std::string::npos);
        EXPECT_NE(text.find("doc\n\t{\n\taddActor ball\n\t}\n}\n"), std::string::npos) << text;
        EXPECT_EQ(ball->parent, chest);
        EXPECT_EQ(ChildIndex(chest, ball), place);
        EXPECT_EQ(std::memcmp(&world, &ball->worldMatrix, sizeof world), 0);
        EXPECT_EQ(GetFileIoState().SceneFileOptions, kReaderOptionsIdle);
        // Left as they are: the inclusion, the customMaterial flag, the tags.
        EXPECT_TRUE(ball->flags & kActorIncluded);
        EXPECT_TRUE(ball->flags & kActorCustomMaterial);
        EXPECT_FALSE(chest->flags & kActorIncluded);
    }
}

// Nothing is written, opened or asked: no current prop, a type with no
// extension, a path that does not fit.
TEST_F(ObjectLibraryFilesTest, RefusedPropWritesChangeNothing) {
    Scene* scene = Load(StickWithBallUnder("chest"));
    Actor* ball = scene->FindActorByName("ball");
    const std::string longName(300, 'n');
    struct Case {
        const char* label;
        Actor* current;
        uint32_t type;
        std::string name;
    };
    const Case cases[] = {
        {"no current actor", nullptr, kPropType, "ball"},
        {"a body part", scene->FindActorByName("chest:1"), kPropType, "ball"},
        {"figure file type", ball, MakeFourCharCode("cr2T"), "ball"},
        {"name too long", ball, kPropType, longName},
    };
    sink_.answer = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GetActorState().CurrentActor = c.current;
        GetFileIoState().SceneFileOptions = 0x1234;
        EXPECT_FALSE(WritePropLibraryFile(scene, c.name.c_str(), "Props", ":Runtime:Libraries:", c.type, 0, 0));
        EXPECT_EQ(GetFileIoState().SceneFileOptions, kReaderOptionsIdle);
        EXPECT_TRUE(sink_.alerts.empty());
        EXPECT_FALSE(ball->flags & kActorIncluded);
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder_.Host("Voriz/Runtime/Libraries/Props")));
}

}  // namespace
