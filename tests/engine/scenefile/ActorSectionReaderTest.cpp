/*
 * Feeds scene text to the section reader and checks the actors, props, cameras and lights it
 * makes, down to the messages it reports. Each read passes through the scene fixture, and the
 * global reader options decide whether a section makes a new object, changes one already there or
 * is skipped. Objects stay unlisted until a doc line or figure takes them, though cameras and
 * lights are found in the scene's lists without one. Later fixtures add a geometry cache, whose
 * meshes are shared and counted, and so must be emptied of users before it goes.
 */
#include "engine/scenefile/ActorSectionReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/actors/BodyPartActor.h"
#include "engine/actors/MeshHolders.h"
#include "engine/channels/Channel.h"
#include "engine/channels/DeformerPropChannels.h"
#include "engine/channels/SplineCurve.h"
#include "engine/actors/ActorKinds.h"
#include "engine/figures/Camera.h"
#include "engine/figures/DeformerProps.h"
#include "engine/figures/Figure.h"
#include "engine/figures/Light.h"
#include "engine/figures/ZoneProps.h"
#include "engine/actors/ActorGeometrySource.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/GeometryCache.h"
#include "engine/fileio/KeywordReader.h"
#include "engine/math/Geometry.h"
#include "engine/math/GeometryChecksum.h"
#include "engine/math/Matrix4.h"
#include "engine/scene/CollisionScene.h"
#include "engine/port/FileSpec.h"
#include "platform/toolbox/ToolboxResources.h"
#include "base/FixedField.h"
#include "tests/engine/scenefile/SceneFileTestSupport.h"

namespace {

// Gives each test a scene with a root actor named UNIVERSE and the options of a full scene read.
// Tests of library reads overwrite those options, which live in global state, after this set-up
// has run.
class ActorSectionTest : public SceneFileTest {
protected:
    void SetUp() override {
        SceneFileTest::SetUp();
        GetFileIoState().SceneFileOptions = kReaderOptionsSceneRead;  // the scene's constructor set 0x21
        universe_ = AddUniverseActor<BodyPartActor>(*scene_, "UNIVERSE");
        scene_->rootActor = universe_;
    }
    // Wraps the sections in the outer braces of a scene file. A test that needs a version or other
    // line at that level may put it in the body or call ReadText with its own braces.
    int32_t Read(const std::string& body) { return ReadText("{\n" + body + "\n}\n"); }
    // An empty scene in place of the one read, as SetUp makes it.
    void FreshScene() {
        // The old scene is destroyed by this assignment, so actor pointers taken from it are dead
        // afterwards. The options must be set after the new scene exists, because its constructor
        // changes them, and universe_ must be taken anew.
        scene_ = std::make_unique<Scene>(nullptr, &owner_);
        GetFileIoState().SceneFileOptions = kReaderOptionsSceneRead;
        universe_ = AddUniverseActor<BodyPartActor>(*scene_, "UNIVERSE");
        scene_->rootActor = universe_;
    }
    // Every object the sections made: a section lists its object nowhere,
    // so those no doc line or figure took are the scene's unlisted ones.
    int32_t ActorCount() const { return scene_->actors->Count() + scene_->unlisted.Count(); }
    // Reaches unlisted objects as well as listed ones, unlike the scene's FindActorByName: an
    // object that no doc line added is found here and gives null there. Returns null for a name
    // that no object has.
    Actor* Find(const char* name) const { return FindMadeActor(*scene_, name); }

    BodyPartActor* universe_ = nullptr;
};

TEST_F(ActorSectionTest, HandPartNamesMirror) {
    struct Case {
        const char* label;
        const char* name;
        const char* mirrored;
        const char* back;
    } cases[] = {
        {"right hand part", "rIndex2", "lIndex2", "rIndex2"},
        {"suffix dropped on a hit", "rHand:3", "lHand", "rHand:3"},
        {"left hand part", "lPinky3", "lPinky3", "rPinky3"},
        {"other part unchanged", "BODY:1", "BODY:1", "BODY:1"},
        {"case matters", "rhand", "rhand", "rhand"},
    };
    // The two functions go opposite ways and each leaves the other's names alone. "rHand:3"
    // becomes "lHand" in the first and stays whole in the second; "lPinky3" stays in the first and
    // becomes "rPinky3" in the second. A suffix is lost just when the name was changed, as
    // "BODY:1" shows.
    for (const Case& c : cases) {
        char out[32];
        MirrorHandPartName(c.name, out, sizeof out);
        EXPECT_STREQ(out, c.mirrored) << c.label;
        MirrorHandPartNameBack(c.name, out, sizeof out);
        EXPECT_STREQ(out, c.back) << c.label;
    }
}

// Each kind gets its own class's start-up before its lines are read: what
// the start-up alone sets is checked on an empty section.
TEST_F(ActorSectionTest, SectionKeywordsMakeTheirKindsWithTheirStartUps) {
    using Check = bool (*)(const Actor*);
    // Out of the depth cue, dynamics locked, custom materials: every helper
    // prop's start-up (the constructor leaves 1, 0 and the flag clear).
    static constexpr auto helper = [](const Actor* a) {
        return a->includeInDepthCue == 0 && a->dynamicsLock == 1 && (a->flags & kActorCustomMaterial) != 0;
    };
    // The zone and channel lists must exist even though the section is empty, since later lines
    // add to them, while the base prop and last target must still be null. Both are checked after
    // the helper settings, which deformers share.
    static constexpr auto deformer = [](const Actor* a) {
        const auto* d = static_cast<const DeformerProp*>(a);
        return helper(a) && d->zones && d->deformerChannels && !d->baseProp && !d->lastTarget;
    };
    struct Case {
        const char* keyword;
        TypeCode code;
        Check startedUp;
    } cases[] = {
        {"actor", kBodyPartCode,
         [](const Actor* a) { return a->includeInDepthCue == 1 && !(a->flags & kActorCustomMaterial); }},
        {"prop", kPropCode,
         [](const Actor* a) {
             return (a->flags & kActorCustomMaterial) && a->includeInDepthCue == 1 &&
                    static_cast<const Prop*>(a)->smartParent == 0;
         }},
        {"curveProp", kCurvePropCode,
         [](const Actor* a) { return static_cast<const CurveProp*>(a)->curve && a->displayMode == 3; }},
        {"baseProp", kBasePropCode,
         [](const Actor* a) { return helper(a) && !static_cast<const BaseProp*>(a)->deformerProp; }},
        {"magnetDeformerProp", kMagnetDeformerPropCode,
         [](const Actor* a) { return deformer(a) && static_cast<const MagnetDeformerProp*>(a)->transformPerVertex == 1; }},
        {"waveDeformerProp", kWaveDeformerPropCode,
         [](const Actor* a) {
             const auto* w = static_cast<const WaveDeformerProp*>(a);
             return deformer(a) && w->amplitude == 0.1f && w->wavelength == 0.1f && w->offset == 0.5f;
         }},
        {"sphereZoneProp", kSphereZonePropCode,
         [](const Actor* a) {
             // The start-up also builds the falloff curve, so a zone section without any curve
             // lines can already be evaluated: it has 4 keys and gives full weight, 1, at distance
             // 0.
             const auto* z = static_cast<const ZoneProp*>(a);
             return helper(a) && a->displayMode == kDisplayModeEdgesOnly && z->zoneGroups && z->falloffCurve &&
                    z->falloffCurve->GetKeyCount() == 4 && z->FalloffAt(0.0f) == 1.0f;
         }},
        // The reader never makes a two-sphere zone.
        {"spheres2ZoneProp", kBodyPartCode, [](const Actor* a) { return a->includeInDepthCue == 1; }},
    };
    for (const Case& c : cases) {
        // The keyword is part of the name, so every row makes an object of its own and Find cannot
        // return one from an earlier row.
        const std::string name = std::string("x") + c.keyword;
        EXPECT_EQ(Read(std::string(c.keyword) + " " + name + "\n{\n}"), 0) << c.keyword;
        Actor* made = Find(name.c_str());
        ASSERT_NE(made, nullptr) << c.keyword;
        // The exact code is checked before startedUp runs, since those checks cast to the class
        // the row names. The expectation doesn't stop the test, so a wrong code shows up here
        // first. The spheres2ZoneProp row expects a plain body part.
        EXPECT_EQ(made->GetTypeCode(), c.code) << c.keyword;
        EXPECT_STREQ(made->displayName, name.c_str()) << c.keyword;
        EXPECT_TRUE(c.startedUp(made)) << c.keyword;
    }
}

// The lines of a magnet section as the writer writes them link it to its
// target, base and zone; the target gets the magnet's channel at the front
// of its channel list, with a record for the zone.
TEST_F(ActorSectionTest, MagnetSectionLinksTargetBaseAndZone) {
    // The target, base and zone sections stand before the magnet, so that its lines can find them
    // by name at the moment they are read.
    EXPECT_EQ(Read("prop grid\n{\n}\nbaseProp base\n{\n}\nsphereZoneProp zone\n{\n}\n"
                   "magnetDeformerProp magnet\n{\ndeformTarget grid\nbaseProp base\naddZone zone\n"
                   "transformPerVertex 1\n}"),
              0);
    auto* magnet = static_cast<MagnetDeformerProp*>(Find("magnet"));
    Actor* grid = Find("grid");
    auto* zone = static_cast<ZoneProp*>(Find("zone"));
    ASSERT_TRUE(magnet && grid && zone);
    // Lists and the accessors over them count from 1, here and in the tests below: ChannelAt(1) is
    // the first channel and GetAt(Count()) the last entry.
    ASSERT_EQ(magnet->ChannelCount(), 1);
    DeformerPropChannel* channel = magnet->ChannelAt(1);
    ASSERT_NE(channel, nullptr);
    // One channel object joins both sides: the magnet keeps it in its own list, while the target
    // is its owner and holds it among its channels. The two pointers must therefore be the same
    // object, not equal copies.
    EXPECT_EQ(channel->ownerActor, grid);
    ASSERT_NE(grid->channels, nullptr);
    EXPECT_EQ(grid->channels->GetAt(1), static_cast<void*>(channel));
    EXPECT_EQ(channel->deformerProp, magnet);
    EXPECT_EQ(channel->ZoneRecordCount(), 1);
    EXPECT_EQ(magnet->ZoneCount(), 1);
    // The zone counts its users, so one addZone line must raise the count by exactly one, matching
    // the single zone record in the channel.
    EXPECT_EQ(zone->useCount, 1);
    EXPECT_EQ(magnet->baseProp, Find("base"));
    EXPECT_EQ(magnet->lastTarget, grid);
}

// A section lists its object nowhere: only the doc block's lines (and the
// figure blocks) do. What no line adds stays out of the scene's lists and
// hierarchy and is freed with the scene.
TEST_F(ActorSectionTest, ObjectsNoDocLineAddsStayOutOfTheScene) {
    // Taken before the read, because the scene already lists UNIVERSE. Afterwards just "kept" may
    // have been added.
    const int32_t listed = scene_->actors->Count();
    EXPECT_EQ(Read("prop kept\n{\nparent UNIVERSE\n}\nprop stray\n{\nparent UNIVERSE\n}\n"
                   "magnetDeformerProp loose\n{\ndeformTarget kept\n}\n" + DocBlock({"kept"})),
              0);
    Actor* kept = scene_->FindActorByName("kept");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->parent, universe_);
    EXPECT_EQ(scene_->actors->Count(), listed + 1);
    EXPECT_EQ(scene_->FindActorByName("stray"), nullptr);
    EXPECT_EQ(scene_->FindActorByName("loose"), nullptr);
    // The two are "stray" and "loose". "stray" asked for UNIVERSE as its parent, yet ends without
    // one, because an unlisted object must not hang in a hierarchy that is walked from the root.
    ASSERT_EQ(scene_->unlisted.Count(), 2);
    Actor* stray = Find("stray");
    ASSERT_NE(stray, nullptr);
    EXPECT_TRUE(scene_->unlisted.Holds(stray));
    EXPECT_FALSE(scene_->unlisted.Holds(kept));
    EXPECT_EQ(stray->parent, nullptr) << "no walk from the root reaches it";
    EXPECT_FALSE(universe_->children && universe_->children->Contains(stray));
    // The unlisted magnet still holds its channel on the listed prop; both
    // go with the scene, in either order (the sanitizers watch).
    auto* loose = static_cast<MagnetDeformerProp*>(Find("loose"));
    ASSERT_NE(loose, nullptr);
    // The channel sits on "kept", which is listed, while its magnet is not. Destroying the scene
    // must cope with either of them going first, and each side has to let go of the other.
    EXPECT_EQ(loose->ChannelCount(), 1);
}

// Many sections that no line adds: each is held once and freed with the
// scene; settling them is not quadratic in their number.
TEST_F(ActorSectionTest, ManyUnlistedObjects) {
    constexpr int32_t kCount = 5000;
    std::string text;
    for (int32_t i = 0; i < kCount; ++i) text += "prop p" + std::to_string(i) + "\n{\nparent UNIVERSE\n}\n";
    EXPECT_EQ(Read(text + DocBlock({"p7"})), 0);
    // Of the 5000 props one is named by the doc block, which leaves 4999 unlisted. The root
    // likewise gets a single child, although all the sections name UNIVERSE as their parent.
    EXPECT_EQ(scene_->unlisted.Count(), kCount - 1);
    EXPECT_NE(scene_->FindActorByName("p7"), nullptr);
    EXPECT_EQ(universe_->children->Count(), 1);
}

TEST_F(ActorSectionTest, SecondSectionOfANameContinuesTheFirst) {
    const int32_t before = ActorCount();
    // Each section sets a different flag. The hidden flag from the first must survive the second,
    // which shows that the second continues the object and does not start it up afresh.
    EXPECT_EQ(Read("actor BODY\n{\nhidden 1\n}\nactor BODY\n{\nbend 0\n}"), 0);
    EXPECT_EQ(ActorCount(), before + 1);
    Actor* body = Find("BODY");
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->flags & kActorHidden);
    EXPECT_FALSE(body->flags & kActorBend);
}

TEST_F(ActorSectionTest, SceneReadMakesNewActorsButReusesUniverseAndGround) {
    Actor* hip = AddUniverseActor<BodyPartActor>(*scene_, "hip");
    Actor* ground = AddUniverseActor<Prop>(*scene_, "GROUND");
    const int32_t before = ActorCount();
    // In a full scene read an actor that was there before the read is not a match for a section,
    // so "hip" gets a second object and the old one stays as it was. UNIVERSE and GROUND are the
    // exceptions: their sections change the objects already in place, hence a count that grows by
    // one.
    EXPECT_EQ(Read("actor hip\n{\nhidden 1\n}\nactor UNIVERSE\n{\nhidden 1\n}\nprop GROUND\n{\nhidden 1\n}"), 0);
    EXPECT_EQ(ActorCount(), before + 1);  // a second "hip"
    EXPECT_FALSE(hip->flags & kActorHidden);
    EXPECT_TRUE(universe_->flags & kActorHidden);
    EXPECT_TRUE(ground->flags & kActorHidden);
}

TEST_F(ActorSectionTest, LibraryReadsApplyToExistingActors) {
    Actor* lHand = AddUniverseActor<BodyPartActor>(*scene_, "lHand");
    Actor* lIndex2 = AddUniverseActor<BodyPartActor>(*scene_, "lIndex2");
    Actor* body = AddUniverseActor<BodyPartActor>(*scene_, "BODY");
    const int32_t before = ActorCount();

    GetFileIoState().SceneFileOptions = 0x35;  // a pose read
    // Three outcomes in one read: "lHand:3" finds "lHand" although the suffix differs, "nobody"
    // matches nothing and its section makes no object, and "rIndex2" is not taken for "lIndex2",
    // since these options do not mirror.
    EXPECT_EQ(Read("actor lHand:3\n{\nhidden 1\n}\nactor nobody\n{\nhidden 1\n}\nactor rIndex2\n{\nhidden 1\n}"), 0);
    EXPECT_TRUE(lHand->flags & kActorHidden);
    EXPECT_FALSE(lIndex2->flags & kActorHidden);
    EXPECT_EQ(ActorCount(), before);

    GetFileIoState().SceneFileOptions = 0x20035;  // a mirrored hand read
    // Now the name of the section is mirrored before the lookup, so "rIndex2" reaches "lIndex2".
    // "BODY" is no hand part and is still found under its own name.
    EXPECT_EQ(Read("actor rIndex2\n{\nhidden 1\n}\nactor BODY\n{\nhidden 1\n}"), 0);
    EXPECT_TRUE(lIndex2->flags & kActorHidden);
    EXPECT_TRUE(body->flags & kActorHidden);
    EXPECT_EQ(ActorCount(), before);

    GetFileIoState().SceneFileOptions = 0x21;  // library read that may create
    EXPECT_EQ(Read("actor fresh\n{\n}"), 0);
    EXPECT_NE(Find("fresh"), nullptr);
}

TEST_F(ActorSectionTest, LibraryOptionsThatCreateProps) {
    struct Case {
        const char* label;
        uint32_t options;
        const char* keyword;
        bool creates;
    } cases[] = {
        {"prop under 0x4000", 0x4021, "prop", true},
        {"prop without it", 0x21, "prop", true},  // not existing-only: a miss creates
        {"prop existing-only, no figure", 0x25, "prop", false},
        {"curve prop under 0x1000000", 0x1000025, "curveProp", true},
        {"base prop existing-only", 0x25, "baseProp", false},
        {"base prop under 0x1000000", 0x1000025, "baseProp", true},
        {"magnet under 0x1000000", 0x1000025, "magnetDeformerProp", true},
        {"wave deformer not among them", 0x1000025, "waveDeformerProp", false},
    };
    // Every row reads into the same scene, so the number keeps the names apart. A repeated name
    // would find the earlier object, and the row would no longer show whether a miss creates one.
    int n = 0;
    for (const Case& c : cases) {
        GetFileIoState().SceneFileOptions = c.options;
        const std::string name = "made" + std::to_string(n++);
        EXPECT_EQ(Read(std::string(c.keyword) + " " + name + "\n{\nhidden 1\n}"), 0) << c.label;
        Actor* made = Find(name.c_str());
        // In rows that create nothing made stays null and goes on into the two kind tests below,
        // which must answer false for it before any member is read.
        EXPECT_EQ(made != nullptr, c.creates) << c.label;
        // A library read starts its objects up as a scene read does.
        if (IsOfFamily(made, kDeformerPropFamily)) {
            EXPECT_NE(static_cast<DeformerProp*>(made)->deformerChannels, nullptr) << c.label;
        }
        if (IsExactType(made, kBasePropCode)) {
            EXPECT_EQ(made->dynamicsLock, 1) << c.label;
        }
    }
}

TEST_F(ActorSectionTest, IkChannelsGateSkipsActorsOffChains) {
    Actor* body = AddUniverseActor<BodyPartActor>(*scene_, "BODY");
    GetFileIoState().SceneFileOptions = 0x400025;
    // The actor is found by its name, but it belongs to no IK chain, so under these options its
    // lines must have no effect. The read still returns 0: a skipped section is no error.
    EXPECT_EQ(Read("actor BODY\n{\nhidden 1\n}"), 0);
    EXPECT_FALSE(body->flags & kActorHidden);
}

TEST_F(ActorSectionTest, SimpleLines) {
    Actor* prop = AddUniverseActor<Prop>(*scene_, "ball");
    prop->flags |= kActorCustomMaterial;
    // KaColor and textureIndex stand in the middle on purpose. The lines after them,
    // defaultGeomName and off, are checked below and could not take effect if either left some of
    // its values unread.
    EXPECT_EQ(Read("actor part\n{\nname Shin Bone\ndynamicsLock 257\nhidden 1\ncustomMaterial 1\n"
                   "customMaterial 0\norigin 1 2 3\nendPoint 4 5 6\nincludeInDepthCue 0\nbend 1\n"
                   "castsShadow 0\nlocked 1\ndisplayOrigin 1\nKaColor 1 1 1 1\ntextureIndex 3\n"
                   "defaultGeomName a_default_geometry_name_longer_than_the_field\noff\n}\n"
                   "prop ball\n{\ncustomMaterial 0\n}"),
              0);
    Actor* part = Find("part");
    ASSERT_NE(part, nullptr);
    EXPECT_STREQ(part->displayName, "Shin Bone");
    // The line gave 257. The field is a switch, so it must end as 1 and not hold the number from
    // the file.
    EXPECT_EQ(part->dynamicsLock, 1);
    EXPECT_TRUE(part->flags & kActorHidden);
    EXPECT_FALSE(part->flags & kActorCustomMaterial);  // a body part: 0 clears
    EXPECT_TRUE(prop->flags & kActorCustomMaterial);   // a prop keeps it
    EXPECT_EQ(part->fileOrigin.z, 3.0f);
    EXPECT_EQ(part->fileEndPoint.x, 4.0f);
    EXPECT_EQ(part->includeInDepthCue, 0);
    EXPECT_TRUE(part->flags & kActorBend);
    EXPECT_FALSE(part->flags & kActorCastsShadow);
    EXPECT_TRUE(part->flags & kActorLocked);
    EXPECT_EQ(part->displayOrigin, 0);  // body parts ignore the line
    // The field keeps 31 characters and a terminator. The name in the line is longer and is cut to
    // fit, without running into the members that follow.
    EXPECT_EQ(std::strlen(part->defaultGeomName), 31u);
    EXPECT_TRUE(part->flags & kActorOff);
}

TEST_F(ActorSectionTest, NoNameGivesTheStandInName) {
    EXPECT_EQ(Read("actor\n{\nhidden 1\n}"), 0);
    Actor* made = Find(kActorWithNoName);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->flags & kActorHidden);
}

TEST_F(ActorSectionTest, DisplayModeWords) {
    struct Case {
        const char* word;
        int32_t mode;
    } cases[] = {{"SMOOTHSHADE", 5}, {"CARTOONNOLINE", 16}, {"USEPARENT", 9}, {"TEXTURESHADED", 10},
                 {"SHADEDOUTLINE", 6}, {"NOSUCHMODE", 1}, {"shaded", 1}};
    for (const Case& c : cases) {
        const std::string name = std::string("dm_") + c.word;
        EXPECT_EQ(Read("actor " + name + "\n{\ndisplayMode " + c.word + "\n}"), 0);
        Actor* dm = Find(name.c_str());
        ASSERT_NE(dm, nullptr) << c.word;
        EXPECT_EQ(dm->displayMode, c.mode) << c.word;
    }
}

TEST_F(ActorSectionTest, ParentLookups) {
    Actor* outside = AddUniverseActor<Prop>(*scene_, "outside");
    // The doc block has to name these actors, since an object that is not listed ends up without a
    // parent, whatever its section says.
    EXPECT_EQ(Read("actor hip\n{\n}\nactor thigh\n{\nparent hip\n}\nactor shin\n{\nparent UNIVERSE\n}\n"
                   "actor foot\n{\nparent outside\n}\nactor toe\n{\nparent nothing\n}\n" +
                   DocBlock({"hip", "thigh", "shin", "foot", "toe"})),
              0);
    EXPECT_EQ(Find("thigh")->parent, Find("hip"));
    EXPECT_EQ(Find("shin")->parent, universe_);
    // "outside" exists in the scene but was not made by a section of this read. The line is then
    // ignored and the actor stays under the root, the same result as for a name that nothing has.
    EXPECT_EQ(Find("foot")->parent, universe_);  // not a section: only under 0x4000000
    EXPECT_EQ(Find("toe")->parent, universe_);   // unchanged

    GetFileIoState().SceneFileOptions = kReaderOptionsSceneRead | kOptionParentByActorNames;
    EXPECT_EQ(Read("actor knee\n{\nparent outside\n}\n" + DocBlock({"knee"})), 0);
    EXPECT_EQ(Find("knee")->parent, outside);
}

TEST_F(ActorSectionTest, ParentLineThatWouldCloseACycleIsRefused) {
    // The second section of "a" asks for "b" as parent while "b" already hangs under "a". Taking
    // it would make the loop a, b, a, and a walk up the parents would never end. The line is
    // dropped, so "a" stays under the root and "b" under "a".
    EXPECT_EQ(Read("actor a\n{\n}\nactor b\n{\nparent a\n}\nactor a\n{\nparent b\n}\n" + DocBlock({"a", "b"})), 0);
    EXPECT_EQ(Find("b")->parent, Find("a"));
    EXPECT_EQ(Find("a")->parent, universe_);
}

TEST_F(ActorSectionTest, SmartParentAlwaysReparents) {
    Actor* outside = AddUniverseActor<Prop>(*scene_, "outside");
    // Where a parent line ignores an object from outside the read, smartparent accepts it. An
    // unknown name is not ignored either: for "b" it undoes the earlier "parent a" and puts the
    // actor under the root.
    EXPECT_EQ(Read("actor a\n{\nsmartparent outside\n}\nactor b\n{\nparent a\nsmartparent nothing\n}\n" +
                   DocBlock({"a", "b"})),
              0);
    EXPECT_EQ(Find("a")->parent, outside);
    EXPECT_EQ(Find("b")->parent, universe_);
    GetFileIoState().SceneFileOptions = kReaderOptionsSceneRead | kOptionIgnoreSmartParent;
    EXPECT_EQ(Read("actor d\n{\n}\nactor c\n{\nparent d\nsmartparent outside\n}\n" + DocBlock({"c", "d"})), 0);
    // With the option set the smartparent line has no effect, so the parent line before it
    // decides.
    EXPECT_EQ(Find("c")->parent, Find("d"));
}

TEST_F(ActorSectionTest, PropKeywordsActOnlyOnTheirKinds) {
    // The body part gets lines meant for other classes. The reader must check the kind before it
    // casts, or it would write past the end of a smaller object; the lines are skipped and the
    // sections after them read as usual.
    EXPECT_EQ(Read("actor part\n{\nwaveType 2\ntransformPerVertex 0\npt 1 2 3\nbuildSphere\nzoneGroups a b\n}\n"
                   "waveDeformerProp wave\n{\nwaveType 2\ntransformPerVertex 0\n}\n"
                   "magnetDeformerProp magnet\n{\ntransformPerVertex 0\nwaveType 3\n}\n"
                   "sphereZoneProp zone\n{\nzoneGroups  head\tneck \n}"),
              0);
    EXPECT_EQ(static_cast<WaveDeformerProp*>(Find("wave"))->waveType, 2);
    EXPECT_EQ(static_cast<MagnetDeformerProp*>(Find("magnet"))->transformPerVertex, 0);
    auto* zone = static_cast<ZoneProp*>(Find("zone"));
    // The line holds two blanks in front, a tab between the names and a blank at the end. Runs of
    // white space separate names and make no empty ones, so the count is 2. Naming groups also
    // switches their use on, as zoneGroupsOn shows.
    ASSERT_EQ(zone->ZoneGroupCount(), 2);
    EXPECT_STREQ(zone->ZoneGroupAt(1), "head");
    EXPECT_STREQ(zone->ZoneGroupAt(2), "neck");
    EXPECT_EQ(zone->zoneGroupsOn, 1);
}

TEST_F(ActorSectionTest, PartnerLinesIgnoreObjectsOfTheWrongKind) {
    // Each partner line comes first with an object of the wrong class and then with a fitting one
    // where the result is checked. A wrong one must neither be stored, since later code would cast
    // it, nor stop a later line from setting the link.
    EXPECT_EQ(Read("actor part\n{\n}\nbaseProp base\n{\n}\nsphereZoneProp zone\n{\n}\n"
                   "magnetDeformerProp magnet\n{\nbaseProp part\naddZone part\ndeformTarget zone\n"
                   "baseProp base\naddZone zone\ndeformTarget part\n}\n"
                   "baseProp base\n{\ndeformerProp part\ndeformerProp magnet\n}\n"
                   "magnetDeformerProp other\n{\nbaseProp magnet\naddZone magnet\n}"),
              0);
    auto* magnet = static_cast<MagnetDeformerProp*>(Find("magnet"));
    auto* base = static_cast<BaseProp*>(Find("base"));
    EXPECT_EQ(magnet->baseProp, base);
    EXPECT_EQ(base->deformerProp, magnet);
    auto* other = static_cast<MagnetDeformerProp*>(Find("other"));
    // "magnet" is a deformer and no base prop, so this link must stay null rather than hold it.
    EXPECT_EQ(other->baseProp, nullptr);
}

TEST_F(ActorSectionTest, GroundIsPinned) {
    Actor* ground = AddUniverseActor<Prop>(*scene_, "GROUND");
    // The vertical translation channel has to exist before the read, as the section has no channel
    // lines that would make it.
    ground->CreateStandardChannels();
    EXPECT_EQ(Read("prop GROUND\n{\nhidden 0\n}"), 0);
    Channel* ty = ground->FindChannelByKind(kTranslateYKind);
    ASSERT_NE(ty, nullptr);
    // Pinning moves the channel to the end of the list as well as setting its limits. With the
    // minimum equal to the maximum, the ground has one height left that the limits allow.
    EXPECT_EQ(ground->channels->GetAt(ground->channels->Count()), ty);
    EXPECT_EQ(ty->minValue, kGroundLevel);
    EXPECT_EQ(ty->maxValue, kGroundLevel);
}

}  // namespace

namespace {

// The smallest usable mesh, with no group and no material. Tests for groups use it too, as a file
// in which no group can be found.
constexpr char kTriangleObj[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

// Puts a geometry cache behind the reader, so that OBJ files named in the text are read once and
// shared. The cache belongs to the fixture, while the reader finds it through a global pointer.
class ActorGeometryLineTest : public ActorSectionTest {
protected:
    void SetUp() override {
        ActorSectionTest::SetUp();
        GetFileIoState().geometryCache = &cache_;
    }
    void TearDown() override {
        // The order is needed: actors return their cached meshes while they are destroyed, so the
        // scene must go while the cache is still installed. Just then can the reference counts be
        // compared, and the global pointer is cleared last, before the cache itself is destroyed.
        scene_.reset();  // its actors give their cache meshes back to the cache
        // Every hand-out was given back.
        EXPECT_TRUE(GeometryCacheReferencesMatch("at the test's end"));
        GetFileIoState().geometryCache = nullptr;
        ActorSectionTest::TearDown();
    }
    GeometryCache cache_;
};

TEST_F(ActorGeometryLineTest, ObjFileGeomLoadsAndRecordsTheFile) {
    PutVoriz("tri.obj", kTriangleObj);
    EXPECT_EQ(Read("prop ball\n{\nobjFileGeom 0 0 :tri.obj\n}"), 0);
    Actor* ball = Find("ball");
    ASSERT_NE(ball, nullptr);
    ASSERT_NE(ball->geometry, nullptr);
    EXPECT_EQ(ball->geometry->vertexCount, 3);
    EXPECT_EQ(ball->geometrySourceKind, kGeometrySourceObjFile);
    // The source keeps the path in the spelling of the line, with its colons, not the path of the
    // host file that was opened.
    EXPECT_STREQ(ball->geometrySourcePath, ":tri.obj");
}

// Props naming one file share its mesh, one reference each; a prop that
// changes its mesh in place first takes a copy of its own, so the others
// keep the file's mesh as it was.
TEST_F(ActorGeometryLineTest, PropsNamingOneFileShareItsMesh) {
    PutVoriz("tri.obj", "v 0 0 0\nv 2 0 0\nv 0 4 0\nusemtl skin\nf 1 2 3\n");
    // All three props are made in one read, and the path is the same text each time. The cache
    // must then hold one entry, with one reference for each prop, which gives the 3 below.
    EXPECT_EQ(Read("prop a\n{\nobjFileGeom 0 0 :tri.obj\n}\nprop b\n{\nobjFileGeom 0 0 :tri.obj\n}\n"
                   "prop c\n{\nobjFileGeom 0 0 :tri.obj\n}"),
              0);
    Actor* a = Find("a");
    Actor* b = Find("b");
    Actor* c = Find("c");
    ASSERT_TRUE(a && b && c);
    ASSERT_NE(a->geometry, nullptr);
    EXPECT_EQ(b->geometry, a->geometry);
    EXPECT_EQ(c->geometry, a->geometry);
    ASSERT_EQ(cache_.Count(), 1);
    EXPECT_EQ(cache_.EntryAt(1)->geometry, a->geometry);
    EXPECT_EQ(cache_.EntryAt(1)->referenceCount, 3);
    const Geometry* shared = a->geometry;

    // Scaling writes to the vertices, so "b" must leave the shared mesh before the first write.
    // The file's values, x = 2 and y = 4, are still in the shared one afterwards.
    b->NormalizeMeshSize();
    ASSERT_NE(b->geometry, shared);
    EXPECT_NE(b->geometry->vertices[1].x, 2.0f);  // b's own copy was scaled
    EXPECT_EQ(shared->vertices[1].x, 2.0f);
    EXPECT_EQ(shared->vertices[2].y, 4.0f);
    // The shared entries were last bound to a's records (as a draw of a
    // leaves them); c's copy is bound to c's own.
    a->BindOwnMaterials();
    EXPECT_EQ(c->AddMaterialByName("paint"), 1);
    ASSERT_NE(c->geometry, shared);
    // The file has one material, "skin", so the copy goes from 1 to 2. The shared mesh must stay
    // at 1, because "a" still draws with it.
    EXPECT_EQ(c->geometry->materialCount, 2);
    EXPECT_EQ(shared->materialCount, 1);
    EXPECT_EQ(a->geometry, shared);
    MaterialRecord* skinOfC = nullptr;
    ASSERT_TRUE(c->FindMaterial("skin", &skinOfC));
    // A copied entry would still point to the record of the prop that bound the shared mesh last,
    // here "a". The copy has to be bound again to the records of "c", or a change of colour on one
    // prop would show on the other.
    EXPECT_EQ(c->geometry->materials[0].record, skinOfC);

    // Each prop's materials stay its own: the shared entries are bound to the
    // prop that uses them.
    MaterialRecord* skinOfA = nullptr;
    MaterialRecord* skinOfB = nullptr;
    ASSERT_TRUE(a->FindMaterial("skin", &skinOfA));
    ASSERT_TRUE(b->FindMaterial("skin", &skinOfB));
    // The material name comes from the shared file, but each prop has a record of its own under
    // that name.
    EXPECT_NE(skinOfA, skinOfB);
}

// Every operation that changes a prop's mesh makes it the prop's own first:
// a prop sharing the file's mesh keeps it as it was read, and the cache's
// seal on it holds (the check builds would stop the suite otherwise).
TEST_F(ActorGeometryLineTest, EditingOnePropLeavesTheSharedMeshAsRead) {
    PutVoriz("shared.obj",
             "v 0 0 0\nv 2 0 0\nv 0 4 1\nv 2 4 1\nusemtl skin\n"
             "g backface\nf 1 2 3\ng body\nf 2 4 3\n");
    Figure figure(scene_.get(), nullptr);
    // One way of changing a mesh, together with the prop it is tried on. The names differ because
    // all the edits run in one scene, and GROUND must bear its own name for the reader to flatten
    // it.
    struct Edit {
        const char* label;
        const char* name;  // of the prop that edits
        std::function<void(Actor*)> apply;
    };
    const Edit edits[] = {
        {"normalized size", "b1", [](Actor* b) { b->NormalizeMeshSize(); }},
        {"material added", "b2", [](Actor* b) { EXPECT_EQ(b->AddMaterialByName("paint"), 1); }},
        {"baked into its parent", "b3",
         [&](Actor* b) {
             // The translation by 3 gives the bake something to do: with an identity matrix the
             // points might not move, and the row would not show that the shared ones are spared.
             MatTranslate(0, 3, 0, b->vertexWorldMatrix);
             EXPECT_EQ(b->BakeIntoParent(universe_), 0);
         }},
        {"collision hides backfaces", "b4",
         [](Actor* b) {
             // The collision scene is local to the row and gives the actor up before it ends, so
             // no pointer to the actor outlives the edit.
             CollisionScene collisions;
             EXPECT_EQ(collisions.AddActor(b), kCollisionDone);
             collisions.RemoveActor(b);
         }},
        {"grouped by nearest bone", "b5",
         [&](Actor* b) { EXPECT_EQ(figure.AssignPolygonsToNearestBones(b), 0); }},
        {"ground flattened", "GROUND", [](Actor*) {}},  // the read pins it
    };
    const auto coordinates = [](const Geometry* g) {
        std::vector<float> out;
        for (int32_t v = 0; v < g->vertexCount; ++v)
            out.insert(out.end(), {g->vertices[v].x, g->vertices[v].y, g->vertices[v].z});
        return out;
    };
    // The mesh as read, by a prop that edits nothing: the file's points.
    ASSERT_EQ(Read("prop plain\n{\nobjFileGeom 0 0 :shared.obj\n}"), 0);
    ASSERT_TRUE(Find("plain") && Find("plain")->geometry);
    // Values are copied out of the mesh, not kept by pointer. A write to the shared points would
    // change a pointer's view as well and go unnoticed.
    const std::vector<float> read = coordinates(Find("plain")->geometry);
    EXPECT_EQ(read, (std::vector<float>{0, 0, 0, 2, 0, 0, 0, 4, 1, 2, 4, 1}));
    const uint64_t sum = GeometryContentChecksum(Find("plain")->geometry);
    int32_t n = 0;
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.label);
        const std::string a = "a" + std::to_string(++n);
        // One read makes an untouched prop and the editor from the same file, then opens the
        // editor's section again. For GROUND that is enough to flatten it, so its row has an empty
        // edit. The untouched props get new names, a1, a2 and so on, as they share one scene.
        ASSERT_EQ(Read("prop " + a + "\n{\nobjFileGeom 0 0 :shared.obj\n}\nprop " + edit.name +
                       "\n{\nobjFileGeom 0 0 :shared.obj\n}\nprop " + edit.name + "\n{\nhidden 0\n}"),
                  0);
        Actor* first = Find(a.c_str());
        Actor* editor = Find(edit.name);
        ASSERT_TRUE(first && editor && first->geometry);
        const Geometry* shared = first->geometry;
        // The mesh is still the one the first read handed out. Edits in earlier rows must not have
        // replaced the cached mesh or caused the file to be read again.
        EXPECT_EQ(shared, Find("plain")->geometry);
        edit.apply(editor);
        ASSERT_EQ(first->geometry, shared);
        EXPECT_NE(editor->geometry, shared);
        // Three independent views of the same rule: the cache's own seal, a checksum over the
        // content and the plain coordinates. The coordinates alone would miss a changed flag or
        // material.
        EXPECT_TRUE(cache_.IsIntact(shared));
        EXPECT_EQ(GeometryContentChecksum(shared), sum);
        EXPECT_EQ(coordinates(shared), read);
        EXPECT_EQ(shared->polygonCount, 2);
        // The first polygon belongs to the group "backface", the one that collision hides. The
        // flag may be set in the editor's copy, not here.
        EXPECT_EQ(GeometryPolygonAt(shared, 0)->flags & kPolygonHidden, 0u);
    }
}

// A prop names a group of an OBJ file: the file's groups are read when they
// are not cached, and a group another prop took and changed (GROUND is
// flattened onto the ground) is still there for the next prop, in either
// order. The props' points are the file's; GROUND's lie at height 0.
TEST_F(ActorGeometryLineTest, EveryPropNamingAGroupGetsIt) {
    PutVoriz("two.obj",
             "v 0 1 0\nv 1 1 0\nv 0 2 0\nv 0 0.5 5\nv 1 0.5 5\nv 1 0.5 6\n"
             "g body\nf 1 2 3\ng floor\nf 4 5 6\n");
    // The group stands on a line of its own after the path, which is how geomGroupFromFile takes
    // its two values.
    const auto section = [](const char* name) {
        return std::string("prop ") + name + "\n{\ngeomGroupFromFile 0 0 :two.obj\nfloor\n}\n";
    };
    for (const bool groundFirst : {true, false}) {
        SCOPED_TRACE(groundFirst ? "GROUND first" : "mat first");
        // The actors must return their meshes before the purge, so that nothing in the cache is
        // still in use. With the count at 0, each round has to read the file afresh, and the
        // second does not profit from the first.
        scene_.reset();  // its actors give their meshes back
        scene_ = std::make_unique<Scene>(nullptr, &owner_);
        cache_.Purge();
        ASSERT_EQ(cache_.Count(), 0);
        GetFileIoState().SceneFileOptions = kReaderOptionsSceneRead;
        universe_ = AddUniverseActor<BodyPartActor>(*scene_, "UNIVERSE");
        scene_->rootActor = universe_;
        // Both orders end with another GROUND section. Where GROUND comes first, "mat" must still
        // get the group as the file has it, although the ground's points have been moved by the
        // time of the checks.
        ASSERT_EQ(Read(groundFirst ? section("GROUND") + section("mat") + "prop GROUND\n{\nhidden 0\n}"
                                   : section("mat") + section("GROUND") + "prop GROUND\n{\nhidden 0\n}"),
                  0);
        Actor* ground = Find("GROUND");
        Actor* mat = Find("mat");
        ASSERT_TRUE(ground && mat);
        ASSERT_NE(ground->geometry, nullptr);
        ASSERT_NE(mat->geometry, nullptr) << "the group is found whatever the cache held";
        ASSERT_EQ(mat->geometry->vertexCount, 3);
        // These are vertices 4 to 6 of the file. The group's mesh carries just the vertices its
        // face uses, so they are numbered from 0 here and the count is 3.
        const Vec3 file[] = {{0, 0.5f, 5}, {1, 0.5f, 5}, {1, 0.5f, 6}};
        for (int32_t v = 0; v < 3; ++v) {
            EXPECT_EQ(mat->geometry->vertices[v].x, file[v].x) << v;
            EXPECT_EQ(mat->geometry->vertices[v].y, file[v].y) << v;
            EXPECT_EQ(mat->geometry->vertices[v].z, file[v].z) << v;
            EXPECT_EQ(ground->geometry->vertices[v].y, 0.0f) << v;
        }
        EXPECT_NE(ground->geometry, mat->geometry);
        EXPECT_STREQ(mat->geometrySourceName, "floor");
        // The streamed text is evaluated only if the check fails, that is when the list is not
        // empty, so front() is never called on an empty one.
        EXPECT_TRUE(sink_.texts.empty()) << sink_.texts.front();
    }
}

// A prop left without geometry says so, naming itself, the group and the
// file: whether the file cannot be read or holds no such group.
TEST_F(ActorGeometryLineTest, APropWithoutItsGroupIsReported) {
    PutVoriz("two.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\ng body\nf 1 2 3\n");
    PutVoriz("tri.obj", kTriangleObj);
    const struct {
        const char* label;
        const char* line;
        const char* message;
    } cases[] = {
        {"no such group", "geomGroupFromFile 0 0 :two.obj\nfloor",
         "m71 \"mat\", group \"floor\", file :two.obj"},
        {"the file cannot be read", "geomGroupFromFile 0 0 :gone.obj\nbody",
         "m70 \"mat\", group \"body\", file :gone.obj"},
        {"the file holds no group", "geomGroupFromFile 0 0 :tri.obj\nbody",
         "m71 \"mat\", group \"body\", file :tri.obj"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The sink gathers messages over the whole test, so it is emptied for each row; the check
        // for exactly one message depends on it.
        sink_.texts.clear();
        ASSERT_EQ(Read(std::string("prop mat\n{\n") + c.line + "\n}"), 0);
        ASSERT_NE(Find("mat"), nullptr);
        EXPECT_EQ(Find("mat")->geometry, nullptr);
        ASSERT_EQ(sink_.texts.size(), 1u);
        EXPECT_EQ(sink_.texts[0], c.message);
    }
}

// A mesh handed out again to the actor that holds it is held once: the
// second hand-out is given back, and nothing stays cached once the scene
// is gone.
TEST_F(ActorGeometryLineTest, AFileNamedTwiceIsHeldOnce) {
    PutVoriz("tri.obj", kTriangleObj);
    // Both lines belong to one section, so the second finds the actor already holding the mesh it
    // is about to be given. Counting that twice would leave a reference that nobody returns.
    ASSERT_EQ(Read("prop ball\n{\nobjFileGeom 0 0 :tri.obj\nobjFileGeom 0 0 :tri.obj\n}"), 0);
    ASSERT_NE(Find("ball")->geometry, nullptr);
    ASSERT_EQ(cache_.Count(), 1);
    EXPECT_EQ(cache_.EntryAt(1)->referenceCount, 1);
    EXPECT_TRUE(GeometryCacheReferencesMatch("after the read"));
    // The last user goes with the scene, and the entry leaves the cache with it. A count one too
    // high would keep the mesh here for good.
    scene_.reset();
    EXPECT_EQ(cache_.Count(), 0);
}

// A file that cannot be read leaves the actor without a mesh (the one it
// had is given up), but the source names the file the line gave.
TEST_F(ActorGeometryLineTest, ObjFileThatCannotBeReadIsStillRecorded) {
    PutVoriz("tri.obj", kTriangleObj);
    // The second section continues "ball" and names a file that does not exist. The old triangle
    // must not stay, or the mesh and the recorded source would speak of different files.
    EXPECT_EQ(Read("prop ball\n{\nobjFileGeom 0 0 :tri.obj\n}\nprop ball\n{\nobjFileGeom 0 0 :missing.obj\n}"), 0);
    Actor* ball = Find("ball");
    EXPECT_EQ(ball->geometry, nullptr);
    EXPECT_EQ(ball->geometrySourceKind, kGeometrySourceObjFile);
    EXPECT_STREQ(ball->geometrySourcePath, ":missing.obj");
    ASSERT_FALSE(sink_.texts.empty());
    // Searching backwards from position 0 can match nowhere but at the start, so this tests the
    // beginning of the message and leaves the rest open. The same form is used in the tests below.
    EXPECT_EQ(sink_.texts.back().rfind("m37 :missing.obj", 0), 0u);
}

TEST_F(ActorGeometryLineTest, PathLongerThanTheSourceFieldIsRefused) {
    // With the colon and the extension the path has 205 characters. The file does exist, so a
    // missing mesh can come from the length alone.
    const std::string name(200, 'a');
    PutVoriz(name + ".obj", kTriangleObj);
    EXPECT_EQ(Read("prop ball\n{\nobjFileGeom 0 0 :" + name + ".obj\n}"), 0);
    Actor* ball = Find("ball");
    EXPECT_EQ(ball->geometry, nullptr);
    // Unlike a file that cannot be opened, a path that does not fit leaves no source behind:
    // recording it would mean storing it cut.
    EXPECT_EQ(ball->geometrySourceKind, kGeometrySourceNone);
    ASSERT_FALSE(sink_.texts.empty());
    EXPECT_EQ(sink_.texts.back(), "m72 :" + name + ".obj") << "not read: its path is too long";
}

// A file whose Windows path, its folder's path and the line's joined, is
// longer than the engine carries (511 characters) is not read, and the
// warning says so, naming the file as the line gives it: never that it
// could not be opened or holds no such group. The folder is one of 450
// characters, named by its folder id.
TEST_F(ActorGeometryLineTest, AFileWhosePathIsTooLongIsSaidToBe) {
    const std::string inner = "Voriz/" + std::string(200, 'd') + "/" + std::string(200, 'e');
    // The line's own path is short, 105 characters with its colon. It is the join with the folder
    // that goes too far: 450 + 104 is already 554, above the 511 allowed.
    const std::string name = std::string(100, 'n') + ".obj";
    folder_.MakeFile(inner + "/" + name, "v 0 0 0\nv 1 0 0\nv 0 1 0\ng body\nf 1 2 3\n");
    // The two folders below the current one (the Voriz folder).
    FileSpec spec;
    // The folder is reached one level at a time and then named by number, so its long path appears
    // nowhere in the scene text.
    ASSERT_TRUE(WalkToFolder({std::string(200, 'd'), std::string(200, 'e')}, &spec));
    const std::string folder = std::to_string(spec.folderId);
    const std::string volume = std::to_string(spec.volume);
    const struct {
        const char* label;
        std::string line;
    } cases[] = {{"objFileGeom", "objFileGeom " + volume + " " + folder + " :" + name},
                 {"geomGroupFromFile", "geomGroupFromFile " + volume + " " + folder + " :" + name + "\nbody"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        sink_.texts.clear();
        ASSERT_EQ(Read("prop mat\n{\n" + c.line + "\n}"), 0);
        EXPECT_EQ(Find("mat")->geometry, nullptr);
        EXPECT_EQ(sink_.texts, std::vector<std::string>{"m72 :" + name});
    }
}

// A path is read whole or refused, never cut: each line that names a file,
// with paths around its field's size, bare and quoted. Every shorter prefix
// of the path that a cut could leave names a decoy file beside it (the
// named file a triangle with prop "named", each decoy a quad with prop
// "decoy"). A path that fits reads the named file; a longer one is said to
// be too long, once, naming its file, and nothing is read. The line after
// it is read as the next line (its tail is never taken for keywords).
TEST_F(ActorGeometryLineTest, APathIsReadWholeOrRefusedNeverCut) {
    // A triangle under the full name and a quad under each shortened one, both with the group
    // "hip". A reader that cut the path would still find a mesh, and the vertex count, 3 or 4,
    // tells which file it opened.
    constexpr char kNamedObj[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\ng hip\nf 1 2 3\n";
    constexpr char kDecoyObj[] = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\ng hip\nf 1 2 3 4\n";
    struct Kind {
        // One keyword that takes a path, with the size it can keep and the text that uses it. The
        // function pointer builds the scene lines, since each keyword needs different ones around
        // the path.
        const char* label;
        size_t field;  // the longest path the line keeps
        bool include;  // the file is an included scene, not an OBJ file
        std::string (*line)(const std::string& path);
    };
    const Kind kinds[] = {
        {"objFileGeom", kGeometrySourcePathBytes - 1, false,
         [](const std::string& path) { return "prop named\n{\nobjFileGeom 0 0 " + path + "\n}"; }},
        {"geomGroupFromFile", kGeometrySourcePathBytes - 1, false,
         [](const std::string& path) { return "prop named\n{\ngeomGroupFromFile 0 0 " + path + "\nhip\n}"; }},
        {"figureResFile", kResourceFilePathBytes - 1, false,
         [](const std::string& path) {
             return "figureResFile " + path + "\nactor named\n{\ngeomHandlerGeom 13 hip\n}";
         }},
        {"readScript", kRestOfLineBytes - 1, true, [](const std::string& path) { return "readScript " + path; }},
    };
    int serial = 0;
    for (const Kind& kind : kinds) {
        // Two lengths fit and two do not. The one equal to the field is the longest allowed, and
        // the next is the first to be refused, which catches a limit that is off by one in either
        // direction.
        for (const size_t length : {kind.field - 1, kind.field, kind.field + 1, kind.field + 2}) {
            for (const bool quoted : {false, true}) {
                // Each round has a folder of its own, so its decoys cannot be mistaken for the
                // files of another round.
                SCOPED_TRACE(std::string(kind.label) + " " + std::to_string(length) + (quoted ? " quoted" : " bare"));
                // ":dNN:" then a file name that fills the path to length.
                const std::string folder = "d" + std::to_string(serial++);
                // The folder name and its two colons take folder.size() + 2 characters, and the
                // rest is filled with the letter f. With the folder "d0", a path of 100 characters
                // has a file name of 96.
                const std::string path = ":" + folder + ":" + std::string(length - folder.size() - 2, 'f');
                const auto host = [&](const std::string& value) {
                    // Turns the colon path into the host path by dropping the leading ":dN:" and
                    // putting "dN/" in front of the file name. It works on a cut path too, as long
                    // as the cut lies within the file name.
                    return folder + "/" + value.substr(folder.size() + 2);
                };
                PutVoriz(host(path), kind.include ? "{\nprop named\n{\n}\n}\n" : kNamedObj);
                // Covers the prefixes from two below the field size up to one below the whole
                // path. For a path of field + 2 characters these are field - 2, field - 1, field
                // and field + 1, the places where a copy into a fixed buffer might end.
                for (size_t cut = kind.field - 2; cut < length; ++cut)
                    PutVoriz(host(path.substr(0, cut)), kind.include ? "{\nprop decoy\n{\n}\n}\n" : kDecoyObj);
                sink_.texts.clear();
                const std::string value = quoted ? "\"" + path + "\"" : path;
                // The section after the path line is the probe for leftovers: if the tail of a
                // long path were taken as the next line, "after" could be lost or misread.
                ASSERT_EQ(Read(kind.line(value) + "\nprop after\n{\n}"), 0);
                EXPECT_EQ(Find("decoy"), nullptr);
                EXPECT_NE(Find("after"), nullptr) << "the next line is read as it is";
                Actor* named = Find("named");
                if (length <= kind.field) {
                    EXPECT_TRUE(sink_.texts.empty()) << sink_.texts.front();
                    ASSERT_NE(named, nullptr);
                    if (!kind.include) {
                        ASSERT_NE(named->geometry, nullptr);
                        EXPECT_EQ(named->geometry->vertexCount, 3) << "the named file, not a decoy";
                    }
                } else {
                    ASSERT_EQ(sink_.texts.size(), 1u);
                    const std::string& text = sink_.texts[0];
                    EXPECT_EQ(text.rfind("m72 :", 0), 0u) << text;
                    // The message must name the end of the path as well as its start. A path cut
                    // to the field would lose the end, though with a file name made of one letter
                    // just its presence is seen, not its length.
                    EXPECT_EQ(text.substr(text.size() - 20), path.substr(path.size() - 20)) << text;
                    // With readScript the refused file would have made the prop, so there may be
                    // none. With the other keywords the object's own section is in the main text,
                    // and it must exist without a mesh.
                    if (named) {
                        EXPECT_EQ(named->geometry, nullptr);
                    }
                }
                // Takes "named" and "after" away before the next round, where finding an old one
                // would hide a failure.
                FreshScene();
            }
        }
    }
}

// A line far longer than any buffer, its tail made of keywords, is one line:
// a comment, a name and a path alike; nothing after it changes.
TEST_F(ActorGeometryLineTest, ALineFarLongerThanAnyBufferIsOneLine) {
    PutVoriz("tri.obj", kTriangleObj);
    // If the line were read in pieces, any piece after the first would start among keywords, make
    // a prop named "ghost" or load the triangle.
    std::string keywords;
    while (keywords.size() < 40000) keywords += " prop ghost { } objFileGeom 0 0 :tri.obj";
    const struct {
        const char* label;
        std::string text;
    } cases[] = {
        {"comment", "# " + keywords},
        {"name", "prop ball\n{\nname " + keywords + "\n}"},
        {"path", "prop ball\n{\nobjFileGeom 0 0 :" + keywords + "\n}"},
        {"group", "prop ball\n{\ngeomGroupFromFile 0 0 :tri.obj\n" + keywords + "\n}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        sink_.texts.clear();
        // The read must succeed in all four cases, and the prop after the long line shows that the
        // reader found the true end of the line and not the end of its buffer.
        ASSERT_EQ(Read(c.text + "\nprop after\n{\n}"), 0);
        EXPECT_EQ(Find("ghost"), nullptr);
        EXPECT_NE(Find("after"), nullptr);
        FreshScene();
    }
}

TEST_F(ActorGeometryLineTest, RecordOnlyReadsLoadNothing) {
    PutVoriz("tri.obj", kTriangleObj);
    // The file exists and the line is valid, so it is the option alone that keeps the mesh from
    // being loaded and the source from being recorded.
    GetFileIoState().SceneFileOptions = kReaderOptionsSceneRead | kOptionNoResourceFiles;
    EXPECT_EQ(Read("prop ball\n{\nobjFileGeom 0 0 :tri.obj\n}"), 0);
    EXPECT_EQ(Find("ball")->geometry, nullptr);
    EXPECT_EQ(Find("ball")->geometrySourceKind, kGeometrySourceNone);
}

TEST_F(ActorGeometryLineTest, StorageOffsetUnderExistingOnlyReads) {
    Actor* ball = AddUniverseActor<Prop>(*scene_, "ball");
    const float before = ball->storageOffset.y;
    GetFileIoState().SceneFileOptions = 0x25;
    // Tried under both keywords, as prop and as actor, since a prop's section can be opened with
    // either. Neither may move the offset in a read that just applies to existing objects.
    EXPECT_EQ(Read("prop ball\n{\nstorageOffset 1 2 3\n}\nactor ball\n{\nstorageOffset 1 2 3\n}"), 0);
    EXPECT_EQ(ball->storageOffset.y, before);  // not a figure prop read in full
    GetFileIoState().SceneFileOptions = kReaderOptionsSceneRead;
    EXPECT_EQ(Read("prop other\n{\nstorageOffset 1 2 3\n}"), 0);
    EXPECT_EQ(Find("other")->storageOffset.y, 2.0f);
    // The offset goes to two places, the actor and the reader's state, so a scene read leaves the
    // last one it saw behind in the global state.
    EXPECT_EQ(GetFileIoState().decodeOffset.z, 3.0f);
}

// A figure geometry file: one triangle in "hip", two in "chest".
constexpr char kFigureObj[] =
    "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\ng hip\nf 1 2 3\ng chest\nf 2 3 4\nf 1 2 4\n";

// Resource files open in the toolbox (references are probed one by one).
int32_t OpenResourceFiles() {
    // Probing makes each reference current in turn, so the one in use is saved here and put back
    // at the end. Without that the caller would go on with whatever reference came last.
    const int16_t current = ToolboxCurrentResourceFile();
    int32_t open = 0;
    // The counter is wider than the reference on purpose: a 16-bit one could not pass INT16_MAX,
    // and the loop would not end.
    for (int32_t reference = 1; reference <= INT16_MAX; ++reference) {
        ToolboxUseResourceFile(static_cast<int16_t>(reference));
        if (ToolboxResourceError() == 0) ++open;
    }
    ToolboxUseResourceFile(current);
    return open;
}

TEST_F(ActorGeometryLineTest, HandlerGeomLoadsGroupsOfTheFigureFile) {
    struct Case {
        const char* label;
        const char* file;     // written under Voriz/
        bool compressed;
        const char* version;
        const char* figureResFile;
        const char* line;
        int32_t id;
        const char* path;     // recorded
        int32_t polygons;
    } cases[] = {
        {"current file", "Runtime/man.obj", false, "4.2", ":Runtime:man.obj", "19 chest", 19, ":Runtime:man.obj", 2},
        {"old file, remapped path, legacy id", "Runtime/Libraries/fig", false, "2.1", ":Runtime:Old:fig", "19 hip",
         13, ":Runtime:Libraries:fig", 1},
        {"old file, other id kept", "Runtime/Libraries/fig", false, "2.1", ":Runtime:Old:fig", "5 hip", 5,
         ":Runtime:Libraries:fig", 1},
        {"name in other letter case", "Runtime/Man2.Obj", false, "4.2", ":runtime:MAN2.OBJ", "19 hip", 19,
         ":runtime:MAN2.OBJ", 1},
        {"compressed twin", "Runtime/zipped.obz", true, "4.2", ":Runtime:zipped.obj", "19 chest", 19,
         ":Runtime:zipped.obj", 2},
    };
    int n = 0;
    for (const Case& c : cases) {
        PutVoriz(c.file, c.compressed ? Gzip(kFigureObj) : std::string(kFigureObj));
        const std::string name = "part" + std::to_string(n++);
        sink_.texts.clear();
        // The version and the figureResFile line must stand before the actor, since its geometry
        // line takes the file and the old-file rules from what was read so far.
        EXPECT_EQ(ReadText(std::string("{\nversion { number ") + c.version + " }\nfigureResFile " + c.figureResFile +
                           "\nactor " + name + "\n{\ngeomHandlerGeom " + c.line + "\n}\n}\n"),
                  0)
            << c.label;
        Actor* part = Find(name.c_str());
        ASSERT_NE(part, nullptr) << c.label;
        ASSERT_NE(part->geometry, nullptr) << c.label;
        EXPECT_EQ(part->geometry->polygonCount, c.polygons) << c.label;
        EXPECT_EQ(part->geometrySourceKind, kGeometrySourceFigureFile) << c.label;
        EXPECT_EQ(part->geometrySourceId, c.id) << c.label;
        // Skips the number and the blank: "19 chest" gives "chest".
        EXPECT_STREQ(part->geometrySourceName, std::strchr(c.line, ' ') + 1) << c.label;
        EXPECT_STREQ(part->geometrySourcePath, c.path) << c.label;
        EXPECT_TRUE(sink_.texts.empty()) << c.label;
    }
}

TEST_F(ActorGeometryLineTest, HandlerGeomThatCannotReadTheFileKeepsTheMesh) {
    PutVoriz("Runtime/man.obj", kFigureObj);
    EXPECT_EQ(ReadText("{\nfigureResFile :Runtime:man.obj\nactor hip\n{\ngeomHandlerGeom 2 hip\n}\n"
                       "figureResFile :Runtime:gone.obj\nactor hip\n{\ngeomHandlerGeom 3 hip\n}\n}\n"),
              0);
    Actor* hip = Find("hip");
    // Here the earlier mesh survives a file that cannot be read, and so do its id and path: the
    // second line must leave no trace on the actor. An objFileGeom line in the same place gives
    // the old mesh up and records the new path.
    ASSERT_NE(hip->geometry, nullptr);
    EXPECT_EQ(hip->geometrySourceId, 2);
    EXPECT_STREQ(hip->geometrySourcePath, ":Runtime:man.obj");
    ASSERT_FALSE(sink_.texts.empty());
    EXPECT_EQ(sink_.texts.back().rfind("m37 T:\\Voriz\\Runtime\\gone.obj", 0), 0u);
}

// A figure file the OBJ reader refuses (more materials than a mesh holds),
// named by two body parts, a prop taking one of its groups and a prop taking
// it whole: it is read once per read and said once, with its reason and its
// Windows path, never as a file that could not be opened; nobody gets a mesh.
TEST_F(ActorGeometryLineTest, ARefusedFileIsReadAndSaidOncePerRead) {
    std::string obj = kFigureObj;
    // Both ends are included, so 65537 different materials are named, one more than 65536.
    for (int k = 0; k <= 65536; ++k) obj += "usemtl m" + std::to_string(k) + "\n";
    PutVoriz("Runtime/many.obj", obj);
    const std::string scene =
        "figureResFile :Runtime:many.obj\nactor hip\n{\ngeomHandlerGeom 13 hip\n}\n"
        "actor chest\n{\ngeomHandlerGeom 13 chest\n}\n"
        "prop mat\n{\ngeomGroupFromFile 0 0 :Runtime:many.obj\nhip\n}\n"
        "prop ball\n{\nobjFileGeom 0 0 :Runtime:many.obj\n}";
    const std::string said = "m73 T:\\Voriz\\Runtime\\many.obj";
    // The same text is read twice without clearing the messages. Four objects name the file in
    // each read, yet the totals go to 1 and then to 2. The refusal is remembered within a read and
    // forgotten between reads, so a file that was mended in the meantime gets a new chance.
    for (int32_t read = 1; read <= 2; ++read) {
        SCOPED_TRACE("read " + std::to_string(read));
        ASSERT_EQ(Read(scene), 0);
        EXPECT_EQ(cache_.FileReads(), read);
        EXPECT_EQ(sink_.texts, std::vector<std::string>(static_cast<size_t>(read), said));
        for (const char* name : {"hip", "chest", "mat", "ball"}) {
            ASSERT_NE(Find(name), nullptr) << name;
            EXPECT_EQ(Find(name)->geometry, nullptr) << name;
        }
    }
}

TEST_F(ActorGeometryLineTest, GroupFromFileTakesThePathAndTheGroupOnTwoLines) {
    PutVoriz("Runtime/man.obj", kFigureObj);
    int16_t volume = 0;
    int32_t folder = 0;
    // Fetched before the read, to compare with the recorded source: the line gives 0 0, and the
    // numbers of the current folder must be stored in their place.
    GetEngineCurrentFolder(&volume, &folder);
    EXPECT_EQ(ReadText("{\nfigureResFile :Runtime:man.obj\nactor hip\n{\ngeomHandlerGeom 1 hip\n}\n"
                       "prop chestProp\n{\ngeomGroupFromFile 0 0 :Runtime:man.obj\n\t\tchest\n\thidden 1\n}\n"
                       "prop none\n{\ngeomGroupFromFile 0 0 :Runtime:man.obj\nneck\n}\n}\n"),
              0);
    Actor* prop = Find("chestProp");
    ASSERT_NE(prop, nullptr);
    ASSERT_NE(prop->geometry, nullptr);
    EXPECT_EQ(prop->geometry->polygonCount, 2);
    EXPECT_EQ(prop->geometrySourceKind, kGeometrySourceFileGroup);
    // The file has two tabs in front of the group; they are indentation and must not become part
    // of the name.
    EXPECT_STREQ(prop->geometrySourceName, "chest");
    EXPECT_STREQ(prop->geometrySourcePath, ":Runtime:man.obj");
    EXPECT_EQ(prop->geometrySourceVolume, volume);  // 0 reads as the current folder
    EXPECT_EQ(prop->geometrySourceFolder, folder);
    EXPECT_TRUE(prop->flags & kActorHidden);  // the line after the group is read as a keyword
    Actor* none = Find("none");
    EXPECT_EQ(none->geometry, nullptr);  // a group the file does not have
    EXPECT_EQ(none->geometrySourceKind, kGeometrySourceNone);
}

TEST_F(ActorGeometryLineTest, ObjFileNamesInOtherCaseAndAsCompressedTwins) {
    struct Case {
        const char* label;
        const char* file;
        bool compressed;
        const char* line;
    } cases[] = {
        {"other letter case", "Props/Ball.OBJ", false, ":props:ball.obj"},
        {"compressed twin", "Props/cube.obz", true, ":Props:cube.obj"},
        {"plain twin of a compressed name", "Props/cone.obj", false, ":Props:cone.obz"},
    };
    int n = 0;
    // Each row finds a file whose name on disk differs from the line. The last goes the other way
    // from the one before: the line asks for the compressed name and just the plain file is there.
    for (const Case& c : cases) {
        PutVoriz(c.file, c.compressed ? Gzip(kTriangleObj) : std::string(kTriangleObj));
        const std::string name = "thing" + std::to_string(n++);
        EXPECT_EQ(Read("prop " + name + "\n{\nobjFileGeom 0 0 " + c.line + "\n}"), 0) << c.label;
        Actor* prop = Find(name.c_str());
        ASSERT_NE(prop->geometry, nullptr) << c.label;
        EXPECT_EQ(prop->geometry->vertexCount, 3) << c.label;
        // What is recorded is the name in the line, not the one found on disk, so the scene keeps
        // its own spelling.
        EXPECT_STREQ(prop->geometrySourcePath, c.line) << c.label;
    }
}

TEST_F(ActorGeometryLineTest, RecordOnlyReadsRecordKindOneForEveryLine) {
    PutVoriz("Runtime/man.obj", kFigureObj);
    PutVoriz("tri.obj", kTriangleObj);
    GetFileIoState().SceneFileOptions = kReaderOptionsSceneRead | kOptionNoResourceFiles;
    // Four ways to name geometry, each on a prop of its own, so that a line which ignored the
    // option would show up by its prop's name.
    EXPECT_EQ(Read("figureResFile :Runtime:man.obj\nprop a\n{\ngeomHandlerGeom 1 hip\n}\n"
                   "prop b\n{\ngeomGroupFromFile 0 0 :Runtime:man.obj\nhip\n}\nprop c\n{\ngeomResource 4\n}\n"
                   "prop d\n{\nobjFileGeom 0 0 :tri.obj\n}"),
              0);
    for (const char* name : {"a", "b", "c", "d"}) {
        Actor* prop = Find(name);
        ASSERT_NE(prop, nullptr) << name;
        EXPECT_EQ(prop->geometry, nullptr) << name;
        EXPECT_EQ(prop->geometrySourceKind, kGeometrySourceNone) << name;
    }
}

// An old file's prop with "geomResource" takes the mesh of the current
// resource file's geometry file through its companion resource file.
TEST_F(ActorGeometryLineTest, OldGeomResourceLoadsThroughTheCompanionFile) {
    // The mesh is put under Libraries while the scene text says Old, so it can be found only if
    // the old version's path change is applied to useResFile as well.
    PutVoriz("Runtime/Libraries/fig", kTriangleObj);
    PutResourceFile("Runtime/Libraries/fig.rsr");
    EXPECT_EQ(ReadText("{\nversion { number 2.1 }\nuseResFile :Runtime:Old:fig\nprop ball\n{\ngeomResource 7\n}\n}\n"),
              0);
    Actor* ball = Find("ball");
    ASSERT_NE(ball->geometry, nullptr);
    EXPECT_EQ(ball->geometry->vertexCount, 3);
    EXPECT_EQ(ball->geometrySourceKind, kGeometrySourceObjFile);
    EXPECT_STREQ(ball->geometrySourcePath, ":Runtime:Libraries:fig");
    EXPECT_EQ(ball->resourceFile, kNoResourceFile);
    // The resource file the read opened stays open.
    const int16_t current = GetFileIoState().CurrentResourceFile.reference;
    ASSERT_NE(current, kNoResourceFileRef);
    // Checking whether the reference is open means making it current. The one in use before is
    // kept and put back, so the check leaves the toolbox as it was.
    const int16_t was = ToolboxCurrentResourceFile();
    ToolboxUseResourceFile(current);
    EXPECT_EQ(ToolboxResourceError(), 0);
    ToolboxUseResourceFile(was);
}

// Calls the reader of the geomResource line directly, without scene text around it, so the state
// that earlier lines would have left can be set by hand.
class GeomResourceLineTest : public ActorGeometryLineTest {
protected:
    // Reads "geomResource 7" for a prop of an old file whose current
    // resource file path names an OBJ file.
    Actor* ReadLegacyLine(const char* resourcePath) {
        Prop* prop = AddUniverseActor<Prop>(*scene_, "ball");
        FileIoState& io = GetFileIoState();
        io.SceneFileVersion = 2.0f;
        io.ResFileRemapped = 1;
        // No resource file is open at this point; there is just a path. The reader has to open the
        // companion itself, and so has to close it as well.
        io.CurrentResourceFile.reference = kNoResourceFileRef;
        CopyToField(io.CurrentResourceFile.path, resourcePath);
        KeywordReader reader;
        reader.scene = scene_.get();
        reader.SetCurrentObject(static_cast<SceneObject*>(prop));
        // Holds just the value, because the keyword has been taken off the stream by the time a
        // line reader is called; it is passed as an argument instead.
        StreamPtr stream = Over("7\n");
        ReadGeomResourceLine(stream.get(), &reader, "geomResource", nullptr, nullptr);
        return prop;
    }
};

TEST_F(GeomResourceLineTest, CompanionFileIsClosedAfterTheLoad) {
    PutVoriz("Runtime/props/ball.obj", kTriangleObj);
    const int32_t before = OpenResourceFiles();
    Actor* prop = ReadLegacyLine(":Runtime:props:ball.obj");
    ASSERT_NE(prop->geometry, nullptr);
    EXPECT_EQ(prop->geometry->vertexCount, 3);
    // The companion was not there before, so the load has made it. It stays on disk, but the
    // number of open files is back to what it was, which shows that it was closed.
    EXPECT_TRUE(folder_.Exists("Voriz/Runtime/props/ball.rsr"));
    EXPECT_EQ(OpenResourceFiles(), before);
    EXPECT_EQ(prop->resourceFile, kNoResourceFile);  // no reference to a closed file
    EXPECT_EQ(prop->geometrySourceKind, kGeometrySourceObjFile);
}

TEST_F(GeomResourceLineTest, NoCompanionFileOutsideTheWritableFolders) {
    folder_.MakeFile("Other/Runtime/props/ball.obj", kTriangleObj);
    FileSpec spec;
    // A string of its own and not a constant, since data() must give writable characters here.
    std::string other = folder_.Win("Other");
    ASSERT_EQ(spec.SetFolderFromPath(other.data()), 0);
    // The colon path is taken from the current folder, so from here on it leads into "Other",
    // where the OBJ file exists but no file may be made.
    SetEngineCurrentFolder(spec.volume, spec.folderId);
    const int32_t before = OpenResourceFiles();
    Actor* prop = ReadLegacyLine(":Runtime:props:ball.obj");
    EXPECT_FALSE(folder_.Exists("Other/Runtime/props/ball.rsr"));
    EXPECT_EQ(OpenResourceFiles(), before);
    // No companion means no mesh, even though the OBJ file itself is present. The failure is
    // reported under the path in the text, not passed over.
    EXPECT_EQ(prop->geometry, nullptr);
    ASSERT_FALSE(sink_.texts.empty());
    EXPECT_EQ(sink_.texts.back().rfind("m37 :Runtime:props:ball.obj", 0), 0u);
}

}  // namespace

namespace {

TEST_F(ActorSectionTest, AlternateGeomBlocksMakeRecords) {
    // The longest path the record holds is kept whole; a longer one is
    // refused and said to be, never kept cut.
    const std::string longPath(kAlternateGeomPathChars - 1, 'p');
    EXPECT_EQ(Read("prop ball\n{\nalternateGeom first\n{\nname Round Ball\nobjFile 3 :balls:round.obj\n}\n"
                   "alternateGeom second\n{\nactrResIndex 4\nobjFile 7 :" + longPath + "\n}\n"
                   "alternateGeom third\n{\nobjFile 8 :" + longPath + "q\n}\n}\n" + DocBlock({"ball"})),
              0);
    Actor* ball = Find("ball");
    ASSERT_EQ(ball->AlternateGeomCount(), 3);
    const AlternateGeom* first = ball->FindAlternateGeom("first");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->name, "Round Ball");
    EXPECT_EQ(first->number, 3);
    EXPECT_STREQ(first->path, ":balls:round.obj");
    const AlternateGeom* second = ball->FindAlternateGeom("second");
    ASSERT_NE(second, nullptr);
    // This block has no name line, so the record takes the name of the block. The first one shows
    // a name line replacing it.
    EXPECT_STREQ(second->name, "second");
    EXPECT_EQ(second->number, 7);
    EXPECT_EQ(std::string(second->path), ":" + longPath);
    const AlternateGeom* third = ball->FindAlternateGeom("third");
    ASSERT_NE(third, nullptr);
    // The record is made and keeps its place among the three; just its path stays empty.
    EXPECT_STREQ(third->path, "");
    EXPECT_EQ(std::count(sink_.texts.begin(), sink_.texts.end(), "m72 :" + longPath + "q"), 1);

    // A library read continues the record of the same block name.
    GetFileIoState().SceneFileOptions = 0x25;
    EXPECT_EQ(Read("actor ball\n{\nalternateGeom first\n{\nobjFile 9 :x.obj\n}\n}"), 0);
    EXPECT_EQ(ball->AlternateGeomCount(), 3);
    // Read through the pointer taken before the second read: the record was changed in place, not
    // replaced by a new one, and the count is still 3.
    EXPECT_EQ(first->number, 9);
}

}  // namespace

namespace {

class CameraSectionTest : public ActorSectionTest {
protected:
    // Puts the version line in the same text as the camera, since the repairs done at the end of a
    // section depend on it. Returns null if the name belongs to an object of another class, so the
    // callers may use the result as a camera.
    Camera* ReadCamera(const std::string& version, const std::string& body, const char* name = "cam") {
        EXPECT_EQ(Read("version { number " + version + " }\ncamera " + name + "\n{\n" + body + "\n}"), 0);
        Actor* found = Find(name);
        return IsExactType(found, kCameraCode) ? static_cast<Camera*>(found) : nullptr;
    }
    static Channel* Hither(Camera* camera) { return camera->FindChannelByKind(14); }
    static float Value(Channel* c) {
        float v = 0.0f;
        c->GetValue(&v);
        return v;
    }
};

TEST_F(CameraSectionTest, HitherRepairByVersion) {
    struct Case {
        const char* label;
        const char* version;
        bool zeroHither;
        float expected;
        bool hidden;
        int32_t valueState;
    } cases[] = {
        {"3.0, hither 0", "3.0", true, 1.1f, true, kCameraChannelsPending},
        {"3.0, hither set", "3.0", false, 0.0156f, false, kCameraChannelsPending},
        {"3.8 counts as older", "3.8", false, 0.0156f, false, kCameraChannelsPending},
        {"4.009 counts as older", "4.009", false, 0.0156f, false, kCameraChannelsDone},
        {"4.2 keeps its value", "4.2", false, -1.0f, false, kCameraChannelsDone},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "cam" + std::to_string(n++);
        Camera* camera = ReadCamera(c.version, "", name.c_str());
        ASSERT_NE(camera, nullptr) << c.label;
        Channel* hither = Hither(camera);
        ASSERT_NE(hither, nullptr) << c.label;
        // Give the camera the hither the file had, then read the section again.
        const float before = Value(hither);
        hither->SetValueAtAllKeys(c.zeroHither ? 0.0f : 0.5f);
        // The first value is set too, so that key values and start value agree, as they would in a
        // channel read from a file.
        hither->SetInitValue(c.zeroHither ? 0.0f : 0.5f);
        // Must give back the same camera. A new one would have default values, and the repair of
        // the value just set would not be seen.
        ASSERT_EQ(ReadCamera(c.version, "", name.c_str()), camera) << c.label;
        // For version 3.0 a hither of 0 becomes 1.1 and its channel is hidden, while 0.5 becomes
        // 0.0156 and stays visible. In the 4.2 row the marker gives 0.5, the value set above. The
        // limits checked below are applied in every row, also where the value is kept.
        const float expected = c.expected < 0.0f ? (c.zeroHither ? 0.0f : 0.5f) : c.expected;
        EXPECT_FLOAT_EQ(Value(hither), expected) << c.label << " (first value " << before << ")";
        EXPECT_EQ(hither->minValue, 0.0f) << c.label;
        EXPECT_EQ(hither->maxValue, 1.0e6f) << c.label;
        EXPECT_TRUE(hither->ForcesLimits()) << c.label;
        EXPECT_EQ((hither->flags & kChannelHidden) != 0, c.hidden) << c.label;
        EXPECT_EQ(camera->channelValueState, c.valueState) << c.label;
    }
}

TEST_F(CameraSectionTest, ModelWordsAndPort) {
    struct Case {
        const char* word;
        int32_t model;
    } cases[] = {{"real", 2}, {"depth", 3}, {"voriz", 1}, {"Real", 1}, {"other", 1}};
    // The words are compared with their letter case, so "Real" gives the default model, 1, like an
    // unknown word. The port line must use up its four numbers, or the camera model after it would
    // not be read.
    for (const Case& c : cases) {
        Camera* camera = ReadCamera("4.2", std::string("port 1 2 3 4\ncameraModel ") + c.word + "\nhidden 1");
        ASSERT_NE(camera, nullptr) << c.word;
        EXPECT_EQ(camera->model, c.model) << c.word;
        EXPECT_TRUE(camera->flags & kActorHidden) << c.word;  // the line after "port" is read
        // Taken out of the list before it is deleted, as the list would otherwise keep a pointer
        // to freed memory. The next row then gets a new camera under the same name, with no model
        // left over.
        scene_->actors->Remove(camera);
        delete camera;
    }
}

TEST_F(CameraSectionTest, NameOfAnotherKindGetsANewCamera) {
    Actor* prop = AddUniverseActor<Prop>(*scene_, "shot");
    EXPECT_EQ(Read("camera shot\n{\ncameraModel real\nhidden 1\n}"), 0);
    EXPECT_FALSE(prop->flags & kActorHidden);
    int cameras = 0;
    // Looks through the whole list instead of searching by name, since the prop has the name
    // "shot" as well and could be found in place of the camera.
    for (int32_t i = 1; i <= scene_->actors->Count(); ++i) {
        auto* a = static_cast<Actor*>(scene_->actors->GetAt(i));
        if (IsExactType(a, kCameraCode)) {
            ++cameras;
            // The comparison stops after four characters, because the full name may have gained an
            // ending that sets it apart from the prop.
            EXPECT_EQ(std::strncmp(a->displayName, "shot", 4), 0);  // made unique after the read
            EXPECT_EQ(static_cast<Camera*>(a)->model, 2);
        }
    }
    EXPECT_EQ(cameras, 1);
}

TEST_F(CameraSectionTest, KeptSceneSettingsSkipTheBlock) {
    GetFileIoState().KeepSceneSettings = 1;
    Camera* camera = ReadCamera("3.0", "hidden 1\ncameraModel real");
    // Reset before the first assertion that can leave the test. The setting is global, and a
    // failure would otherwise carry it into the tests that follow.
    GetFileIoState().KeepSceneSettings = 0;
    ASSERT_NE(camera, nullptr);
    EXPECT_FALSE(camera->flags & kActorHidden);
    EXPECT_EQ(camera->model, 1);
    EXPECT_TRUE(Hither(camera)->ForcesLimits());  // still repaired
}

TEST_F(CameraSectionTest, UnnamedSectionsMakeNewCameras) {
    EXPECT_EQ(Read("camera\n{\n}"), 0);
    EXPECT_EQ(Read("camera\n{\n}"), 0);  // a camera of that name exists: not looked up
    int named = 0;
    for (int32_t i = 1; i <= scene_->actors->Count(); ++i)
        if (IsExactType(static_cast<Actor*>(scene_->actors->GetAt(i)), kCameraCode)) ++named;
    EXPECT_EQ(named, 2);
}

}  // namespace

namespace {

class LightSectionTest : public ActorSectionTest {
protected:
    // Null for a missing name and for an object of another class, so the cast is made just for
    // lights.
    Light* FindLight(const char* name) const {
        Actor* found = Find(name);
        return IsExactType(found, kLightCode) ? static_cast<Light*>(found) : nullptr;
    }
};

TEST_F(LightSectionTest, LightLinesAndTypeRebuild) {
    // Three depthCamera lines follow one another: a prop, the camera and an unknown name. The
    // middle one must win, so the last may not clear the link. The light type line is read first,
    // and the values after it must not be lost when the light is rebuilt for its type.
    EXPECT_EQ(Read("camera shadowCam\n{\n}\nprop notCam\n{\n}\n"
                   "light spot\n{\nlightType 1\ndepthMapSize 512\ndoShadow 257\nlightOn 0\ndepthCamera notCam\n"
                   "depthCamera shadowCam\ndepthCamera nothing\n}\nlight plain\n{\n}"),
              0);
    Light* spot = FindLight("spot");
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->lightType, 1);
    EXPECT_EQ(spot->depthMapSize, 512);
    // The line gave 257; as with the other switches, 1 is stored.
    EXPECT_EQ(spot->doShadow, 1);
    EXPECT_EQ(spot->lightOn, 0);
    EXPECT_EQ(spot->shadowCamera, Find("shadowCam"));  // the prop was ignored, the missing name too
    Light* plain = FindLight("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->lightType, kLightInfinite);
    // Lights enter the scene's light list during the read, without a doc line to name them.
    EXPECT_TRUE(scene_->lights->Contains(spot));
}

TEST_F(LightSectionTest, HostileDepthMapSizesGetNoMapAndLightEverything) {
    PortLists lists = SceneReaderLists();
    lists[1031] = ReaderMessages();
    // Message numbers count from 1 and the vector from 0, hence the subtraction.
    lists[1031][kDepthMapFailedMessage - 1] = "no depth map";
    UseLists(lists);
    for (const char* size : {"0", "1", "-5", "100000"}) {
        SCOPED_TRACE(size);
        // Keeps the minus sign out of the name: "-5" gives "lampm5" and "100000" gives
        // "lamp100000".
        const std::string name = std::string("lamp") + (size[0] == '-' ? "m" : "") + (size[0] == '-' ? size + 1 : size);
        ASSERT_EQ(Read("light " + name + "\n{\nlightType 1\ndepthMapSize " + size + "\ndoShadow 1\n}"), 0);
        Light* light = FindLight(name.c_str());
        ASSERT_NE(light, nullptr);
        // Drops what the read may have reported, so that the message checked below can come from
        // AllocDepthMap alone.
        sink_.texts.clear();
        light->AllocDepthMap();
        EXPECT_EQ(light->depthMap, nullptr);
        EXPECT_EQ(sink_.texts, std::vector<std::string>{"no depth map"});
        // A refused size is no shortage of memory. The flag must stay clear, or later code would
        // take the whole program to be out of memory.
        EXPECT_EQ(OutOfMemoryFlag(), 0);
        EXPECT_EQ(light->BuildDepthLevels(), -1);
        // Without a map the lookup must answer 1, fully lit, at any position, also far outside
        // where a map would lie. Reading the map first would go through the null pointer.
        for (float x : {0.0f, 0.5f, 2.0f, 99999.0f}) EXPECT_EQ(light->ShadowLookup(Vec3{x, x, 0.0f}), 1.0f);
    }
}

TEST_F(LightSectionTest, NameOfAnotherKindGetsANewLight) {
    Actor* prop = AddUniverseActor<Prop>(*scene_, "lamp");
    EXPECT_EQ(Read("light lamp\n{\nlightType 1\nhidden 1\n}"), 0);
    EXPECT_FALSE(prop->flags & kActorHidden);
    int lights = 0;
    // Searched by class and not by name, because the prop is named "lamp" too. The cast happens
    // inside the condition, where the list's plain pointers are turned into actors.
    for (int32_t i = 1; i <= scene_->actors->Count(); ++i)
        if (auto* a = static_cast<Actor*>(scene_->actors->GetAt(i)); IsExactType(a, kLightCode)) {
            ++lights;
            EXPECT_EQ(static_cast<Light*>(a)->lightType, 1);
            EXPECT_TRUE(a->flags & kActorHidden);
        }
    EXPECT_EQ(lights, 1);
}

TEST_F(LightSectionTest, LightLibraryReadsInsertLightsOnce) {
    auto* unlisted = new Light(scene_.get(), nullptr);
    unlisted->SetInternalName("old", 0);
    // Listed among the actors but not among the lights, as the starting point for "old": the read
    // must add it to the second list without adding it to the first again.
    scene_->actors->Append(unlisted);
    GetFileIoState().SceneFileOptions = 0x4000425;  // a light library read
    EXPECT_EQ(Read("light lamp\n{\nlightType 1\n}\nlight old\n{\nlightOn 0\n}"), 0);
    Light* lamp = FindLight("lamp");
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->lightType, 1);
    for (Actor* light : {static_cast<Actor*>(lamp), static_cast<Actor*>(unlisted)}) {
        EXPECT_TRUE(scene_->lights->Contains(light)) << light->internalName;
        int32_t listed = 0;
        // Adds 1 for each entry that is this light, so 0 would mean forgotten and 2 listed twice.
        // A Contains check could not tell one entry from two.
        for (int32_t i = 1; i <= scene_->actors->Count(); ++i) listed += scene_->actors->GetAt(i) == light;
        EXPECT_EQ(listed, 1) << light->internalName;
    }
    // The section did reach the light that was there before, and did not make a second one under
    // its name.
    EXPECT_EQ(unlisted->lightOn, 0);
}

}  // namespace
