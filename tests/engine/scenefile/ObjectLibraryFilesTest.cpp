// Prop, hair, camera and light library files written from a scene and read
// back: the current prop's parent question, what a write brings along,
// the camera and light libraries' layouts, failures and round trips, over
// the stick scene of tests/data/scene.
#include "engine/figures/ObjectLibraryFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <new>
#include <utility>
#include <string>
#include <vector>

#include "base/ResourceFork.h"
#include "engine/actors/ActorState.h"
#include "engine/channels/Channel.h"
#include "engine/figures/Camera.h"
#include "engine/figures/FigureLibraryFiles.h"
#include "engine/figures/Light.h"
#include "engine/figures/DeformerProps.h"
#include "engine/figures/Prop.h"
#include "engine/channels/DeformerPropChannels.h"
#include "engine/channels/KeyTrack.h"
#include "engine/scenefile/SceneReader.h"
#include "base/FixedField.h"
#include "platform/win32/Win32File.h"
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

// The stick scene with a magnet on the ball: its base prop under
// "UNIVERSE", the magnet under its base, a sphere zone under the ball.
std::string StickWithMagnet() {
    std::string text = StickWithBallUnder("chest");
    const std::string sections =
        "baseProp base\n\t{\n\t}\nmagnetDeformerProp magnet\n\t{\n\t}\nsphereZoneProp zone\n\t{\n\t}\n"
        "baseProp base\n\t{\n\tname base\n\ton\n\tparent UNIVERSE\n\tdeformerProp magnet\n\t}\n"
        "magnetDeformerProp magnet\n\t{\n\tname magnet\n\ton\n\tparent base\n\tdeformTarget ball\n"
        "\tbaseProp base\n\taddZone zone\n\t}\n"
        "sphereZoneProp zone\n\t{\n\tname zone\n\ton\n\tparent ball\n\t}\n";
    text.insert(text.find("doc\n\t{\n"), sections);
    const std::string ball = "\taddActor ball\n";
    text.insert(text.find(ball) + ball.size(), "\taddActor base\n\taddActor magnet\n\taddActor zone\n");
    return text;
}

// The stick scene in a movie of frames frames (range 0 .. frames - 1).
std::string StickOfFrames(int32_t frames) {
    std::string text = ReadTestDataFile("Stick.pz3");
    text.replace(text.find("numFrames 30"), std::strlen("numFrames 30"), "numFrames " + std::to_string(frames));
    text.replace(text.find("outputEndFrame 29"), std::strlen("outputEndFrame 29"),
                 "outputEndFrame " + std::to_string(frames - 1));
    return text;
}

// An object whose section write runs hook first: -1 from the hook fails
// the write; a hook that makes the target read-only makes the close fail.
template <class Base>
class HookedWrite : public Base {
public:
    template <class... Args>
    explicit HookedWrite(std::function<int32_t()> hook, Args&&... args)
        : Base(std::forward<Args>(args)...), hook_(std::move(hook)) {}
    int32_t Write(FileStream* stream) override { return hook_() == -1 ? -1 : Base::Write(stream); }

private:
    std::function<int32_t()> hook_;
};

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
        const std::string written = c.file;
        const std::string twin = written.substr(0, written.size() - 1) + (written.back() == 'z' ? "2" : "z");
        PutVoriz("Runtime/Libraries/" + twin, "old twin");
        ASSERT_TRUE(WritePropLibraryFile(scene, "ball.obj", "Props", ":Runtime:Libraries:", c.type, 0, 0));
        EXPECT_FALSE(LibraryExists(twin));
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
        ASSERT_TRUE(chest->channels && chest->channels->Count() > 0);
        EXPECT_TRUE(static_cast<Channel*>(chest->channels->GetAt(1))->IsTagged());
        EXPECT_EQ(static_cast<Prop*>(ball)->smartParent, c.parentLine[0] == 's' ? 1 : 0);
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

    // Camera and light paths that do not fit are refused whole, never cut.
    const std::string longFolder(300, 'f');
    struct PathCase {
        const char* label;
        std::function<bool()> run;
    };
    const PathCase paths[] = {
        {"camera writer, long name", [&] { return WriteCameraLibraryFile(scene, longName.c_str(), nullptr, 0, 0, 0); }},
        {"camera writer, long folder", [&] { return WriteCameraLibraryFile(scene, "c", longFolder.c_str(), 0, 0, 0); }},
        {"camera reader, long name", [&] { return ReadCameraLibraryFile(scene, longName.c_str(), nullptr); }},
        {"light writer, long name", [&] { return WriteLightLibraryFile(scene, longName.c_str(), nullptr, 0, 0, 0); }},
        {"light writer, long folder", [&] { return WriteLightLibraryFile(scene, "l", longFolder.c_str(), 0, 0, 0); }},
        {"light loader, long name", [&] { return LoadLightSet(scene, longName.c_str(), nullptr, 1); }},
    };
    for (const PathCase& c : paths) {
        SCOPED_TRACE(c.label);
        GetFileIoState().SceneFileOptions = 0x1234;
        EXPECT_FALSE(c.run());
        EXPECT_EQ(GetFileIoState().SceneFileOptions, kReaderOptionsIdle);
    }
    for (const char* kind : {"Camera", "Light"})
        EXPECT_TRUE(std::filesystem::is_empty(folder_.Host(std::string("Voriz/Runtime/Libraries/") + kind)));
}

// A magnet on the current prop brings itself, its zone and its base prop,
// each written with its own parent; a helper prop as the current actor is
// always written with its own parent, and nobody is asked.
TEST_F(ObjectLibraryFilesTest, HelperPropsAreWrittenWithTheirOwnParents) {
    struct Case {
        const char* label;
        const char* current;
        std::vector<std::pair<std::string, std::string>> sections;  // section, parent line
        size_t questions;
    };
    const Case cases[] = {
        {"ball with its magnet",
         "ball",
         {{"prop ball", "parent UNIVERSE"},
          {"baseProp base", "smartparent UNIVERSE"},
          {"magnetDeformerProp magnet", "smartparent base"},
          {"sphereZoneProp zone", "smartparent ball"}},
         1},
        {"base prop", "base", {{"baseProp base", "smartparent UNIVERSE"}}, 0},
        {"zone prop", "zone", {{"sphereZoneProp zone", "smartparent ball"}}, 0},
        // The base prop comes before the magnet in the list, so the magnet
        // includes it after its turn in the first pass: it keeps its own
        // parent, "UNIVERSE", on a plain "parent" line.
        {"the magnet brings its zone and base",
         "magnet",
         {{"baseProp base", "parent UNIVERSE"},
          {"magnetDeformerProp magnet", "smartparent base"},
          {"sphereZoneProp zone", "smartparent ball"}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scene* scene = Load(StickWithMagnet());
        ASSERT_NE(scene->FindActorByName("magnet"), nullptr);
        GetActorState().CurrentActor = scene->FindActorByName(c.current);
        sink_.answer = 0;
        ASSERT_TRUE(WritePropLibraryFile(scene, "set", nullptr, ":Runtime:Libraries:Props:", kPropType, 0, 0));
        EXPECT_EQ(sink_.alerts.size(), c.questions);
        const std::string text = Library("Props/set.pp2");
        std::string doc = "doc\n\t{\n";
        for (const auto& [section, parentLine] : c.sections) {
            EXPECT_EQ(ParentLine(text, section), parentLine) << section;
            const std::string name = section.substr(section.find(' ') + 1);
            EXPECT_NE(text.find(section + "\n\t{\n"), std::string::npos) << "declaration of " << name;
            doc += "\taddActor " + name + "\n";
        }
        EXPECT_NE(text.find(doc + "\t}\n}\n"), std::string::npos) << text;
        if (c.sections.size() == 1) {
            EXPECT_EQ(text.find("prop ball"), std::string::npos);
        }
        // Nobody moved.
        EXPECT_EQ(scene->FindActorByName("magnet")->parent, scene->FindActorByName("base"));
        EXPECT_EQ(scene->FindActorByName("zone")->parent, scene->FindActorByName("ball"));
        EXPECT_EQ(scene->FindActorByName("ball")->parent, scene->FindActorByName("chest:1"));
    }
}

// The file of the ball, its magnet, zone and base read into the bare stick
// scene brings them with their parents, channels and deformer links. The
// ball was written under "UNIVERSE"; its yrot is set to 33 before the write.
TEST_F(ObjectLibraryFilesTest, APropLibraryReadIntoAnotherSceneGivesTheProps) {
    Scene* scene = Load(StickWithMagnet());
    Actor* ball = scene->FindActorByName("ball");
    ball->FindChannelByName("yrot")->SetValueAtFrame(33.0f, 0);
    GetActorState().CurrentActor = ball;
    sink_.answer = 0;
    ASSERT_TRUE(WritePropLibraryFile(scene, "set", nullptr, ":Runtime:Libraries:Props:", kPropType, 0, 0));

    std::string bare = ReadTestDataFile("Stick.pz3");
    const size_t from = bare.find("prop ball\n");
    const size_t to = bare.find("camera MAIN_CAMERA");
    bare.erase(from, to - from);
    bare.replace(bare.find("\taddActor ball\n"), std::strlen("\taddActor ball\n"), "");
    Scene* other = Load(bare);
    ASSERT_EQ(other->FindActorByName("ball"), nullptr);
    GetFileIoState().SceneFileOptions = kReaderOptionsIdle;
    ASSERT_EQ(ReadSceneFile(other, ":Runtime:Libraries:Props:set.pp2", 0, nullptr, 1), 0);
    Actor* read = other->FindActorByName("ball");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->parent, other->FindActorByName("UNIVERSE"));
    EXPECT_FLOAT_EQ(read->FindChannelByName("yrot")->GetValueAtFrame(0), 33.0f);
    auto* magnet = static_cast<DeformerProp*>(other->FindActorByName("magnet"));
    ASSERT_NE(magnet, nullptr);
    EXPECT_EQ(magnet->parent, other->FindActorByName("base"));
    EXPECT_EQ(static_cast<Actor*>(magnet->baseProp), other->FindActorByName("base"));
    ASSERT_EQ(magnet->ZoneCount(), 1);
    EXPECT_EQ(static_cast<Actor*>(magnet->ZoneAt(1)), other->FindActorByName("zone"));
    EXPECT_EQ(other->FindActorByName("zone")->parent, read);
    ASSERT_EQ(magnet->ChannelCount(), 1);
    EXPECT_EQ(magnet->ChannelAt(1)->ownerActor, read);
    EXPECT_TRUE(read->flags & kActorCustomMaterial);
}

// --- Camera library files -------------------------------------------------------

// The stick scene has one camera, MAIN_CAMERA, the current one; 30 frames
// with the range 0 .. 29, so "clearFigureKeys 30".
TEST_F(ObjectLibraryFilesTest, CameraLibrariesHoldTheCamerasAndNameTheCurrentOne) {
    Scene* scene = Load(ReadTestDataFile("Stick.pz3"));
    ASSERT_NE(scene->currentCamera, nullptr);
    const std::string head = "{\n\nversion\n\t{\n\tnumber 4.2\n\t}\n\nclearFigureKeys 30\n";
    ASSERT_TRUE(WriteCameraLibraryFile(scene, "cams", "Mine", 0, 0, 0) == false);  // no such folder
    folder_.MakeFolder("Voriz/Runtime/Libraries/Camera/Mine");
    ASSERT_TRUE(WriteCameraLibraryFile(scene, "cams", "Mine", 0, 0, 0));
    const std::string all = Library("Camera/Mine/cams");
    EXPECT_EQ(all.rfind(head, 0), 0u) << all;
    EXPECT_NE(all.find("MAIN_CAMERA\n\t{\n"), std::string::npos);
    const std::string tail = "\ndoc\n\t{\n\tuseCamera MAIN_CAMERA\n\t}\n}\n";
    ASSERT_GT(all.size(), tail.size());
    EXPECT_EQ(all.substr(all.size() - tail.size()), tail);

    // Without a folder the name is the path.
    ASSERT_TRUE(WriteCameraLibraryFile(scene, ":Runtime:Libraries:Camera:current", nullptr, 1, 0, 0));
    EXPECT_EQ(Library("Camera/current"), all);

    // No current camera: nothing between the range line and an empty doc block.
    scene->currentCamera = nullptr;
    ASSERT_TRUE(WriteCameraLibraryFile(scene, "none", "Mine", 1, 0, 0));
    EXPECT_EQ(Library("Camera/Mine/none"), head + "\ndoc\n\t{\n\t}\n}\n");
}

// A movie of one frame takes the range last set: 2 .. 6 gives 5, 0 .. 0 gives 1.
TEST_F(ObjectLibraryFilesTest, AOneFrameMovieClearsTheKeysOfTheRangeLastSet) {
    Scene* scene = Load(StickOfFrames(1));
    FileIoState& io = GetFileIoState();
    const struct {
        int32_t first, last;
        const char* line;
    } cases[] = {{2, 6, "\nclearFigureKeys 5\n"}, {0, 0, "\nclearFigureKeys 1\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        io.WriteFrameFirst = c.first;
        io.WriteFrameLast = c.last;
        ASSERT_TRUE(WriteCameraLibraryFile(scene, ":Runtime:Libraries:Camera:one", nullptr, 0, 0, 0));
        EXPECT_NE(Library("Camera/one").find(c.line), std::string::npos);
        ASSERT_TRUE(WriteLightLibraryFile(scene, "one", nullptr, 0, 0, 0));
        EXPECT_NE(Library("Light/one").find(c.line), std::string::npos);
    }
}

// Reading keys every camera channel at the current frame with its current
// value first (focal 50 at frame 7), then the file gives its values from
// the current frame on: focal 35 at frame 7, and its current camera.
TEST_F(ObjectLibraryFilesTest, CameraLibrariesRoundTripAndKeyTheCamerasFirst) {
    Scene* scene = Load(ReadTestDataFile("Stick.pz3"));
    Actor* camera = scene->FindActorByName("MAIN_CAMERA");
    ASSERT_NE(camera, nullptr);
    camera->FindChannelByName("focal")->SetValueAtFrame(35.0f, 0);
    ASSERT_TRUE(WriteCameraLibraryFile(scene, ":Runtime:Libraries:Camera:c", nullptr, 0, 0, 1));

    Scene* other = Load(ReadTestDataFile("Stick.pz3"));
    Actor* target = other->FindActorByName("MAIN_CAMERA");
    Channel* focal = target->FindChannelByName("focal");
    other->movieInfo->SetCurrentFrame(7.0f, 0, true);
    ASSERT_LT(focal->keyTrack->FindKey(7), 0);
    other->currentCamera = nullptr;
    // A missing file: false, the keys are made all the same.
    EXPECT_FALSE(ReadCameraLibraryFile(other, ":Runtime:Libraries:Camera:missing", nullptr));
    EXPECT_GE(focal->keyTrack->FindKey(7), 0);
    EXPECT_FLOAT_EQ(focal->GetValueAtFrame(7), 50.0f);
    EXPECT_EQ(GetFileIoState().SceneFileOptions, kReaderOptionsIdle);
    EXPECT_TRUE(ReadCameraLibraryFile(other, ":Runtime:Libraries:Camera:c", nullptr));
    // The file's frame 0 lands at the current frame; frame 0 keeps its key.
    EXPECT_FLOAT_EQ(focal->GetValueAtFrame(7), 35.0f);
    EXPECT_FLOAT_EQ(focal->GetValueAtFrame(0), 50.0f);
    EXPECT_EQ(static_cast<Actor*>(other->currentCamera), target);
    EXPECT_EQ(GetFileIoState().SceneFileOptions, kReaderOptionsIdle);
}

// --- Light library files --------------------------------------------------------

// Written with no folder, the file lands in the light root, where
// LoadLightSet reads it. The stick scene gets a spot light with its shadow
// camera, declared and written before the light. Loaded into the stick
// scene whose light is named LAMP: LAMP is keyed at the current frame and
// switched off; LIGHT_1 (infinite, on) and the spot (type 1, its shadow
// camera) join the light list.
TEST_F(ObjectLibraryFilesTest, LightLibrariesRoundTripIntoTheLightList) {
    Scene* scene = Load(ReadTestDataFile("Stick.pz3"));
    ASSERT_EQ(scene->LightCount(), 1);
    scene->CreateSpotLight();
    ASSERT_EQ(scene->LightCount(), 2);
    auto* spot = static_cast<Light*>(scene->GetLight(1));
    ASSERT_TRUE(spot && spot->shadowCamera);
    const std::string shadowName = spot->shadowCamera->internalName;
    ASSERT_TRUE(WriteLightLibraryFile(scene, "set", nullptr, 0, 0, 0));
    const std::string text = Library("Light/set");
    EXPECT_EQ(text.rfind("{\n\nversion\n\t{\n\tnumber 4.2\n\t}\n\nclearFigureKeys 30\ncamera " + shadowName + "\n\t{\n", 0),
              0u)
        << text;
    EXPECT_NE(text.find("\nlight LIGHT_1\n\t{\n"), std::string::npos);
    EXPECT_NE(text.find("\tlightOn 1 \n"), std::string::npos);
    const size_t shadowHeader = text.find("camera " + shadowName + "\n\t{\n");
    const size_t spotHeader = text.find("light spotLight 1\n\t{\n");
    // The sections follow the declarations in the same order.
    const size_t firstSection = text.find("\ncamera " + shadowName + "\n\t{\n", spotHeader);
    ASSERT_NE(shadowHeader, std::string::npos);
    EXPECT_LT(shadowHeader, spotHeader);
    EXPECT_LT(spotHeader, firstSection);
    ASSERT_NE(firstSection, std::string::npos);
    EXPECT_NE(text.find("\nlight spotLight 1\n\t{\n", firstSection), std::string::npos);
    EXPECT_NE(text.find("\tlightType 1 \n"), std::string::npos);

    std::string lamp = ReadTestDataFile("Stick.pz3");
    for (size_t at = lamp.find("LIGHT_1"); at != std::string::npos; at = lamp.find("LIGHT_1", at))
        lamp.replace(at, 7, "LAMP");
    Scene* other = Load(lamp);
    ASSERT_EQ(other->LightCount(), 1);
    auto* own = static_cast<Light*>(other->GetLight(0));
    ASSERT_TRUE(own->IsLightOn());
    EXPECT_FALSE(LoadLightSet(other, "missing", nullptr, 0));
    EXPECT_FALSE(own->IsLightOn());
    own->SetLightOn(1);
    other->movieInfo->SetCurrentFrame(4.0f, 0, true);
    Channel* ownChannel = own->channels && own->channels->Count() > 0 ? static_cast<Channel*>(own->channels->GetAt(1)) : nullptr;
    ASSERT_TRUE(ownChannel && ownChannel->keyTrack);
    ASSERT_LT(ownChannel->keyTrack->FindKey(4), 0);
    ASSERT_TRUE(LoadLightSet(other, "set", nullptr, 0));
    EXPECT_GE(ownChannel->keyTrack->FindKey(4), 0);
    EXPECT_EQ(GetFileIoState().SceneFileOptions, kReaderOptionsIdle);
    EXPECT_FALSE(own->IsLightOn());
    ASSERT_EQ(other->LightCount(), 3);
    auto* added = static_cast<Light*>(other->FindActorByName("LIGHT_1"));
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(other->HoldsLight(added));
    EXPECT_TRUE(added->IsLightOn());
    EXPECT_EQ(added->lightType, kLightInfinite);
    auto* addedSpot = static_cast<Light*>(FindMadeActor(*other, "spotLight 1"));
    ASSERT_NE(addedSpot, nullptr);
    EXPECT_TRUE(other->HoldsLight(addedSpot));
    EXPECT_EQ(addedSpot->lightType, kLightSpot);
    ASSERT_NE(addedSpot->shadowCamera, nullptr);
    EXPECT_EQ(std::string(addedSpot->shadowCamera->internalName), shadowName);
}

// --- Failures ---------------------------------------------------------------------

// A refused frame range, a failing section, a failing close (the target
// made read-only while it is written): false, the old file whole, no
// temporary file, alert 156 only for the close, the option word idle.
TEST_F(ObjectLibraryFilesTest, FailedWritesKeepTheOldFile) {
    enum class Writer { Prop, Camera, Light };
    enum class Fault { Range, Section, Close };
    struct Case {
        const char* label;
        Writer writer;
        Fault fault;
        const char* relative;  // under the library root
    };
    const Case cases[] = {
        {"camera, range refused", Writer::Camera, Fault::Range, "Camera/old"},
        {"light, range refused", Writer::Light, Fault::Range, "Light/old"},
        {"prop, failing section", Writer::Prop, Fault::Section, "Props/old.pp2"},
        {"camera, failing section", Writer::Camera, Fault::Section, "Camera/old"},
        {"light, failing section", Writer::Light, Fault::Section, "Light/old"},
        {"prop, failing close", Writer::Prop, Fault::Close, "Props/old.pp2"},
        {"camera, failing close", Writer::Camera, Fault::Close, "Camera/old"},
        {"light, failing close", Writer::Light, Fault::Close, "Light/old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scene* scene = Load(ReadTestDataFile("Stick.pz3"), c.fault == Fault::Range);
        const std::string relative = c.relative;
        const std::string folder = relative.substr(0, relative.find('/'));
        const std::string host =
            folder_.Win("Voriz\\Runtime\\Libraries\\" + folder + "\\" + relative.substr(relative.find('/') + 1));
        PutVoriz("Runtime/Libraries/" + relative, "old text");
        const std::function<int32_t()> hook = [&c, &host]() -> int32_t {
            if (c.fault == Fault::Section) return -1;
            if (c.fault == Fault::Close) SetFileAttributesA(host.c_str(), FILE_ATTRIBUTE_READONLY);
            return 0;
        };
        Actor* hooked = nullptr;
        switch (c.writer) {
            case Writer::Prop: hooked = new HookedWrite<Prop>(hook, kPropCode, scene, nullptr); break;
            case Writer::Camera: hooked = new HookedWrite<Camera>(hook, scene, nullptr); break;
            case Writer::Light: hooked = new HookedWrite<Light>(hook, scene, nullptr); break;
        }
        CopyToField(hooked->internalName, "hooked");
        scene->InsertActor(hooked, 1);
        hooked->SetIncluded(true);
        GetActorState().CurrentActor = nullptr;
        GetFileIoState().SceneFileOptions = 0x1234;
        bool written = true;
        switch (c.writer) {
            case Writer::Prop:
                written = WritePropLibraryFile(scene, "old", nullptr, ":Runtime:Libraries:Props:", kPropType, 1, 0);
                break;
            case Writer::Camera:
                written = WriteCameraLibraryFile(scene, ":Runtime:Libraries:Camera:old", nullptr, 0, 0, 0);
                break;
            case Writer::Light: written = WriteLightLibraryFile(scene, "old", nullptr, 0, 0, 0); break;
        }
        EXPECT_FALSE(written);
        SetFileAttributesA(host.c_str(), FILE_ATTRIBUTE_NORMAL);
        // A failed prop write leaves its marks as a successful one does.
        if (c.writer == Writer::Prop) {
            EXPECT_TRUE(hooked->flags & kActorIncluded);
            EXPECT_TRUE(hooked->flags & kActorCustomMaterial);
        }
        EXPECT_EQ(Library(relative), "old text");
        EXPECT_TRUE(Temporaries(folder).empty());
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Host("Voriz/Runtime/Libraries/" + folder)),
                                std::filesystem::directory_iterator()),
                  1);
        EXPECT_EQ(GetFileIoState().SceneFileOptions, kReaderOptionsIdle);
        ASSERT_EQ(sink_.alerts.size(), c.fault == Fault::Close ? 1u : 0u);
        if (!sink_.alerts.empty()) {
            EXPECT_EQ(sink_.alerts[0].kind, 2);
            EXPECT_EQ(sink_.alerts[0].alertId, 156);
        }
    }

    // A section write that runs out of memory: the exception goes on, the
    // prop is the chest's child again (it was written under "UNIVERSE"), the
    // old file and the option word are as they were.
    {
        Scene* scene = Load(ReadTestDataFile("Stick.pz3"));
        Actor* chest = scene->FindActorByName("chest:1");
        Actor* universe = scene->FindActorByName("UNIVERSE");
        ASSERT_TRUE(chest && universe);
        PutVoriz("Runtime/Libraries/Props/old.pp2", "old text");
        Actor* hooked = nullptr;
        Actor* parentWhenWritten = nullptr;
        hooked = new HookedWrite<Prop>(
            [&]() -> int32_t {
                parentWhenWritten = hooked->parent;
                throw std::bad_alloc();
            },
            kPropCode, scene, nullptr);
        CopyToField(hooked->internalName, "hooked");
        scene->InsertActor(hooked, 1);
        hooked->SetParentByName("chest:1");
        ASSERT_EQ(hooked->parent, chest);
        hooked->SetIncluded(true);
        GetActorState().CurrentActor = nullptr;
        EXPECT_THROW(WritePropLibraryFile(scene, "old", nullptr, ":Runtime:Libraries:Props:", kPropType, 1, 0),
                     std::bad_alloc);
        EXPECT_EQ(parentWhenWritten, universe);
        EXPECT_EQ(hooked->parent, chest);
        EXPECT_EQ(Library("Props/old.pp2"), "old text");
        EXPECT_TRUE(Temporaries("Props").empty());
        EXPECT_EQ(GetFileIoState().SceneFileOptions, kReaderOptionsIdle);
    }

    // A read-only target is refused when opened, and not written as its
    // compressed twin instead.
    Scene* scene = Load(ReadTestDataFile("Stick.pz3"));
    PutVoriz("Runtime/Libraries/Props/locked.pp2", "old text");
    const std::string host = folder_.Win("Voriz\\Runtime\\Libraries\\Props\\locked.pp2");
    ASSERT_TRUE(SetFileAttributesA(host.c_str(), FILE_ATTRIBUTE_READONLY));
    GetActorState().CurrentActor = scene->FindActorByName("ball");
    EXPECT_FALSE(WritePropLibraryFile(scene, "locked", nullptr, ":Runtime:Libraries:Props:", kPropType, 0, 0));
    SetFileAttributesA(host.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(Library("Props/locked.pp2"), "old text");
    EXPECT_FALSE(LibraryExists("Props/locked.ppz"));
}

}  // namespace
