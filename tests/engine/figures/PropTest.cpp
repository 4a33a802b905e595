/*
 * Checks the behaviour that plain props share: creation by type code, defaults, material list,
 * fixed legacy material values, choice of resource file and reading of parameter words. Props are
 * made by the object factory without a scene or owner and are released by the test. Most tests run
 * a table of cases and build a fresh prop, stream or set of flags for each, so a case does not
 * depend on the one before it. The resource file test also changes process-wide state, namely the
 * current file and the default file, and therefore sets both before each call.
 */
#include "engine/figures/Prop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/fileio/FileIoState.h"
#include "engine/math/MaterialRecord.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "platform/toolbox/ToolboxResources.h"
#include "tests/engine/figures/PropTestSupport.h"
#include "tests/engine/scene/SceneTestSupport.h"
#include "tests/platform/toolbox/TempFolder.h"

namespace {

class PropTest : public ModelTest {
protected:
    // The caller owns the prop. The cast is unchecked, so the code passed in must name a kind of
    // prop. EXPECT_NE is used because the fatal ASSERT macros cannot be used in a function that
    // returns a value.
    std::unique_ptr<Prop> NewProp(TypeCode code = kPropCode) {
        SceneObject* made = CreateObjectByType(code, nullptr, nullptr);
        EXPECT_NE(made, nullptr);
        return std::unique_ptr<Prop>(static_cast<Prop*>(made));
    }
};

TEST_F(PropTest, FamilyCodeMakesAPlainProp) {
    for (TypeCode code : {kPropFamily, kPropCode}) {
        std::unique_ptr<Prop> prop = NewProp(code);
        EXPECT_EQ(prop->GetTypeCode(), kPropCode) << std::hex << code;
        EXPECT_TRUE(prop->IsKind(kPropFamily));
    }
}

TEST_F(PropTest, DefaultsAndOwnMaterials) {
    std::unique_ptr<Prop> prop = NewProp();
    // Set to a value other than the default, so the reset is visible. The saved flags show that
    // InitDefaults adds one bit and keeps the others.
    prop->smartParent = 1;
    const uint32_t before = prop->flags;
    prop->InitDefaults();
    EXPECT_EQ(prop->flags, before | kActorCustomMaterial);
    EXPECT_EQ(prop->smartParent, 0);
    EXPECT_EQ(prop->materials, nullptr);
    EXPECT_EQ(prop->GetMaterialList(), nullptr);
    prop->flags &= ~kActorCustomMaterial;
    EXPECT_EQ(prop->GetMaterialList(), nullptr);

    // Given materials, the list is the own one whatever the flag says.
    MaterialRecord* record = CreateMaterialRecord();
    ASSERT_NE(record, nullptr);
    prop->materials = record;
    EXPECT_EQ(prop->GetMaterialList(), record);
    prop->flags |= kActorCustomMaterial;
    EXPECT_EQ(prop->GetMaterialList(), record);
    // Set-up again releases the records it drops (the leak checker of the
    // sanitizer pass watches this).
    prop->InitDefaults();
    EXPECT_EQ(prop->GetMaterialList(), nullptr);
}

TEST_F(PropTest, LegacyMaterialValuesAreConstants) {
    std::unique_ptr<Prop> prop = NewProp();
    // These setters must have no effect: the getters below still report 1 for each colour part, 10
    // for the exponent and 1 for the strength.
    prop->SetLegacyColor1(0.1f, 0.2f, 0.3f);
    prop->SetLegacyExponent(3.0f);
    prop->SetLegacyStrength(0.5f);
    using Getter = float* (Prop::*)(float*, float*, float*) const;
    for (Getter get : {&Prop::GetLegacyColor1, &Prop::GetLegacyColor2, &Prop::GetLegacyColor3}) {
        float r = 0.0f, g = 0.0f, b = 0.0f;
        // A getter returns its first argument, and the zeros set before the call prove that all
        // three parts are written.
        EXPECT_EQ(((*prop).*get)(&r, &g, &b), &r);
        EXPECT_EQ(r, 1.0f);
        EXPECT_EQ(g, 1.0f);
        EXPECT_EQ(b, 1.0f);
    }
    EXPECT_EQ(prop->GetLegacyExponent(), 10.0f);
    EXPECT_EQ(prop->GetLegacyStrength(), 1.0f);
}

TEST_F(PropTest, ResourceFileIsTheOwnElseTheDefault) {
    TempFolder folder;
    int16_t files[3];
    for (int i = 0; i < 3; ++i) {
        const std::string path = folder.Path("file" + std::to_string(i) + ".rsr");
        // The file has to exist before it can be opened, so it is created first.
        ToolboxCreateResourceFile(LengthPrefixedName(path));
        files[i] = ToolboxOpenResourceFile(LengthPrefixedName(path));
        ASSERT_GE(files[i], 0);
    }
    // The third file is neither the prop's nor the default. It is made current before each case,
    // so a failed UseResourceFile can be seen to leave the current file alone.
    const int16_t own = files[0], fallback = files[1], unrelated = files[2];
    struct Case {
        const char* label;
        int16_t own;
        int16_t fallback;
        bool used;
        int16_t current;
    };
    // The prop's own file wins even if a default exists. "No file" is written with a different
    // constant on each side: kNoResourceFile for the prop, kNoResourceFileRef for the default.
    const Case cases[] = {
        {"own file", own, fallback, true, own},
        {"own file without default", own, kNoResourceFileRef, true, own},
        {"default file", kNoResourceFile, fallback, true, fallback},
        {"none", kNoResourceFile, kNoResourceFileRef, false, unrelated},
    };
    for (const Case& k : cases) {
        std::unique_ptr<Prop> prop = NewProp();
        prop->InitDefaults();
        prop->resourceFile = k.own;
        GetFileIoState().CurrentResourceFile.reference = k.fallback;
        ToolboxUseResourceFile(unrelated);
        EXPECT_EQ(prop->UseResourceFile(), k.used ? 0 : -1) << k.label;
        EXPECT_EQ(ToolboxCurrentResourceFile(), k.current) << k.label;
    }
    for (int16_t file : files) ToolboxCloseResourceFile(file);
}

TEST_F(PropTest, ReadStreamWord) {
    struct Case {
        const char* label;
        std::string input;
        int32_t result;
        std::string word;
        std::string rest;
    };
    // Longer than the buffer holds. The result has 31 characters plus the terminator, and the
    // other 9 are consumed as well, so the rest starts at " z" and not in the middle of the word.
    const std::string longWord(40, 'w');
    // A result of -1 means that the stream ended, not that the word is empty: "xy" gives -1 and
    // still fills in the word. The character that ends a word stays in the stream. Strings with a
    // NUL inside are built with a length, as the plain constructor would stop at it.
    const Case cases[] = {
        {"spaces skipped, tab kept, space pushed back", "  ab\tc d", 0, "ab\tc", " d"},
        {"end of stream", "xy", -1, "xy", ""},
        {"empty stream", "", -1, "", ""},
        {"a leading tab is not skipped", "\tab\n", 0, "\tab", "\n"},
        {"line feed ends the word", "ab\ncd", 0, "ab", "\ncd"},
        {"carriage return ends the word", "ab\rcd", 0, "ab", "\rcd"},
        {"NUL ends the word", std::string("ab\0cd", 5), 0, "ab", std::string("\0cd", 3)},
        {"nothing before the line end", "   \nx", 0, "", "\nx"},
        {"a long word is cut to 31", longWord + " z", 0, std::string(31, 'w'), " z"},
        {"a long word at the end", longWord, -1, std::string(31, 'w'), ""},
    };
    for (const Case& k : cases) {
        StringStream stream(k.input);
        // Eight extra bytes filled with '#' behind the real buffer make an overrun visible.
        char word[kStreamWordBytes + 8];
        std::memset(word, '#', sizeof word);
        EXPECT_EQ(ReadStreamWord(&stream, word), k.result) << k.label;
        EXPECT_EQ(std::string(word), k.word) << k.label;
        EXPECT_EQ(word[kStreamWordBytes], '#') << k.label;  // nothing written past the buffer
        EXPECT_EQ(stream.Rest(), k.rest) << k.label;
    }
    StringStream stream("ab");
    char word[kStreamWordBytes];
    // Either null argument gives -1 before anything is read, so the stream still holds "ab"
    // afterwards.
    EXPECT_EQ(ReadStreamWord(nullptr, word), -1);
    EXPECT_EQ(ReadStreamWord(&stream, nullptr), -1);
    EXPECT_EQ(stream.Rest(), "ab");
}

TEST_F(PropTest, ParameterListNeedsItsTokenAndWord) {
    std::unique_ptr<Prop> prop = NewProp();
    prop->InitDefaults();
    struct Case {
        const char* label;
        const char* input;
        const char* rest;
    };
    // The second case has both token and word and still fails, because the word runs into the end
    // of the stream. That matches ReadStreamWord, which answers -1 there even though it has read a
    // word.
    const Case cases[] = {
        {"no token", "   \n\t ", ""},
        {"the word meets the end", "PARMS  word", ""},
        {"no word after the token at the end", "PARMS", ""},
    };
    for (const Case& k : cases) {
        StringStream stream(k.input);
        EXPECT_EQ(prop->ReadParameterList(&stream), -1) << k.label;
        EXPECT_EQ(stream.Rest(), k.rest) << k.label;
    }
    EXPECT_EQ(prop->ReadParameterList(nullptr), -1);
}

TEST_F(PropTest, HelperPropsHidden) {
    Scene scene(nullptr, nullptr);
    // A missing scene counts as "not hidden", so callers may pass null.
    EXPECT_FALSE(HelperPropsHidden(nullptr));
    EXPECT_FALSE(HelperPropsHidden(&scene));
    struct Case {
        const char* label;
        void (*set)(Scene&, uint8_t);
    };
    const Case cases[] = {
        {"custom-rendered display", [](Scene& s, uint8_t on) { s.display.customRenderedDisplay = on; }},
        {"first prop-hiding byte", [](Scene& s, uint8_t on) { s.propHiding[0] = on; }},
        {"second prop-hiding byte", [](Scene& s, uint8_t on) { s.propHiding[1] = on; }},
        {"guide props hidden",
         [](Scene& s, uint8_t on) { s.flags = on ? s.flags | kSceneGuidePropsHidden : s.flags & ~kSceneGuidePropsHidden; }},
    };
    // Each condition hides the props by itself. Switching it off again before the next case shows
    // that none of them depends on another.
    for (const Case& k : cases) {
        k.set(scene, 1);
        EXPECT_TRUE(HelperPropsHidden(&scene)) << k.label;
        k.set(scene, 0);
        EXPECT_FALSE(HelperPropsHidden(&scene)) << k.label;
    }
}

}  // namespace
