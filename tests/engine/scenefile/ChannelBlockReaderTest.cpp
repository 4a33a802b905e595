/*
 * Feeds scene-file text to the reader and checks the channels it leaves on actors. The tests build
 * text from section and block helpers, pass it to Read with an optional options word, then look up
 * the actor and channel and compare fields. Several tests read twice: a plain read sets up the
 * actors, then a read with options such as 0x35 has to find, make or skip channels on them. Two
 * pieces of shared file state carry results out of a read: bit 0x80 of SceneFileOptions tells
 * whether a block made its channel, and ChannelWarningFlag tells whether a missing channel was
 * reported. Both outlive a block, so the order of blocks and reads matters.
 */
#include "engine/scenefile/ChannelBlockReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/actors/ActorRecipes.h"
#include "engine/channels/ChannelClassTable.h"
#include "engine/channels/ChannelClasses.h"
#include "engine/channels/ValueOperation.h"
#include "engine/channels/ZoneChannel.h"
#include "engine/figures/Figure.h"
#include "engine/figures/Light.h"
#include "engine/port/DialogPlacement.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/TypeCode.h"
#include "platform/toolbox/ToolboxScreenTesting.h"
#include "tests/engine/scenefile/ChannelTestSupport.h"

namespace {

class ChannelBlockTest : public ChannelFileTest {
protected:
    uint32_t Options() const { return GetFileIoState().SceneFileOptions; }
    // The bit describes the last block that had to look its channel up, not the whole read. A
    // block that repeats the one just before it leaves the bit alone, as the end of
    // RepeatedAndUnnamedBlocks shows.
    bool MadeByBlock() const { return (Options() & 0x80) != 0; }
};

// The prefix keeps a channel's name distinct from its keyword, so a reader that stored the keyword
// as the name would fail the name checks.
std::string Name(const char* keyword) { return std::string("c_") + keyword; }

// Walks the class table twice in the same order, once to write one empty block per keyword and
// once to check the results. A keyword added to the table is therefore covered without a change
// here, apart from the total count.
TEST_F(ChannelBlockTest, EveryKeywordMakesItsChannel) {
    std::string blocks;
    for (const ChannelClassInfo& row : ChannelClassTable())
        for (int32_t i = 0; i < row.keywordCount; ++i)
            blocks += Block(row.keywords[i].text, Name(row.keywords[i].text), "");
    ASSERT_EQ(Read(Section("actor", "a", blocks)), 0);
    Actor* actor = FindActor("a");
    ASSERT_NE(actor, nullptr);
    // Positions in the channel list start at 1, so the counter is raised before it is used.
    int32_t position = 0;
    for (const ChannelClassInfo& row : ChannelClassTable()) {
        for (int32_t i = 0; i < row.keywordCount; ++i) {
            const ChannelKeyword& entry = row.keywords[i];
            const std::string name = Name(entry.text);
            ++position;
            Channel* c = actor->FindChannelByName(name.c_str());
            ASSERT_NE(c, nullptr) << entry.text;
            EXPECT_EQ(actor->channels->GetAt(position), c) << entry.text << ": appended in block order";
            EXPECT_EQ(c->GetTypeCode(), row.code) << entry.text;
            // The kind comes from the keyword entry while the type code comes from the row, so
            // several keywords can share one class and differ in kind.
            EXPECT_EQ(c->kind, entry.CreatedKind()) << entry.text;
            EXPECT_STREQ(c->internalName, name.c_str()) << entry.text;
            EXPECT_STREQ(c->displayName, name.c_str()) << entry.text;
            EXPECT_EQ(c->ownerActor, actor) << entry.text;
            EXPECT_EQ(c->tag, kReadChannelAttribute) << entry.text;
            ASSERT_NE(c->keyTrack, nullptr) << entry.text;
            // Origin offset channels must be hidden whatever their keyword's initial flags say;
            // for the other families the flag decides.
            const bool offset = row.family == ChannelFamily::OriginOffset;
            EXPECT_EQ(c->IsHidden(), offset || (entry.initialFlags & kChannelHidden) != 0) << entry.text;
        }
    }
    // Guards the walk itself: if the table lost a keyword, both loops would skip it and still
    // agree with each other.
    EXPECT_EQ(position, kChannelKeywordCount);
    // The extra steps.
    Channel* geom = actor->FindChannelByName("c_geomChan");
    // Only the interpolation bits of the first key are compared, so other key flags may be set
    // without failing the check.
    EXPECT_EQ(geom->keyTrack->KeyFlags(0) & kKeyInterpolationMask, kKeyConstant);
    Channel* pointAt = actor->FindChannelByName("c_pointAtParm");
    EXPECT_EQ(actor->pointAtChannel, pointAt);
    // Reading a pointAtParm block does two things on the actor: it registers the channel as the
    // actor's point-at channel, and it makes the channel refer to that same actor.
    EXPECT_TRUE(pointAt->RefersTo(actor));
    auto* smooth = static_cast<SmoothScaleChannel*>(actor->FindChannelByName("c_smoothScaleZ"));
    // Axes count from 0, so the Z keyword gives 2.
    EXPECT_EQ(smooth->axis, 2);
}

// The cases run in order on the same two actors, so channels made by one are there for the next.
// The order matters for the missing-kind rows: taperY has to stay missing on body through both the
// t2 and the hipGeom case, which holds because neither read makes it.
TEST_F(ChannelBlockTest, ChannelChoiceByOptionWord) {
    // Scene-read actors for the library reads below.
    ASSERT_EQ(Read(Section("actor", "body", Block("rotateX", "xRot", "") + Block("deformerPropChan", "dp", "")) +
                   Section("prop", "box", Block("rotateX", "xRot", "")) + DocBlock({"body", "box"})),
              0);
    // Every block carries initValue 5 as a marker, so the channel holding 5 afterwards is the one
    // the reader chose, whatever name the block gave.
    struct Case {
        const char* label;
        uint32_t options;
        const char* actor;
        const char* keyword;
        const char* name;
        const char* expectChannel;  // the channel that got initValue 5, null: none
        int32_t added;              // channels the actor gained
        bool madeByBlock;
        bool warned;
    } cases[] = {
        // Library bit without file mode: the choice of a scene read, on existing actors.
        {"a missing channel is made", 0x21, "body", "taperX", "t1", "t1", 1, true, false},
        {"a channel is found by name", 0x21, "body", "rotateX", "XROT", "xRot", 0, false, false},
        {"library read finds by kind", 0x35, "body", "rotateX", "other", "xRot", 0, false, false},
        {"library read skips a missing kind", 0x35, "body", "taperY", "t2", nullptr, 0, false, true},
        {"hipGeom is skipped silently", 0x35, "body", "taperY", "hipGeom", nullptr, 0, false, false},
        {"every missing channel made", 0x4000425, "body", "taperZ", "t3", "t3", 1, true, false},
        {"deformerPropChan always made new", 0x1000035, "body", "deformerPropChan", "dp2", "dp2", 1, true, false},
        {"other missing channel on a body part", 0x1000035, "body", "scaleX", "s1", nullptr, 0, false, true},
        {"other missing channel on a prop", 0x1000035, "box", "scaleX", "s2", "s2", 1, true, false},
        {"new props option on a prop", 0x4035, "box", "scaleY", "s3", "s3", 1, true, false},
        {"new props option on a body part", 0x4035, "body", "scaleY", "s4", nullptr, 0, false, true},
    };
    for (const Case& c : cases) {
        // Cleared for each case so that a warning raised by an earlier one cannot be counted here.
        GetFileIoState().ChannelWarningFlag = 0;
        const int32_t before = ChannelCount(c.actor);
        // Starts the bit at the opposite of the expected value. A case that expects true begins
        // with 0x80 clear, one that expects false begins with it set, so a read that never touched
        // the bit would fail either way.
        const uint32_t seeded = c.madeByBlock ? 0u : 0x80u;  // the read must change the bit
        ASSERT_EQ(Read(Section("actor", c.actor, Block(c.keyword, c.name, "initValue 5")), c.options | seeded), 0)
            << c.label;
        // Compares the change and not the total, since earlier cases may have added channels to
        // the same actor.
        EXPECT_EQ(ChannelCount(c.actor) - before, c.added) << c.label;
        if (c.expectChannel) {
            Channel* got = FindChannel(c.actor, c.expectChannel);
            ASSERT_NE(got, nullptr) << c.label;
            EXPECT_EQ(got->initValue, 5.0f) << c.label;
            // Checked only where a channel was chosen; for a skipped block the table makes no
            // claim about the bit.
            EXPECT_EQ(MadeByBlock(), c.madeByBlock) << c.label;
        }
        EXPECT_EQ(GetFileIoState().ChannelWarningFlag, c.warned ? 1 : 0) << c.label;
    }
    // The deformer-prop channel was not found by kind: the first one kept its value.
    EXPECT_NE(FindChannel("body", "dp")->initValue, 5.0f);
    // A made channel goes last, whatever its class.
    Actor* body = FindActor("body");
    // Body starts with xRot and dp, then gains t1, t3 and dp2, so dp2 is at position 5, which
    // equals Count() because positions start at 1.
    EXPECT_EQ(body->channels->GetAt(body->channels->Count()), FindChannel("body", "dp2"));
}

// With bit 0x8000000 set, a section is read only if its actor is a prop or belongs to the scene's
// current figure. Of the six actors that leaves hip and box; chest belongs to the other figure,
// and loose, cam and lamp belong to none.
TEST_F(ChannelBlockTest, CurrentFigureOptionReadsOnlyPropsAndTheFigure) {
    Figure* figure = AddFigure(*scene_, "Figure 1");
    Figure* other = AddFigure(*scene_, "Figure 2");
    scene_->currentFigure = figure;
    AddPart(figure, "hip");
    AddPart(other, "chest");
    ASSERT_EQ(Read(Section("prop", "box", "") + Section("actor", "loose", "") + Section("camera", "cam", "") +
                   Section("light", "lamp", "") + DocBlock({"box", "loose"})),
              0);
    const char* names[] = {"hip", "chest", "box", "loose", "cam", "lamp"};
    const bool read[] = {true, false, true, false, false, false};
    std::string file;
    // All six sections use the word "actor", also for the prop, camera and light, so the outcome
    // depends on what the existing object is and not on the section keyword.
    for (const char* n : names) file += Section("actor", n, Block("taperX", "t", ""));
    // The 0x4000000 bit is needed because none of the actors has a taperX channel yet: under 0x35
    // alone a missing kind is skipped, and hip would not gain its channel.
    ASSERT_EQ(Read(file, 0x8000035 | 0x4000000), 0);
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(FindChannel(names[i], "t") != nullptr, read[i]) << names[i];
    EXPECT_EQ(GetFileIoState().ChannelWarningFlag, 0);  // skipped, not missing
}

// Four blocks make two channels: the three named r or R share one, and the rotateX block without a
// name line gets its own. Lines of a later block add to the shared channel without resetting it,
// so initValue 1 survives the blocks that set max and min.
TEST_F(ChannelBlockTest, RepeatedAndUnnamedBlocks) {
    ASSERT_EQ(Read(Section("actor", "a",
                           Block("rotateY", "r", "initValue 1") + Block("rotateY", "r", "max 9") +
                               "\t\trotateX\n\t\t\t{\n\t\t\t}\n" + Block("taperY", "R", "min -2"))),
              0);
    EXPECT_EQ(ChannelCount("a"), 2);
    Channel* r = FindChannel("a", "r");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetTypeCode(), kRotateYChannelCode);
    EXPECT_EQ(r->initValue, 1.0f);
    EXPECT_EQ(r->maxValue, 9.0f);
    EXPECT_EQ(r->minValue, -2.0f) << "a block of another class and letter case re-uses the channel";
    // The last block, taperY R, found an existing channel and so cleared the bit. The unnamed
    // block before it forced a real lookup; two equal blocks in a row, as in the second read
    // below, would have left the bit set.
    EXPECT_FALSE(MadeByBlock());
    Channel* unnamed = FindChannel("a", kChannelWithNoName);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_STREQ(unnamed->displayName, kChannelWithNoName);

    // The cached second block leaves the bit of the first.
    ASSERT_EQ(Read(Section("actor", "b", Block("rotateY", "r", "") + Block("rotateY", "r", ""))), 0);
    EXPECT_TRUE(MadeByBlock());
}

TEST_F(ChannelBlockTest, LongNamesAreCutOnceForLookupAndStorage) {
    // 40 characters are well over the 31 that are kept, so the stored name and the name in the
    // file differ.
    const std::string longName(40, 'n');
    ASSERT_EQ(Read(Section("actor", "a", Block("rotateX", longName, "initValue 1")) + DocBlock({"a"})), 0);
    ASSERT_EQ(Read(Section("actor", "a", Block("rotateY", longName, "initValue 2")), 0x35), 0);
    Actor* a = FindActor("a");
    ASSERT_EQ(ChannelCount("a"), 1) << "the second read finds the channel by its cut name";
    auto* c = static_cast<Channel*>(a->channels->GetAt(1));
    EXPECT_EQ(std::strlen(c->internalName), 31u);
    // This value and the clear warning flag prove the match. If the second read looked for the
    // uncut name, 0x35 would look for a rotateY channel, find none, skip the block with a warning
    // and leave the value at 1.
    EXPECT_EQ(c->initValue, 2.0f);
    EXPECT_EQ(GetFileIoState().ChannelWarningFlag, 0);
}

// A part of many channels, named again later in other letter cases and
// repeated: every later block reads into the first channel of its name.
TEST_F(ChannelBlockTest, ManyChannelsNamedAgainInOtherCases) {
    // m0 .. m39 with initValue i: 40 channels, enough for the name index.
    std::string blocks;
    for (int32_t i = 0; i < 40; ++i)
        blocks += Block("taperX", "m" + std::to_string(i), "initValue " + std::to_string(i));
    blocks += Block("rotateY", "M5", "initValue 105");     // m5: 105, still a taper channel
    blocks += Block("taperX", "m23", "max 7");             // m23: 23 kept, max 7
    blocks += Block("rotateX", "m7", "");                  // m7: unchanged
    blocks += Block("taperY", "M7", "initValue 207");      // m7: 207
    blocks += Block("taperX", "fresh", "initValue 1");     // a 41st channel
    blocks += Block("taperX", "FRESH", "initValue 2");     // fresh: 2
    blocks += Block("taperZ", "Fresh", "min -3");          // fresh: min -3
    blocks += Block("taperX", "M0", "initValue 100");      // m0: 100
    ASSERT_EQ(Read(Section("actor", "part", blocks)), 0);
    // 40 numbered channels plus fresh; the other seven added blocks must reuse a channel and not
    // add one.
    ASSERT_EQ(ChannelCount("part"), 41);
    Actor* part = FindActor("part");
    // Positions start at 1, so channel mN is at N + 1: m5 at 6 and m23 at 24.
    auto at = [part](int32_t position) { return static_cast<Channel*>(part->channels->GetAt(position)); };
    struct Case {
        int32_t position;
        const char* name;
        float initValue;
        float minValue;
        float maxValue;
    } cases[] = {
        {1, "m0", 100.0f, kChannelDefaultMin, kChannelDefaultMax},
        {2, "m1", 1.0f, kChannelDefaultMin, kChannelDefaultMax},
        {6, "m5", 105.0f, kChannelDefaultMin, kChannelDefaultMax},
        {8, "m7", 207.0f, kChannelDefaultMin, kChannelDefaultMax},
        {24, "m23", 23.0f, kChannelDefaultMin, 7.0f},
        {41, "fresh", 2.0f, -3.0f, kChannelDefaultMax},
    };
    // Each case looks the channel up by position and later by name. Both must give the same
    // object, which shows that the name lookup and the list order agree after the repeated blocks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Channel* channel = at(c.position);
        EXPECT_STREQ(channel->internalName, c.name) << "the name of the first block stays";
        // m1 was read once, by a taperX block.
        EXPECT_EQ(channel->GetTypeCode(), at(2)->GetTypeCode()) << "the class of the first block stays";
        EXPECT_EQ(channel->initValue, c.initValue);
        EXPECT_EQ(channel->minValue, c.minValue);
        EXPECT_EQ(channel->maxValue, c.maxValue);
        EXPECT_EQ(FindChannel("part", c.name), channel);
    }
}

// 50,000 channels in one part, then every thousandth named again in upper
// case: each block looks its name up among all read before it.
TEST_F(ChannelBlockTest, FiftyThousandChannelsOfOnePart) {
    constexpr int32_t kChannels = 50000;
    std::string blocks;
    // The 48 bytes per block are only a size hint that avoids repeated growth of the string; a
    // longer block would still fit.
    blocks.reserve(static_cast<size_t>(kChannels) * 48);
    for (int32_t i = 0; i < kChannels; ++i)
        blocks += Block("taperX", "c" + std::to_string(i), "initValue " + std::to_string(i));
    // Adds 50 blocks with upper-case names and another class. Being matches by name they must not
    // raise the channel count, and they negate the value, so c1000 goes from 1000 to -1000.
    for (int32_t i = 0; i < kChannels; i += 1000)
        blocks += Block("taperY", "C" + std::to_string(i), "initValue -" + std::to_string(i));
    ASSERT_EQ(Read(Section("actor", "part", blocks)), 0);
    ASSERT_EQ(ChannelCount("part"), kChannels);
    // Mixes multiples of 1000, which were named again, with neighbours that were not, and takes in
    // both ends of the list. For 0 the file says -0, which compares equal to 0. Whole numbers of
    // this size are exact in a float, so plain equality is enough.
    for (int32_t i : {0, 1, 999, 1000, 25000, 49000, 49999}) {
        SCOPED_TRACE(i);
        Channel* c = FindChannel("part", ("c" + std::to_string(i)).c_str());
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->initValue, static_cast<float>(i % 1000 == 0 ? -i : i));
    }
}

// Each case is one block body and a predicate on the resulting channel. Where a line should change
// nothing, the body often sets the opposite state first or adds a later line that must still take
// effect, so that a reader which lost its place would be noticed.
TEST_F(ChannelBlockTest, CommonLines) {
    struct Case {
        const char* label;
        const char* keyword;
        const char* body;
        // A plain function pointer, so the lambdas in the table must not capture anything; each
        // sees only the channel.
        bool (*check)(const Channel*);
    } cases[] = {
        {"hidden 1", "rotateX", "hidden 1", [](const Channel* c) { return c->IsHidden(); }},
        {"hidden 0", "jointX", "hidden 0", [](const Channel* c) { return !c->IsHidden(); }},
        {"hidden without number", "jointX", "hidden x", [](const Channel* c) { return c->IsHidden(); }},
        {"forceLimits 1", "rotateX", "forceLimits 1", [](const Channel* c) { return c->ForcesLimits(); }},
        {"forceLimits 0", "rotateX", "forceLimits 1\nforceLimits 0", [](const Channel* c) { return !c->ForcesLimits(); }},
        {"name", "rotateX", "name  Upper arm ", [](const Channel* c) {
             // Spaces around the text are dropped but the one inside stays. Only the display name
             // changes; the internal name from the block header is what lookups use.
             return std::strcmp(c->displayName, "Upper arm") == 0 && std::strcmp(c->internalName, "ch") == 0;
         }},
        {"empty name", "rotateX", "name\nhidden 1", [](const Channel* c) { return c->displayName[0] == '\0'; }},
        {"initValue", "rotateX", "initValue 2.5", [](const Channel* c) { return c->initValue == 2.5f; }},
        {"initValue without number", "rotateX", "initValue abc", [](const Channel* c) { return c->initValue == 0.0f; }},
        {"staticValue", "rotateX", "staticValue 3", [](const Channel* c) {
             // The number is stored, yet the channel must not count as having a static value
             // merely because the line was read.
             return c->staticValue == 3.0f && !c->HasStaticValue();
         }},
        {"min", "rotateX", "min -5", [](const Channel* c) { return c->minValue == -5.0f && !c->ForcesLimits(); }},
        {"max", "rotateX", "max 7e2", [](const Channel* c) { return c->maxValue == 700.0f; }},
        {"trackingScale", "rotateX", "trackingScale 0.5", [](const Channel* c) { return c->trackingScale == 0.5f; }},
        {"interpStyleLocked 1", "rotateX", "interpStyleLocked 1",
         [](const Channel* c) { return (c->keyTrack->flags & kTrackInterpStyleLocked) != 0; }},
        {"interpStyleLocked 0", "rotateX", "interpStyleLocked 1\ninterpStyleLocked 0",
         [](const Channel* c) { return (c->keyTrack->flags & kTrackInterpStyleLocked) == 0; }},
        {"interpStyleLocked -1", "rotateX", "interpStyleLocked 1\ninterpStyleLocked -1",
         [](const Channel* c) { return (c->keyTrack->flags & kTrackInterpStyleLocked) == 0; }},
        {"interpStyleLocked without number", "rotateX", "interpStyleLocked 1\ninterpStyleLocked on",
         [](const Channel* c) { return (c->keyTrack->flags & kTrackInterpStyleLocked) != 0; }},
        {"uniqueInterp reads nothing", "rotateX", "uniqueInterp\nhidden 1", [](const Channel* c) { return c->IsHidden(); }},
        {"addZone takes its line", "rotateX", "addZone 2 hidden\nmax 3",
         [](const Channel* c) { return !c->IsHidden() && c->maxValue == 3.0f; }},
        {"deformerProp takes its line", "rotateX", "deformerProp min\nmax 3",
         [](const Channel* c) { return c->minValue == kChannelDefaultMin && c->maxValue == 3.0f; }},
        {"mtlName on a material channel", "mtlKdRed", "mtlName Skin",
         [](const Channel* c) { return std::strcmp(static_cast<const MaterialChannel*>(c)->materialName, "Skin") == 0; }},
        {"long mtlName cut", "mtlKsRed", "mtlName abcdefghijklmnopqrstuvwxyz0123456789",
         [](const Channel* c) {
             // The 36 characters given are cut to 31: the 26 letters and the digits 0 to 4.
             return std::strcmp(static_cast<const MaterialChannel*>(c)->materialName,
                                "abcdefghijklmnopqrstuvwxyz01234") == 0;
         }},
        {"mtlName elsewhere", "smoothScaleX", "mtlName Skin\nhidden 0", [](const Channel* c) { return !c->IsHidden(); }},
        {"unknown word skipped with its block", "rotateX", "bogus\n{\nhidden 1\n}\nmax 4",
         [](const Channel* c) { return !c->IsHidden() && c->maxValue == 4.0f; }},
        {"focal forces its limits", "focal", "forceLimits 0\nmin -3",
         [](const Channel* c) { return c->ForcesLimits() && c->minValue == 0.0f; }},
        {"focal forceLimits alone", "focal", "forceLimits 0", [](const Channel* c) { return c->ForcesLimits(); }},
        {"offsets end hidden", "xOffsetA", "hidden 0", [](const Channel* c) { return c->IsHidden(); }},
        {"morph target without deltas", "targetGeom", "trackingScale 9",
         [](const Channel* c) { return c->trackingScale == 0.02f; }},
    };
    int32_t n = 0;
    for (const Case& c : cases) {
        // A new actor for each case, a0, a1 and so on, so that every channel starts from its
        // defaults. On a shared actor the name ch would match the earlier channel and carry its
        // values and class along.
        const std::string actor = "a" + std::to_string(n++);
        ASSERT_EQ(Read(Section("actor", actor, Block(c.keyword, "ch", c.body))), 0) << c.label;
        Channel* channel = FindChannel(actor.c_str(), "ch");
        ASSERT_NE(channel, nullptr) << c.label;
        EXPECT_TRUE(c.check(channel)) << c.label;
    }
}

// A trackingScale line on a morph target does not last: the scale worked out from the deltas
// replaces the 3 in the file. The largest component here is 0.001 in size, and negative, which
// shows that the sign does not matter; the expected scale is 0.05.
TEST_F(ChannelBlockTest, MorphTrackingScaleFromDeltas) {
    auto* actor = AddUniverseActor<BodyPartActor>(*scene_, "a");
    auto* morph = static_cast<TargetGeomChannel*>(CreateObjectByType(kTargetGeomChannelCode, nullptr, nullptr));
    ASSERT_TRUE(morph->InitWithGeometry("m", 1, 42, actor, 0, nullptr));
    ASSERT_TRUE(morph->AddDelta(3, Vec3{0.0005f, -0.001f, 0.0f}));
    ASSERT_TRUE(actor->AddChannel(morph, 1));
    // Through "actor" in a library read, so the section reaches the existing actor.
    ASSERT_EQ(Read(Section("actor", "a", Block("targetGeom", "m", "trackingScale 3")), 0x35), 0);
    EXPECT_FLOAT_EQ(morph->trackingScale, 0.05f);
}

class ValueOperationLinesTest : public ChannelBlockTest {
protected:
    // Writes an operation as the reader expects it, on four lines in fixed order: keyword, figure,
    // actor, parameter. The figure "_NO_FIG_" ends up as an empty source figure name.
    static std::string Op(const char* keyword, const char* figure, const char* actor, const char* parm) {
        return std::string("\t\t\t") + keyword + "\n\t\t\t\t" + figure + "\n\t\t\t\t" + actor + "\n\t\t\t\t" + parm + "\n";
    }
    // Positions start at 1. Gives null when the channel is null or has no operation list, so check
    // OpCount before using the result.
    ValueOperation* OpAt(Channel* c, int32_t i) const {
        return c && c->valueOps ? static_cast<ValueOperation*>(c->valueOps->GetAt(i)) : nullptr;
    }
    int32_t OpCount(Channel* c) const { return c && c->valueOps ? c->valueOps->Count() : 0; }
};

TEST_F(ValueOperationLinesTest, SourcesAndDuplicates) {
    Figure* figure = AddFigure(*scene_, "Fig");
    BodyPartActor* arm = AddPart(figure, "arm");
    Channel* bend = AddRecipeChannel(arm, ChannelRecipe{kRotateXChannelCode, "bend", 1});
    ASSERT_NE(bend, nullptr);
    const std::string plus = Op("valueOpPlus", "_NO_FIG_", "src", "srcParm");
    // The block on v runs through the rules in one pass. The second plus repeats the first and is
    // dropped. The delta 0.5 follows a times operation and is ignored. The delta-add names
    // srcParm, which the plus already uses, and is dropped too, so the 0.25 after it again finds
    // the times operation last and has no effect. Plus and times remain.
    ASSERT_EQ(Read(Section("actor", "src", Block("valueParm", "srcParm", "initValue 2")) +
                   Section("actor", "dst",
                           Block("valueParm", "v", plus + plus + Op("valueOpTimes", "Fig", "arm", "bend") +
                                                        "\t\t\tdeltaAddDelta 0.5\n" +
                                                        Op("valueOpDeltaAdd", "_NO_FIG_", "src", "srcParm") +
                                                        "\t\t\tdeltaAddDelta 0.25\nhidden 1"))),
              0);
    Channel* v = FindChannel("dst", "v");
    ASSERT_EQ(OpCount(v), 2) << "the repeated operation and the delta-add on the same source are dropped";
    ValueOperation* first = OpAt(v, 1);
    EXPECT_EQ(first->GetTypeCode(), kValueOpPlusCode);
    EXPECT_EQ(first->sourceChannel, FindChannel("src", "srcParm"));
    EXPECT_EQ(first->sourceActor, FindActor("src")) << "the declared actor";
    EXPECT_STREQ(first->sourceFigureName, "");
    EXPECT_EQ(first->targetChannel, v);
    ValueOperation* second = OpAt(v, 2);
    EXPECT_EQ(second->GetTypeCode(), kValueOpTimesCode);
    EXPECT_EQ(second->sourceChannel, bend);
    EXPECT_STREQ(second->sourceActorName, "arm");
    EXPECT_TRUE(v->IsHidden()) << "the line after the operations is read as usual";

    // deltaAddDelta reaches only a delta-add operation that is last.
    ASSERT_EQ(Read(Section("actor", "dst2",
                           Block("valueParm", "w", Op("valueOpPlus", "_NO_FIG_", "src", "srcParm") +
                                                       "\t\t\tdeltaAddDelta 0.5\n" +
                                                       Op("valueOpDeltaAdd", "Fig", "arm", "bend") +
                                                       "\t\t\tdeltaAddDelta 0.25\n"))),
              0);
    Channel* w = FindChannel("dst2", "w");
    ASSERT_EQ(OpCount(w), 2);
    // 0.25 and not 0.5: the earlier line came when the plus operation was last, so it had nothing
    // to set.
    EXPECT_EQ(static_cast<ValueOpDeltaAdd*>(OpAt(w, 2))->delta, 0.25f);
}

TEST_F(ValueOperationLinesTest, SourceDeclaredEarlierFilledLater) {
    // The source actor is declared first; its channel comes in a later section.
    const std::string op = Op("valueOpPlus", "_NO_FIG_", "src", "late");
    // The empty src section comes first so that the actor exists when the operation names it. Its
    // channel late does not exist until the third section, so the operation must be kept with its
    // source still to be resolved.
    ASSERT_EQ(Read("actor src\n{\n}\n" + Section("actor", "dst", Block("valueParm", "v", op)) +
                   Section("actor", "src", Block("valueParm", "late", "initValue 3"))),
              0);
    Channel* v = FindChannel("dst", "v");
    ASSERT_EQ(OpCount(v), 1);
    ValueOperation* operation = OpAt(v, 1);
    Channel* late = FindChannel("src", "late");
    ASSERT_NE(late, nullptr);
    late->SetValue(3.0f);
    float value = 0.0f;
    v->GetValue(&value);
    // v has no value of its own in the file, so the 3 comes from late through the plus operation.
    EXPECT_EQ(value, 3.0f);
    EXPECT_EQ(operation->sourceChannel, late);

    // An operation whose source is its own channel evaluates without a hang.
    ASSERT_EQ(Read(Section("actor", "self", Block("valueParm", "me", Op("valueOpPlus", "_NO_FIG_", "self", "me")))),
              0);
    Channel* me = FindChannel("self", "me");
    ASSERT_EQ(OpCount(me), 1);
    me->SetValue(2.0f);
    me->GetValue(&value);
    // The operation on itself adds nothing: the result is 2, not 4. The variable still held 3 from
    // the check above, so GetValue must also have written it.
    EXPECT_EQ(value, 2.0f);
}

TEST_F(ChannelBlockTest, WarnedLibraryReadShowsTheChannelAlert) {
    ASSERT_EQ(Read(Section("actor", "a", Block("rotateX", "r", "")) + DocBlock({"a"})), 0);
    // Alerts are counted from here, because the total may already include earlier ones.
    const int32_t alerts = ToolboxAlertCount();
    // Set directly because this test calls ReadSceneFile itself. The second read below sets no
    // options and goes on with what the first one left.
    GetFileIoState().SceneFileOptions = 0x35;
    PutVoriz("pose.pz2", "{\n" + Section("actor", "a", Block("taperX", "missing", "")) + "}\n");
    // The missing channel leads to an alert but not to an error: the read still returns 0.
    ASSERT_EQ(ReadSceneFile(scene_.get(), ":pose.pz2", 1, nullptr, 1), 0);
    EXPECT_EQ(ToolboxAlertCount(), alerts + 1);
    EXPECT_EQ(ToolboxLastAlert(), CenterAlertResource(169));
    // A warned read without a missing channel stays quiet.
    PutVoriz("pose2.pz2", "{\n" + Section("actor", "a", Block("taperX", "hipGeom", "")) + "}\n");
    ASSERT_EQ(ReadSceneFile(scene_.get(), ":pose2.pz2", 1, nullptr, 1), 0);
    EXPECT_EQ(ToolboxAlertCount(), alerts + 1);
}

// Bit 0x20000 on top of 0x35 turns on mirroring. The first read puts a key of 5 at frame 40 on all
// three channels, outside the range that the mirrored read covers, to show which keys are left
// alone.
TEST_F(ChannelBlockTest, MirroredReadsNegateRotateYAndZKeysInTheRangeRead) {
    const std::string keys40 = "\t\t\tkeys\n{\nk 40 5\n}";
    ASSERT_EQ(Read(Section("actor", "a", Block("rotateX", "x", keys40) + Block("rotateY", "y", keys40) +
                                             Block("rotateZ", "z", keys40)) +
                   DocBlock({"a"})),
              0);
    Actor* a = FindActor("a");
    ASSERT_NE(a, nullptr);
    // Copied so that the later sections and lookups address the actor by the name it really
    // carries.
    const std::string name = a->internalName;
    // Before any key is read nothing is negated.
    ResetReadFrames();
    ASSERT_EQ(Read(Section("actor", name, Block("rotateY", "y", "initValue 1")), 0x20035), 0);
    EXPECT_EQ(ValueAt(FindChannel(name.c_str(), "y"), 40), 5.0f);
    // Keys at 0 to 30 read: the rotateY and rotateZ keys in that range turn.
    ResetReadFrames();
    ASSERT_EQ(Read(Section("actor", name,
                           Block("rotateX", "x", "\t\t\tkeys\n{\nk 0 7\n}") +
                               Block("rotateY", "y", "\t\t\tkeys\n{\nk 0 10\nk 30 20\n}") +
                               Block("rotateZ", "z", "\t\t\tkeys\n{\nk 5 3\n}")),
                   0x20035),
              0);
    Channel* x = FindChannel(name.c_str(), "x");
    Channel* y = FindChannel(name.c_str(), "y");
    Channel* z = FindChannel(name.c_str(), "z");
    // rotateX keys are stored as read, even within the range.
    EXPECT_EQ(ValueAt(x, 0), 7.0f);
    EXPECT_EQ(ValueAt(y, 0), -10.0f);
    EXPECT_EQ(ValueAt(y, 30), -20.0f);
    EXPECT_EQ(ValueAt(y, 40), 5.0f) << "outside the range read";
    // The z key at 5 lies within 0 to 30 and turns from 3 to -3, while the key at 40 below stays.
    EXPECT_EQ(ValueAt(z, 5), -3.0f);
    EXPECT_EQ(ValueAt(z, 40), 5.0f);
}

// The jointX and targetGeom lines are understood only by their own channel classes, so this checks
// that the common reader passes them on, including a nested deltas block, and then goes on with
// the next line.
TEST_F(ChannelBlockTest, ZoneAndMorphTargetLinesReachTheirHandlers) {
    ASSERT_EQ(Read(Section("actor", "a",
                           Block("jointX", "j", "jointMult 2.5\nposBulgeLeft 0.25") +
                               Block("targetGeom", "m",
                                     "indexes 1\nnumbDeltas 3\ndeltas\n{\nd 1 0.001 -0.0005 0\n}\ntrackingScale 9"))),
              0);
    auto* joint = static_cast<JointChannel*>(FindChannel("a", "j"));
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->jointMult, 2.5f);
    EXPECT_EQ(joint->posBulgeLeft, 0.25f);
    auto* morph = static_cast<TargetGeomChannel*>(FindChannel("a", "m"));
    ASSERT_NE(morph, nullptr);
    // One d line gives one stored delta; the 3 after numbDeltas does not set this count.
    ASSERT_EQ(morph->deltaCount, 1);
    EXPECT_FLOAT_EQ(morph->trackingScale, 0.05f) << "from the deltas, after the block";
}

}  // namespace
