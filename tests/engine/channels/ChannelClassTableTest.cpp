/*
 * Checks the table of channel classes against a second, hand-written copy of its contents.
 * kKeywords is the main reference and is used in both directions: rows of the table are compared
 * with it, and its keywords are fed to the lookup functions. kLooks and kCreations list just the
 * exceptions, so a code or keyword missing there is expected to have the defaults. A change to the
 * table therefore needs the same change in these lists, and the totals at the end of the first
 * test catch an entry that exists on one side alone.
 */
#include "engine/channels/ChannelClassTable.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>

#include "engine/channels/ChannelClasses.h"
#include "engine/channels/ZoneChannel.h"
#include "engine/scene/ObjectFactory.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

class ChannelClassTableTest : public ModelTest {};

// Every channel keyword of the text format with the code of the class it
// names and the kind it stands for, written out independently of the table.
struct KeywordCase {
    const char* keyword;
    TypeCode code;
    // The kind that a lookup by keyword reports. A channel may be created with another one:
    // targetGeom reports 0 here and is created with 42.
    int32_t kind;
};

// Neither codes nor kinds are unique. The two xOffset keywords share a code and differ by kind,
// scaleX and propagatingScaleX share kind 7 under different codes, and the three smoothScale
// keywords share both. Only the keyword text identifies an entry.
const KeywordCase kKeywords[] = {
    {"rotateX", 0x80024, 1}, {"rotateY", 0x80025, 2}, {"rotateZ", 0x80026, 3},
    {"translateX", 0x8002A, 4}, {"translateY", 0x8002B, 5}, {"translateZ", 0x8002C, 6},
    {"scaleX", 0x80027, 7}, {"scaleY", 0x80028, 8}, {"scaleZ", 0x80029, 9}, {"scale", 0x80019, 10},
    {"propagatingScaleX", 0x80021, 7}, {"propagatingScaleY", 0x80022, 8}, {"propagatingScaleZ", 0x80023, 9},
    {"propagatingScale", 0x80018, 10}, {"focal", 0x80010, 12}, {"hither", 0x80012, 14},
    {"xOffsetA", 0x8001E, 17}, {"xOffsetB", 0x8001E, 18}, {"yOffsetA", 0x8001F, 19}, {"yOffsetB", 0x8001F, 20},
    {"zOffsetA", 0x80020, 21}, {"zOffsetB", 0x80020, 22}, {"kdRed", 0x80016, 23}, {"kdGreen", 0x80015, 24},
    {"kdBlue", 0x80014, 25}, {"taperX", 0x8001A, 26}, {"taperY", 0x8001B, 27}, {"taperZ", 0x8001C, 28},
    {"kdIntensity", 0x80017, 29}, {"jointX", 0x58002F, 30}, {"jointY", 0x58002F, 31}, {"jointZ", 0x58002F, 32},
    {"twistX", 0x58002F, 33}, {"twistY", 0x58002F, 34}, {"twistZ", 0x58002F, 35},
    {"smoothScaleX", 0x38002D, 36}, {"smoothScaleY", 0x38002D, 36}, {"smoothScaleZ", 0x38002D, 36},
    {"camAutoCenterX", 0x8000A, 37}, {"camAutoCenterY", 0x8000B, 38}, {"camAutoScale", 0x8000C, 39},
    {"depthMapSize", 0x8000E, 40}, {"depthMapStrength", 0x8000F, 41}, {"targetGeom", 0x8001D, 0},
    {"geomChan", 0x80011, 43}, {"curve", 0x2180035, 45}, {"handGrasp", 0x80038, 46}, {"thumbGrasp", 0x80039, 47},
    {"handSpread", 0x8003A, 48}, {"deformerPropChan", 0x8003F, 49}, {"waveAmplitude", 0x8004E, 50},
    {"waveFrequency", 0x80044, 51}, {"waveLength", 0x80040, 52}, {"waveStretch", 0x80042, 53},
    {"waveSinusoidal", 0x80045, 54}, {"waveRectangular", 0x80046, 55}, {"waveTriangular", 0x80047, 56},
    {"waveTurbulence", 0x80048, 57}, {"camAutoFocal", 0x80049, 58}, {"liteFalloffStart", 0x8004A, 59},
    {"liteFalloffEnd", 0x8004B, 60}, {"liteAttenStart", 0x8004C, 61}, {"liteAttenuation", 0x8004C, 61},
    {"wavePhase", 0x8004D, 62}, {"waveAmplitudeNoise", 0x80041, 63}, {"waveOffset", 0x8004F, 64},
    {"valueParm", 0x80055, 65}, {"pointAtParm", 0x8005B, 66}, {"liteAttenEnd", 0x8005C, 67},
    {"mtlKdRed", 0x280061, 69}, {"mtlKdGreen", 0x280062, 70}, {"mtlKdBlue", 0x280063, 71},
    {"mtlKsRed", 0x280064, 72}, {"mtlKsGreen", 0x280065, 73}, {"mtlKsBlue", 0x280066, 74},
    {"mtlKaRed", 0x280067, 75}, {"mtlKaGreen", 0x280068, 76}, {"mtlKaBlue", 0x280069, 77},
    {"mtlTexRed", 0x28006A, 78}, {"mtlTexGreen", 0x28006B, 79}, {"mtlTexBlue", 0x28006C, 80},
    {"mtlRflRed", 0x28006D, 81}, {"mtlRflGreen", 0x28006E, 82}, {"mtlRflBlue", 0x28006F, 83},
    {"mtlNs", 0x280070, 84}, {"mtlBumpStrength", 0x280071, 85}, {"mtlRflStrength", 0x280072, 86},
    {"mtlTMin", 0x280073, 87}, {"mtlTMax", 0x280074, 88}, {"mtlTExpo", 0x280075, 89},
};

// Codes whose dial colour, step or display scale differ from the base
// (0xFFFFFFFF, 0.01, 1.0).
struct LookCase {
    TypeCode code;
    uint32_t colour;
    float step;
    // Compared exactly, as the step is, so the literals must be the same float values that the
    // classes return.
    float displayScale;
};

// Look does not follow from the family name: the overall propagating scale has the colour of the
// plain scales, while its X, Y and Z versions keep the base colour and share just the step and
// display scale.
const LookCase kLooks[] = {
    {0x80024, 0xFFFFFF90, 0.15f, 1.0f},     {0x80025, 0xFFFFFF90, 0.15f, 1.0f},
    {0x80026, 0xFFFFFF90, 0.15f, 1.0f},     {0x8002A, 0xFFFFC07F, 0.0001f, 1.0f},
    {0x8002B, 0xFFFFC07F, 0.0001f, 1.0f},   {0x8002C, 0xFFFFC07F, 0.0001f, 1.0f},
    {0x80027, 0xFFA0FFA0, 0.001f, 100.0f},  {0x80028, 0xFFA0FFA0, 0.001f, 100.0f},
    {0x80029, 0xFFA0FFA0, 0.001f, 100.0f},  {0x80019, 0xFFA0FFA0, 0.001f, 100.0f},
    {0x80018, 0xFFA0FFA0, 0.001f, 100.0f},  {0x80021, 0xFFFFFFFF, 0.001f, 100.0f},
    {0x80022, 0xFFFFFFFF, 0.001f, 100.0f},  {0x80023, 0xFFFFFFFF, 0.001f, 100.0f},
    {0x8001A, 0xFFFFFFFF, 0.01f, 10.0f},    {0x8001B, 0xFFFFFFFF, 0.01f, 10.0f},
    {0x8001C, 0xFFFFFFFF, 0.01f, 10.0f},    {0x80017, 0xFFFFFFFF, 0.01f, 100.0f},
};

// The codes that name no block.
const TypeCode kWithoutKeyword[] = {0x80008, 0x80009, 0x8000D, 0x80013, 0x80060, 0x1180033};

// Walks the table once and checks for each row the lookup by code, the object the factory makes,
// the keywords and the dial look. The sets and counters filled on the way are compared with the
// expected totals after the loop.
TEST_F(ChannelClassTableTest, EveryCodeRoundTripsThroughTheFactory) {
    std::map<TypeCode, std::map<std::string, int32_t>> expectedKeywords;
    for (const KeywordCase& k : kKeywords) expectedKeywords[k.code][k.keyword] = k.kind;
    std::map<TypeCode, LookCase> looks;
    for (const LookCase& l : kLooks) looks[l.code] = l;
    const std::set<TypeCode> silent(std::begin(kWithoutKeyword), std::end(kWithoutKeyword));

    std::set<TypeCode> codes;
    int32_t keywordCount = 0;
    for (const ChannelClassInfo& row : ChannelClassTable()) {
        SCOPED_TRACE(testing::Message() << std::hex << "code 0x" << row.code << " " << row.className);
        // insert reports false for a code that is already there, so two rows with one code fail
        // here.
        EXPECT_TRUE(codes.insert(row.code).second);
        EXPECT_TRUE(IsKindOf(row.code, kChannelFamily));
        // Compares addresses: the lookup has to hand out the table's own row, because channels
        // keep a pointer to it in classInfo.
        EXPECT_EQ(FindChannelClass(row.code), &row);

        std::unique_ptr<SceneObject> made(CreateObjectByType(row.code, nullptr, nullptr));
        auto* channel = dynamic_cast<Channel*>(made.get());
        // ASSERT, since the lines below dereference the pointer.
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->typeCode, row.code);
        EXPECT_EQ(channel->classInfo, &row);
        // The mangled class name holds the table's class name.
        EXPECT_NE(std::string(typeid(*channel).name()).find(row.className), std::string::npos)
            << typeid(*channel).name();

        std::map<std::string, int32_t> keywords;
        for (int32_t i = 0; i < row.keywordCount; ++i) keywords[row.keywords[i].text] = row.keywords[i].kind;
        keywordCount += row.keywordCount;
        // For a code without keywords, operator[] creates an empty map, which equals the empty map
        // built from the row. Such codes need no special case here.
        EXPECT_EQ(keywords, expectedKeywords[row.code]);
        EXPECT_EQ(row.keywordCount == 0, silent.count(row.code) == 1);

        const auto look = looks.find(row.code);
        // A code that is not in kLooks must show the base look of white, step 0.01 and scale 1.
        const LookCase want = look != looks.end() ? look->second : LookCase{row.code, 0xFFFFFFFF, 0.01f, 1.0f};
        EXPECT_EQ(channel->displayColour, want.colour);
        EXPECT_EQ(channel->StepSize(), want.step);
        EXPECT_EQ(channel->DisplayScale(), want.displayScale);
    }
    EXPECT_EQ(codes.size(), static_cast<size_t>(kChannelClassCount));
    EXPECT_EQ(keywordCount, kChannelKeywordCount);
    // The loop starts from table rows, so it would not notice a listed keyword whose code has no
    // row. Equal totals rule that out.
    EXPECT_EQ(std::size(kKeywords), static_cast<size_t>(kChannelKeywordCount));
}

TEST_F(ChannelClassTableTest, KeywordLookupIsExactAndKindsChooseTheWrittenKeyword) {
    for (const KeywordCase& k : kKeywords) {
        // Starts at a value that neither a hit nor a miss produces, so an output that is not
        // written shows up.
        int32_t kind = -2;
        const ChannelClassInfo* row = FindChannelClassByKeyword(k.keyword, &kind);
        ASSERT_NE(row, nullptr) << k.keyword;
        EXPECT_EQ(row->code, k.code) << k.keyword;
        EXPECT_EQ(kind, k.kind) << k.keyword;
    }
    // Case, a trailing blank and a shortened word all count as different texts. A miss must also
    // overwrite kind with -1, which is why it starts at 0.
    for (const char* other : {"RotateX", "rotatex", "rotateX ", "", "liteAtten", "channel"}) {
        int32_t kind = 0;
        EXPECT_EQ(FindChannelClassByKeyword(other, &kind), nullptr) << other;
        EXPECT_EQ(kind, -1) << other;
    }
    // Going back from kind to text needs the row as well, since a row can hold several keywords:
    // 19 and 20 pick between the two yOffset texts.
    const ChannelClassInfo& offset = *FindChannelClass(0x8001F);
    EXPECT_STREQ(ChannelKeywordForKind(offset, 19), "yOffsetA");
    EXPECT_STREQ(ChannelKeywordForKind(offset, 20), "yOffsetB");
    // Two keywords of this row carry kind 61. The first one in the row is returned, so
    // liteAttenuation can be looked up but is not the text given back for the kind.
    EXPECT_STREQ(ChannelKeywordForKind(*FindChannelClass(0x8004C), 61), "liteAttenStart");
    EXPECT_STREQ(ChannelKeywordForKind(*FindChannelClass(0x58002F), 34), "twistY");
    // A row without keywords gives null for a kind even though channels of that class exist.
    EXPECT_EQ(ChannelKeywordForKind(*FindChannelClass(0x80009), 11), nullptr);
    EXPECT_EQ(FindChannelClass(0x80043), nullptr);
    EXPECT_EQ(FindChannelClass(kCameraCode), nullptr);
}

TEST_F(ChannelClassTableTest, MaterialTestIsExactWhereTheFamilyTestIsNot) {
    // The smooth-scale code holds every bit of the material family.
    EXPECT_TRUE(IsKindOf(kSmoothScaleChannelCode, kMaterialChannelFamily));
    // A test on family bits cannot tell the two apart, so code that needs material channels has to
    // use the exact test.
    EXPECT_FALSE(IsMaterialChannelCode(kSmoothScaleChannelCode));
    for (const ChannelClassInfo& row : ChannelClassTable()) {
        // Both ends belong to the range, 0x280061 and 0x280075. The family column of the row must
        // agree with the code range.
        const bool material = row.code >= 0x280061 && row.code <= 0x280075;
        EXPECT_EQ(IsMaterialChannelCode(row.code), material) << std::hex << row.code;
        EXPECT_EQ(row.family == ChannelFamily::Material, material) << std::hex << row.code;
    }
    // The direct neighbours of the range on both sides, to catch a bound that is off by one.
    EXPECT_FALSE(IsMaterialChannelCode(0x280060));
    EXPECT_FALSE(IsMaterialChannelCode(0x280076));
}

TEST_F(ChannelClassTableTest, JointChannelsStartWithTheirAnglesAndFactors) {
    // Made by the factory without a scene or Init, so the numbers below are what the constructor
    // itself leaves.
    std::unique_ptr<SceneObject> made(CreateObjectByType(kJointChannelCode, nullptr, nullptr));
    auto* joint = dynamic_cast<JointChannel*>(made.get());
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->jointMult, 1.0f);
    EXPECT_EQ(joint->twistEnd, 0.1f);
    float a = 0, b = 0, c = 0, d = 0;
    joint->GetAngles(&a, &b, &c, &d);
    EXPECT_EQ(a, 270.0f);
    EXPECT_EQ(b, 180.0f);
    EXPECT_EQ(c, 90.0f);
    EXPECT_EQ(d, 0.0f);
}

// The creation columns of the keywords that differ from Init with flags 0,
// written out independently of the table.
struct CreationCase {
    // Matched by text against kKeywords. A keyword that is not listed is expected to have flags 0,
    // the Init set-up, its own kind and axis 0.
    const char* keyword;
    uint32_t initialFlags;
    ChannelSetUp setUp;
    int32_t createdKind;
    // Tells the smoothScale keywords apart: they share code and kind 36, so 0, 1 or 2 here is what
    // separates X, Y and Z.
    int32_t axis;
};

const CreationCase kCreations[] = {
    {"xOffsetA", 0x1, ChannelSetUp::Init, 17, 0},       {"xOffsetB", 0x1, ChannelSetUp::Init, 18, 0},
    {"yOffsetA", 0x1, ChannelSetUp::Init, 19, 0},       {"yOffsetB", 0x1, ChannelSetUp::Init, 20, 0},
    {"zOffsetA", 0x1, ChannelSetUp::Init, 21, 0},       {"zOffsetB", 0x1, ChannelSetUp::Init, 22, 0},
    {"jointX", 0x1, ChannelSetUp::Joint, 30, 0},        {"jointY", 0x1, ChannelSetUp::Joint, 31, 0},
    {"jointZ", 0x1, ChannelSetUp::Joint, 32, 0},        {"twistX", 0x1, ChannelSetUp::Joint, 33, 0},
    {"twistY", 0x1, ChannelSetUp::Joint, 34, 0},        {"twistZ", 0x1, ChannelSetUp::Joint, 35, 0},
    {"smoothScaleX", 0x1, ChannelSetUp::SmoothScale, 36, 0},
    {"smoothScaleY", 0x1, ChannelSetUp::SmoothScale, 36, 1},
    {"smoothScaleZ", 0x1, ChannelSetUp::SmoothScale, 36, 2},
    {"targetGeom", 0, ChannelSetUp::MorphTarget, 42, 0},
    {"geomChan", 0x1, ChannelSetUp::KeyZeroConstant, 43, 0},
    {"curve", 0, ChannelSetUp::Curve, 45, 0},
    {"pointAtParm", 0, ChannelSetUp::PointAtLink, 66, 0},
};

TEST_F(ChannelClassTableTest, CreationColumnsOfEveryKeyword) {
    for (const KeywordCase& k : kKeywords) {
        // Stays null for an ordinary keyword, and the conditionals below then fall back to the
        // defaults.
        const CreationCase* special = nullptr;
        for (const CreationCase& c : kCreations)
            if (std::string(c.keyword) == k.keyword) special = &c;
        const ChannelClassInfo* row = nullptr;
        const ChannelKeyword* entry = FindChannelKeyword(k.keyword, &row);
        ASSERT_NE(entry, nullptr) << k.keyword;
        ASSERT_NE(row, nullptr) << k.keyword;
        EXPECT_EQ(row->code, k.code) << k.keyword;
        EXPECT_EQ(entry->kind, k.kind) << k.keyword;
        EXPECT_EQ(entry->initialFlags, special ? special->initialFlags : 0u) << k.keyword;
        EXPECT_EQ(entry->setUp, special ? special->setUp : ChannelSetUp::Init) << k.keyword;
        // CreatedKind must give the keyword's own kind unless the entry overrides it. Of the
        // listed keywords targetGeom is the one where the two differ, 42 against 0.
        EXPECT_EQ(entry->CreatedKind(), special ? special->createdKind : k.kind) << k.keyword;
        EXPECT_EQ(entry->axis, special ? special->axis : 0) << k.keyword;
    }
    const ChannelClassInfo* row = nullptr;
    EXPECT_EQ(FindChannelKeyword("rotatex", &row), nullptr);
    EXPECT_EQ(row, nullptr);
    // A null text is a plain miss and not an error.
    EXPECT_EQ(FindChannelKeyword(nullptr, &row), nullptr);
}

// Each keyword of the table finds the first row and entry that hold it, and
// texts next to a keyword (cut, longer, changed in one letter) find nothing.
TEST_F(ChannelClassTableTest, KeywordLookupFindsTheTablesFirstEntry) {
    for (const ChannelClassInfo& info : ChannelClassTable()) {
        for (int32_t i = 0; i < info.keywordCount; ++i) {
            const char* text = info.keywords[i].text;
            const ChannelKeyword* first = nullptr;
            const ChannelClassInfo* firstRow = nullptr;
            // A slow search in table order that serves as the reference. Once first is set, the
            // inner condition stops the remaining rows from replacing it, so the earliest entry
            // wins.
            for (const ChannelClassInfo& r : ChannelClassTable())
                for (int32_t k = 0; k < r.keywordCount && !first; ++k)
                    if (std::string(r.keywords[k].text) == text) {
                        first = &r.keywords[k];
                        firstRow = &r;
                    }
            const ChannelClassInfo* row = nullptr;
            // Addresses are compared, so a keyword that occurred twice would have to resolve to
            // its earlier entry.
            EXPECT_EQ(FindChannelKeyword(text, &row), first) << text;
            EXPECT_EQ(row, firstRow) << text;
        }
    }
    const char* const others[] = {"", "rotate", "rotateXX", "rotateW", "a", "zzz", "mtlTExp", "curves", " curve"};
    for (const char* text : others) {
        // Starts at a real row, so that the check below proves that a miss clears the output.
        const ChannelClassInfo* row = &ChannelClassTable()[0];
        EXPECT_EQ(FindChannelKeyword(text, &row), nullptr) << '"' << text << '"';
        EXPECT_EQ(row, nullptr) << '"' << text << '"';
    }
}

TEST_F(ChannelClassTableTest, KindForKeyword) {
    for (const KeywordCase& k : kKeywords) EXPECT_EQ(ChannelKindForKeyword(k.keyword), k.kind) << k.keyword;
    const struct {
        const char* label;
        const char* text;
        int32_t kind;
    } cases[] = {
        {"rotateX", "rotateX", 1},
        {"pointAtParm", "pointAtParm", 66},
        {"last material keyword", "mtlTExpo", 89},
        {"morph keyword reads as 0", "targetGeom", 0},
        {"smooth-scale keywords share a kind", "smoothScaleY", 36},
        {"propagating scale reads as scale", "propagatingScale", 10},
        {"attenuation reads as its start", "liteAttenuation", 61},
        {"upper-case first letter", "RotateX", -1},
        {"all lower case", "rotatex", -1},
        {"trailing blank", "rotateX ", -1},
        {"leading blank", " rotateX", -1},
        {"prefix of a keyword", "rotate", -1},
        {"empty text", "", -1},
        {"no text", nullptr, -1},
    };
    // A miss, including a null text, is -1, which keeps it apart from targetGeom, a true hit whose
    // kind is 0.
    for (const auto& c : cases) EXPECT_EQ(ChannelKindForKeyword(c.text), c.kind) << c.label;
    // Kinds that belong to no keyword.
    std::set<int32_t> kinds;
    for (const KeywordCase& k : kKeywords) kinds.insert(ChannelKindForKeyword(k.keyword));
    // 42 is missing because targetGeom reports 0 and gets 42 at creation. 11, 13 and 15 go with
    // the classes 0x80009, 0x80008 and 0x80013, which have no keyword.
    for (int32_t unused : {11, 13, 15, 16, 42, 44, 68}) EXPECT_EQ(kinds.count(unused), 0u) << unused;
}

}  // namespace
