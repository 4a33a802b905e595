#include "engine/scenefile/FigureBlockReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/actors/BodyPartActor.h"
#include "engine/actors/MeshHolders.h"
#include "engine/channels/Channel.h"
#include "engine/figures/Figure.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/GeometryCache.h"
#include "engine/fileio/KeywordReader.h"
#include "engine/names/LocalizedNamesTesting.h"
#include "engine/port/FileSpec.h"
#include "engine/scenefile/ActorSectionReader.h"
#include "tests/engine/actors/ActorMeshTestSupport.h"
#include "tests/engine/scenefile/MapTestSupport.h"

namespace {

constexpr char kParts[] = "actor hip\n{\n}\nactor chest\n{\n}\nactor head\n{\n}\nprop ball\n{\n}\n";

class FigureBlockTest : public FigureFileTest {
protected:
    // Reads the parts and then body into the scene.
    int32_t Read(const std::string& body, const std::string& parts = kParts) {
        return ReadText("{\n" + parts + body + "\n}\n");
    }
    int32_t ReadFigure(const std::string& lines) { return Read("figure\n{\n" + lines + "\n}\n"); }
    Figure* Only() const {
        EXPECT_EQ(scene_->figures->Count(), 1);
        return static_cast<Figure*>(scene_->figures->GetAt(1));
    }
    bool InUniverse(const Actor* actor) const { return scene_->actors->Contains(actor); }
    // A new scene with its universe in place of the old one; no texts shown.
    void FreshScene() {
        scene_ = std::make_unique<Scene>(nullptr, &owner_);
        universe_ = AddUniverseActor<BodyPartActor>(*scene_, "UNIVERSE");
        scene_->rootActor = universe_;
        GetFileIoState().SceneFileOptions = kReaderOptionsSceneRead;
        sink_.texts.clear();
    }
};

TEST_F(FigureBlockTest, FigureGathersItsActorsOutOfTheUniverseList) {
    EXPECT_EQ(ReadFigure("root hip\naddChild chest\n hip\naddChild head\n chest\naddChildProp ball\n head"), 0);
    Figure* figure = Only();
    Actor* hip = Find("hip");
    Actor* chest = Find("chest");
    Actor* head = Find("head");
    Actor* ball = Find("ball");
    ASSERT_TRUE(hip && chest && head && ball);
    EXPECT_EQ(figure->rootActor, hip);
    EXPECT_EQ(chest->parent, hip);
    EXPECT_EQ(head->parent, chest);
    EXPECT_EQ(ball->parent, head);
    for (Actor* a : {hip, chest, head, ball}) {
        EXPECT_EQ(a->figure, figure) << a->internalName;
        EXPECT_TRUE(figure->actors->Contains(a)) << a->internalName;
        EXPECT_FALSE(InUniverse(a)) << a->internalName;  // the figure owns them now
    }
    EXPECT_EQ(figure->actors->Count(), 4);
    EXPECT_TRUE(InUniverse(universe_));
    EXPECT_EQ(scene_->currentFigure, figure);
    EXPECT_EQ(std::strcmp(figure->figureResFile, "none"), 0);  // the file named no figure resource
    EXPECT_EQ(figure->figureResId, -1);
    bool told = false;
    for (const auto& [scene, message] : owner_.sceneMessages) told |= message == kFigureBlockReadMessage;
    EXPECT_TRUE(told);
}

// A figure of as many parts as a file can declare, each joined by a line of
// its own: every part joins once, in the order of the lines, and none stays
// in the universe list. (The lines go from the last part to the first: each
// part then leaves the end of the universe's child list, where its section
// put it.)
TEST_F(FigureBlockTest, ManyPartsJoinInTheOrderOfTheirLines) {
    constexpr int32_t kPartCount = 100000;
    std::string parts, lines = "root p0\n";
    for (int32_t i = 0; i < kPartCount; ++i) parts += "actor p" + std::to_string(i) + "\n{\n}\n";
    for (int32_t i = kPartCount - 1; i > 0; --i) lines += "addChild p" + std::to_string(i) + "\np0\n";
    // The last line names a part that joined already.
    EXPECT_EQ(Read("figure\n{\n" + lines + "addChild p1\np0\n}\n", parts), 0);
    Figure* figure = Only();
    ASSERT_EQ(figure->actors->Count(), kPartCount);
    int32_t misplaced = 0;
    for (int32_t at = 1; at <= kPartCount; ++at) {
        const auto* part = static_cast<const Actor*>(figure->actors->GetAt(at));
        const std::string name = part->internalName;
        const int32_t expected = at == 1 ? 0 : kPartCount + 1 - at;  // p0, then the lines' order
        misplaced += name.substr(0, name.find(':')) == "p" + std::to_string(expected) && part->figure == figure ? 0 : 1;
    }
    EXPECT_EQ(misplaced, 0);
    EXPECT_EQ(scene_->actors->Count(), 1) << "the universe alone";
}

TEST_F(FigureBlockTest, NameLinesPutTheLocalisedFigureWordInPlace) {
    SetLocalizedNameForTesting(1030, 1, "Gestalt");
    const struct {
        const char* label;
        std::string line;
        const char* name;
    } cases[] = {
        {"the word and a number", "Figure 7", "Gestalt 7"},
        {"the word run on", "Figured", "Figured"},
        {"the word alone", "Figure", "Figure"},
        {"other text", "Dancer", "Dancer"},
        {"cut to the field", "Figure " + std::string(40, 'x'), "Gestalt xxxxxxxxxxxxxxxxxxxxxxx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        scene_->currentFigure = nullptr;
        ASSERT_EQ(Read("figure\n{\nname " + c.line + "\n}\n", ""), 0);
        EXPECT_STREQ(scene_->currentFigure->displayName, c.name);
    }
}

TEST_F(FigureBlockTest, LibraryReadsApplyToTheCurrentFigure) {
    ASSERT_EQ(ReadFigure("name Dancer\nroot hip"), 0);
    Figure* figure = Only();
    // Under option 0x1 the block makes no figure and does not rename the
    // current one; its root and child lines apply to it.
    GetFileIoState().SceneFileOptions = kReaderOptionsSceneRead | kOptionLibraryRead;
    ASSERT_EQ(Read("figure\n{\nname Other\nroot ball\naddChild head\n ball\n}\n",
                   "actor ball\n{\n}\nactor head\n{\n}\n"),
              0);
    EXPECT_EQ(scene_->figures->Count(), 1);
    EXPECT_STREQ(figure->displayName, "Dancer");
    Actor* ball = figure->FindActorByInternalName("ball");
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(figure->rootActor, ball);
    EXPECT_NE(figure->FindActorByInternalName("head"), nullptr);
}

TEST_F(FigureBlockTest, FlagsValuesAndOwnMaterial) {
    ASSERT_EQ(ReadFigure("allowsBending 0\nconforming 1\nlocked 1\nlocked 0\nfigureType 5\norigFigureType -2\n"
                         "displayOn 258\ncanonType 7.5\nKdColor 0.1 0.2 0.3 0.4\nKsColor 0.5 0.5 word 1\n"
                         "TextureColor 0.6 0.6 0.6 1\nKaColor 0.05 0.05 0.05 1\nNsExponent 12\nbumpStrength -1\n"
                         "textureIndex 9\nbumpIndex 7\nksIgnoreTexture 3\nleftHandType 4\nrightHandType x\n"
                         "figureType word"),
              0);
    Figure* figure = Only();
    EXPECT_EQ(figure->figureFlags, kFigureConforming);
    EXPECT_EQ(figure->figureType, 5);
    EXPECT_EQ(figure->origFigureType, -2);
    EXPECT_EQ(figure->displayOn, 2);  // the low byte
    EXPECT_EQ(figure->canonType, 7.5f);
    EXPECT_NE(figure->headGuideGeometry, nullptr);
    EXPECT_NE(figure->guideBoxGeometry, nullptr);
    const MaterialRecord& own = figure->defaultMaterial;
    EXPECT_EQ(own.KdColor[2], 0.3f);
    EXPECT_EQ(own.KdColor[3], 0.4f);
    EXPECT_EQ(own.KsColor[0], 1.0f);  // a colour that does not read changes nothing
    EXPECT_EQ(own.TextureColor[1], 0.6f);
    EXPECT_EQ(own.KaColor[0], 0.05f);
    EXPECT_EQ(own.NsExponent, 12.0f);
    EXPECT_EQ(own.bumpStrength, -1.0f);  // stored as read
    EXPECT_EQ(own.textureMap, 9);
    EXPECT_EQ(own.bumpMap, 7);
    EXPECT_EQ(library_->GetImage(own.textureMap), nullptr);  // lookups answer none beyond the list
    EXPECT_TRUE(own.materialFlags & kMaterialKsIgnoreTexture);

    ASSERT_EQ(ReadFigure("locked 1\noff"), 0);
    Figure* second = static_cast<Figure*>(scene_->figures->GetAt(2));
    EXPECT_EQ(second->figureFlags, kFigureAllowsBending | kFigureLocked);
    EXPECT_EQ(second->displayOn, 0);
}

TEST_F(FigureBlockTest, DisplayModeWords) {
    const struct {
        const char* word;
        int32_t mode;
    } cases[] = {
        {"WIREFRAME", 1},  {"BACKFACE", 1},      {"SMOOTHSHADE", 5},    {"SHADEDOUTLINE", 6},
        {"USEPARENT", 9},  {"TEXTURESHADED", 10}, {"CARTOONNOLINE", 16}, {"shaded", 1},
        {"NOSUCHMODE", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        scene_->currentFigure = nullptr;
        ASSERT_EQ(Read(std::string("figure\n{\ndisplayMode ") + c.word + "\n}\n", ""), 0);
        EXPECT_EQ(scene_->currentFigure->displayMode, c.mode);
    }
}

TEST_F(FigureBlockTest, RootThatNoBlockDeclaredLeavesTheBoxAlone) {
    ASSERT_EQ(ReadFigure("root ghost\naddChild chest\n ghost\naddChild ghost\n hip"), 0);
    Figure* figure = Only();
    EXPECT_EQ(figure->rootActor, nullptr);
    for (float bound : figure->bounds) EXPECT_EQ(bound, 0.0f);
    EXPECT_EQ(figure->actors->Count(), 0);
    EXPECT_FALSE(InUniverse(Find("chest")));  // no line added it: held unlisted
    EXPECT_TRUE(scene_->unlisted.Holds(Find("chest")));

    ASSERT_EQ(ReadFigure("root hip"), 0);
    Figure* rooted = static_cast<Figure*>(scene_->figures->GetAt(2));
    EXPECT_NE(rooted->bounds[3], 0.0f);  // updated: an empty box of half size 0.4
}

TEST_F(FigureBlockTest, AddChildOfAMemberOnlyReparents) {
    ASSERT_EQ(ReadFigure("root hip\naddChild chest\n hip\naddChild head\n hip\naddChild head\n chest"), 0);
    Figure* figure = Only();
    EXPECT_EQ(figure->actors->Count(), 3);
    EXPECT_EQ(Find("head")->parent, Find("chest"));
    EXPECT_EQ(Find("hip")->children->Count(), 1);
}

TEST_F(FigureBlockTest, ParentCyclesAreRefusedAndTheReadGoesOn) {
    ASSERT_EQ(ReadFigure("root hip\naddChild chest\n hip\naddChild head\n chest\n"
                         "addChild hip\n head\naddChild hip\n hip\naddChildProp ball\n head"),
              0);
    Actor* hip = Find("hip");
    EXPECT_EQ(hip->parent, universe_);
    EXPECT_EQ(Find("ball")->parent, Find("head"));  // the line after the refused ones
    // The figure evaluates: every parent walk ends.
    EXPECT_EQ(scene_->Evaluate(nullptr, false, false, false), 0);
    int32_t depth = 0;
    for (Actor* a = Find("ball"); a && depth < 10; a = a->parent) ++depth;
    EXPECT_EQ(depth, 5);  // ball, head, chest, hip, UNIVERSE
    // One report for the block, naming the first refused line.
    EXPECT_EQ(sink_.texts, std::vector<std::string>{"m58 addChild hip head"});
}

// Lines that would leave the figure in a state no written file gives back
// (a part outside it, an old root cut loose, another figure's part taken
// from under its children) are refused with one report per block; the
// lines after them are read. Each case reads hip > chest > head and then
// the refused line, then "addChildProp ball head" and "displayOn 0".
TEST_F(FigureBlockTest, LinesNamingPartsOutsideTheFigureAreRefused) {
    const std::string tree = "root hip\naddChild chest\n hip\naddChild head\n chest\n";
    const struct {
        const char* label;
        std::string before;  // blocks read ahead of the figure's
        std::string line;
        const char* report;
    } cases[] = {
        {"child of a part outside", "", "addChild chest\n ball", "m58 addChild chest ball"},
        {"child of a part of no block", "actor loose\n{\n}\n", "addChild chest\n loose",
         "m58 addChild chest loose"},
        {"a second root below the first", "", "root chest", "m58 root chest"},
        {"a second root outside", "", "root ball", "m58 root ball"},
        {"a weld with a part outside", "", "weld chest\n ball", "m58 weld chest ball"},
        {"a weld from a part outside", "", "weld ball\n chest", "m58 weld ball chest"},
        {"a root of another figure", "figure\n{\nroot spine\n}\n", "root spine", "m58 root spine"},
        {"a child of another figure", "figure\n{\nroot spine\n}\n", "addChild spine\n head",
         "m58 addChild spine head"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FreshScene();
        ASSERT_EQ(Read(c.before + "figure\n{\n" + tree + c.line + "\naddChild chest\n ghost\n" +
                           "addChildProp ball\n head\ndisplayOn 0\n}\n",
                       std::string(kParts) + "actor spine\n{\n}\n"),
                  0);
        auto* figure = static_cast<Figure*>(scene_->figures->GetAt(scene_->figures->Count()));
        Actor* hip = Find("hip");
        Actor* chest = Find("chest");
        Actor* head = Find("head");
        Actor* ball = Find("ball");
        EXPECT_EQ(figure->rootActor, hip);
        EXPECT_EQ(chest->parent, hip);
        EXPECT_EQ(head->parent, chest);
        EXPECT_EQ(ball->parent, head);
        EXPECT_EQ(figure->actors->Count(), 4);  // hip, chest, head, ball
        EXPECT_EQ(chest->weldCount, 0);
        EXPECT_EQ(ball->weldCount, 0);
        EXPECT_EQ(figure->displayOn, 0);
        if (scene_->figures->Count() == 2) {
            Actor* spine = Find("spine");
            EXPECT_EQ(static_cast<Figure*>(scene_->figures->GetAt(1))->rootActor, spine);
            EXPECT_EQ(spine->figure, scene_->figures->GetAt(1));
        }
        EXPECT_EQ(sink_.texts, std::vector<std::string>{c.report});
    }
}

// A figure naming another figure's part leaves it where it is: taking it
// would leave the first figure's parts below a part of the second.
TEST_F(FigureBlockTest, ActorOfAnotherFigureStaysThere) {
    ASSERT_EQ(Read("figure\n{\nroot hip\naddChild chest\n hip\naddChild head\n chest\n}\n"
                   "figure\n{\nroot chest\naddChild head\n chest\n}\n"),
              0);
    ASSERT_EQ(scene_->figures->Count(), 2);
    auto* first = static_cast<Figure*>(scene_->figures->GetAt(1));
    auto* second = static_cast<Figure*>(scene_->figures->GetAt(2));
    Actor* chest = Find("chest");
    EXPECT_EQ(chest->figure, first);
    EXPECT_EQ(second->rootActor, nullptr);
    EXPECT_EQ(first->actors->Count(), 3);
    EXPECT_EQ(second->actors->Count(), 0);
    EXPECT_EQ(Find("head")->parent, chest);
    EXPECT_EQ(sink_.texts, std::vector<std::string>{"m58 root chest"});
}

TEST_F(FigureBlockTest, WeldDefaultPickAndStartupScript) {
    int16_t volume = 0;
    int32_t folder = 0;
    GetEngineCurrentFolder(&volume, &folder);
    ASSERT_EQ(ReadFigure("root hip\naddChild chest\n hip\nweld chest\n hip\nweld chest\n ghost\n"
                         "defaultPick chest\ndefaultPick ball\n"
                         "pythonStartupScript 0 0 :Runtime:Python:poser.py"),
              0);
    Figure* figure = Only();
    Actor* chest = Find("chest");
    EXPECT_EQ(chest->weldCount, 1);
    EXPECT_EQ(chest->weldPartners[0], Find("hip"));
    EXPECT_EQ(figure->defaultPick, chest);  // "ball" is no "actor" section
    EXPECT_STREQ(figure->startupScriptPath, "Runtime\\Python\\poser.py");
    EXPECT_EQ(figure->startupVolume, volume);
    EXPECT_EQ(figure->startupFolderId, folder);

    const struct {
        const char* label;
        std::string line;
        const char* path;
        int16_t volume;
        int32_t folder;
    } cases[] = {
        {"own volume and folder", "pythonStartupScript 5 7 :a.py", "a.py", 5, 7},
        {"two quotes: none", "pythonStartupScript 5 7 \"\"", "", 5, 7},
        {"path longer than the field is refused", "pythonStartupScript 6 8 :" + std::string(300, 'p'), "", 5, 7},
        {"a number missing", "pythonStartupScript 6 :b.py", "", 5, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        scene_->currentFigure = figure;
        GetFileIoState().SceneFileOptions = kReaderOptionsSceneRead | kOptionLibraryRead;
        ASSERT_EQ(Read("figure\n{\n" + c.line + "\n}\n", ""), 0);
        EXPECT_STREQ(figure->startupScriptPath, c.path);
        EXPECT_EQ(figure->startupVolume, c.volume);
        EXPECT_EQ(figure->startupFolderId, c.folder);
    }
}

TEST_F(FigureBlockTest, MaterialBlocksFillTheFigureList) {
    ASSERT_EQ(ReadFigure("root hip\nmaterial skin\n{\nKdColor 0.25 0.25 0.25 1\n}\n"
                         "presetMaterial skin\n{\nKdColor 0 0 0 1\n}\nmaterial\n{\nNsExponent 3\n}"),
              0);
    Figure* figure = Only();
    MaterialRecord* skin = nullptr;
    MaterialRecord* nameless = nullptr;
    ASSERT_TRUE(figure->FindMaterial("skin", &skin));
    // A block without a name fills the figure's nameless material, made for
    // it, so that it reads back as itself after a save.
    ASSERT_TRUE(figure->FindMaterial("", &nameless));
    EXPECT_EQ(skin->KdColor[0], 0.25f);
    EXPECT_EQ(nameless->NsExponent, 3.0f);
    EXPECT_TRUE(skin->materialFlags & kMaterialSettled);
}

TEST_F(FigureBlockTest, LinkParmsOfChannelsReadFromTheFile) {
    ASSERT_EQ(Read("figure\n{\nroot hip\nlinkParms hip\n\t\t\t xrot\n\t\t\t chest\n\t\t\t yrot\n}\n",
                   "actor hip\n{\nchannels\n{\nrotateX xrot\n{\n}\n}\n}\n"
                   "actor chest\n{\nchannels\n{\nrotateY yrot\n{\n}\n}\n}\n"),
              0);
    Channel* x = Find("hip")->FindChannelByName("xrot");
    Channel* y = Find("chest")->FindChannelByName("yrot");
    ASSERT_TRUE(x && y);
    EXPECT_EQ(x->linkedChannel, y);
    EXPECT_EQ(y->linkedChannel, x);
}

// Channels made in code on actors the scene's reader knows, then a figure
// block read on its own.
class FigureLinkTest : public FigureBlockTest {
protected:
    Actor* Declared(const char* name) {
        Actor* actor = AddUniverseActor<BodyPartActor>(*scene_, name);
        actor->CreateTransformChannels("xyz");
        KeywordReader* top = scene_->keywordReader;
        top->AddCacheEntry(top->FindKeyword("actor"), name, static_cast<SceneObject*>(actor));
        return actor;
    }
    void ReadBlock(const std::string& lines) {
        StreamPtr stream = Over("{\n" + lines + "\n}\n");
        EXPECT_NE(ReadFigureBlock(stream.get(), scene_->keywordReader, "figure", nullptr, nullptr), nullptr);
    }
};

TEST_F(FigureLinkTest, LinkParmsMakesEachChannelTheOthersSource) {
    ASSERT_NE(RegisterSceneKeywords(scene_.get()), nullptr);
    Actor* left = Declared("lHand");
    Actor* right = Declared("rHand");
    Channel* a = left->FindChannelByKind(1);
    Channel* b = right->FindChannelByKind(2);
    Channel* other = right->FindChannelByKind(3);
    const std::string line = std::string("linkParms lHand\n ") + a->internalName + "\n rHand\n " + b->internalName;
    ReadBlock(line + "\nlinkParms lHand\n " + a->internalName + "\n rHand\n noSuchChannel\nlinkParms lHand\n " +
              a->internalName + "\n lHand\n " + a->internalName);
    EXPECT_EQ(a->linkedChannel, b);
    EXPECT_EQ(b->linkedChannel, a);
    EXPECT_EQ(other->linkedChannel, nullptr);
    // A linked pair carries a set value across.
    a->SetValue(12.0f);
    float v = 0.0f;
    b->GetValue(&v);
    EXPECT_EQ(v, 12.0f);
    EndSceneRead(scene_.get());
}

}  // namespace

namespace {

// Three unit squares stacked along y, each an OBJ file.
std::string Square(float y) {
    const std::string low = std::to_string(y), high = std::to_string(y + 1.0f);
    return "v 0 " + low + " 0\nv 1 " + low + " 0\nv 1 " + high + " 0\nv 0 " + high + " 0\nf 1 2 3 4\n";
}

class FigureSeamTest : public FigureBlockTest {
protected:
    void SetUp() override {
        FigureBlockTest::SetUp();
        GetFileIoState().geometryCache = &cache_;
        scene_->meshSink = &sink_;
    }
    void TearDown() override {
        scene_->meshSink = nullptr;
        scene_.reset();
        EXPECT_TRUE(GeometryCacheReferencesMatch("at the test's end")) << "every hand-out was given back";
        GetFileIoState().geometryCache = nullptr;
        FigureBlockTest::TearDown();
    }
    const std::vector<Vec3>& Posed(const char* name) const {
        for (const auto& call : sink_.calls)
            if (call.internal.rfind(name, 0) == 0) return call.vertices;
        static const std::vector<Vec3> none;
        ADD_FAILURE() << "no posed mesh of " << name;
        return none;
    }
    static void ExpectSame(const Vec3& a, const Vec3& b) {
        EXPECT_NEAR(a.x, b.x, 1e-5f);
        EXPECT_NEAR(a.y, b.y, 1e-5f);
        EXPECT_NEAR(a.z, b.z, 1e-5f);
    }

    GeometryCache cache_;
    RecordingMeshSink sink_;
};

// A part whose rotateZ channel holds one key at frame 0.
std::string BentPart(const char* name, float y, float angle) {
    return std::string("actor ") + name + "\n{\nobjFileGeom 0 0 :" + name + ".obj\norigin 0.5 " + std::to_string(y) +
           " 0\nchannels\n{\nrotateZ zrot\n{\nkeys\n{\nk 0 " + std::to_string(angle) + "\n}\n}\n}\n}\n";
}

TEST_F(FigureSeamTest, ThreePartFigureReadFromAFileKeepsItsSeamsClosedWhenBent) {
    PutVoriz("hip.obj", Square(0.0f));
    PutVoriz("chest.obj", Square(1.0f));
    PutVoriz("head.obj", Square(2.0f));
    ASSERT_EQ(Read("figure\n{\nroot hip\naddChild chest\n hip\naddChild head\n chest\n"
                   "weld chest\n hip\nweld head\n chest\n}\n",
                   "actor hip\n{\nobjFileGeom 0 0 :hip.obj\norigin 0.5 0 0\n}\n" + BentPart("chest", 1.0f, 30.0f) +
                       BentPart("head", 2.0f, -45.0f)),
              0);
    Actor* chest = Find("chest");
    Actor* head = Find("head");
    ASSERT_EQ(chest->weldCount, 1);
    ASSERT_EQ(head->weldCount, 1);
    // The seam vertices of each part map onto its parent's top edge.
    EXPECT_EQ(chest->weldMaps[0][0], 3);
    EXPECT_EQ(chest->weldMaps[0][1], 2);
    EXPECT_EQ(chest->weldMaps[0][2], -1);
    float angle = 0.0f;
    ASSERT_NE(chest->FindChannelByKind(3), nullptr);
    chest->FindChannelByKind(3)->GetValue(&angle);
    EXPECT_EQ(angle, 30.0f);

    scene_->UpdateAll();
    ASSERT_EQ(scene_->Evaluate(nullptr, false, false, false), 0);
    ASSERT_EQ(scene_->EmitPosedMeshes(false), 0);

    const std::vector<Vec3>& hip = Posed("hip");
    const std::vector<Vec3>& chestPosed = Posed("chest");
    const std::vector<Vec3>& headPosed = Posed("head");
    ASSERT_EQ(hip.size(), 4u);
    ASSERT_EQ(chestPosed.size(), 4u);
    ASSERT_EQ(headPosed.size(), 4u);
    ExpectSame(chestPosed[0], hip[3]);
    ExpectSame(chestPosed[1], hip[2]);
    ExpectSame(headPosed[0], chestPosed[3]);
    ExpectSame(headPosed[1], chestPosed[2]);
    // The chest is bent: its top edge left the straight line.
    EXPECT_GT(std::fabs(chestPosed[3].x - 0.0f), 0.1f);
}

}  // namespace
