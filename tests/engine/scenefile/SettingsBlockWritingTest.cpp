// Writing the movie, document and sketch settings blocks and the animation
// sets: exact texts of the edge cases, every 16-bit colour value read back
// unchanged, and each block written, read into a fresh scene through a
// scene file, and dumped alike.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorSectionWriter.h"
#include "engine/actors/ActorState.h"
#include "engine/channels/AnimSet.h"
#include "engine/figures/Camera.h"
#include "engine/figures/Figure.h"
#include "engine/figures/FigureWriter.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStream.h"
#include "engine/scene/ImageMapLibrary.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "engine/scene/SoundTrack.h"
#include "engine/scenefile/DocBlockReader.h"
#include "engine/scenefile/DocBlockWriter.h"
#include "engine/scenefile/SketchSettingsBlock.h"
#include "tests/engine/channels/TextCaptureStream.h"
#include "tests/engine/scenefile/ChannelTestSupport.h"
#include "tests/engine/scenefile/SceneDumpTestSupport.h"

namespace {

class SettingsWritingTest : public WritingFileTest {
protected:
    // The scene as the scene writer lays it out: version, movie settings,
    // declarations (universe-level actors, then figures), data sections,
    // figure blocks, the doc block and the sketch settings.
    std::string WrittenScene() {
        GetFileIoState().SceneFileOptions = 0;
        TextCaptureStream out;
        out.Printf("version\n{\nnumber 4.2\n}\n");
        scene_->movieInfo->WriteMovieInfo(&out);
        ForEachUniverseActor([&](Actor* a) { WriteActorHeader(a, &out); });
        ForEachFigure([&](Figure* f) { WriteFigureDeclarationsCallback(f, &out); });
        ForEachUniverseActor([&](Actor* a) { WriteActorSectionCallback(a, &out); });
        ForEachFigure([&](Figure* f) { WriteFigureDataCallback(f, &out); });
        EXPECT_EQ(WriteDocBlock(scene_.get(), &out), 0);
        WriteIllustrationParms(scene_->sketchSettings, &out);
        return out.text;
    }
    // Reads text into a fresh scene, the engine's document options and
    // picked actor back at their defaults first, so that only the file
    // can set them.
    void ReadBack(const std::string& text) {
        FreshScene();
        GetSceneState().options = EngineDocumentOptions{};
        GetActorState().CurrentActor = nullptr;
        ASSERT_EQ(Read(text), 0) << text;
    }
    template <class Fn>
    void ForEachUniverseActor(Fn&& fn) {
        for (int32_t i = 1; i <= scene_->actors->Count(); ++i) {
            auto* a = static_cast<Actor*>(scene_->actors->GetAt(i));
            if (a != universe_ && !a->figure) fn(a);
        }
    }
    template <class Fn>
    void ForEachFigure(Fn&& fn) {
        for (int32_t i = 1; scene_->figures && i <= scene_->figures->Count(); ++i)
            fn(static_cast<Figure*>(scene_->figures->GetAt(i)));
    }
    static std::string MovieText(MovieInfo& movie, int failAfter = -1) {
        TextCaptureStream out;
        out.failAfter = failAfter;
        movie.WriteMovieInfo(&out);
        return out.text;
    }
};

// A movie of defaults: every line in order, the flash block within; the
// current frame truncated; anti-aliasing written as it stands; motion blur
// only outside render style 2; the first failed line ends the block and is
// reported.
TEST_F(SettingsWritingTest, MovieTexts) {
    MovieInfo movie(nullptr);
    const std::string flash =
        "\tflashInfo\n\t\t{\n\t\tnumColors 4\n\t\tquantOptions one\n\t\tquantFrame 1\n\t\toverlapColors true\n"
        "\t\touterLines true\n\t\tinnerLines false\n\t\tlineWidth 1\n\t\tautoPlay true\n\t\t}\n";
    EXPECT_EQ(MovieText(movie),
              "\nmovieInfo\n\t{\n\tnumFrames    0\n\tloopStart    0\n\tloopEnd      0\n\tcurrentFrame 0\n"
              "\tframesPerSec 30\n\toutputWidth 640\n\toutputHeight 480\n\toutputFramesPerSec 30\n"
              "\toutputStartFrame 0\n\toutputEndFrame 0\n\tuseCustomFramesPerSec 0\n\trenderStyle 0\n"
              "\toutputType 0\n\tres 1\n\tmovieName \n\tbgMovieOn 0\n\tantiAlias\tfalse\n\tmotionBlur\tfalse\n"
              "\tmBlurAmount\t0.500000\n" +
                  flash + "\t}\n");
    movie.currentFrame = 12.75f;
    movie.antiAlias = 1;
    movie.motionBlur = 1;
    const std::string on = MovieText(movie);
    EXPECT_NE(on.find("\tcurrentFrame 12\n"), std::string::npos);
    EXPECT_NE(on.find("\tantiAlias\ttrue\n\tmotionBlur\ttrue\n"), std::string::npos);
    movie.renderStyle = 2;
    EXPECT_NE(MovieText(movie).find("\tmotionBlur\tfalse\n"), std::string::npos);

    GetFileIoState().WriteFailedFlag = 0;
    EXPECT_EQ(MovieText(movie, 3), "\nmovieInfo\n\t{\n\tnumFrames    0\n\tloopStart    0\n");
    EXPECT_EQ(GetFileIoState().WriteFailedFlag, 1);
}

// Every setting away from its default, anti-aliasing on, a sound track
// muted and moved: read back alike. The track is tone8.wav (10,000 samples
// at 3,000 Hz, 100 frames at 30 per second), started at frame 10 and so
// ending at 10 + 100 - 1 = 109.
TEST_F(SettingsWritingTest, MovieRoundTrip) {
    std::ifstream in(std::string(VORIZ_TEST_DATA) + "/sound/tone8.wav", std::ios::binary);
    PutVoriz("Sounds/tone8.wav", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    ASSERT_EQ(Read("movieInfo\n{\nnumFrames 120\nsoundFile Sounds\\tone8.wav\n0 0\nsoundMute 1\n"
                   "soundStartEnd 10 1000\n}\n"),
              0);
    MovieInfo& m = *scene_->movieInfo;
    ASSERT_NE(m.soundTrack, nullptr);
    ASSERT_EQ(m.soundTrack->EndFrame(), 109);
    m.loopStart = 5;
    m.loopEnd = 90;
    m.SetCurrentFrame(12.0f, 0, false);
    m.outputWidth = 320;
    m.outputHeight = 200;
    m.outputFramesPerSecond = 15;
    m.outputStartFrame = 3;
    m.outputEndFrame = 77;
    m.useCustomRate = 1;
    m.renderStyle = 1;
    m.outputType = 4;
    m.resolution = 0.75f;
    const char name[] = "Take Two";
    m.movieName[0] = static_cast<unsigned char>(std::strlen(name));
    std::memcpy(m.movieName + 1, name, std::strlen(name));
    m.bgMovieOn = 1;
    m.antiAlias = 1;
    m.motionBlur = 1;
    m.motionBlurAmount = 0.25f;
    m.flash.numColors = 16;
    m.flash.quantOptions = 2;
    m.flash.quantFrame = 7;
    m.flash.overlapColors = 0;
    m.flash.outerLines = 0;
    m.flash.innerLines = 1;
    m.flash.lineWidth = 2.5f;
    m.flash.autoPlay = 0;
    const std::string dump = MovieDump(m);
    const std::string text = WrittenScene();
    ReadBack(text);
    EXPECT_EQ(MovieDump(*scene_->movieInfo), dump) << text;
}

// Every 16-bit value of a colour component is written as a number that the
// reader turns back into it; 65535, 32767 and 0 as "1", "0.5" and "0".
TEST_F(SettingsWritingTest, ColorComponentsReadBackUnchanged) {
    EXPECT_STREQ(DocColorText(65535).c_str(), "1");
    EXPECT_STREQ(DocColorText(32767).c_str(), "0.5");
    EXPECT_STREQ(DocColorText(0).c_str(), "0");
    int32_t wrong = 0;
    size_t longest = 0;
    for (uint32_t v = 0; v <= 0xFFFF; ++v) {
        const SceneNumberText text = DocColorText(static_cast<uint16_t>(v));
        double read = 0.0;
        ParseDouble(text.text, read);
        if (ColorComponentToShort(static_cast<float>(read)) != v) ++wrong;
        longest = std::max(longest, std::strlen(text.text));
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_LE(longest, 11u);  // "1.52590e-05" at most: six significant digits
}

// The doc block of an empty scene, line for line. The shadow colour's 256
// is 256 / 65535 = 0.0039063; "0.0039" reads back as 255.6, truncated 255,
// "0.00391" as 256.24, truncated 256: three digits are the fewest.
TEST_F(SettingsWritingTest, EmptySceneDocBlock) {
    GetSceneState().options = EngineDocumentOptions{};
    GetActorState().CurrentActor = nullptr;
    Scene empty(nullptr, &owner_);
    TextCaptureStream out;
    ASSERT_EQ(WriteDocBlock(&empty, &out), 0);
    EXPECT_EQ(out.text,
              "\ndoc\n\t{\n\tdimensions 350 350\n\tscreenPlace 6 44\n\tdisplayMode WIREFRAME\n"
              "\n\tuseLimits\t\t0 \n\theadGuides\t\t0 \n\thorizon\t\t0 \n\tvanishingLines\t0 \n\thipShoulder\t\t0 \n"
              "\tgroundDisplay \t0 \n\tdepthCue\t\t0 \n\tboxesAlways\t\t0 \n\tbgPicOn\t\t0 \n\thandLockOn\t0 \n"
              "\tloopInterpolation\t\t0 \n\tquatInterpolation\t\t0 \n\tdoBalance\t\t0 \n\tfastTracking\t\t1 \n"
              "\tgroundShadows\t\t1 \n\tbendBodies\t\t1 \n\tfgColor\t\t0 0 0 \n\tbgColor\t\t0 0 0 \n"
              "\tshadowColor\t\t0.00391 0.00391 0.00391 \n\tpaperTexture 0\n\t}\n");
}

// The document: universe-level prop, cameras and light, roles, the camera
// in use, the picked camera, layout regions, options and colours, read back
// alike; a startup script inside the current folder as a quoted ':' path.
TEST_F(SettingsWritingTest, DocRoundTrip) {
    ASSERT_EQ(Read("prop ball\n{\n}\ncamera cam1\n{\n}\ncamera cam2\n{\n}\nlight lite\n{\n}\n"
                   "prop ball\n{\n}\ncamera cam1\n{\n}\ncamera cam2\n{\n}\nlight lite\n{\n}\n"
                   "doc\n{\naddActor ball\naddCamera cam1\naddCamera cam2\naddLight lite\nuseCamera cam2\n}\n"),
              0);
    auto* cam1 = static_cast<Camera*>(FindActor("cam1"));
    auto* cam2 = static_cast<Camera*>(FindActor("cam2"));
    ASSERT_NE(cam1, nullptr);
    ASSERT_NE(cam2, nullptr);
    scene_->cameras[kMainCamera] = cam1;
    scene_->cameras[kDollyCamera] = cam2;
    scene_->cameras[kFaceCamera] = cam2;
    // Every region gets its camera: after the block the reader gives a
    // region without one a default camera.
    for (int32_t i = 0; i < kLayoutRegionCount; ++i) scene_->layoutRegions[i].SetCamera(i % 3 ? cam1 : cam2);
    // "useCamera" turns every camera but the one in use off before
    // "pickActor" is read, so only the camera in use is picked back.
    GetActorState().CurrentActor = cam2;
    scene_->displayMode = 10;
    scene_->display.handLockOn = 1;
    scene_->display.loopInterpolation = 1;
    EngineDocumentOptions& o = GetSceneState().options;
    o.useLimits = 1;
    o.headGuides = 1;
    o.horizon = 1;
    o.vanishingLines = 1;
    o.hipShoulder = 1;
    o.groundDisplay = 1;
    o.depthCue = 1;
    o.boxesAlways = 1;
    o.backgroundPicture = 1;
    o.quatInterpolation = 1;
    o.doBalance = 1;
    o.fastTracking = 0;
    o.groundShadows = 0;
    o.bendBodies = 0;
    const uint16_t colours[3][3] = {{65535, 32767, 1}, {12345, 54321, 2}, {3, 65534, 40000}};
    std::memcpy(o.defaultColor, colours[0], sizeof colours[0]);
    std::memcpy(o.bgColor, colours[1], sizeof colours[1]);
    std::memcpy(o.shadowColor, colours[2], sizeof colours[2]);
    int16_t volume = 0;
    int32_t folder = 0;
    GetEngineCurrentFolder(&volume, &folder);
    scene_->SetStartupScript(0, 0, nullptr, volume, folder, "Runtime\\scripts\\doc.py");

    auto dump = [&] {
        using channel_dump::Add;
        std::string out;
        for (int32_t i = 1; i <= scene_->actors->Count(); ++i)
            Add(out, "actor %s\n", static_cast<Actor*>(scene_->actors->GetAt(i))->internalName);
        Add(out, "picked %s\n", channel_dump::NameOf(GetActorState().CurrentActor));
        return out + DocDump(*scene_);
    };
    const std::string before = dump();
    const std::string text = WrittenScene();
    EXPECT_NE(text.find("\tpythonStartupScript 0 0 \":Runtime:scripts:doc.py\"\n"), std::string::npos);
    ReadBack(text);
    EXPECT_EQ(dump(), before) << text;
}

// The sketch settings: "%f" numbers (an opacity of 0.5 as 0.500000) and
// every field read back alike.
TEST_F(SettingsWritingTest, SketchTextAndRoundTrip) {
    SketchSettings& s = *scene_->sketchSettings;
    s.edge.opacity = 0.5f;
    s.edge.lineLength = 300;
    s.foreground.coloredLines = 1;
    s.background.brushStyle = 3;
    s.foreground.crossHatch = 0.125f;
    s.thresholdGradient = 0;
    s.combineColor = 1;
    s.useUVspace = 1;
    s.normalSegCutOff = 100;
    s.bgStyle = 2;
    s.liteFactor2 = 0.75f;
    TextCaptureStream out;
    WriteIllustrationParms(&s, &out);
    EXPECT_EQ(out.text.rfind("\nillustrationParms \n\t{\n\tcombineGradient 0\n\tthresholdGradient 0\n", 0), 0u);
    EXPECT_NE(out.text.find("\tedgeStrokeParms\n\t\t{\n\t\tlineLength 300\n"), std::string::npos);
    EXPECT_NE(out.text.find("\t\topacity 0.500000\n"), std::string::npos);
    const std::string dump = SketchDump(s);
    const std::string text = WrittenScene();
    ReadBack(text);
    EXPECT_EQ(SketchDump(*scene_->sketchSettings), dump) << text;
}

// Animation sets: none written for a scene without sets; a set with
// attributes and entries of a channel and of an actor's channels read back
// alike.
TEST_F(SettingsWritingTest, AnimSetsRoundTrip) {
    ASSERT_EQ(Read(Section("prop", "ball", Block("rotateX", "xRot", "") + Block("rotateY", "yRot", "")) +
                   Section("prop", "ball", Block("rotateX", "xRot", "") + Block("rotateY", "yRot", "")) +
                   DocBlock({"ball"})),
              0);
    EXPECT_EQ(WrittenScene().find("animSets"), std::string::npos);
    Actor* ball = FindActor("ball");
    ASSERT_NE(ball, nullptr);
    AnimSet* walk = scene_->AnimSetAt(scene_->AddAnimSet("walk"));
    AnimSet* run = scene_->AnimSetAt(scene_->AddAnimSet("run fast"));
    ASSERT_NE(walk, nullptr);
    ASSERT_NE(run, nullptr);
    walk->SetAttribute("Clamp", "1");
    walk->SetAttribute("speed", "slow and steady");
    walk->AddObject(ball->FindChannelByName("xRot"), 0, 10);
    run->AddObject(ball, 5, 20);
    const std::string dump = AnimSetsDump(*scene_);
    const std::string text = WrittenScene();
    EXPECT_NE(text.find("\t\tanimSet walk\n\t\t\t{\n\t\t\tattrib Clamp\n\t\t\t\t1\n"), std::string::npos);
    ReadBack(text);
    EXPECT_EQ(AnimSetsDump(*scene_), dump) << text;
}

// Written as the block has them but not read back so: the view size only
// sets the aspect (480 wide by 640 high gives 480 / 640 = 0.75), the screen
// place and paper texture are read and dropped, the custom-rendered mode
// comes back as wireframe with the custom flag, a picked body part is not
// picked again, and the background file is written only with a drawing
// buffer.
TEST_F(SettingsWritingTest, WrittenButNotRestored) {
    ASSERT_EQ(Read("actor hip\n{\n}\nactor hip\n{\n}\n" + DocBlock({"hip"})), 0);
    scene_->viewRect[2] = 640;  // bottom
    scene_->viewRect[3] = 480;  // right
    scene_->SetScreenPlace(100, 200);
    scene_->displayMode = 5;
    GetSceneState().options.customRenderedDisplay = 1;
    GetActorState().CurrentActor = FindActor("hip");
    std::strcpy(scene_->backgroundFile, "back.bmp");
    const std::string text = WrittenScene();
    for (const char* line : {"\tdimensions 480 640\n", "\tscreenPlace 100 200\n",
                             "\tdisplayMode SHADED\n\tdisplayMode CUSTOMRENDERED\n", "\tpickActor hip\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_EQ(text.find("backgroundFile"), std::string::npos);
    ReadBack(text);
    EXPECT_FLOAT_EQ(scene_->aspect, 0.75f);
    EXPECT_EQ(scene_->viewRect[2], 350);
    int32_t x = 0, y = 0;
    scene_->GetScreenPlace(&x, &y);
    EXPECT_EQ(x, 6);
    EXPECT_EQ(y, 44);
    EXPECT_EQ(scene_->displayMode, 1);
    EXPECT_EQ(GetSceneState().options.customRenderedDisplay, 1);
    EXPECT_EQ(GetActorState().CurrentActor, nullptr);
    EXPECT_EQ(scene_->backgroundFile[0], '\0');
}

// End to end through scene files: what a file says of the colours and of
// anti-aliasing survives three saves. By hand: fgColor 1 0.5 0 reads as
// 65535, trunc(0.5 x 65535 = 32767.5) = 32767 and 0; bgColor 0.2 0.4 0.6 as
// single-precision values just above the decimals, times 65535: 13107.0002,
// 26214.0004 and 39321.0013, so 13107, 26214 and 39321. Each save writes
// 1, 0.5 and 0 and 0.2, 0.4 and 0.6 again; "antiAlias true" stays true.
TEST_F(SettingsWritingTest, ColoursAndAntiAliasSurviveThreeSaves) {
    ReadBack("version\n{\nnumber 4.2\n}\nmovieInfo\n{\nnumFrames 60\nantiAlias true\n}\n"
             "doc\n{\nfgColor 1 0.5 0\nbgColor 0.2 0.4 0.6\n}\n");
    for (int save = 0; save <= 3; ++save) {
        const EngineDocumentOptions& o = GetSceneState().options;
        EXPECT_EQ(o.defaultColor[0], 65535) << save;
        EXPECT_EQ(o.defaultColor[1], 32767) << save;
        EXPECT_EQ(o.defaultColor[2], 0) << save;
        EXPECT_EQ(o.bgColor[0], 13107) << save;
        EXPECT_EQ(o.bgColor[1], 26214) << save;
        EXPECT_EQ(o.bgColor[2], 39321) << save;
        EXPECT_EQ(scene_->movieInfo->antiAlias, 1) << save;
        if (save == 3) break;
        const std::string text = WrittenScene();
        EXPECT_NE(text.find("\tfgColor\t\t1 0.5 0 \n\tbgColor\t\t0.2 0.4 0.6 \n"), std::string::npos) << text;
        ReadBack(text);
    }
}

}  // namespace
