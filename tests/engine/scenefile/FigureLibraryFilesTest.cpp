// Figure library files written from a scene and read back onto it: paths,
// ranges, option words, failures, stamps and round trips, over the stick
// figure of tests/data/scene and a small two-handed figure.
#include "engine/figures/FigureLibraryFiles.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "engine/channels/Channel.h"
#include "engine/channels/MorphChannel.h"
#include "engine/figures/Figure.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileIoStateTesting.h"
#include "engine/scene/ReadSceneFile.h"
#include "platform/toolbox/ToolboxCatalog.h"
#include "platform/win32/Win32File.h"
#include "tests/engine/scenefile/SceneDumpTestSupport.h"
#include "tests/engine/scenefile/SceneFileTestData.h"
#include "tests/engine/scenefile/SceneFixtures.h"

namespace {

// Fixture of the library file tests. Load puts a scene into scene_ and points the global scene
// state at it, the writers under test put files into the temporary folder, and Library reads them
// back as text. Each Load replaces the scene, so whatever a test needs from the earlier one, such
// as a dump or a file, must be taken before the next Load. Figure and actor pointers from before
// that call are not to be used after it.
class FigureLibraryFilesTest : public SceneDataTest {
protected:
    void SetUp() override {
        SceneDataTest::SetUp();
        PortLists lists = SceneReaderLists();
        // The root entry constants count from 1 and the vector from 0, hence the "- 1" on each
        // index. With 59 places, the highest entry number that still fits is 59.
        std::vector<std::string> roots(59);
        roots[kPoseRootEntry - 1] = ":Runtime:Libraries:Pose:";
        roots[kFigureRootEntry - 1] = ":Runtime:Libraries:Character:";
        roots[kHandRootEntry - 1] = ":Runtime:Libraries:Hand:";
        roots[kFaceRootEntry - 1] = ":Runtime:Libraries:Face:";
        lists[kLibraryRootList] = roots;
        UseLists(lists);
        // Writers do not make a missing folder: the "missing subfolder" case below answers 0. The
        // three folders must therefore stand before a test writes into them. Character is not
        // among them, and the test that puts its own file there makes that folder itself.
        for (const char* kind : {"Pose", "Hand", "Face"}) folder_.MakeFolder(std::string("Voriz/Runtime/Libraries/") + kind);
    }
    // A new scene (of class S) read from text; its first figure.
    template <class S = Scene>
    Figure* Load(const std::string& text, const std::string& name = "Scene.pz3") {
        // Assigning a new scene directly would construct it while the old one was still alive. The
        // reset makes the old scene go first, so two scenes never exist side by side.
        scene_.reset();
        scene_ = std::make_unique<S>(nullptr, &owner_);
        SceneState& state = GetSceneState();
        // These globals are plain pointers and would still name the scene destroyed above. They
        // must name the new one before ReadScene runs.
        state.CurrentScene = scene_.get();
        state.CurrentMovieInfo = scene_->movieInfo;
        GetFileIoState().SceneFileOptions = kReaderOptionsSceneRead;
        EXPECT_EQ(ReadScene(text, name), 0);
        GetFileIoState().SceneFileOptions = kReaderOptionsIdle;
        // Reports made while loading are dropped, so a test that counts texts sees only what its
        // own calls reported. A load that fails is still caught by the check of ReadScene's
        // answer.
        sink_.texts.clear();
        // The list counts from 1. A scene without a figure gives null, which callers check with
        // ASSERT_NE before they use the result.
        return scene_->figures && scene_->figures->Count() > 0 ? static_cast<Figure*>(scene_->figures->GetAt(1))
                                                               : nullptr;
    }
    std::string Library(const std::string& relative) { return Read("Voriz/Runtime/Libraries/" + relative); }
    bool LibraryExists(const std::string& relative) { return folder_.Exists("Voriz/Runtime/Libraries/" + relative); }
    // A missing actor or channel is recorded as a failure and answered with 0, so a test that
    // expects 0 cannot pass by mistyping a name.
    float Value(const char* actor, const char* channel, int32_t frame) {
        Actor* a = scene_->FindActorByName(actor);
        Channel* c = a ? a->FindChannelByName(channel) : nullptr;
        EXPECT_NE(c, nullptr) << actor << " " << channel;
        return c ? c->GetValueAtFrame(frame) : 0.0f;
    }
    // The actor must exist; only the channel is checked. A failed ASSERT leaves this helper alone
    // and the calling test goes on. The value goes to frame 0, which is where the tests look after
    // reading a file back.
    void SetValue(const char* actor, const char* channel, float value) {
        Channel* c = scene_->FindActorByName(actor)->FindChannelByName(channel);
        ASSERT_NE(c, nullptr);
        c->SetValueAtFrame(value, 0);
    }
};

// --- Paths -------------------------------------------------------------------------

TEST_F(FigureLibraryFilesTest, LibraryPathsFollowTheRootsAndTheExtensionRule) {
    struct Case {
        const char* label;
        LibraryKind kind;
        const char* name;
        const char* subfolder;
        bool fullPath;
        const char* expected;
    };
    // The table shows the extension rule. A pose, face or hand name keeps its ending if it is one
    // of its own kind, whatever the case of the letters; otherwise the plain ending is added, so
    // "walk.fc2" as a pose becomes "walk.fc2.pz2". Figure and generic names get no ending, and
    // generic files share the pose root. A full path ignores both the root and the subfolder but
    // still gets its ending.
    const Case cases[] = {
        {"plain pose", LibraryKind::Pose, "walk", nullptr, false, ":Runtime:Libraries:Pose:walk.pz2"},
        {"compressed, capitals", LibraryKind::Pose, "walk.P2Z", nullptr, false, ":Runtime:Libraries:Pose:walk.P2Z"},
        {"other extension", LibraryKind::Pose, "walk.fc2", nullptr, false, ":Runtime:Libraries:Pose:walk.fc2.pz2"},
        {"subfolder", LibraryKind::Pose, "walk", "Mine", false, ":Runtime:Libraries:Pose:Mine:walk.pz2"},
        {"full path", LibraryKind::Pose, ":Else:walk", "Mine", true, ":Else:walk.pz2"},
        {"face", LibraryKind::Face, "smile", nullptr, false, ":Runtime:Libraries:Face:smile.fc2"},
        {"face kept", LibraryKind::Face, "smile.FCZ", nullptr, false, ":Runtime:Libraries:Face:smile.FCZ"},
        {"hand", LibraryKind::Hand, "fist", nullptr, false, ":Runtime:Libraries:Hand:fist.hd2"},
        {"hand kept", LibraryKind::Hand, "fist.hdz", nullptr, false, ":Runtime:Libraries:Hand:fist.hdz"},
        {"figure as given", LibraryKind::Figure, "Man", nullptr, false, ":Runtime:Libraries:Character:Man"},
        {"generic as given", LibraryKind::Generic, "lib", nullptr, false, ":Runtime:Libraries:Pose:lib"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Starting from "junk" makes a call that answers true without writing the buffer fail the
        // comparison.
        char out[kLibraryPathBytes] = "junk";
        ASSERT_TRUE(BuildLibraryPath(c.kind, c.name, c.subfolder, c.fullPath, out, sizeof out));
        EXPECT_STREQ(out, c.expected);
    }

    // A path of 255 characters fits; one more is refused whole, never cut.
    const std::string root = ":Runtime:Libraries:Pose:";
    // The root has 24 characters and ".pz2" has 4, so the name gets 227: 24 + 227 + 4 = 255.
    const std::string fits(255 - root.size() - 4, 'n');
    char out[kLibraryPathBytes];
    ASSERT_TRUE(BuildLibraryPath(LibraryKind::Pose, fits.c_str(), nullptr, false, out, sizeof out));
    EXPECT_EQ(std::strlen(out), 255u);
    const std::string tooLong = fits + "n";
    EXPECT_FALSE(BuildLibraryPath(LibraryKind::Pose, tooLong.c_str(), nullptr, false, out, sizeof out));
    // The buffer held the 255-character path from the call above, so an empty string here shows
    // that a refusal clears it rather than leaving an old path for the caller to use.
    EXPECT_STREQ(out, "");
    // The subfolder counts towards the length as well: a short name does not save a path whose
    // folder alone is 300 characters long.
    const std::string longFolder(300, 's');
    EXPECT_FALSE(BuildLibraryPath(LibraryKind::Hand, "fist", longFolder.c_str(), false, out, sizeof out));
    EXPECT_FALSE(BuildLibraryPath(LibraryKind::Face, nullptr, nullptr, false, out, sizeof out));

    struct JoinCase {
        const char* folder;
        const char* file;
        int32_t capacity;
        const char* expected;  // null: refused
    };
    // The capacity includes the terminating zero. ":abc:de" has 7 characters and fits in 8 bytes,
    // while ":abc:def" has 8 and would need 9. A separator is added only when the folder does not
    // end in one already, so an empty folder gives ":a".
    const JoinCase joins[] = {
        {":Runtime:Libraries", "a.pz2", 64, ":Runtime:Libraries:a.pz2"},
        {":Runtime:Libraries:", "a.pz2", 64, ":Runtime:Libraries:a.pz2"},
        {"", "a", 64, ":a"},
        {":abc", "de", 8, ":abc:de"},
        {":abc", "def", 8, nullptr},
        {nullptr, "a", 8, nullptr},
    };
    for (const JoinCase& j : joins) {
        SCOPED_TRACE(j.expected ? j.expected : "refused");
        // The array is larger than the capacity passed for the short cases, so the limit being
        // tested is the argument and not the real size of the array.
        char joined[64] = "junk";
        EXPECT_EQ(Figure::MakeLibraryPath(j.folder, j.file, joined, j.capacity), j.expected != nullptr);
        EXPECT_STREQ(joined, j.expected ? j.expected : "");
    }
}

// --- Pose files ----------------------------------------------------------------------

TEST_F(FigureLibraryFilesTest, PoseFilesHoldTheCurrentPoseOrTheWholeAnimation) {
    Figure* figure = Load(ReadTestDataFile("Stick.pz3"));
    ASSERT_NE(figure, nullptr);
    FileIoState& io = GetFileIoState();

    // The null name; the scene has 30 frames, and without the whole animation
    // no "clearFigureKeys" line: the file holds the current pose.
    ASSERT_EQ(figure->WriteTempPoseFile(0), 1);
    const std::string temp = Library("Pose/_DADAD_EDU_.pz2");
    // A search with rfind from position 0 can match only at the start, so this checks how the file
    // begins.
    EXPECT_EQ(temp.rfind("{\n\nversion\n\t{\n\tnumber 4.2\n\t}\n\nthighLength ", 0), 0u) << temp;
    EXPECT_EQ(temp.find("clearFigureKeys"), std::string::npos);
    EXPECT_NE(temp.find("actor chest"), std::string::npos);
    EXPECT_EQ(io.SceneFileOptions, kReaderOptionsIdle);

    // The whole animation: 0 .. 29, 30 frames; the key writers' range is the
    // whole animation again afterwards.
    io.WriteFrameFirst = 3;
    // The values 3 and 4 are neither end of the animation, so the 0 and 29 checked after the write
    // can only have been set by the writer.
    io.WriteFrameLast = 4;
    // As the calls in these tests show, the fourth argument asks for the whole animation, the
    // fifth carries option bits, the sixth writes with inverse kinematics, the seventh includes
    // the body and the ninth takes the current frame only. The other three numbers are 0 in every
    // call here.
    ASSERT_EQ(WritePoseFile(figure, "walk", nullptr, 1, 0, 0, 1, 0, 0, 0, 0), 1);
    const std::string walk = Library("Pose/walk.pz2");
    EXPECT_EQ(walk.rfind("{\n\nversion\n\t{\n\tnumber 4.2\n\t}\n\nclearFigureKeys 30\n\nthighLength ", 0), 0u) << walk;
    EXPECT_EQ(walk.substr(walk.size() - 2), "}\n");
    EXPECT_EQ(io.SceneFileOptions, kReaderOptionsIdle);
    EXPECT_EQ(io.WriteFrameFirst, 0);
    EXPECT_EQ(io.WriteFrameLast, 29);
    // Remembered, with the animated flag clear: a later write under the
    // remembered-range option takes 0 .. 29 but writes the current pose.
    EXPECT_EQ(io.PoseRangeFirst, 0);
    EXPECT_EQ(io.PoseRangeLast, 29);
    EXPECT_EQ(io.PoseRangeAnimated, 0);
    ASSERT_EQ(WritePoseFile(figure, "again", nullptr, 0, kRememberedRangeOption, 0, 1, 0, 0, 0, 0), 1);
    EXPECT_EQ(Library("Pose/again.pz2").find("clearFigureKeys"), std::string::npos);

    // A name with a kept extension is used as given; the current frame only
    // resets the remembered range.
    ASSERT_EQ(WritePoseFile(figure, "walk.P2Z", nullptr, 0, 0, 0, 1, 0, 1, 0, 0), 1);
    // Both names are checked because adding ".pz2" to a kept ending would also produce a file and
    // answer 1.
    EXPECT_TRUE(LibraryExists("Pose/walk.P2Z"));
    EXPECT_FALSE(LibraryExists("Pose/walk.P2Z.pz2"));
    // The whole-animation write had left 29 here, so 0 shows that writing the current frame alone
    // replaced the remembered range.
    EXPECT_EQ(io.PoseRangeLast, 0);

    // The clear-keys file: the version block and the frame count alone.
    io.WriteFrameFirst = 3;
    // The first frame was just set to 3. The count in the file is 30 all the same, because this
    // writer takes the whole animation, 0 to 29, and not the range it finds.
    ASSERT_EQ(figure->WriteClearKeysFile("clear", nullptr), 1);
    EXPECT_EQ(Library("Pose/clear.pz2"), "{\n\nversion\n\t{\n\tnumber 4.2\n\t}\n\nclearFigureKeys 30\n}\n");
    EXPECT_EQ(io.SceneFileOptions, kReaderOptionsIdle);

    // Without the body, "BODY" is left out; the body is written otherwise.
    ASSERT_EQ(WritePoseFile(figure, "nobody", nullptr, 0, 0, 0, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(Library("Pose/nobody.pz2").find("actor BODY"), std::string::npos);
}

// A refusal must come before the target or its compressed twin is touched. Each case runs through
// both the pose writer and the generic writer, and the old texts are compared once at the end.
TEST_F(FigureLibraryFilesTest, RefusedWritesLeaveNoFileAndTheOptionWordIdle) {
    Figure* figure = Load(ReadTestDataFile("Stick.pz3"));
    ASSERT_NE(figure, nullptr);
    FileIoState& io = GetFileIoState();
    // This folder lies beside Voriz. From Voriz/Runtime/Libraries/Pose, the four ".." of the third
    // case lead up to the common parent, and with the pose ending added the path names exactly
    // this file. A write that got through would replace "old".
    folder_.MakeFile("Outside/keep.pz2", "old");
    PutVoriz("Runtime/Libraries/Pose/kept.pz2", "old text");
    PutVoriz("Runtime/Libraries/Pose/kept.p2z", "old twin");
    const std::string longName(300, 'n');

    struct Case {
        const char* label;
        std::string name;
        const char* subfolder;
    };
    // The last case uses the name "kept", which does exist in Pose itself. A writer that dropped
    // the missing subfolder and wrote to the root instead would be caught by the comparison of the
    // old texts.
    const Case cases[] = {
        {"name too long", longName, nullptr},
        {"subfolder too long", "walk", longName.c_str()},
        {"steps out of the writable folders", "..:..:..:..:Outside:keep", nullptr},
        {"missing subfolder", "kept", "Nowhere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A word that is not the idle one, so that finding the idle word afterwards proves the
        // failing writer set it. It is planted again before the second writer because the first
        // has already reset it.
        io.SceneFileOptions = 0x12345;
        EXPECT_EQ(WritePoseFile(figure, c.name.c_str(), c.subfolder, 1, 0, 0, 1, 0, 0, 0, 0), 0);
        EXPECT_EQ(io.SceneFileOptions, kReaderOptionsIdle);
        io.SceneFileOptions = 0x12345;
        EXPECT_EQ(figure->WriteLibraryFile(c.name.c_str(), c.subfolder, 0, 0, 0, 1), 0);
        EXPECT_EQ(io.SceneFileOptions, kReaderOptionsIdle);
    }
    EXPECT_EQ(Read("Outside/keep.pz2"), "old");
    EXPECT_EQ(Library("Pose/kept.pz2"), "old text");
    EXPECT_EQ(Library("Pose/kept.p2z"), "old twin");

    // A write that succeeds replaces the file and only then removes its twin.
    ASSERT_EQ(WritePoseFile(figure, "kept", nullptr, 0, 0, 0, 1, 0, 0, 0, 0), 1);
    // Two files with one base name, plain and compressed, would leave two versions of the same
    // pose, so a successful write keeps only the one it has just made.
    EXPECT_NE(Library("Pose/kept.pz2"), "old text");
    EXPECT_FALSE(LibraryExists("Pose/kept.p2z"));
}

TEST_F(FigureLibraryFilesTest, WrittenFilesCarryTheirTypeAndCreator) {
    Figure* figure = Load(ReadTestDataFile("Stick.pz3"));
    ASSERT_NE(figure, nullptr);
    // Asks the toolbox layer for the type and creator of a written file. The lookup takes the full
    // Windows path, which is why the relative names below use backslashes.
    auto stamp = [&](const std::string& relative) {
        const std::string path = folder_.Win("Voriz\\Runtime\\Libraries\\" + relative);
        // The path is passed as a Pascal string: the first byte holds the length and the text
        // follows without a terminator. One byte counts to 255, so the temporary folder's path
        // plus the relative name must not be longer.
        unsigned char name[256] = {static_cast<unsigned char>(path.size())};
        std::memcpy(name + 1, path.data(), path.size());
        FinderInfoRecord info;
        EXPECT_EQ(ToolboxGetFinderInfo(name, 0, &info), 0) << relative;
        return std::make_pair(info.fileType, info.creator);
    };
    ASSERT_EQ(WritePoseFile(figure, "walk", nullptr, 0, 0, 0, 1, 0, 0, 0, 0), 1);
    EXPECT_EQ(stamp("Pose\\walk.pz2"), std::make_pair(MakeFourCharCode("pz2T"), kLibraryCreator));
    ASSERT_EQ(figure->WriteLibraryFile("lib.pz2", nullptr, 0, 0, 0, 0), 1);
    // The type follows the writer and not the name: this file also ends in ".pz2" and lies in
    // Pose, yet it is stamped "scST" and not "pz2T".
    EXPECT_EQ(stamp("Pose\\lib.pz2"), std::make_pair(MakeFourCharCode("scST"), kLibraryCreator));
    ASSERT_EQ(WriteFigureFile(figure, "Copy.cr2", nullptr, 0, 0), 1);
    EXPECT_EQ(stamp("Character\\Copy.cr2"), std::make_pair(MakeFourCharCode("cr2T"), kLibraryCreator));
    // Compression is a global switch, so it is turned off again straight after the write. The
    // packed file keeps the ".pz2" ending it was given by rule; only its type, "pz2Z", tells it
    // from a plain one.
    SetCompressOutput(1);
    ASSERT_EQ(WritePoseFile(figure, "packed", nullptr, 0, 0, 0, 1, 0, 0, 0, 0), 1);
    SetCompressOutput(0);
    EXPECT_EQ(stamp("Pose\\packed.pz2"), std::make_pair(MakeFourCharCode("pz2Z"), kLibraryCreator));
}

// Stick.pz3 keys the chest's rotateY at 0 (frame 0), 90 (frame 15) and 0
// (frame 29), and the hip's translateX at 0, 0.5, 0.25. The bare stick has
// every channel at 0. A pose of the whole animation read onto the bare stick
// gives the keyed values at those frames; the pose of frame 15 gives 90 at
// the reading scene's current frame.
TEST_F(FigureLibraryFilesTest, PosesAndLibraryFilesRoundTripOntoAnotherScene) {
    Figure* figure = Load(ReadTestDataFile("Stick.pz3"));
    ASSERT_NE(figure, nullptr);
    ASSERT_EQ(WritePoseFile(figure, "anim", nullptr, 1, 0, 0, 1, 0, 0, 0, 0), 1);
    // The single-frame file takes the scene's current frame, so the frame has to be moved to 15
    // before the second write. At frame 0 the chest would give 0 and the test could not tell a
    // read from no read.
    scene_->movieInfo->SetCurrentFrame(15, 0, true);
    ASSERT_EQ(WritePoseFile(figure, "frame15", nullptr, 0, 0, 0, 1, 0, 1, 0, 0), 1);

    struct Expect {
        const char* actor;
        const char* channel;
        int32_t frame;
        float value;
    };
    const Expect animation[] = {
        {"chest", "yrot", 0, 0.0f},  {"chest", "yrot", 15, 90.0f}, {"chest", "yrot", 29, 0.0f},
        {"hip", "xtran", 0, 0.0f},   {"hip", "xtran", 15, 0.5f},   {"hip", "xtran", 29, 0.25f},
    };
    {
        Figure* bare = Load(kBareStickScene, "Bare.pz3");
        ASSERT_NE(bare, nullptr);
        // Frame 15 is 0 before the read, so the 90 found afterwards must have come from the file.
        EXPECT_FLOAT_EQ(Value("chest", "yrot", 15), 0.0f);
        ASSERT_EQ(ReadPoseFile(bare, "anim", nullptr, 0, 0, 0, 0, 0), 1);
        EXPECT_EQ(GetFileIoState().SceneFileOptions, kReaderOptionsIdle);
        // The loading flag is global and must be down again once the reader returns, or later code
        // would go on as if a file were still being read.
        EXPECT_EQ(GetSceneState().FileLoadingFlag, 0);
        for (const Expect& e : animation) {
            SCOPED_TRACE(std::string(e.actor) + " " + e.channel + " " + std::to_string(e.frame));
            EXPECT_NEAR(Value(e.actor, e.channel, e.frame), e.value, 1e-5f);
        }
    }

    // The scene above now holds the animation's keys, so the second file needs a bare scene of its
    // own.
    Figure* bare = Load(kBareStickScene, "Bare.pz3");
    ASSERT_NE(bare, nullptr);
    ASSERT_EQ(ReadPoseFile(bare, "frame15", nullptr, 0, 0, 0, 0, 0), 1);
    // The value was keyed at frame 15 but arrives at frame 0: a pose of one frame is not tied to
    // the frame number it was taken from.
    EXPECT_NEAR(Value("chest", "yrot", 0), 90.0f, 1e-5f);
    EXPECT_NEAR(Value("hip", "xtran", 0), 0.5f, 1e-5f);
}

TEST_F(FigureLibraryFilesTest, ReadersAnswerZeroForAMissingFileAndStillCleanUp) {
    Figure* figure = Load(HandsScene(10, 20, 30));
    ASSERT_NE(figure, nullptr);
    FileIoState& io = GetFileIoState();
    SceneState& state = GetSceneState();
    // The readers take different arguments. Lambdas without captures convert to this plain
    // function pointer, so one loop can run them all.
    struct Case {
        const char* label;
        uint8_t (*read)(Figure*);
    };
    // The scene has both hands, so the hand cases get past the search for the hand actor and fail
    // on the missing file. The null name stands for the temporary pose, which nothing in this test
    // has written.
    const Case cases[] = {
        {"pose", [](Figure* f) { return ReadPoseFile(f, "gone", nullptr, 0, 1, 0, 0, 1); }},
        {"pose, null name", [](Figure* f) { return ReadPoseFile(f, nullptr, nullptr, 0, 0, 0, 0, 1); }},
        {"face", [](Figure* f) { return ReadFaceFile(f, "gone", nullptr, 0); }},
        {"left hand", [](Figure* f) { return ReadHandFile(f, "gone", nullptr, 1, 0); }},
        {"right hand", [](Figure* f) { return ReadHandFile(f, "gone", nullptr, 0, 0); }},
        {"library", [](Figure* f) { return f->ReadLibraryFile("gone.pz2", nullptr, 0, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        sink_.texts.clear();
        // Both globals are set before each call: the option word to a value that is not idle, so
        // the reader must reset it, and the loading flag to 0, so a reader that raises it must
        // also lower it on the failing path.
        io.SceneFileOptions = 0x777;
        state.FileLoadingFlag = 0;
        EXPECT_EQ(c.read(figure), 0);
        EXPECT_EQ(io.SceneFileOptions, kReaderOptionsIdle);
        EXPECT_EQ(state.FileLoadingFlag, 0);
        // The texts are cleared for each case, so one entry means the failure was reported exactly
        // once, with no second message from the reader itself.
        ASSERT_EQ(sink_.texts.size(), 1u);  // OpenSceneStream's report
        EXPECT_EQ(sink_.texts[0].rfind("m38 ", 0), 0u) << sink_.texts[0];
    }
}

// The generic library file holds the shape channels only: the left hand's
// taperX (0.4) comes back after being set to 0; its rotations are not in it.
TEST_F(FigureLibraryFilesTest, GenericLibraryFilesRoundTripTheShapeChannels) {
    Figure* figure = Load(HandsScene(10, 20, 30));
    ASSERT_NE(figure, nullptr);
    // The last argument asks for the "clearFigureKeys" line, as the second write, which passes 0,
    // shows. The count is 1 because this scene has a single frame.
    ASSERT_EQ(figure->WriteLibraryFile("shape.pz2", nullptr, 1, 0, 0, 1), 1);
    EXPECT_EQ(GetFileIoState().SceneFileOptions, kReaderOptionsIdle);
    const std::string text = Library("Pose/shape.pz2");
    EXPECT_NE(text.find("\nclearFigureKeys 1\n"), std::string::npos);
    EXPECT_NE(text.find("taperX"), std::string::npos);
    EXPECT_EQ(text.find("rotateY"), std::string::npos);
    ASSERT_EQ(figure->WriteLibraryFile("noclear.pz2", nullptr, 1, 0, 0, 0), 1);
    EXPECT_EQ(Library("Pose/noclear.pz2").find("clearFigureKeys"), std::string::npos);

    // The two values test opposite things. The taper is in the file and must return from 0 to 0.4.
    // The rotation was 20 when the file was written and is 5 now: staying at 5 shows that the file
    // did not carry it, as otherwise it would be 20 again.
    SetValue("lHand", "taperX", 0);
    SetValue("lHand", "yrot", 5);
    ASSERT_EQ(figure->ReadLibraryFile("shape.pz2", nullptr, 0, 0), 1);
    EXPECT_EQ(GetFileIoState().SceneFileOptions, kReaderOptionsIdle);
    EXPECT_NEAR(Value("lHand", "taperX", 0), 0.4f, 1e-5f);
    EXPECT_NEAR(Value("lHand", "yrot", 0), 5.0f, 1e-5f);
}

// --- Hands and faces -------------------------------------------------------------------

// The left hand holds rotateX 10, rotateY 20, rotateZ 30. Its file is in the
// right-hand form: "actor rHand" with 10, -20, -30. Read back onto the left
// hand (mirrored again) it gives 10, 20, 30; onto the right hand 10, -20, -30.
TEST_F(FigureLibraryFilesTest, HandFilesAreWrittenInTheRightHandFormAndMirroredBack) {
    Figure* figure = Load(HandsScene(10, 20, 30));
    ASSERT_NE(figure, nullptr);
    Actor* camera = scene_->FindActorByName("HANDCAM");
    ASSERT_NE(camera, nullptr);
    // The camera has to hang below the left hand; otherwise its absence from the file would say
    // nothing about cameras being left out.
    ASSERT_EQ(camera->parent, scene_->FindActorByName("lHand"));

    ASSERT_EQ(WriteHandFile(figure, "left", nullptr, 1, 0, 0), 1);
    EXPECT_EQ(GetFileIoState().SceneFileOptions, kReaderOptionsIdle);
    const std::string left = Library("Hand/left.hd2");
    EXPECT_NE(left.find("\nclearFigureKeys 1\n"), std::string::npos);
    EXPECT_NE(left.find("actor rHand"), std::string::npos) << left;
    EXPECT_EQ(left.find("actor lHand"), std::string::npos);
    EXPECT_EQ(left.find("HANDCAM"), std::string::npos);  // cameras are left out
    EXPECT_EQ(left.find("actor hip"), std::string::npos);

    ASSERT_EQ(WriteHandFile(figure, "right", nullptr, 0, 0, 0), 1);
    const std::string right = Library("Hand/right.hd2");
    EXPECT_NE(right.find("actor rHand"), std::string::npos);

    struct Expect {
        uint8_t leftHand;
        const char* actor;
        float x, y, z;
    };
    // Both rows read the same file, which stores 10, -20, -30. Reading it as a left hand turns the
    // signs of y and z back; reading it as a right hand takes the numbers as they stand.
    const Expect reads[] = {{1, "lHand", 10, 20, 30}, {0, "rHand", 10, -20, -30}};
    for (const Expect& e : reads) {
        SCOPED_TRACE(e.actor);
        // Both hands are cleared before each read, so the second read cannot pass on values that
        // the first one left or put on the wrong hand.
        for (const char* name : {"lHand", "rHand"})
            for (const char* channel : {"xrot", "yrot", "zrot"}) SetValue(name, channel, 0);
        ASSERT_EQ(ReadHandFile(figure, "left", nullptr, e.leftHand, 0), 1);
        EXPECT_EQ(GetFileIoState().SceneFileOptions, kReaderOptionsIdle);
        EXPECT_NEAR(Value(e.actor, "xrot", 0), e.x, 1e-4f);
        EXPECT_NEAR(Value(e.actor, "yrot", 0), e.y, 1e-4f);
        EXPECT_NEAR(Value(e.actor, "zrot", 0), e.z, 1e-4f);
    }

    // Without the hand actor both answer 0.
    Figure* stick = Load(ReadTestDataFile("Stick.pz3"));
    ASSERT_NE(stick, nullptr);
    EXPECT_EQ(WriteHandFile(stick, "none", nullptr, 1, 0, 0), 0);
    // The file "left" exists from the writes above, so the 0 here comes from the figure having no
    // such hand and not from a missing file.
    EXPECT_EQ(ReadHandFile(stick, "left", nullptr, 1, 0), 0);
    EXPECT_FALSE(LibraryExists("Hand/none.hd2"));
    EXPECT_EQ(GetFileIoState().SceneFileOptions, kReaderOptionsIdle);
}

TEST_F(FigureLibraryFilesTest, FaceFilesHoldTheFaceActorAndClearTheirKeys) {
    Figure* figure = Load(HandsScene(10, 20, 30));
    ASSERT_NE(figure, nullptr);
    // The face is whatever actor the caller passes, so the right hand can serve as one here. The
    // reader gets no actor at all, because the file names the one it belongs to.
    Actor* face = scene_->FindActorByName("rHand");
    // Without a face actor the writer answers 0 and leaves no file behind.
    EXPECT_EQ(WriteFaceFile(figure, "smile", nullptr, nullptr, 0, 0, 0), 0);
    EXPECT_FALSE(LibraryExists("Face/smile.fc2"));
    ASSERT_EQ(WriteFaceFile(figure, "smile", nullptr, face, 0, 0, 0), 1);
    EXPECT_EQ(GetFileIoState().SceneFileOptions, kReaderOptionsIdle);
    const std::string text = Library("Face/smile.fc2");
    EXPECT_NE(text.find("\nclearFigureKeys 1\n"), std::string::npos);
    EXPECT_NE(text.find("actor rHand"), std::string::npos);
    EXPECT_EQ(text.find("actor lHand"), std::string::npos);
    ASSERT_EQ(ReadFaceFile(figure, "smile", nullptr, 0), 1);
    EXPECT_EQ(GetFileIoState().SceneFileOptions, kReaderOptionsIdle);
}

TEST_F(FigureLibraryFilesTest, FaceFilesCarryTheFaceMorphsToAnotherScene) {
    // Scene A keys rHand's "smile" to 0.7 at frame 0; scene B holds 0. The
    // face file written from A (morph values only, no deltas) and read onto
    // B's figure gives 0.7, and B's own delta stays as it was.
    Figure* figure = Load(FaceScene(0.7f));
    ASSERT_NE(figure, nullptr);
    ASSERT_EQ(WriteFaceFile(figure, "smile", nullptr, scene_->FindActorByName("rHand"), 0, 0, 0), 1);
    const std::string text = Library("Face/smile.fc2");
    EXPECT_NE(text.find("targetGeom smile"), std::string::npos);
    EXPECT_EQ(text.find("deltas"), std::string::npos);

    // The second scene gets its own file name, so that it does not replace the text of the first.
    Figure* other = Load(FaceScene(0.0f), "Other.pz3");
    ASSERT_NE(other, nullptr);
    EXPECT_FLOAT_EQ(Value("rHand", "smile", 0), 0.0f);
    ASSERT_EQ(ReadFaceFile(other, "smile", nullptr, 0), 1);
    EXPECT_NEAR(Value("rHand", "smile", 0), 0.7f, 1e-6f);
    // The cast relies on FaceScene declaring "smile" as a morph target.
    auto* smile = static_cast<TargetGeomChannel*>(scene_->FindActorByName("rHand")->FindChannelByName("smile"));
    ASSERT_NE(smile, nullptr);
    // The face file carries no deltas, so a reader that rebuilt the channel from it would leave
    // none. The one delta left is scene B's own.
    EXPECT_EQ(smile->deltaCount, 1);
    EXPECT_EQ(GetFileIoState().SceneFileOptions, kReaderOptionsIdle);
}

// In a scene of 30 frames whose stored range is 3 .. 7, the hand and generic
// writers take that range and leave it for the next writer; the face writer
// puts the whole animation (0 .. 29) back; keepRange keeps the present one.
TEST_F(FigureLibraryFilesTest, WriteRangesAreLeftOrPutBackAsEachWriterDoes) {
    Figure* figure = Load(HandsScene(10, 20, 30, 30));
    ASSERT_NE(figure, nullptr);
    ASSERT_EQ(scene_->movieInfo->GetFrameCount(), 30);
    scene_->storedFirstFrame = 3;
    scene_->storedLastFrame = 7;
    FileIoState& io = GetFileIoState();
    Actor* face = scene_->FindActorByName("rHand");
    struct Case {
        const char* label;
        // All the writers share one signature so that one loop can run them. The hand and generic
        // cases ignore the actor, and the generic one ignores keepRange as well.
        uint8_t (*write)(Figure*, Actor*, uint8_t keepRange);
        int32_t first, last;        // afterwards
        const char* clearLine;      // the file's "clearFigureKeys" line
        const char* file;
    };
    // The range 3 to 7 includes both ends and so counts 5 frames. The face file says 5 too
    // although the range is 0 to 29 afterwards, so that writer puts the whole animation back only
    // after it has used the stored range. A null line means the file's text is not checked.
    const Case cases[] = {
        {"hand", [](Figure* f, Actor*, uint8_t keep) { return WriteHandFile(f, "r", nullptr, 0, 0, keep); }, 3, 7,
         "\nclearFigureKeys 5\n", "Hand/r.hd2"},
        {"face", [](Figure* f, Actor* a, uint8_t keep) { return WriteFaceFile(f, "f", nullptr, a, 0, 0, keep); }, 0,
         29, "\nclearFigureKeys 5\n", "Face/f.fc2"},
        {"generic", [](Figure* f, Actor*, uint8_t) { return f->WriteLibraryFile("g.pz2", nullptr, 0, 0, 0, 1); }, 3,
         7, nullptr, "Pose/g.pz2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The range 11 to 12 is neither the stored range nor the whole animation, so any writer
        // that leaves it standing shows up in the checks.
        io.WriteFrameFirst = 11;
        io.WriteFrameLast = 12;
        ASSERT_EQ(c.write(figure, face, 0), 1);
        EXPECT_EQ(io.WriteFrameFirst, c.first);
        EXPECT_EQ(io.WriteFrameLast, c.last);
        if (c.clearLine) {
            EXPECT_NE(Library(c.file).find(c.clearLine), std::string::npos) << Library(c.file);
        }
    }
    // keepRange: the hand writer writes the present range (11 .. 12: 2 frames).
    io.WriteFrameFirst = 11;
    // The last case of the loop left 3 to 7 here, so the range to be kept has to be set again.
    io.WriteFrameLast = 12;
    ASSERT_EQ(WriteHandFile(figure, "kept", nullptr, 0, 0, 1), 1);
    EXPECT_NE(Library("Hand/kept.hd2").find("\nclearFigureKeys 2\n"), std::string::npos);
    EXPECT_EQ(io.WriteFrameFirst, 11);

    // The pose writer remembers the scene's range (it writes the current pose).
    ASSERT_EQ(WritePoseFile(figure, "p", nullptr, 0, 0, 0, 1, 0, 0, 0, 0), 1);
    EXPECT_EQ(io.PoseRangeFirst, 3);
    EXPECT_EQ(io.PoseRangeLast, 7);
    // The pose writer treats the two ranges differently: it remembers the stored 3 to 7 for later
    // pose writes, but leaves the key writers with the whole animation, ending at 29.
    EXPECT_EQ(io.WriteFrameLast, 29);
}

// A scene whose frame range query fails.
class RangeRefusingScene : public Scene {
public:
    using Scene::Scene;
    // An answer other than 0 means failure, and the two outputs are left unset, so a writer that
    // ignored the answer would go on with numbers nobody gave it.
    int32_t GetFrameRange(int32_t*, int32_t*) const override { return 1; }
};

// In a scene of more than one frame the pose, hand, face and generic writers
// ask the figure's scene for its frame range; a refusal makes each answer 0
// before a file is opened, with the option word idle again. With keepRange
// the range is not asked for and the write goes on.
TEST_F(FigureLibraryFilesTest, ARefusedFrameRangeFailsTheWriterBeforeAnyFile) {
    Figure* figure = Load<RangeRefusingScene>(HandsScene(10, 20, 30, 30));
    ASSERT_NE(figure, nullptr);
    // With one frame the writers would not ask for the range and nothing would be refused, so the
    // count is checked first.
    ASSERT_EQ(scene_->movieInfo->GetFrameCount(), 30);
    FileIoState& io = GetFileIoState();
    Actor* face = scene_->FindActorByName("rHand");
    struct Case {
        const char* label;
        uint8_t (*write)(Figure*, Actor*);
        const char* file;
    };
    const Case cases[] = {
        {"pose", [](Figure* f, Actor*) { return WritePoseFile(f, "p", nullptr, 0, 0, 0, 1, 0, 0, 0, 0); },
         "Pose/p.pz2"},
        {"hand", [](Figure* f, Actor*) { return WriteHandFile(f, "r", nullptr, 0, 0, 0); }, "Hand/r.hd2"},
        {"face", [](Figure* f, Actor* a) { return WriteFaceFile(f, "f", nullptr, a, 0, 0, 0); }, "Face/f.fc2"},
        {"generic", [](Figure* f, Actor*) { return f->WriteLibraryFile("g.pz2", nullptr, 0, 0, 0, 1); }, "Pose/g.pz2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        io.SceneFileOptions = 0x12345;
        EXPECT_EQ(c.write(figure, face), 0);
        // The answer 0 alone would not show when the writer gave up. That no file exists shows it
        // stopped before opening one.
        EXPECT_FALSE(LibraryExists(c.file));
        EXPECT_EQ(io.SceneFileOptions, kReaderOptionsIdle);
    }
    EXPECT_EQ(WriteHandFile(figure, "kept", nullptr, 0, 0, 1), 1);
    EXPECT_TRUE(LibraryExists("Hand/kept.hd2"));
}

// --- Figure files and families ------------------------------------------------------

TEST_F(FigureLibraryFilesTest, AFigureFileReadIntoAnEmptySceneGivesTheSameFigure) {
    Figure* figure = Load(kBareStickScene);
    ASSERT_NE(figure, nullptr);
    // The name lives in an array inside the figure, which the writer can change, as the custom
    // parts test shows. Comparing before and after needs a copy and not a pointer.
    char resFile[kFigureResFileBytes];
    std::memcpy(resFile, figure->figureResFile, sizeof resFile);
    // The dump is taken now because the figure goes with its scene when Load reads the copy.
    const std::string dump = FigureDump(*figure);
    ASSERT_EQ(WriteFigureFile(figure, "Copy.cr2", nullptr, 0, 0), 1);
    EXPECT_EQ(GetFileIoState().SceneFileOptions, kReaderOptionsIdle);
    EXPECT_FALSE(LibraryExists("Character/Copy.obj"));
    EXPECT_STREQ(figure->figureResFile, resFile);
    const std::string text = Library("Character/Copy.cr2");
    EXPECT_NE(text.find("\tsetGeomHandlerOffset 0 0.3487 0\n}\n"), std::string::npos);

    // "mini:stick.cr2" is 14 characters long, which is the length replaced. The scene then reads
    // the file just written in place of the original figure. If the text were not found, replace
    // would throw and fail the test.
    const std::string scene = std::string(kBareStickScene).replace(std::string(kBareStickScene).find("mini:stick.cr2"),
                                                                    14, "Copy.cr2");
    Figure* copy = Load(scene, "Copy.pz3");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(FigureDump(*copy), dump);
}

TEST_F(FigureLibraryFilesTest, CustomBodyPartsAreStoredAsAnObjBesideTheFigureFile) {
    Figure* figure = Load(kBareStickScene);
    ASSERT_NE(figure, nullptr);
    Actor* hip = scene_->FindActorByName("hip");
    ASSERT_NE(hip, nullptr);
    // The value 5 makes the writer store this part's geometry in an OBJ file. After a successful
    // write the part reads 2 and the figure names the new OBJ, whose name is that of the figure
    // file with the ending changed.
    hip->geometrySourceKind = 5;
    ASSERT_EQ(WriteFigureFile(figure, "Custom.cr2", nullptr, 0, 0), 1);
    EXPECT_TRUE(LibraryExists("Character/Custom.obj"));
    EXPECT_STREQ(figure->figureResFile, ":Runtime:Libraries:Character:Custom.obj");
    const std::string text = Library("Character/Custom.cr2");
    EXPECT_NE(text.find("figureResFile :Runtime:Libraries:Character:Custom.obj"), std::string::npos) << text;
    EXPECT_EQ(hip->geometrySourceKind, 2);
}

// A figure file that cannot be written (its target read-only) after the OBJ
// was: the live figure still names what it named before, the body part's
// source and the "figureResFile" name, and the old file stays.
TEST_F(FigureLibraryFilesTest, AFailedFigureFileLeavesTheBodyPartsNamingTheirOldSource) {
    Figure* figure = Load(kBareStickScene);
    ASSERT_NE(figure, nullptr);
    Actor* hip = scene_->FindActorByName("hip");
    ASSERT_NE(hip, nullptr);
    hip->geometrySourceKind = 5;
    // A successful write changes the part's source, so every field that describes it is noted
    // before the attempt and compared after it, and so is this flag.
    hip->flags |= kActorCustomMaterial;
    const int32_t id = hip->geometrySourceId;
    const std::string name = hip->geometrySourceName;
    const std::string path = hip->geometrySourcePath;
    const int32_t volume = hip->geometrySourceVolume;
    const int32_t folder = hip->geometrySourceFolder;
    char resFile[kFigureResFileBytes];
    std::memcpy(resFile, figure->figureResFile, sizeof resFile);
    folder_.MakeFolder("Voriz/Runtime/Libraries/Character");
    PutVoriz("Runtime/Libraries/Character/Custom.cr2", "old text");
    const std::string target = folder_.Win("Voriz\\Runtime\\Libraries\\Character\\Custom.cr2");
    // Windows refuses to replace a read-only file. The OBJ has another name and can still be
    // written, so the failure falls between the two files.
    ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(WriteFigureFile(figure, "Custom.cr2", nullptr, 0, 0), 0);
    // The attribute is taken off straight after the attempt, since a read-only file could not be
    // deleted with the temporary folder.
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(LibraryExists("Character/Custom.obj")) << "the OBJ went first";
    EXPECT_EQ(Library("Character/Custom.cr2"), "old text");
    EXPECT_STREQ(figure->figureResFile, resFile);
    // A successful write would have changed this to 2. It has to stay 5, so that the next write
    // still knows the geometry must be stored.
    EXPECT_EQ(hip->geometrySourceKind, 5);
    EXPECT_EQ(hip->geometrySourceId, id);
    EXPECT_EQ(hip->geometrySourceName, name);
    EXPECT_EQ(hip->geometrySourcePath, path);
    EXPECT_EQ(hip->geometrySourceVolume, volume);
    EXPECT_EQ(hip->geometrySourceFolder, folder);
    EXPECT_TRUE(hip->flags & kActorCustomMaterial);
    EXPECT_EQ(GetFileIoState().SceneFileOptions, kReaderOptionsIdle);
}

TEST_F(FigureLibraryFilesTest, FamiliesAreWrittenHostFirstAndCyclesEnd) {
    // A second figure: the stick's file with its parts renamed (their
    // geometry groups kept).
    std::string coat = ReadTestDataFile("Voriz/Runtime/Libraries/Character/Mini/Stick.cr2");
    // The search goes on behind the inserted text, so a replacement that contained the searched
    // word would not be found again and loop for ever.
    auto replaceAll = [&coat](const std::string& from, const std::string& to) {
        for (size_t at = coat.find(from); at != std::string::npos; at = coat.find(from, at + to.size()))
            coat.replace(at, from.size(), to);
    };
    replaceAll("hip", "abdomen");
    replaceAll("chest", "neck");
    // The renaming above also changed the group names on the geometry lines. These two calls put
    // the old groups back, because the geometry still calls them "hip" and "chest"; they must come
    // after the renaming.
    replaceAll("geomHandlerGeom 13 abdomen", "geomHandlerGeom 13 hip");
    replaceAll("geomHandlerGeom 13 neck", "geomHandlerGeom 13 chest");
    replaceAll("name Stick", "name Coat");
    PutVoriz("Runtime/Libraries/Character/Coat.cr2", coat);
    // The extra readScript line is put in front of the first "doc", which makes the scene read the
    // coat as a second figure. The list order then gives the stick as figure 1 and the coat as
    // figure 2.
    const std::string twoSticks = std::string(kBareStickScene).insert(
        std::string(kBareStickScene).find("doc"), "readScript \":Runtime:Libraries:Character:Coat.cr2\"\n");
    Figure* host = Load(twoSticks);
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(scene_->figures->Count(), 2);
    auto* clothing = static_cast<Figure*>(scene_->figures->GetAt(2));
    EXPECT_FALSE(host->HasRelatedFigures());
    EXPECT_FALSE(clothing->HasRelatedFigures());

    clothing->figureFlags |= kFigureConforming;
    clothing->conformFigure = host;
    EXPECT_TRUE(host->HasRelatedFigures());
    EXPECT_TRUE(clothing->HasRelatedFigures());
    EXPECT_EQ(clothing->FamilyTop(), host);
    // The fourth argument asks for the whole family. The call starts from the clothing on purpose:
    // the writer must climb to the host first, or the blocks would come out in the wrong order.
    ASSERT_EQ(WriteFigureFile(clothing, "Family.cr2", nullptr, 1, 0), 1);
    const std::string text = Library("Character/Family.cr2");
    // Both figure blocks, the host's first.
    const size_t first = text.find("\nfigure \n");
    ASSERT_NE(first, std::string::npos);
    const size_t second = text.find("\nfigure \n", first + 1);
    ASSERT_NE(second, std::string::npos) << text;
    // The search starts at the first figure block because a name could also occur earlier in the
    // file. A missing host name would give npos, the largest value, and fail the "less than"
    // check. The same value would pass the "greater than" check of the clothing name, which is why
    // that one is also compared with npos.
    const size_t hostName = text.find(std::string(" ") + host->displayName + "\n", first);
    const size_t clothingName = text.find(std::string(" ") + clothing->displayName + "\n", first);
    EXPECT_LT(hostName, second);
    EXPECT_GT(clothingName, second);
    EXPECT_NE(clothingName, std::string::npos);

    // Conformed to each other: the climb stops instead of running for ever.
    host->figureFlags |= kFigureConforming;
    host->conformFigure = clothing;
    EXPECT_TRUE(host->HasRelatedFigures());
    // From the host the climb goes to the clothing, whose own host is the figure it started from,
    // so it stops there. Started from the clothing it ends at the host in the same way: in a cycle
    // the top depends on the starting figure.
    EXPECT_EQ(host->FamilyTop(), clothing);
    EXPECT_EQ(clothing->FamilyTop(), host);
    EXPECT_EQ(WriteFigureFile(host, "Cycle.cr2", nullptr, 1, 0), 1);
    EXPECT_EQ(GetFileIoState().SceneFileOptions, kReaderOptionsIdle);
}

// --- Chains ---------------------------------------------------------------------------

TEST_F(FigureLibraryFilesTest, ReleasingAllChainsLeavesThemOffUnlessInverseKinematicsIsOff) {
    Figure* figure = Load(kBareStickScene);
    ASSERT_NE(figure, nullptr);
    const int32_t index = figure->AddInkyChain();
    InkyChain* chain = figure->GetInkyChain(index);
    ASSERT_NE(chain, nullptr);
    figure->AddActorToInkyChain(chain, scene_->FindActorByName("hip"), false);
    figure->AddActorToInkyChain(chain, scene_->FindActorByName("chest"), true);

    // With the global switch off, releasing leaves the chain's own on-state alone, so it is still
    // on after the call.
    GetSceneState().InverseKinematicsOn = 0;
    chain->SetOn(1);
    figure->ReleaseAllInkyChains(0, 29, false, false);
    EXPECT_TRUE(chain->IsOn());

    GetSceneState().InverseKinematicsOn = 1;
    figure->EngageAllInkyChains(0, 29, false, 0, false);
    EXPECT_TRUE(chain->IsOn());  // its on-state put back
    // With the switch on, the release does turn the chain off, and it stays off until someone sets
    // it again.
    figure->ReleaseAllInkyChains(0, 29, false, false);
    EXPECT_FALSE(chain->IsOn());

    // A pose written with inverse kinematics leaves them off too.
    chain->SetOn(1);
    // The sixth argument writes with inverse kinematics, and the global switch is still 1 from
    // above. The chain is turned on first, since it was already off and the check after the write
    // would otherwise prove nothing.
    ASSERT_EQ(WritePoseFile(figure, "ik", nullptr, 0, 0, 1, 1, 0, 0, 0, 0), 1);
    EXPECT_FALSE(chain->IsOn());
}

}  // namespace
