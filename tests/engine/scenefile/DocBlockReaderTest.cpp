/*
 * Runs ReadDocBlock on short hand-written blocks and checks what it leaves in the scene, the
 * engine options and the collected messages. A test first makes its objects and files them in the
 * reader's caches, because many lines of the block name objects that are looked up there; Doc then
 * wraps the text in braces and parses it. Scene and option state carries over from one Doc call to
 * the next within a test, so several expectations rest on what an earlier call left, and the
 * table-driven tests reset what they compare. The last test reads a whole scene text instead,
 * where the object blocks fill the caches.
 */
#include "engine/scenefile/DocBlockReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/actors/ActorKinds.h"
#include "engine/actors/BodyPartActor.h"
#include "engine/channels/AnimSet.h"
#include "engine/figures/Camera.h"
#include "engine/figures/Figure.h"
#include "engine/figures/Light.h"
#include "engine/figures/Prop.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/KeywordReader.h"
#include "tests/engine/scenefile/SceneFileTestSupport.h"
#include "tests/engine/scenefile/SceneFixtures.h"

namespace {

// Reads a "doc" block with a top-level reader whose caches hold the objects
// the test put there, as the object blocks of a file would have.
class DocBlockTest : public SceneFileTest {
protected:
    // The base set-up has to come first, since scene_ is used right after it. The four keywords
    // must be registered before any test calls Cache, which looks its keyword up to find where to
    // file the object.
    void SetUp() override {
        SceneFileTest::SetUp();
        universe_ = AddUniverseActor<BodyPartActor>(*scene_, "UNIVERSE");
        scene_->rootActor = universe_;
        for (const char* k : {"actor", "light", "prop", "camera"}) top_.AddKeyword(k, nullptr, 1);
        top_.scene = scene_.get();
    }
    // Drops the scene's pointer to a reader before the base class takes the scene down, so that
    // the pointer does not outlast top_, a member of this fixture.
    void TearDown() override {
        scene_->keywordReader = nullptr;
        SceneFileTest::TearDown();
    }
    // Files the object under its own internal name, or under the given name instead, which lets a
    // test make an object that the block can find only by an alias. The object is returned so that
    // creation and caching fit in one expression.
    template <class T>
    T* Cache(const char* keyword, T* object, const char* name = nullptr) {
        top_.AddCacheEntry(top_.FindKeyword(keyword), name ? name : object->internalName, object);
        return object;
    }
    // With inScene false the camera is cached but not in the scene's actor list, the state in
    // which addCamera still has something to add.
    Camera* NewCamera(const char* name, bool inScene = true) {
        auto* camera = inScene ? AddUniverseActor<Camera>(*scene_, name) : Named(new Camera(scene_.get(), nullptr), name);
        return Cache("camera", camera);
    }
    // Parses one block holding the given lines. The scene points at top_ only during the call, and
    // nothing else is reset, so a second call works on the results of the first.
    void Doc(const std::string& body) {
        scene_->keywordReader = &top_;
        StreamPtr stream = Over("{\n" + body + "\n}\n");
        ReadDocBlock(stream.get(), &top_, "doc", nullptr, nullptr);
        scene_->keywordReader = nullptr;
    }
    int32_t ActorCount() const { return scene_->actors->Count(); }

    KeywordReader top_;
    BodyPartActor* universe_ = nullptr;
};

// Of the four names only ball adds an actor: box is already listed, hipAlias is a part that its
// figure holds, and nobody is in no cache. Hence the count grows by exactly one.
TEST_F(DocBlockTest, AddActorAddsOnlyActorsNotYetInTheScene) {
    auto* fresh = Cache("prop", Named(new Prop(kPropCode, scene_.get(), nullptr), "ball"));
    auto* listed = Cache("prop", AddUniverseActor<Prop>(*scene_, "box"));
    Figure* figure = AddFigure(*scene_, "Figure 1");
    auto* part = Cache("actor", AddPart(figure, "hip"), "hipAlias");  // found by the cache only
    const int32_t before = ActorCount();
    // The position is compared as well as the count, because removing box and appending it again
    // would leave the count unchanged.
    const int32_t listedAt = scene_->actors->IndexOf(listed);
    Doc("addActor ball\naddActor box\naddActor hipAlias\naddActor nobody");
    EXPECT_EQ(ActorCount(), before + 1);
    EXPECT_TRUE(scene_->actors->Contains(fresh));
    EXPECT_EQ(scene_->actors->IndexOf(listed), listedAt);
    EXPECT_FALSE(scene_->actors->Contains(part)) << "a figure lists it";
}

// A name that is not found must leave the root as it was, not clear it; the second call shows that
// a known name does replace it.
TEST_F(DocBlockTest, RootActor) {
    auto* other = Cache("actor", AddUniverseActor<BodyPartActor>(*scene_, "WORLD"));
    Doc("rootActor nobody");
    EXPECT_EQ(scene_->rootActor, universe_);
    Doc("rootActor WORLD");
    EXPECT_EQ(scene_->rootActor, other);
}

TEST_F(DocBlockTest, AddCameraAndAddLight) {
    Camera* loose = NewCamera("loose", false);
    // Clears the parent explicitly, so that the later check for UNIVERSE can only be met by the
    // block's own fallback.
    loose->SetParent(nullptr, 0, 0, 0, nullptr, 0, 0);
    ASSERT_EQ(loose->parent, nullptr);
    Camera* held = NewCamera("held");
    Actor* rig = AddUniverseActor<Prop>(*scene_, "rig");
    held->SetParent(rig, 0, 0, 0, nullptr, 0, 0);
    auto* lamp = Cache("light", Named(new Light(scene_.get(), nullptr), "lamp"));
    const int32_t before = ActorCount();
    // Two lines name an object of the wrong kind (addCamera lamp, addLight loose) and one names
    // nothing; all three must be ignored. The two additions expected are loose and lamp, once
    // each.
    Doc("addCamera loose\naddCamera held\naddCamera lamp\naddLight lamp\naddLight loose\naddLight nothing");
    EXPECT_EQ(ActorCount(), before + 2) << "the held camera is not added twice";
    EXPECT_TRUE(scene_->actors->Contains(loose));
    EXPECT_EQ(loose->parent, universe_) << "a camera without parent goes under UNIVERSE";
    EXPECT_EQ(held->parent, rig) << "already in the scene: unchanged";
    EXPECT_TRUE(scene_->actors->Contains(lamp));
    EXPECT_TRUE(scene_->lights->Contains(lamp));
}

TEST_F(DocBlockTest, UseCameraShowsItInTheFullWindow) {
    Camera* other = NewCamera("other");
    Camera* camera = NewCamera("cam");
    // Starts from the opposite of the expected result: another camera in an active layout region,
    // and the chosen camera switched off. Each of these has to be changed by useCamera.
    scene_->layoutRegions[0].SetCamera(other);
    scene_->layoutRegions[0].SetActive(true);
    camera->SetOn(false);
    Doc("useCamera cam");
    EXPECT_EQ(CurrentActor(), camera);
    EXPECT_EQ(scene_->currentCamera, camera);
    EXPECT_EQ(scene_->currentRegion, &scene_->fullRegion);
    EXPECT_EQ(scene_->fullRegion.camera, camera);
    EXPECT_TRUE(scene_->fullRegion.active);
    EXPECT_FALSE(scene_->layoutRegions[0].active);
    EXPECT_TRUE(camera->IsOn());
}

TEST_F(DocBlockTest, PickActorMakesOnlyACameraThatIsOnCurrent) {
    Figure* figure = AddFigure(*scene_, "Figure 1");
    Cache("actor", AddPart(figure, "hip"));
    Camera* on = NewCamera("onCam");
    Camera* off = NewCamera("offCam");
    off->SetOn(false);
    struct Case {
        const char* line;
        Actor* current;
    };
    const Case cases[] = {
        {"pickActor hip", nullptr},
        {"pickActor offCam", nullptr},
        {"pickActor onCam", on},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The current actor and the flags outlive a Doc call, so both are cleared for each case;
        // otherwise one line's result could pass for the next one's.
        GetActorState().CurrentActor = nullptr;
        scene_->flags = 0;
        Doc(c.line);
        EXPECT_EQ(CurrentActor(), c.current);
        // The flag does not go with becoming current: picking the hip sets it although no actor
        // becomes current, while picking the camera that is off sets neither.
        EXPECT_EQ((scene_->flags & kSceneDirtyBit8) != 0, std::string(c.line) != "pickActor offCam");
    }
}

TEST_F(DocBlockTest, CameraRoles) {
    struct Case {
        const char* keyword;
        SceneCameraSlot slot;
    };
    const Case cases[] = {
        {"rightCamera", kRightCamera}, {"leftCamera", kLeftCamera},      {"posingCamera", kPosingCamera},
        {"faceCamera", kFaceCamera},   {"rHandCamera", kRightHandCamera}, {"lHandCamera", kLeftHandCamera},
        {"dollyCamera", kDollyCamera}, {"topCamera", kTopCamera},        {"frontCamera", kFrontCamera},
        {"mainCamera", kMainCamera},   {"auxCamera", kAuxCamera},
    };
    Camera* camera = NewCamera("cam");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        // All slots are emptied before each keyword, so a camera written to a wrong slot shows up
        // in the loop below.
        for (Camera*& slot : scene_->cameras) slot = nullptr;
        // The second line repeats the keyword with an unknown name, which must not empty the slot
        // the first line has just filled.
        Doc(std::string(c.keyword) + " cam\n" + c.keyword + " nothing");
        for (int32_t i = 0; i < kSceneCameraSlots; ++i)
            EXPECT_EQ(scene_->cameras[i], i == c.slot ? camera : nullptr) << "slot " << i;
    }
}

TEST_F(DocBlockTest, AttachedRolesNamingThePosingCameraTakeTheirOwnCameras) {
    Camera* posing = NewCamera("POSE_CAMERA");
    Camera* face = AddUniverseActor<Camera>(*scene_, "FACE_CAMERA");
    AddUniverseActor<Prop>(*scene_, "RHAND_CAMERA");  // not a camera
    Camera* other = NewCamera("other");
    // The face and hand roles here name the posing camera, so each looks for its own camera by
    // name in the scene, where FACE_CAMERA is found without being cached. RHAND_CAMERA is a prop
    // and no left-hand camera exists, so those two slots stay null. Naming any different camera,
    // as in the second call, is taken literally.
    Doc("posingCamera POSE_CAMERA\nfaceCamera POSE_CAMERA\nrHandCamera POSE_CAMERA\nlHandCamera POSE_CAMERA\n"
        "dollyCamera POSE_CAMERA");
    EXPECT_EQ(scene_->cameras[kPosingCamera], posing);
    EXPECT_EQ(scene_->cameras[kFaceCamera], face);
    EXPECT_EQ(scene_->cameras[kRightHandCamera], nullptr);
    EXPECT_EQ(scene_->cameras[kLeftHandCamera], nullptr);
    EXPECT_EQ(scene_->cameras[kDollyCamera], posing) << "only the attached roles substitute";
    Doc("faceCamera other");
    EXPECT_EQ(scene_->cameras[kFaceCamera], other);
}

// SHADED depends on the file version: 8 under 2.0 but 5 under 4.2. Words are matched by case, so
// "shaded" counts as unknown, and a word that gives no document mode ends in mode 1.
TEST_F(DocBlockTest, DisplayModes) {
    struct Case {
        const char* version;
        const char* lines;
        int32_t mode;
        uint8_t custom;
    };
    const Case cases[] = {
        {"2.0", "displayMode SHADED", 8, 0},
        {"4.2", "displayMode SHADED", 5, 0},
        {"2.0", "displayMode SMOOTHSHADE", 5, 0},
        {"4.2", "displayMode SMOOTHSHADE", 5, 0},
        {"4.2", "displayMode TEXTURESHADED", 10, 0},
        {"4.2", "displayMode CARTOONNOLINE", 16, 0},
        {"4.2", "displayMode BACKFACE", 1, 0},
        {"4.2", "displayMode USEPARENT", 1, 0},  // no document mode
        {"4.2", "displayMode MUSCLERENDERED", 1, 0},
        {"4.2", "displayMode CUSTOMRENDERED", 1, 1},
        {"4.2", "displayMode SHADED\ndisplayMode CUSTOMRENDERED", 1, 1},
        {"4.2", "displayMode CUSTOMRENDERED\ndisplayMode shaded", 1, 0},  // an unknown word clears it
        {"4.2", "displayMode CUSTOMRENDERED\ndisplayMode", 1, 1},         // no word: unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.lines);
        // No case expects 3, so a case passes only if its lines really wrote the mode.
        scene_->displayMode = 3;
        GetFileIoState().SceneFileVersion = std::stof(c.version);
        Doc(c.lines);
        EXPECT_EQ(scene_->displayMode, c.mode);
        // The custom flag is kept in two places, the engine options and the scene, and both must
        // agree after every block.
        EXPECT_EQ(GetSceneState().options.customRenderedDisplay, c.custom);
        EXPECT_EQ(scene_->customDisplay, c.custom);
    }
}

// The aspect is width over height: 480 / 640 = 0.75. A height of 0 gives 1 instead of a division
// by zero, and a line without a height leaves 1 here as well.
TEST_F(DocBlockTest, DimensionsSetTheAspect) {
    Doc("dimensions 480 640");
    EXPECT_FLOAT_EQ(scene_->aspect, 0.75f);
    Doc("dimensions 480 0");
    EXPECT_EQ(scene_->aspect, 1.0f);
    Doc("dimensions 480");
    EXPECT_EQ(scene_->aspect, 1.0f);
}

// Each case names the engine option and the scene's display copy as pointers to members, null
// where the keyword has no such field. The values 256 and 257 tell on/off options from byte
// options: 256 has a low byte of 0, so it reads as on in the first kind and as 0 in the second.
TEST_F(DocBlockTest, Options) {
    using E = EngineDocumentOptions;
    using D = DocumentDisplayOptions;
    struct Case {
        const char* line;
        uint8_t E::*engine;
        uint8_t engineValue;
        uint8_t D::*copy;
        uint8_t copyValue;
    };
    const Case cases[] = {
        {"useLimits 1", &E::useLimits, 1, &D::useLimits, 1},
        {"headGuides 2", &E::headGuides, 2, &D::headGuides, 2},
        {"horizon 1", &E::horizon, 1, &D::horizon, 1},
        {"vanishingLines 256", &E::vanishingLines, 1, &D::vanishingLines, 0},  // on; the copy keeps the low byte
        {"hipShoulder 1", &E::hipShoulder, 1, &D::hipShoulder, 1},
        {"groundDisplay 3", &E::groundDisplay, 3, &D::groundDisplay, 3},
        {"depthCue 1", &E::depthCue, 1, &D::depthCue, 1},
        {"boxesAlways 1", &E::boxesAlways, 1, &D::boxesAlways, 1},
        {"bgPicOn 1", &E::backgroundPicture, 1, &D::bgPicOn, 1},
        {"fastTracking 0", &E::fastTracking, 0, &D::fastTracking, 0},
        {"loopInterpolation 257", &E::loopInterpolation, 1, &D::loopInterpolation, 1},
        {"quatInterpolation 1", &E::quatInterpolation, 1, nullptr, 0},
        {"doBalance 1", &E::doBalance, 1, nullptr, 0},
        {"bendBodies 256", &E::bendBodies, 0, nullptr, 0},  // a byte option keeps the low byte
        {"handLockOn 1", nullptr, 0, &D::handLockOn, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Doc(c.line);
        if (c.engine) {
            EXPECT_EQ(GetSceneState().options.*c.engine, c.engineValue);
        }
        if (c.copy) {
            EXPECT_EQ(scene_->display.*c.copy, c.copyValue);
        }
    }
    // 70000 is above 65535, so it comes back whole only if the option is kept in more than 16
    // bits.
    Doc("groundShadows 70000");
    EXPECT_EQ(GetSceneState().options.groundShadows, 70000);
    // Rests on the first case of the table, useLimits 1, which also sets this separate field; none
    // of the later blocks changes it.
    EXPECT_EQ(GetSceneState().UseLimits, 1);
}

// The ground is found in the scene by its name, as it is in no cache. Zero comes first, so that
// the second call has to switch it back on, and 5 shows that values above 1 count as on.
TEST_F(DocBlockTest, GroundDisplaySwitchesTheGround) {
    Actor* ground = AddUniverseActor<Prop>(*scene_, "GROUND");
    Doc("groundDisplay 0");
    EXPECT_FALSE(ground->IsOn());
    Doc("groundDisplay 5");
    EXPECT_TRUE(ground->IsOn());
}

TEST_F(DocBlockTest, KeptSceneSettingsLeaveModeDimensionsAndOptionsButNotTheRest) {
    Camera* camera = NewCamera("cam");
    auto* ball = Cache("prop", Named(new Prop(kPropCode, scene_.get(), nullptr), "ball"));
    scene_->displayMode = 3;
    GetFileIoState().KeepSceneSettings = 1;
    Doc("displayMode SHADED\ndimensions 480 640\nheadGuides 1\nuseLimits 1\ngroundShadows 4\nmainCamera cam\n"
        "useCamera cam\naddActor ball\nfgColor 1 1 1\nbackgroundFile pic.tif");
    // Set back before the checks, because this setting lives outside the scene and would otherwise
    // stay on for whatever reads a block next.
    GetFileIoState().KeepSceneSettings = 0;
    EXPECT_EQ(scene_->displayMode, 3);
    EXPECT_EQ(scene_->aspect, 1.0f);
    EXPECT_EQ(GetSceneState().options.headGuides, 0);
    EXPECT_EQ(scene_->display.useLimits, 0);
    EXPECT_EQ(GetSceneState().options.groundShadows, EngineDocumentOptions{}.groundShadows);  // kept
    EXPECT_EQ(scene_->cameras[kMainCamera], camera);
    EXPECT_EQ(scene_->currentCamera, camera);
    EXPECT_TRUE(scene_->actors->Contains(ball));
    EXPECT_EQ(GetSceneState().options.defaultColor[0], 65535);
    EXPECT_STREQ(scene_->backgroundFile, "pic.tif");
}

// Components are scaled by 65535 and cut, not rounded: 0.5 gives 32767.5, stored as 32767, and
// 0.75 gives 49151.25, stored as 49151. The last line has only two numbers and must change
// nothing; had it been applied, green would be 65535.
TEST_F(DocBlockTest, Colours) {
    Doc("fgColor 1 0.5 0\nbgColor 0.25 1 0.75\nshadowColor 0 0 1\nfgColor 1 1");
    const EngineDocumentOptions& o = GetSceneState().options;
    EXPECT_EQ(o.defaultColor[0], 65535);
    EXPECT_EQ(o.defaultColor[1], 32767);
    EXPECT_EQ(o.defaultColor[2], 0);
    EXPECT_EQ(o.bgColor[0], 16383);
    EXPECT_EQ(o.bgColor[1], 65535);
    EXPECT_EQ(o.bgColor[2], 49151);
    EXPECT_EQ(o.shadowColor[2], 65535);
}

// Values a 32-bit integer can hold wrap to their low 16 bits: 2 * 65535 = 131070, less 65536, is
// 65534. Larger ones must be limited first, since converting an out-of-range float or a NaN to an
// integer is undefined in C++. The limits 0xFFFF and 0 equal the low 16 bits of the largest and
// smallest 32-bit integers.
TEST_F(DocBlockTest, ColourComponentsOutsideTheRangeConvertWithoutOverflow) {
    struct Case {
        const char* label;
        float component;
        uint16_t expected;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"1", 1.0f, 65535},
        {"2: low 16 bits of 131070", 2.0f, 65534},
        {"-1: low 16 bits of -65535", -1.0f, 1},
        {"1e30 saturates", 1e30f, 0xFFFF},
        {"-1e30 saturates", -1e30f, 0},
        {"infinity", inf, 0xFFFF},
        {"minus infinity", -inf, 0},
        {"NaN", std::nanf(""), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ColorComponentToShort(c.component), c.expected) << c.label;
    // The same conversion reached through the parser, with one wrapped, one negative and one
    // limited component.
    Doc("bgColor 2 -1 1e30");
    EXPECT_EQ(GetSceneState().options.bgColor[0], 65534);
    EXPECT_EQ(GetSceneState().options.bgColor[1], 1);
    EXPECT_EQ(GetSceneState().options.bgColor[2], 0xFFFF);
}

TEST_F(DocBlockTest, ViewRegionKeywordsGiveTheirRegionsCameras) {
    // The order matters: a keyword's position in this table is the index of the region it must
    // fill, so a new region needs its keyword at the matching place.
    const char* const keywords[kLayoutRegionCount] = {
        "FourPorts_p1",          "FourPorts_p2",          "FourPorts_p3",          "FourPorts_p4",
        "ThreePortsBigLeft_p1",  "ThreePortsBigLeft_p2",  "ThreePortsBigLeft_p3",  "ThreePortsBigRight_p1",
        "ThreePortsBigRight_p2", "ThreePortsBigRight_p3", "ThreePortsBigTop_p1",   "ThreePortsBigTop_p2",
        "ThreePortsBigTop_p3",   "ThreePortsBigBottom_p1", "ThreePortsBigBottom_p2", "ThreePortsBigBottom_p3",
        "TwoPortsLeftRight_p1",  "TwoPortsLeftRight_p2",  "TwoPortsTopBottom_p1",  "TwoPortsTopBottom_p2",
    };
    Camera* camera = NewCamera("cam");
    for (int32_t i = 0; i < kLayoutRegionCount; ++i) {
        SCOPED_TRACE(keywords[i]);
        for (ViewRegion& r : scene_->layoutRegions) r.SetCamera(nullptr);
        Doc(std::string(keywords[i]) + " cam");
        EXPECT_EQ(scene_->layoutRegions[i].camera, camera);
        for (int32_t k = 0; k < kLayoutRegionCount; ++k)
            if (k != i) {
                EXPECT_NE(scene_->layoutRegions[k].camera, camera) << "region " << k;
            }
    }
}

// No region keyword is given, so whatever the regions hold comes from the set-up at the end of the
// block. By the order of the region keywords, index 6 is ThreePortsBigLeft_p3, which takes the
// main camera, and index 1 is FourPorts_p2, whose left edge lies at 0.5.
TEST_F(DocBlockTest, LayoutsAreSetUpAfterTheBlock) {
    Camera* main = NewCamera("main");
    Doc("mainCamera main");
    EXPECT_EQ(scene_->fullRegion.camera, main);
    EXPECT_EQ(scene_->layoutRegions[2].camera, nullptr) << "FourPorts_p3 follows the right camera, unset";
    EXPECT_EQ(scene_->layoutRegions[6].camera, main);
    EXPECT_EQ(scene_->layoutRegions[1].left, 0.5f);
}

TEST_F(DocBlockTest, BackgroundFileLongerThanItsFieldIsRefused) {
    Doc("backgroundFile :Runtime:textures:paper.tif");
    EXPECT_STREQ(scene_->backgroundFile, ":Runtime:textures:paper.tif");
    // A name that does not fit is refused whole, not shortened, so the earlier one stays. The
    // headGuides line after it shows that reading goes on.
    Doc("backgroundFile " + std::string(300, 'a') + "\nheadGuides 7");
    EXPECT_STREQ(scene_->backgroundFile, ":Runtime:textures:paper.tif");
    EXPECT_EQ(GetSceneState().options.headGuides, 7);
    // Must be an ASSERT, as the next line indexes the first message. There, rfind with position 0
    // matches only at the start of the text.
    ASSERT_EQ(sink_.texts.size(), 1u);
    EXPECT_EQ(sink_.texts[0].rfind("m72 aaa", 0), 0u) << "said to be too long";
}

TEST_F(DocBlockTest, StartupScriptIsStoredInWindowsFormAndNeverRun) {
    int16_t volume = 0;
    int32_t folder = 0;
    // Taken before the read, because the first script line, with 0 0 and a path starting with a
    // colon, is expected to be stored with the engine's current folder. The leading colon goes and
    // the inner one becomes a backslash. The second line, 3 9 with a plain name, is kept as
    // written.
    GetEngineCurrentFolder(&volume, &folder);
    Doc("pythonStartupScript 0 0 \":scripts:start.py\"");
    EXPECT_STREQ(scene_->startupScript.path, "scripts\\start.py");
    EXPECT_EQ(scene_->startupScript.volume, volume);
    EXPECT_EQ(scene_->startupScript.directory, folder);
    Doc("pythonStartupScript 3 9 other.py");
    EXPECT_STREQ(scene_->startupScript.path, "other.py");
    EXPECT_EQ(scene_->startupScript.volume, 3);
    EXPECT_EQ(scene_->startupScript.directory, 9);
    // Both lines must leave other.py in place, but only the overlong path gives a message; the
    // incomplete line is passed over silently, hence a single text in the sink.
    Doc("pythonStartupScript 0 0 :" + std::string(600, 's') + "\npythonStartupScript x");
    EXPECT_STREQ(scene_->startupScript.path, "other.py") << "too long for its field: refused";
    ASSERT_EQ(sink_.texts.size(), 1u);
    EXPECT_EQ(sink_.texts[0].rfind("m72 ", 0), 0u) << "said to be too long";
}

// The nested block has its own braces, so its closing brace must not be taken for the end of the
// doc block. The attribute's value stands on the line after its name and is read back as text.
TEST_F(DocBlockTest, AnimSetsInsideTheBlock) {
    Doc("animSets\n{\nanimSet walk\n{\nattrib speed\n2\n}\n}");
    ASSERT_EQ(scene_->AnimSetCount(), 1);
    char value[8] = {};
    EXPECT_EQ(scene_->AnimSetAt(0)->GetAttribute("speed", value, sizeof value), 1);
    EXPECT_STREQ(value, "2");
}

// The block as part of a whole file: the object blocks before it fill the
// caches it looks in.
TEST_F(DocBlockTest, ReadFromAFile) {
    ASSERT_EQ(ReadText(kDocCameraScene), 0);
    Actor* found = scene_->FindActorByName("MAIN_CAMERA");
    ASSERT_TRUE(IsExactType(found, kCameraCode));
    // Comparing pointers shows that the block's lines resolved to the very camera the file's
    // earlier blocks created.
    EXPECT_EQ(scene_->cameras[kMainCamera], found);
    EXPECT_EQ(scene_->currentCamera, found);
    EXPECT_EQ(CurrentActor(), found);
    EXPECT_EQ(scene_->displayMode, 5);
}

}  // namespace
