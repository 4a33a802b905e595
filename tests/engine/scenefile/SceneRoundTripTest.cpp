// Whole scenes written and read back: a scene read as the host reads it (S1)
// is written (W1, plain and gzip), read into a new scene (S2) and written
// again (W2). W1 and W2 are equal byte for byte, and the canonical dumps of
// S1 and S2 are equal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/actors/MeshHolders.h"
#include "engine/channels/Channel.h"
#include "engine/figures/DeformerProps.h"
#include "engine/figures/Figure.h"
#include "engine/figures/ZoneProps.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileIoStateTesting.h"
#include "engine/fileio/GeometryCache.h"
#include "engine/fileio/OpenSceneStream.h"
#include "engine/fileio/OpenStream.h"
#include "engine/math/Geometry.h"
#include "engine/math/MaterialRecord.h"
#include "engine/names/LocalizedNames.h"
#include "engine/names/NamesState.h"
#include "engine/port/DualPathSpec.h"
#include "engine/scene/ImageMapLibrary.h"
#include "engine/scene/MeshSink.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/OffscreenBuffer.h"
#include "engine/scene/SceneState.h"
#include "engine/scenefile/SceneWriter.h"
#include "tests/engine/scenefile/BvhFigureTestSupport.h"
#include "tests/engine/scenefile/DeformerSceneFixtures.h"
#include "tests/engine/scenefile/SceneDumpTestSupport.h"
#include "tests/engine/scenefile/SceneFileTestData.h"
#include "tests/engine/scenefile/SceneFixtures.h"

#ifdef VORIZ_PORT_RESOURCE_FILE

namespace {

// A drawing buffer without pixels.
class NoPixels : public OffscreenBuffer {
public:
    void Dispose() override {}
    void RestorePort() override {}
    void LockPixels() override {}
    void UnlockPixels() override {}
    ImageDescriptor* LockedPixels() override { return nullptr; }
};

// The canonical dump of a scene: the movie, every universe-level actor and
// every figure with its actors, the sketch settings, the document and the
// animation sets, walked from the model. It leaves out what a file does not
// carry, or shows it as any read gives it back:
// - actor flags other than off, hidden, bend, custom material, locked and
//   casts-shadow: the section writes no others;
// - the storage offset of an actor without a geometry source: no source
//   line carries it, so a read gives the handler offset in force;
// - the materials of a body part without its custom-material flag: only a
//   prop's or a custom material is written with the section; a figure's
//   own default material: the figure block writes its material list only;
// - a material's flag that a read sets (defined by a block), its unnamed
//   value and its texts; a map index that names no map of the library
//   ("textureIndex", "bumpIndex" beyond the list) is written as no line and
//   shown as no map;
// - figure flags other than 0x1, 0x2 and 0x8: the figure block writes no
//   others; an empty figure resource name is not written, and a figure
//   block read without its line takes "none";
// - the case of a channel's display name that the channel name table holds:
//   it is written as a reference to the table entry, found ignoring case,
//   and comes back spelled as the entry is (a "yTran" comes back "ytran");
// - channels of a class without keyword (a camera's aspect, aperture and
//   yon channels, runtime link channels): never written nor read;
// - a smooth-scale channel's centre, the sphere matrices of a zone whose
//   sphere flag is 0, a chain's joint kinds, limits and iterations: their
//   blocks write none of them;
// - a two-sphere zone's falloff curve and groups: its section writes
//   neither; the groups switch without names: no "zoneGroups" line;
// - "doShadow" of a light that is off or has shadow strength 0: written as
//   the light casts shadows, 0;
// - the movie's fractional current frame (written truncated), motion blur
//   under render style 2 (written off), a background movie that is not
//   open (no "movieFile" line);
// - the document's view rectangle and aspect ("dimensions" is written from
//   the view rectangle, which a read leaves alone, setting the aspect
//   only), screen place and paper texture (read and dropped), the display
//   mode under the custom-rendered switch (its line is read first, then the
//   custom line leaves wireframe), the picked actor (a read picks only a
//   camera that is on, after "useCamera" has switched every other camera
//   off and picked the camera in use), and the background file of a scene
//   without a drawing buffer (not written);
// - what the top level reads but never writes: the render settings
//   ("renderDefaults"), the genitals, channel-warning and resource-file
//   lines;
// - the meshes: only their source lines are written; the dump shows the
//   vertex and polygon counts a read loads from them.
std::string SceneDump(const Scene& scene) {
    std::string out = MovieDump(*scene.movieInfo);
    for (int32_t i = 1; scene.actors && i <= scene.actors->Count(); ++i)
        out += SectionDump(*static_cast<const Actor*>(scene.actors->GetAt(i)), true, true);
    for (int32_t f = 1; scene.figures && f <= scene.figures->Count(); ++f) {
        const auto* figure = static_cast<const Figure*>(scene.figures->GetAt(f));
        out += FigureDump(*figure);
        for (int32_t i = 1; figure->actors && i <= figure->actors->Count(); ++i)
            out += SectionDump(*static_cast<const Actor*>(figure->actors->GetAt(i)), true, true);
    }
    if (scene.sketchSettings) out += SketchDump(*scene.sketchSettings);
    return out + DocDump(scene) + AnimSetsDump(scene);
}

// Two long texts alike, or the first line where they part with its number
// (gtest's own diff of long texts takes minutes).
::testing::AssertionResult SameText(const std::string& a, const std::string& b) {
    if (a == b) return ::testing::AssertionSuccess();
    size_t start = 0;
    int line = 1;
    for (size_t i = 0; i < a.size() && i < b.size() && a[i] == b[i]; ++i)
        if (a[i] == '\n') {
            start = i + 1;
            ++line;
        }
    auto lineAt = [start](const std::string& text) {
        const size_t end = text.find('\n', start);
        return start >= text.size() ? std::string("(end)") : text.substr(start, end == std::string::npos ? end : end - start);
    };
    return ::testing::AssertionFailure() << "line " << line << ": '" << lineAt(a) << "' against '" << lineAt(b) << "'";
}

class SceneRoundTripTest : public SceneFileTest {
protected:
    // The host's string lists and localised names: the port resource file
    // built from data/, loaded as an engine universe starts.
    void SetUp() override {
        SceneFileTest::SetUp();
        resources_ = std::make_unique<PortResourceFileScope>();
        ASSERT_TRUE(resources_->Opened());
        LoadLocalizedNames();
        GetFileIoState().geometryCache = &cache_;
        NewScene();
    }
    void TearDown() override {
        Forget();
        scene_.reset();  // while the cache is installed: meshes it holds are its own
        EXPECT_TRUE(GeometryCacheReferencesMatch("at the test's end")) << "every hand-out was given back";
        maps_.reset();
        GetFileIoState().geometryCache = nullptr;
        resources_.reset();
        SceneFileTest::TearDown();
    }
    void Forget() {
        SceneState& state = GetSceneState();
        state.CurrentScene = nullptr;
        state.CurrentMovieInfo = nullptr;
        state.ImageMaps = nullptr;
    }
    // A new empty scene in place of the old one, as the host makes it.
    void NewScene() {
        Forget();
        scene_.reset();
        maps_.reset();
        scene_ = std::make_unique<Scene>(buffer_, &owner_);
        maps_ = std::make_unique<ImageMapLibrary>(scene_.get());
        SceneState& state = GetSceneState();
        state.options = EngineDocumentOptions{};  // a fresh engine's document options
        state.ImageMaps = maps_.get();
        state.CurrentScene = scene_.get();
        state.CurrentMovieInfo = scene_->movieInfo;
        GetFileIoState().SceneFileOptions = kReaderOptionsIdle;
    }
    // Reads the file name of the test folder the way the host does.
    int32_t ReadAsHost(const std::string& name) {
        DualPathSpec record;
        const std::string path = folder_.Win(name);
        EXPECT_LT(path.size(), sizeof record.winPath);
        std::strncpy(record.winPath, path.c_str(), sizeof record.winPath - 1);
        const int32_t result = scene_->ReadFile(0, &record);
        GetFileIoState().SceneFileOptions = kReaderOptionsIdle;
        return result;
    }
    // Writes the scene to Voriz\name; its text (unpacked when gzip).
    std::string Write(const std::string& name) {
        std::unique_ptr<FileStream> stream(OpenSceneStream(nullptr, 1, folder_.Win("Voriz\\" + name).c_str(), 1));
        EXPECT_NE(stream, nullptr);
        if (!stream) return "";
        EXPECT_TRUE(WriteScene(scene_.get(), stream.get(), 0));
        stream.reset();
        return Read("Voriz/" + name);
    }
    // S1 from name, then W1, S2, W2 as above, plain and gzip; with
    // oneMore, W2 and a third write W3 are compared instead (an older
    // file's first read repairs what the first write then carries).
    void RoundTrip(const std::string& name, bool oneMore = false) {
        for (uint8_t compress : {uint8_t{0}, uint8_t{1}}) {
            SCOPED_TRACE(compress ? "gzip" : "plain");
            NewScene();
            sink_.alerts.clear();
            sink_.texts.clear();
            ASSERT_EQ(ReadAsHost(name), 0);
            EXPECT_TRUE(sink_.alerts.empty());
            EXPECT_TRUE(sink_.texts.empty()) << sink_.texts.front();
            SetCompressOutput(compress);
            std::string first = Write("w1.pz3");
            std::string firstDump = SceneDump(*scene_);
            NewScene();
            ASSERT_EQ(ReadAsHost("Voriz\\w1.pz3"), 0);
            std::string second = Write("w2.pz3");
            if (oneMore) {
                first = second;
                firstDump = SceneDump(*scene_);
                NewScene();
                ASSERT_EQ(ReadAsHost("Voriz\\w2.pz3"), 0);
                second = Write("w3.pz3");
            }
            SetCompressOutput(0);
            EXPECT_EQ(IsGzip(first), compress != 0);
            EXPECT_TRUE(SameText(compress ? Gunzip(first) : first, compress ? Gunzip(second) : second));
            EXPECT_TRUE(first == second) << "the written bytes differ";
            EXPECT_TRUE(SameText(firstDump, SceneDump(*scene_)));
        }
    }

    NamesStateScope names_;
    std::unique_ptr<PortResourceFileScope> resources_;
    NoPixels noPixels_;
    OffscreenBuffer* buffer_ = nullptr;  // the scenes' drawing buffer
    GeometryCache cache_;
    std::unique_ptr<ImageMapLibrary> maps_;
};

TEST_F(SceneRoundTripTest, TheStickScene) {
    namespace fs = std::filesystem;
    fs::copy(SceneTestDataPath("Voriz"), folder_.Host("Voriz"),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    Put("Stick.pz3", ReadTestDataFile("Stick.pz3"));
    RoundTrip("Stick.pz3");
}

// The reading tests' scenes that state version 4.2 and read with result 0
// and no report, with the files they load (any mesh of the right size:
// both reads load the same) besides the test installation. With oneMore the second and third writes are
// compared: the first read leaves something that a read of any written file
// changes.
TEST_F(SceneRoundTripTest, TheReadingTestsScenes) {
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    const std::pair<std::string, std::string> grid("Voriz/Runtime/Geometries/Deform/Grid.obj", deformer_scene::kGridObj);
    const std::pair<std::string, std::string> bend("Voriz/Runtime/Geometries/Deform/Bend.obj", deformer_scene::kBendObj);
    const struct {
        const char* label;
        std::string text;
        std::vector<std::pair<std::string, std::string>> files;
        bool oneMore;
    } cases[] = {
        {"version block alone", "{\nversion\n\t{\n\tnumber 4.2\n\t}\n}\n", {}, false},
        {"movie", "{\nversion { number 4.2 }\nmovieInfo {\nnumFrames 40\ncurrentFrame 7\n}\n}\n", {}, false},
        {"anti-aliased movie and document colours",
         "{\nversion\n{\nnumber 4.2\n}\nmovieInfo\n{\nnumFrames 60\nantiAlias true\n}\n"
         "doc\n{\nfgColor 1 0.5 0\nbgColor 0.2 0.4 0.6\n}\n}\n",
         {},
         false},
        // The camera is only declared: its focal channel is the set-up's,
        // limits off and minimum -100000, and is written so; a focal block
        // read back always forces its limits with minimum 0.
        {"camera declared only, named in the doc block", kDocCameraScene, {}, true},
        {"prop with a keyed channel whose name differs from the table's in case", kBallScene, {}, false},
        {"a chain of 25,000 props", ChainScene(25000, 1000), {}, false},
        {"figure of the standard parts for motion import", BvhFigureScene(), {}, false},
        {"figure of two parts for motion export", BvhExportFigureScene(), {}, false},
        {"figure block with chain, links, weld, script and material", "{\n" + RunnerFigureSections() + "\n}\n", {},
         false},
        // The joint's centre (0 1 0) is not its part's origin: the origin
        // line, written after the channels, puts the part's own zone
        // centres at the origin.
        {"morph target and joint on a loaded mesh", kLimbScene, {{"Voriz/limb/lower.obj", triangle}}, true},
        // A sphere zone read without "buildSphere" has no geometry source;
        // its section is always written with that line, whose read records
        // the ball's source, and the zone's declaration then carries it.
        {"magnet with base and zone", deformer_scene::MagnetScene(), {grid}, true},
        {"wave deformer", deformer_scene::WaveScene(), {grid}, false},
        {"wave blended by the target's keyed channel", deformer_scene::WaveBlendedScene(), {grid}, false},
        {"sphere zone moving over a wave (as the magnet's zone)", deformer_scene::ZoneOverWaveScene(), {grid}, true},
        {"curve prop", deformer_scene::CurvePropScene(), {}, false},
        {"twist channel with a weld", deformer_scene::BendScene(true), {bend}, false},
        {"weld holding a turned part", deformer_scene::BendScene(false), {bend}, false},
        // The camera's section has no channels: its focal channel is the
        // set-up's, as in the doc block case.
        {"figure of two hands with a camera below one", HandsScene(10, 20, 30), {}, true},
        {"the hands with a morph target", FaceScene(0.7f), {}, true},
        {"the stick figure read from its library file", kBareStickScene, {}, false},
    };
    // The installation the stick figure and the hands load from.
    namespace fs = std::filesystem;
    fs::copy(SceneTestDataPath("Voriz"), folder_.Host("Voriz"),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (const auto& [path, bytes] : c.files) Put(path, bytes);
        Put("fixture.pz3", c.text);
        RoundTrip("fixture.pz3", c.oneMore);
    }
}

// A scene whose movie, document, cameras, light, prop material, sketch and
// render settings stand away from their defaults. The spot's channels
// block lists its channels in the order a read of any written spot gives:
// "lightType", written before the block, makes the cone channels first, and
// the block appends the others. The cameras' focal
// blocks force their limits with minimum 0, as every focal block read back
// does (the set-up's own channel would not come back alike).
constexpr char kSettingsScene[] =
    "{\nversion\n{\nnumber 4.2\n}\n"
    "movieInfo\n{\nnumFrames 48\ncurrentFrame 5\nframesPerSec 24\nrenderStyle 1\nmotionBlur true\n"
    "mBlurAmount 0.3\n}\n"
    "actor UNIVERSE\n{\n}\ncamera FRONT_CAMERA\n{\n}\ncamera SHADOW_CAM\n{\n}\nlight SPOT\n{\n}\n"
    "prop ball\n{\nstorageOffset 0 0 0\n}\n"
    "actor UNIVERSE\n{\non\n}\n"
    "camera FRONT_CAMERA\n{\nname FRONT_CAMERA\non\nchannels\n{\nfocal focal\n{\nforceLimits 4\nmin 0\nkeys\n{\nk 0 25.4\n}\n}\n}\n"
    "cameraModel real\n}\n"
    "camera SHADOW_CAM\n{\nname SHADOW_CAM\non\nchannels\n{\nfocal focal\n{\nforceLimits 4\nmin 0\nkeys\n{\nk 0 25.4\n}\n}\n}\n"
    "cameraModel depth\n}\n"
    "light SPOT\n{\nlightType 1\nname SPOT\non\nchannels\n{\nliteFalloffStart Angle Start\n{\n}\n"
    "liteFalloffEnd Angle End\n{\n}\nliteAttenStart Dist Start\n{\n}\nliteAttenEnd Dist End\n{\n}\n"
    "scale scale\n{\nkeys\n{\nk 0 1\n}\n}\n"
    "depthMapStrength shadowStrength\n{\nkeys\n{\nk 0 1\n}\n}\ndepthMapSize depthMapSize\n{\n}\n}\n"
    "depthMapSize 512\ndepthCamera SHADOW_CAM\ndoShadow 1\nlightOn 1\n}\n"
    "prop ball\n{\nname ball\non\nparent UNIVERSE\nmaterial skin\n{\nKdColor 0.5 0.25 1 1\n"
    "KaColor 0.1 0.2 0.3 0.5\nKsColor 0.7 0.6 0.5 0.4\nTextureColor 0.9 0.8 0.7 0.6\n"
    "ReflectionColor 0.25 0.5 0.75 1\nNsExponent 12.5\ntMin 0.1\ntMax 0.9\ntExpo 2\nbumpStrength 2.5\n"
    "reflectionStrength 0.4\nksIgnoreTexture 1\nreflectThruLights 0\nreflectThruKd 1\n}\n}\n"
    "renderDefaults\n{\nKd 0.3\nuseTexture 0\nrenderOver black\n}\n"
    "illustrationParms\n{\ncombineGradient 1\nbgStyle 3\nautoSpacing 0.123456789\n"
    "fgStrokeParms\n{\nlineLength 7\ndensity 0.3333333\n}\n}\n"
    "doc\n{\naddActor UNIVERSE\naddActor ball\naddCamera FRONT_CAMERA\naddCamera SHADOW_CAM\n"
    "addLight SPOT\nrootActor UNIVERSE\nfrontCamera FRONT_CAMERA\ndollyCamera SHADOW_CAM\n"
    "useCamera FRONT_CAMERA\ndisplayMode SHADEDOUTLINE\nuseLimits 1\nheadGuides 1\nhorizon 1\n"
    "vanishingLines 1\nhipShoulder 1\ngroundDisplay 1\ndepthCue 1\nboxesAlways 1\nbgPicOn 1\n"
    "loopInterpolation 1\ndoBalance 1\nquatInterpolation 1\ngroundShadows 0\nbendBodies 0\n"
    "handLockOn 1\nfastTracking 0\nfgColor 1 0.5 0\nbgColor 0.2 0.4 0.6\nshadowColor 0.25 0.75 1\n"
    "FourPorts_p1 SHADOW_CAM\nbackgroundFile :Runtime:textures:paper.tif\n}\n}\n";

// The settings scene holds through a round trip, and its dump shows every
// setting it moves; the render settings are not written at all. By hand:
// - movie: current frame 5, 24 frames per second; motion blur on under
//   render style 1, its amount 0.3 at six decimals 0.300000;
// - document: SHADEDOUTLINE is mode 6; every switch of the block set but
//   fastTracking, groundShadows and bendBodies (0); colours are components
//   times 65535 truncated: 1 0.5 0 gives 65535 32767 0; 0.2 0.4 0.6 (each
//   float a little above its decimal) 13107 26214 39321; 0.25 0.75 1 gives
//   16383 (16383.75), 49151 (49151.25) and 65535;
// - camera roles in slot order front, top, main, aux, right, left, dolly,
//   ...: FRONT_CAMERA first, SHADOW_CAM seventh; the first layout region
//   shows SHADOW_CAM;
// - cameras: "real" is model 2, "depth" 3; the spot (type 1) keeps its
//   512 depth map and shadow camera, and casts shadows (on, strength 1);
// - the material's values as written (a tExpo of 2 and the others within
//   the float range are kept), switches 1 and 4 set: 5;
// - sketch: 0.123456789 and 0.3333333 at six decimals 0.123457, 0.333333;
// - the background file, written since the scenes have a drawing buffer.
TEST_F(SceneRoundTripTest, DocumentCamerasLightsAndSettingsAwayFromDefaults) {
    buffer_ = &noPixels_;
    NewScene();
    Put("settings.pz3", kSettingsScene);
    ASSERT_EQ(ReadAsHost("settings.pz3"), 0);
    const std::string dump = SceneDump(*scene_);
    for (const char* line : {
             "current 5 fps 24 ",
             " blur 1 0.300000\n",
             "doc mode 6 custom 0 hand 1 loop 1\n",
             "options 1 1 1 1 1 1 1 1 1 1 1 0 0 0\n",
             "colour 65535 32767 0\ncolour 13107 26214 39321\ncolour 16383 49151 65535\n",
             "root UNIVERSE use FRONT_CAMERA roles FRONT_CAMERA - - - - - SHADOW_CAM - - - -\n",
             "regions SHADOW_CAM ",
             "background ':Runtime:textures:paper.tif'\n",
             "cameraModel 2\n",
             "cameraModel 3\n",
             "lightType 1 depthMap 512 camera SHADOW_CAM shadows 1 on 1\n",
             "material skin\n  Kd 0.5 0.25 1 1\n  Ka 0.1 0.2 0.3 0.5\n  Ks 0.7 0.6 0.5 0.4\n"
             "  Texture 0.9 0.8 0.7 0.6\n  Reflection 0.25 0.5 0.75 1\n"
             "  Ns 12.5 tMin 0.1 tMax 0.9 tExpo 2 bump 2.5 reflection 0.4 switches 5\n",
             "fg 0.333333 7 ",
             "switches 1 1 0 0 0 0 cut 255 style 3 values 0.123457 ",
         })
        EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
    EXPECT_EQ(Write("plain.pz3").find("renderDefaults"), std::string::npos);
    RoundTrip("settings.pz3");

    // A spot read without a channels block gets its scale and shadow
    // channels in front of the cone channels after its section; a written
    // spot lists them in its block, after the cone channels that
    // "lightType", written first, makes: the order holds from the second
    // write on.
    std::string bare = kSettingsScene;
    const size_t from = bare.find("channels\n{\nliteFalloffStart");
    const size_t to = bare.find("depthMapSize 512");
    ASSERT_LT(from, to);
    bare.erase(from, to - from);
    Put("bare.pz3", bare);
    RoundTrip("bare.pz3", true);
}

// A camera whose section has no focal block keeps the focal channel its
// set-up made: limits off (flags 0) and the minimum of a new channel,
// -100000. The block is written as the channel is; a focal block read
// back always forces its limits and takes 0 as its minimum, whatever its
// lines say, so the second write carries "forceLimits 4" and "min 0".
TEST_F(SceneRoundTripTest, AFocalChannelReadBackForcesItsLimits) {
    Put("camera.pz3", kDocCameraScene);
    ASSERT_EQ(ReadAsHost("camera.pz3"), 0);
    auto focalOf = [this]() -> const Channel* {
        Actor* camera = scene_->FindActorByName("MAIN_CAMERA");
        return camera ? camera->FindChannelByKind(12) : nullptr;
    };
    const Channel* focal = focalOf();
    ASSERT_NE(focal, nullptr);
    EXPECT_FALSE(focal->ForcesLimits());
    EXPECT_EQ(focal->minValue, -100000.0f);
    const std::string limitsOff = "\t\t\tforceLimits 0\n\t\t\tmin -100000\n\t\t\tmax 100000\n";
    const std::string limitsOn = "\t\t\tforceLimits 4\n\t\t\tmin 0\n\t\t\tmax 100000\n";
    const std::string first = Write("first.pz3");
    const size_t block = first.find("\t\tfocal focal\n");
    ASSERT_NE(block, std::string::npos);
    EXPECT_EQ(first.find(limitsOff, block), first.find("\t\t\tforceLimits", block));

    NewScene();
    ASSERT_EQ(ReadAsHost("Voriz\\first.pz3"), 0);
    focal = focalOf();
    ASSERT_NE(focal, nullptr);
    EXPECT_TRUE(focal->ForcesLimits());
    EXPECT_EQ(focal->minValue, 0.0f);
    EXPECT_EQ(focal->maxValue, 100000.0f);
    const std::string second = Write("second.pz3");
    const size_t again = second.find("\t\tfocal focal\n");
    ASSERT_NE(again, std::string::npos);
    EXPECT_EQ(second.find(limitsOn, again), second.find("\t\t\tforceLimits", again));
}

// A prop whose inline geometry has a "usemtl" line naming nothing: its
// mesh holds "Preview" and a material with an empty name, and so does the
// prop, neither described by a block (both get random colours). A "g"
// line naming nothing puts the second face in no group.
constexpr char kNamelessMaterialScene[] =
    "{\nversion\n\t{\n\tnumber 4.2\n\t}\n"
    "actor UNIVERSE\n\t{\n\ton\n\t}\n"
    "prop quad_1\n\t{\n\tgeomCustom\n\t\t{\n\t\tnumbVerts 4\n\t\tnumbTVerts 4\n\t\tnumbTSets 7\n"
    "\t\tnumbElems 2\n\t\tnumbSets 7\n"
    "\t\tv 0 0 0\n\t\tv 1 0 0\n\t\tv 1 1 0\n\t\tv 0 1 0\n"
    "\t\tvt 0 0\n\t\tvt 1 0\n\t\tvt 1 1\n\t\tvt 0 1\n"
    "\t\tg top\n\t\tusemtl\n\t\tf 1/1 2/2 3/3 4/4\n\t\tg\n\t\tusemtl Preview\n\t\tf 1/1 3/3 4/4\n\t\t}\n\t}\n"
    "prop quad_1\n\t{\n\tname quad_1\n\ton\n\tparent UNIVERSE\n\t}\n"
    "doc\n\t{\n\taddActor UNIVERSE\n\taddActor quad_1\n\trootActor UNIVERSE\n\t}\n}\n";

// The same in a figure: hip's mesh gives the figure a nameless material;
// thigh, with custom materials, has "Preview" and one of its own.
constexpr char kNamelessFigureMaterialScene[] =
    "{\nversion\n{\nnumber 4.2\n}\nactor BODY\n{\n}\n"
    "actor hip\n{\ngeomCustom\n{\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl\nf 1 2 3\n}\n}\n"
    "actor thigh\n{\ngeomCustom\n{\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl\nf 1 2 3\n}\n}\n"
    "actor BODY\n{\n}\nactor hip\n{\n}\nactor thigh\n{\ncustomMaterial 1\n}\n"
    "figure\n{\nname Runner\nroot BODY\naddChild hip\nBODY\naddChild thigh\nhip\n}\n}\n";

// The colours of a material record, as one comparable list.
std::vector<float> ColoursOf(const MaterialRecord& m) {
    std::vector<float> out;
    for (const float* set : {m.KdColor, m.KaColor, m.KsColor, m.TextureColor, m.ReflectionColor})
        out.insert(out.end(), set, set + 4);
    return out;
}

// A material with an empty name is written as the block "\tmaterial \n" and
// that block is read back into it: no material is made anew with random
// colours, and the block's values do not go to "Preview". A scene read
// (S1), written (W1), read (S2), written (W2), read (S3) and written (W3)
// keeps the owners' materials with the colours that W1 wrote (to the six
// digits of "%g"), and the writes are equal from W1 on. Owners: a prop, a
// figure and a body part with custom materials.
TEST_F(SceneRoundTripTest, AMaterialWithAnEmptyNameKeepsItsColours) {
    using Chain = MaterialRecord* (*)(const Scene&);
    const Chain prop = [](const Scene& s) { return s.FindActorByName("quad_1")->materials; };
    const Chain figure = [](const Scene& s) { return static_cast<Figure*>(s.figures->GetAt(1))->materials; };
    const Chain customPart = [](const Scene& s) {
        const Figure* runner = static_cast<const Figure*>(s.figures->GetAt(1));
        const auto* thigh = static_cast<const Actor*>(runner->actors->GetAt(3));  // BODY, hip, thigh
        return std::strncmp(thigh->internalName, "thigh", 5) == 0 ? thigh->materials : nullptr;
    };
    const struct {
        const char* label;
        const char* text;
        std::vector<Chain> owners;
        const char* written;  // a part of W1
    } cases[] = {
        {"prop", kNamelessMaterialScene, {prop},
         "\t\tusemtl \n\t\tg\t\ttop\n\t\tf 1/1 2/2 3/3 4/4\n\t\tusemtl Preview\n\t\tg\n\t\tf 1/1 3/3 4/4\n"},
        {"figure and custom part", kNamelessFigureMaterialScene, {figure, customPart}, "\t\tusemtl \n\t\tf 1 2 3\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        NewScene();
        Put("nameless.pz3", c.text);
        ASSERT_EQ(ReadAsHost("nameless.pz3"), 0);
        // Every owner's materials in list order: name and colours.
        auto materials = [this, &c]() {
            std::vector<std::pair<std::string, std::vector<float>>> out;
            for (const Chain chain : c.owners)
                for (const MaterialRecord* m = chain(*scene_); m; m = m->next) out.emplace_back(m->name, ColoursOf(*m));
            return out;
        };
        // Random colours drawn within one tick of the clock are alike: the
        // diffuse colours are set apart as a user would, "Preview" to 0.25
        // 0.5 0.75 1, the nameless material to 0.9 0.1 0.2 1.
        for (const Chain chain : c.owners) {
            MaterialRecord* preview = chain(*scene_);
            ASSERT_TRUE(preview && preview->next && !preview->next->next);
            ASSERT_STREQ(preview->name, "Preview");
            ASSERT_STREQ(preview->next->name, "");
            const float previewKd[4] = {0.25f, 0.5f, 0.75f, 1.0f};
            const float namelessKd[4] = {0.9f, 0.1f, 0.2f, 1.0f};
            std::copy(previewKd, previewKd + 4, preview->KdColor);
            std::copy(namelessKd, namelessKd + 4, preview->next->KdColor);
        }
        const auto first = materials();
        const std::string w1 = Write("w1.pz3");
        EXPECT_NE(w1.find("\tmaterial Preview\n\t\t{\n\t\tKdColor 0.25 0.5 0.75 1 \n"), std::string::npos);
        EXPECT_NE(w1.find("\tmaterial \n\t\t{\n\t\tKdColor 0.9 0.1 0.2 1 \n"), std::string::npos);
        EXPECT_NE(w1.find(c.written), std::string::npos) << w1;

        std::string previous = w1;
        std::vector<std::pair<std::string, std::vector<float>>> settled;
        for (const char* name : {"w2.pz3", "w3.pz3"}) {
            SCOPED_TRACE(name);
            const std::string from = std::string("Voriz\\") + (name[1] == '2' ? "w1.pz3" : "w2.pz3");
            NewScene();
            ASSERT_EQ(ReadAsHost(from), 0);
            const auto read = materials();
            ASSERT_EQ(read.size(), first.size());
            for (size_t i = 0; i < read.size(); ++i) {
                EXPECT_EQ(read[i].first, first[i].first);
                for (size_t k = 0; k < read[i].second.size(); ++k)
                    EXPECT_NEAR(read[i].second[k], first[i].second[k], 1e-6f) << i << " " << k;
            }
            if (!settled.empty()) {
                EXPECT_EQ(read, settled);
            }
            settled = read;
            const std::string written = Write(name);
            EXPECT_TRUE(SameText(previous, written));
            previous = written;
        }
    }
}

// A prop whose inline geometry puts a polygon naming a vertex the mesh
// lacks ("f 1 2 9", hidden) in material "a" and the next in "b", with a
// block for each. The first write leaves the hidden polygon out but keeps
// "a" in its place: every read gives the prop "Preview", "a", "b" with the
// colours of their blocks, the mesh the same list with its last polygon in
// "b", and every write the same bytes.
constexpr char kHiddenPolygonMaterialScene[] =
    "{\nversion\n\t{\n\tnumber 4.2\n\t}\n"
    "actor UNIVERSE\n\t{\n\ton\n\t}\n"
    "prop quad_1\n\t{\n\tgeomCustom\n\t\t{\n\t\tnumbVerts 4\n"
    "\t\tv 0 0 0\n\t\tv 1 0 0\n\t\tv 1 1 0\n\t\tv 0 1 0\n"
    "\t\tusemtl a\n\t\tf 1 2 9\n\t\tusemtl b\n\t\tf 1 2 3\n\t\t}\n\t}\n"
    "prop quad_1\n\t{\n\tname quad_1\n\ton\n\tparent UNIVERSE\n"
    "\tmaterial a\n\t\t{\n\t\tKdColor 1 0 0 1\n\t\t}\n"
    "\tmaterial b\n\t\t{\n\t\tKdColor 0 1 0 1\n\t\t}\n\t}\n"
    "doc\n\t{\n\taddActor UNIVERSE\n\taddActor quad_1\n\trootActor UNIVERSE\n\t}\n}\n";

TEST_F(SceneRoundTripTest, AMaterialOfAHiddenPolygonKeepsItsPlace) {
    Put("hidden.pz3", kHiddenPolygonMaterialScene);
    std::string from = "hidden.pz3";
    std::string previous;
    for (const char* name : {"w1.pz3", "w2.pz3", "w3.pz3"}) {
        SCOPED_TRACE(name);
        NewScene();
        ASSERT_EQ(ReadAsHost(from), 0);
        const Actor* quad = scene_->FindActorByName("quad_1");
        ASSERT_NE(quad, nullptr);
        std::vector<std::pair<std::string, float>> materials;  // name, red
        for (const MaterialRecord* m = quad->materials; m; m = m->next) materials.emplace_back(m->name, m->KdColor[0]);
        ASSERT_EQ(materials.size(), 3u);
        EXPECT_EQ(materials[0].first, "Preview");
        EXPECT_EQ(materials[1], std::make_pair(std::string("a"), 1.0f));
        EXPECT_EQ(materials[2], std::make_pair(std::string("b"), 0.0f));
        const Geometry* g = quad->geometry;
        ASSERT_TRUE(g && g->materials && g->materialCount == 3 && g->polygonCount >= 1);
        for (int32_t m = 0; m < 3; ++m) EXPECT_EQ(g->materials[m].name, materials[static_cast<size_t>(m)].first);
        const int32_t lastMaterial = GeometryPolygonAt(g, g->polygonCount - 1)->material;  // a packed field
        EXPECT_EQ(lastMaterial, 2);
        const std::string written = Write(name);
        if (!previous.empty()) {
            EXPECT_TRUE(SameText(previous, written));
        }
        previous = written;
        from = std::string("Voriz\\") + name;
    }
}

// A prop whose OBJ file is missing while the scene is read (a drive
// unplugged) has no mesh but keeps its reference: the written scene names
// the file as the read one did, and once the file is back a read of the
// written scene gives the prop its mesh.
TEST_F(SceneRoundTripTest, APropWhoseObjIsMissingKeepsItsReference) {
    const std::string declaration =
        "prop lamp\n\t{\n\tstorageOffset 0 0 0\n\tobjFileGeom 0 0 :Runtime:Geometries:Props:lamp.obj";
    Put("lamp.pz3", deformer_scene::SceneText(
                        declaration + "\n\t}\nprop lamp\n\t{\n\tname lamp\n\ton\n\tparent UNIVERSE\n\t}\n", {"lamp"}));
    ASSERT_EQ(ReadAsHost("lamp.pz3"), 0);
    Actor* lamp = scene_->FindActorByName("lamp");
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->geometry, nullptr);
    EXPECT_EQ(sink_.texts.size(), 1u) << "the file that cannot be read is reported";
    const std::string first = Write("w1.pz3");
    EXPECT_NE(first.find(declaration), std::string::npos) << first;

    Put("Voriz/Runtime/Geometries/Props/lamp.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    NewScene();
    ASSERT_EQ(ReadAsHost("Voriz\\w1.pz3"), 0);
    lamp = scene_->FindActorByName("lamp");
    ASSERT_NE(lamp, nullptr);
    ASSERT_NE(lamp->geometry, nullptr);
    EXPECT_EQ(lamp->geometry->vertexCount, 3);
    EXPECT_NE(Write("w2.pz3").find(declaration), std::string::npos);
}

// A sphere zone whose stock ball is missing has no mesh, and its
// declaration carries no geometry lines; with the ball in place it names
// the ball.
TEST_F(SceneRoundTripTest, ASphereZoneWritesOnlyTheGeometryItHas) {
    const std::string text = deformer_scene::SceneText(
        "sphereZoneProp zone\n\t{\n\t}\n"
        "sphereZoneProp zone\n\t{\n\tname zone\n\ton\n\tparent UNIVERSE\n\tbuildSphere\n\t}\n",
        {"zone"});
    for (const bool ball : {false, true}) {
        SCOPED_TRACE(ball ? "with the ball" : "without the ball");
        if (ball) Put("Voriz/Runtime/geometries/props/ball.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
        NewScene();
        Put("zone.pz3", text);
        ASSERT_EQ(ReadAsHost("zone.pz3"), 0);
        Actor* zone = scene_->FindActorByName("zone");
        ASSERT_NE(zone, nullptr);
        EXPECT_EQ(zone->geometry != nullptr, ball);
        const std::string written = Write("zone.pz3");
        // The ball comes through the geometry cache, whose storage offset
        // starts at (0, 0.3487, 0).
        const std::string lines = "\tstorageOffset 0 0.3487 0\n\tobjFileGeom 0 0 :Runtime:geometries:props:ball.obj";
        EXPECT_EQ(written.find(lines) != std::string::npos, ball) << written;
        EXPECT_EQ(written.find("storageOffset") != std::string::npos, ball);
    }
}

// The posed world positions of one emitted mesh, by internal name.
class MadeDeformerPoseSink : public MeshSink {
public:
    explicit MadeDeformerPoseSink(const char* wanted) : wanted_(wanted) {}
    int32_t AddPosedMesh(const char* internalName, const char*, const char*, const char*, const char*,
                         Geometry* mesh, const Vec3*, const Vec3*) override {
        if (internalName && wanted_ == internalName && mesh && mesh->vertices)
            posed.assign(mesh->vertices, mesh->vertices + mesh->vertexCount);
        return 0;
    }
    int32_t Finish() override { return 0; }
    std::vector<Vec3> posed;

private:
    std::string wanted_;
};

// A magnet with its base and sphere zone, made on the grid of a scene read
// from a file by the creation tool and lifted 0.4 along y, then written and
// read into a new scene. The names follow "%s %s" with " 1" and "%s %s %s"
// with the labels "Base" and "Zone" of the deformer label list, outside any
// figure: "Mag  1" (two blanks), "Mag Base 1", "Mag Zone 1". The read
// scene holds the same objects, links and channels (its dump equals the
// made scene's), and poses the grid exactly as the made scene does, with
// the vertices the zone reaches lifted.
TEST_F(SceneRoundTripTest, ADeformerMadeByTheCreationToolGoesThroughAFile) {
    Put("Voriz/Runtime/Geometries/Deform/Grid.obj", deformer_scene::kGridObj);
    Put("grid.pz3", deformer_scene::SceneText(deformer_scene::GridSections(), {"grid"}));
    ASSERT_EQ(ReadAsHost("grid.pz3"), 0);
    Actor* grid = scene_->FindActorByName("grid");
    ASSERT_NE(grid, nullptr);
    DeformerProp* made = scene_->CreateDeformer(grid, "Mag", kMagnetDeformerPropCode, kSphereZonePropCode);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->internalName, "Mag  1");
    EXPECT_STREQ(made->displayName, "Mag  1");
    ASSERT_NE(made->baseProp, nullptr);
    EXPECT_STREQ(made->baseProp->internalName, "Mag Base 1");
    ASSERT_EQ(made->ZoneCount(), 1);
    EXPECT_STREQ(made->ZoneAt(1)->internalName, "Mag Zone 1");
    Channel* lift = made->FindChannelByName("ytran");
    ASSERT_NE(lift, nullptr);
    lift->SetValueAtAllKeys(0.4f);
    lift->SetInitValue(0.4f);

    // The magnet takes its stock mesh when it is first drawn.
    MadeDeformerPoseSink before("grid");
    PoseSceneInto(scene_.get(), 0.0f, &before);
    const std::string madeDump = SceneDump(*scene_);
    // The base stands scaled by 1.6 x the grid's extent 3 = 4.8, so the
    // magnet's lift of 0.4 in its space is 1.92 in the world; each vertex
    // rises by 1.92 x its zone weight, which falls with the distance from
    // the zone's centre (1.5, 0, 0.5): 0.5 for x = 1.5; 0.707 for x = 1
    // and 2; 1.118 for x = 0.5; 1.58 for x = 0, 3 and (0, 0, 1).
    ASSERT_EQ(before.posed.size(), 7u);
    const auto rise = [&](size_t i) { return before.posed[i].y; };
    EXPECT_LT(rise(3), 1.92f);
    EXPECT_GT(rise(3), rise(2));
    EXPECT_NEAR(rise(2), rise(4), 1e-5f);
    EXPECT_GT(rise(2), rise(1));
    EXPECT_GT(rise(1), rise(0));
    EXPECT_NEAR(rise(0), rise(5), 1e-5f);
    EXPECT_NEAR(rise(0), rise(6), 1e-5f);
    EXPECT_GT(rise(0), 0.0f);

    const std::string written = Write("made.pz3");
    EXPECT_NE(written.find("magnetDeformerProp Mag  1\n"), std::string::npos) << written;
    NewScene();
    ASSERT_EQ(ReadAsHost("Voriz\\made.pz3"), 0);
    EXPECT_TRUE(SameText(SceneDump(*scene_), madeDump));
    auto* read = dynamic_cast<DeformerProp*>(scene_->FindActorByName("Mag  1"));
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->baseProp, nullptr);
    EXPECT_EQ(read->baseProp, scene_->FindActorByName("Mag Base 1"));
    ASSERT_EQ(read->ZoneCount(), 1);
    EXPECT_EQ(read->ZoneAt(1), scene_->FindActorByName("Mag Zone 1"));
    MadeDeformerPoseSink after("grid");
    PoseSceneInto(scene_.get(), 0.0f, &after);
    ASSERT_EQ(after.posed.size(), before.posed.size());
    for (size_t i = 0; i < after.posed.size(); ++i) {
        EXPECT_EQ(after.posed[i].x, before.posed[i].x) << i;
        EXPECT_EQ(after.posed[i].y, before.posed[i].y) << i;
        EXPECT_EQ(after.posed[i].z, before.posed[i].z) << i;
    }
}

#ifdef VORIZ_SAMPLE_DATA
TEST_F(SceneRoundTripTest, TheSampleScene) {
    namespace fs = std::filesystem;
    const fs::path sample(VORIZ_SAMPLE_DATA);
    fs::copy(sample / "Voriz", folder_.Host("Voriz"), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::copy_file(sample / "Wave.pz3", folder_.Host("Wave.pz3"));
    RoundTrip("Wave.pz3");
}
#endif

}  // namespace

#endif  // VORIZ_PORT_RESOURCE_FILE
