#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

#include "engine/actors/Actor.h"
#include "engine/channels/AnimSet.h"
#include "engine/fileio/OpenStream.h"
#include "engine/figures/Figure.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/OffscreenBuffer.h"
#include "engine/scene/ReadSceneFile.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

class SceneTest : public ModelTest {};

TEST_F(SceneTest, NewSceneDefaults) {
    Scene scene(nullptr, nullptr);
    EXPECT_EQ(CurrentScene(), &scene);
    EXPECT_EQ(scene.typeCode, kSceneCode);
    EXPECT_EQ(scene.scene, &scene);
    // A new scene already has bit 0x10 set, which is why tests that compare the whole flags word
    // zero it first.
    EXPECT_EQ(scene.flags, 0x10u);
    EXPECT_EQ(scene.aspect, 1.0f);
    int32_t rect[4];
    // GetViewRect fills the caller's array and returns that same pointer. The order is top, left,
    // bottom, right, as in SetViewRect.
    EXPECT_EQ(scene.GetViewRect(rect), rect);
    EXPECT_EQ(std::vector<int32_t>(rect, rect + 4), (std::vector<int32_t>{0, 0, 350, 350}));
    EXPECT_EQ(scene.screenPlace[0], 6);
    EXPECT_EQ(scene.screenPlace[1], 44);
    EXPECT_EQ(scene.AnimSetCount(), 0);
    // Room for eight sets is reported before any set exists; count and capacity are separate
    // values.
    EXPECT_EQ(scene.AnimSetCapacity(), 8);
    EXPECT_EQ(scene.CurrentAnimSet(), nullptr);
    EXPECT_EQ(scene.displayMode, 1);
    EXPECT_EQ(scene.deformerDisplayMode, 2);
    EXPECT_EQ(scene.display.fastTracking, 1);
    ASSERT_NE(scene.figures, nullptr);
    ASSERT_NE(scene.actors, nullptr);
    ASSERT_NE(scene.lights, nullptr);
    ASSERT_NE(scene.sketchSettings, nullptr);
    EXPECT_EQ(scene.sketchSettings->background.lineLength, 20);
    EXPECT_EQ(scene.sketchSettings->foreground.density, 0.12f);
    EXPECT_EQ(scene.sketchSettings->edge.strokeHeadLength, 0.25f);
    EXPECT_EQ(scene.sketchSettings->normalSegCutOff, 255);
    ASSERT_NE(scene.movieInfo, nullptr);
    EXPECT_EQ(CurrentMovieInfo(), scene.movieInfo);
    EXPECT_EQ(scene.movieInfo->GetFrameCount(), 1);
    EXPECT_EQ(scene.movieInfo->frameMessage, 1072);
    EXPECT_EQ(scene.movieInfo->viewWidth, 350);
    EXPECT_EQ(GetFileIoState().SceneFileOptions, 0x21u);
    EXPECT_EQ(GetSceneState().options.currentFigureId, 1136);
}

TEST_F(SceneTest, EngineOptionsAreCopiedExceptFastTrackingAndGround) {
    // The engine options must be changed before the scene is built, because construction is what
    // reads them. Depth cue and limits carry over, while fast tracking comes out as 1 although the
    // engine holds 0. Ground display and background picture start at 1 and end at 0 on both sides,
    // so construction also writes back to the engine options.
    EngineDocumentOptions& engine = GetSceneState().options;
    engine.fastTracking = 0;
    engine.groundDisplay = 1;
    engine.depthCue = 1;
    engine.useLimits = 1;
    engine.backgroundPicture = 1;
    Scene scene(nullptr, nullptr);
    EXPECT_EQ(scene.display.fastTracking, 1);
    EXPECT_EQ(scene.display.groundDisplay, 0);
    EXPECT_EQ(engine.groundDisplay, 0);
    EXPECT_EQ(scene.display.depthCue, 1);
    EXPECT_EQ(scene.display.useLimits, 1);
    EXPECT_EQ(scene.display.bgPicOn, 0);
    EXPECT_EQ(engine.backgroundPicture, 0);
}

// The newest scene becomes current, and its movie info goes with it. Destruction clears the
// globals only when the dying scene is the current one.
TEST_F(SceneTest, CurrentSceneFollowsConstructionAndDestruction) {
    auto* first = new Scene(nullptr, nullptr);
    auto* second = new Scene(nullptr, nullptr);
    EXPECT_EQ(CurrentScene(), second);
    delete first;  // not current: the pointer stays
    EXPECT_EQ(CurrentScene(), second);
    EXPECT_EQ(CurrentMovieInfo(), second->movieInfo);
    delete second;
    EXPECT_EQ(CurrentScene(), nullptr);
    EXPECT_EQ(CurrentMovieInfo(), nullptr);
}

// Teardown log shared by the two classes below; entries stay in call order, so one comparison
// checks both what happened and when.
std::vector<std::string> g_deleted;

// Logs its internal name on destruction. The derived destructor body runs before the base one, so
// internalName is still intact when it is read.
class LoggingActor : public Actor {
public:
    LoggingActor(Scene* s, const char* name) : Actor(kPropCode, s, nullptr) { SetInternalName(name, 0); }
    ~LoggingActor() override { g_deleted.push_back(internalName); }
};

// Logs disposal, deletion and port restoring as separate entries, so a test can tell a buffer that
// was destroyed from one that was merely restored. It keeps the name pointer without copying, so
// the text must outlive the buffer; string literals do.
class LoggingBuffer : public OffscreenBuffer {
public:
    explicit LoggingBuffer(const char* name) : name_(name) {}
    ~LoggingBuffer() override { g_deleted.push_back(std::string(name_) + " deleted"); }
    void Dispose() override { g_deleted.push_back(std::string(name_) + " disposed"); }
    void RestorePort() override { g_deleted.push_back(std::string(name_) + " restored"); }
    void LockPixels() override {}
    void UnlockPixels() override {}
    ImageDescriptor* LockedPixels() override { return nullptr; }

private:
    const char* name_;
};

TEST_F(SceneTest, DestructionOrder) {
    g_deleted.clear();
    // This buffer lives on the stack and belongs to the test. The scene may restore its port but
    // must not delete it; its own "deleted" entry is logged only after the comparison, when the
    // test returns.
    LoggingBuffer given("given");
    auto* scene = new Scene(&given, nullptr);
    scene->ownBuffer = new LoggingBuffer("own");

    auto* figure = new Figure(scene, nullptr);
    scene->figures->Append(figure);
    figure->AddActor(new LoggingActor(scene, "hip"));
    figure->AddActor(new LoggingActor(scene, "chest"));
    auto* universe = new LoggingActor(scene, "UNIVERSE");
    scene->actors->Append(universe);
    // The root must be set before the light is constructed, since the light is given no parent
    // explicitly and still ends up under the root.
    scene->rootActor = universe;
    auto* light = new LoggingActor(scene, "light");  // parented to the root
    EXPECT_EQ(light->parent, universe);
    scene->actors->Append(light);
    // The light now sits in both lists, yet its name is expected once below: being listed as a
    // light must not cause a second delete.
    scene->lights->Append(light);
    auto* prop = new LoggingActor(scene, "ball");
    scene->actors->Append(prop);
    scene->AddAnimSet("walk");

    delete scene;
    // Figure actors go first, then the scene's own actors in the order they were appended, so the
    // root dies before the light parented to it. The owned buffer is disposed before it is
    // deleted, and the given buffer's port is restored last.
    EXPECT_EQ(g_deleted, (std::vector<std::string>{"hip", "chest", "UNIVERSE", "light", "ball", "own disposed",
                                                   "own deleted", "given restored"}));
    EXPECT_EQ(CurrentScene(), nullptr);
}

// The coordinates follow SetViewRect's argument order; aspect is the expected result.
struct ViewRectCase {
    int32_t top, left, bottom, right;
    float aspect;
};

TEST_F(SceneTest, SetViewRectAndAspect) {
    Scene scene(nullptr, nullptr);
    // Aspect is width over height: {10, 20, 110, 220} is 200 / 100 = 2. An empty rectangle or a
    // negative width gives 1, and so does a tiny ratio: 1 / 100000 falls back to 1 while 1 / 1000
    // is kept.
    const ViewRectCase cases[] = {
        {0, 0, 100, 50, 0.5f},   {0, 0, 0, 0, 1.0f},       {0, 0, 100, -50, 1.0f},
        {10, 20, 110, 220, 2.0f}, {0, 0, 100000, 1, 1.0f}, {0, 0, 1000, 1, 0.001f},
    };
    for (const ViewRectCase& c : cases) {
        // One scene serves all cases, so a fallback must overwrite the earlier value: the empty
        // rectangle has to replace 0.5 with 1.
        scene.SetViewRect(c.top, c.left, c.bottom, c.right);
        EXPECT_FLOAT_EQ(scene.aspect, c.aspect) << c.top << " " << c.left << " " << c.bottom << " " << c.right;
    }
    scene.SetAspect(4, 3);
    EXPECT_FLOAT_EQ(scene.aspect, 4.0f / 3.0f);
    scene.SetAspect(4, 0);
    EXPECT_EQ(scene.aspect, 1.0f);
}

TEST_F(SceneTest, FrameRange) {
    Scene scene(nullptr, nullptr);
    ASSERT_EQ(scene.movieInfo->SetFrameCount(30, 0, false), 0);
    int32_t first = -1, last = -1;
    // With no stored range the whole movie is reported, with an inclusive last frame: 30 frames
    // give 0 to 29. Stored frames take precedence once set.
    EXPECT_EQ(scene.GetFrameRange(&first, &last), 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 29);
    scene.storedFirstFrame = 5;
    scene.storedLastFrame = 9;
    scene.GetFrameRange(&first, &last);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(last, 9);
}

TEST_F(SceneTest, ChangeFlags) {
    Scene scene(nullptr, nullptr);
    scene.flags = 0;
    scene.SetChangeFlag01();
    scene.SetChangeFlag02();
    scene.MarkStructureChanged();
    scene.MarkDirtyBit8(0, 0);
    scene.MarkActorAdded();
    scene.SetAnimSetsChanged();
    // The six calls together leave six bits: 0x1000, 0x40, 0x08, 0x04, 0x02 and 0x01.
    EXPECT_EQ(scene.flags, 0x104Fu);
    EXPECT_EQ(scene.TestChangeFlag02(), 1);
    EXPECT_EQ(scene.TestChangeFlag04(), 1);
    scene.flags = 0x1FFF;
    scene.ClearChangeFlags();
    // Clearing is selective. From 0x1FFF the bits 0x800, 0x400, 0x200 and 0x10 survive, while
    // those raised above are dropped along with 0x100, 0x80 and 0x20.
    EXPECT_EQ(scene.flags, 0xE10u);
    EXPECT_EQ(scene.TestChangeFlag02(), 0);
    EXPECT_EQ(scene.TestChangeFlag04(), 0);
}

TEST_F(SceneTest, NotifyOwnerUsesTheSceneNotification) {
    Scene lone(nullptr, nullptr);
    // Without an owner the notification is harmless and answers 0; with one, the owner's answer is
    // passed back.
    EXPECT_EQ(lone.NotifyOwner(1072, 5), 0);
    RecordingOwner owner;
    Scene scene(nullptr, &owner);
    EXPECT_EQ(scene.NotifyOwner(1094, 5), owner.answer);
    ASSERT_EQ(owner.sceneMessages.size(), 1u);
    EXPECT_EQ(owner.sceneMessages[0].first, &scene);
    EXPECT_EQ(owner.sceneMessages[0].second, 1094);
    EXPECT_TRUE(owner.objectMessages.empty());
}

TEST_F(SceneTest, AnimationSets) {
    Scene scene(nullptr, nullptr);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(scene.AddAnimSet(("set" + std::to_string(i)).c_str()), i);
    EXPECT_EQ(scene.AnimSetCapacity(), 8);
    EXPECT_EQ(scene.AddAnimSet("set8"), 8);
    // The ninth set forces the array to grow, from 8 to 13, so by five slots.
    EXPECT_EQ(scene.AnimSetCapacity(), 13);
    EXPECT_EQ(scene.AddAnimSet("set3"), 3);  // an existing name makes no set
    EXPECT_EQ(scene.AnimSetCount(), 9);
    // A null name is accepted and stored as an empty string.
    EXPECT_EQ(scene.AddAnimSet(nullptr), 9);
    EXPECT_STREQ(scene.AnimSetAt(9)->name, "");
    EXPECT_EQ(scene.AnimSetAt(0)->scene, &scene);

    scene.flags = 0;
    scene.SelectAnimSet(4);
    EXPECT_EQ(scene.CurrentAnimSet(), scene.AnimSetAt(4));
    EXPECT_EQ(scene.flags, kSceneAnimSetsChanged);
    EXPECT_FALSE(scene.SelectAnimSetByName("nothing"));
    EXPECT_EQ(scene.CurrentAnimSet(), scene.AnimSetAt(4));
    EXPECT_TRUE(scene.SelectAnimSetByName("set6"));
    EXPECT_EQ(scene.CurrentAnimSet(), scene.AnimSetAt(6));
    scene.SelectAnimSet(99);  // out of range: the current set stays
    EXPECT_EQ(scene.CurrentAnimSet(), scene.AnimSetAt(6));
    EXPECT_EQ(scene.FindAnimSet("set6"), 6);
    // Lookup needs the full name; a shared prefix does not match.
    EXPECT_EQ(scene.FindAnimSet("set"), -1);
}

TEST_F(SceneTest, SelectWithoutSetsClearsTheCurrentIndex) {
    Scene scene(nullptr, nullptr);
    // Index 0 is out of range here too, but with no sets at all the change flag is still raised.
    scene.SelectAnimSet(0);
    EXPECT_EQ(scene.CurrentAnimSet(), nullptr);
    EXPECT_TRUE(scene.flags & kSceneAnimSetsChanged);
}

TEST_F(SceneTest, LongAnimationSetNamesAreStoredTerminatedAndFoundAgain) {
    Scene scene(nullptr, nullptr);
    const std::string longName(200, 'w');
    // One character too long for a name that keeps 127 characters and a terminator, so it tests
    // the exact boundary. Lookup has to cut names the same way as storage, or adding a long name
    // twice would create two sets.
    const std::string exact(128, 'x');
    EXPECT_EQ(scene.AddAnimSet(longName.c_str()), 0);
    EXPECT_EQ(std::strlen(scene.AnimSetAt(0)->name), 127u);
    EXPECT_EQ(scene.AddAnimSet(longName.c_str()), 0);  // the same set, not a second one
    EXPECT_EQ(scene.AddAnimSet(exact.c_str()), 1);
    EXPECT_EQ(scene.AddAnimSet(exact.c_str()), 1);
    EXPECT_EQ(scene.AnimSetCount(), 2);
    EXPECT_EQ(scene.AnimSetAt(1)->name[127], '\0');
    // Names equal in their first 127 characters are one set as stored.
    EXPECT_EQ(scene.FindAnimSet((std::string(127, 'w') + "z").c_str()), 0);
}

TEST_F(SceneTest, AnimationSetsStayWhenTheArrayCannotGrow) {
    Scene scene(nullptr, nullptr);
    for (int i = 0; i < 8; ++i) scene.AddAnimSet(("set" + std::to_string(i)).c_str());
    scene.SelectAnimSet(2);
    {
        // Array growth fails while this object is in scope. The eight slots are filled beforehand
        // so that the ninth add is the one that must grow.
        RefusingArrays refuse;
        EXPECT_EQ(scene.AddAnimSet("ninth"), -1);
    }
    EXPECT_EQ(scene.AnimSetCount(), 8);
    EXPECT_EQ(scene.AnimSetCapacity(), 8);
    EXPECT_EQ(scene.FindAnimSet("set7"), 7);
    EXPECT_EQ(scene.CurrentAnimSet(), scene.AnimSetAt(2));
    EXPECT_EQ(scene.AddAnimSet("ninth"), 8);  // works again once memory is back
}

TEST_F(SceneTest, WriteAnimSets) {
    // The process id keeps test processes running at the same time out of each other's directory.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("voriz-scene-animsets-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "sets.txt").string();
    Scene scene(nullptr, nullptr);
    {
        std::unique_ptr<FileStream> out(new FileStream(path.c_str(), "wb"));
        ASSERT_TRUE(out->IsOpen());
        // Writing with no sets succeeds and emits nothing, which is why the expected text holds a
        // single block.
        EXPECT_EQ(scene.WriteAnimSets(out.get()), 0);
        scene.AddAnimSet("walk");
        EXPECT_EQ(scene.WriteAnimSets(out.get()), 0);
        out->Close();
    }
    std::unique_ptr<FileStream> in(new FileStream(path.c_str(), "rb"));
    char text[256] = {};
    std::string all;
    while (in->ReadRawLine(text, sizeof text)) all += text;
    EXPECT_EQ(all, "\n\tanimSets\n\t\t{\n\t\tanimSet walk\n\t\t\t{\n\t\t\tattrib Clamp\n\t\t\t\t0\n\t\t\t}\n\t\t}\n");
    in->Close();
    std::filesystem::remove_all(dir);
}

// One recorded reader call. A null path is stored as an empty string, so hasPath keeps the two
// apart. The options and universe fields are snapshots of global state taken during the call,
// since the scene puts those values back afterwards.
struct ReadCall {
    Scene* scene;
    std::string path;
    bool hasPath;
    uint8_t flag;
    DualPathSpec* file;
    int32_t extra;
    uint32_t options;
    uint8_t universe;
};
std::vector<ReadCall> g_reads;
int32_t g_readStatus = 0;

int32_t RecordingReader(Scene* scene, const char* path, uint8_t flag, DualPathSpec* file, int32_t extra) {
    g_reads.push_back({scene, path ? path : "", path != nullptr, flag, file, extra, GetFileIoState().SceneFileOptions,
                       GetFileIoState().UniverseReadingFlag});
    return g_readStatus;
}

TEST_F(SceneTest, ReadFileWithoutAReaderFails) {
    Scene scene(nullptr, nullptr);
    EXPECT_EQ(scene.ReadFile(0, nullptr), -1);
    EXPECT_EQ(scene.ReadUniverseFile("T:\\u.pz3"), -1);
    EXPECT_EQ(GetFileIoState().SceneFileOptions, 0x21u);
}

TEST_F(SceneTest, ReadFileGoesThroughTheReaderSeam) {
    g_reads.clear();
    // A distinctive status shows that the reader's result reaches the caller unchanged, and that
    // the options are restored even after a failed read.
    g_readStatus = -7;
    GetSceneState().ReadSceneFileHandler = RecordingReader;
    Scene scene(nullptr, nullptr);
    auto* figure = new Figure(&scene, nullptr);
    scene.figures->Append(figure);
    // Only the address is compared, so the pointer is not dereferenced by the recording reader.
    auto* fileRef = reinterpret_cast<DualPathSpec*>(&scene);  // an opaque reference the reader receives

    EXPECT_EQ(scene.ReadFile(0, fileRef), -7);
    ASSERT_EQ(g_reads.size(), 1u);
    EXPECT_EQ(g_reads[0].scene, &scene);
    EXPECT_FALSE(g_reads[0].hasPath);
    EXPECT_EQ(g_reads[0].file, fileRef);
    EXPECT_EQ(g_reads[0].flag, 0);
    EXPECT_EQ(g_reads[0].extra, 1);
    // The reader sees 0x20 during this call, while the global is back at 0x21 once ReadFile
    // returns.
    EXPECT_EQ(g_reads[0].options, 0x20u);
    EXPECT_EQ(GetFileIoState().SceneFileOptions, 0x21u);
    EXPECT_EQ(scene.currentFigure, nullptr);  // the previous current figure is back

    g_readStatus = 0;
    // The value 3 differs from the 1 seen during a universe read, so the last check proves that
    // the old value is restored rather than merely reset.
    GetFileIoState().UniverseReadingFlag = 3;
    EXPECT_EQ(scene.ReadUniverseFile("T:\\Runtime\\u.pz3"), 0);
    ASSERT_EQ(g_reads.size(), 2u);
    EXPECT_EQ(g_reads[1].path, "T:\\Runtime\\u.pz3");
    EXPECT_EQ(g_reads[1].file, nullptr);
    EXPECT_EQ(g_reads[1].universe, 1);
    EXPECT_EQ(g_reads[1].options, 0x21u);
    EXPECT_EQ(GetFileIoState().UniverseReadingFlag, 3);
}

}  // namespace
