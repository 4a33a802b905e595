/*
 * Checks PathSpec, a fixed path buffer with a valid byte beside it. Set picks one of three sources
 * from its argument: a text with a separator is taken as it is, a bare name is placed beside the
 * executable, and null makes a temporary file. The other operations split the stored path, change
 * one part and compose it again. The tests mainly pin the limit of 259 characters and what a
 * failure leaves behind, which for most operations is the old path.
 */
#include "engine/port/PathSpec.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/Win32FolderTesting.h"
#include "tests/base/CaseLocale.h"
#include "tests/engine/port/PortFilesFixture.h"

namespace {

using PathSpecTest = PortFilesTest;

// Drops whatever Set reports, so a test that depends on the path being accepted has to look at
// valid or path itself.
PathSpec Spec(const std::string& path) {
    PathSpec spec;
    spec.Set(path.c_str());
    return spec;
}

TEST_F(PathSpecTest, SetChoosesByTheText) {
    struct Case {
        const char* text;
        bool valid;
        std::string path;
    };
    // Either kind of slash counts as a separator, so "relative/with.slash" stays relative and
    // keeps its slash. "settings.ini" has none and gets the module's folder.
    const Case cases[] = {
        {"C:\\Voriz\\Runtime\\x.obj", true, "C:\\Voriz\\Runtime\\x.obj"},
        {"relative/with.slash", true, "relative/with.slash"},
        {"settings.ini", true, "T:\\App\\settings.ini"},  // beside the executable
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PathSpec spec;
        spec.Set(c.text);
        EXPECT_EQ(spec.valid, c.valid);
        EXPECT_EQ(std::string(spec.path), c.path);
    }
    // A text with a separator that does not fit is refused, not copied.
    PathSpec spec;
    // 3 + 257 = 260 characters, one more than fits; the 256 below give 259, the longest accepted.
    spec.Set(("C:\\" + std::string(257, 'x')).c_str());
    EXPECT_EQ(spec.valid, 0);
    EXPECT_STREQ(spec.path, "");
    spec.Set(("C:\\" + std::string(256, 'x')).c_str());  // 259 characters
    EXPECT_EQ(spec.valid, 1);
    // Assign answers without touching the valid byte.
    spec.valid = 0;
    EXPECT_TRUE(spec.Assign("C:\\a\\b"));
    EXPECT_EQ(spec.valid, 0);
    EXPECT_STREQ(spec.path, "C:\\a\\b");
}

// Two calls in a row must give different names, and the file must already exist when Set returns.
TEST_F(PathSpecTest, NullMakesANewTemporaryFile) {
    PathSpec first, second;
    first.Set(nullptr);
    second.Set(nullptr);
    ASSERT_EQ(first.valid, 1);
    ASSERT_EQ(second.valid, 1);
    EXPECT_NE(std::string(first.path), std::string(second.path));
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(std::string(first.path).rfind("T:\\Temp\\PB", 0), 0u);
    EXPECT_NE(GetFileAttributesA(first.path), INVALID_FILE_ATTRIBUTES);  // the file exists
    // A missing temporary folder fails and keeps the old path.
    Win32SetTempPath(folder_.Win("NoTemp").c_str());
    PathSpec keep = Spec("C:\\old\\path.txt");
    EXPECT_FALSE(keep.SetTempFile());
    EXPECT_STREQ(keep.path, "C:\\old\\path.txt");
}

// A null name gives the path of the module itself, and a name replaces the module's file name.
// "T:\App\" has 7 characters, so 252 more reach 259 and 253 overflow.
TEST_F(PathSpecTest, ModuleFolderNamesAtTheLimit) {
    PathSpec spec = Spec("C:\\old\\path.txt");
    ASSERT_TRUE(spec.SetInModuleFolder(nullptr));
    EXPECT_STREQ(spec.path, "T:\\App\\host.exe");
    // "T:" + "\App\" leaves room for 252 characters of name.
    ASSERT_TRUE(spec.SetInModuleFolder(std::string(252, 'n').c_str()));
    EXPECT_EQ(std::string(spec.path), "T:\\App\\" + std::string(252, 'n'));
    // The successful call above replaced the path, so a known one is set again to show that the
    // failures leave it alone.
    spec = Spec("C:\\old\\path.txt");
    EXPECT_FALSE(spec.SetInModuleFolder(std::string(253, 'n').c_str()));
    EXPECT_STREQ(spec.path, "C:\\old\\path.txt");
    // 259 characters would pass as a whole path, but with the folder in front they come to 266.
    EXPECT_FALSE(spec.SetInModuleFolder(std::string(259, 'n').c_str()));
    EXPECT_STREQ(spec.path, "C:\\old\\path.txt");
    EXPECT_FALSE(spec.SetInModuleFolder(""));
    EXPECT_STREQ(spec.path, "C:\\old\\path.txt");
}

TEST_F(PathSpecTest, ComposingOperations) {
    struct Case {
        const char* label;
        std::string before;
        // A plain function pointer is enough because the lambdas capture nothing. They receive the
        // spec by reference, so the loop can compare the path afterwards.
        bool (*operation)(PathSpec&);
        bool result;
        std::string after;
    };
    // The file name survives a change of folder: ToParentFolder takes out the last folder, and
    // AppendFolder puts one in just before the name. At the root there is no folder left to take
    // out, so the call fails.
    const Case cases[] = {
        {"parent of a deep folder", "C:\\a\\b\\file.txt", [](PathSpec& s) { return s.ToParentFolder(); }, true,
         "C:\\a\\file.txt"},
        {"parent of a one-level folder", "C:\\a\\file.txt", [](PathSpec& s) { return s.ToParentFolder(); }, true,
         "C:\\file.txt"},
        {"parent of the root fails", "C:\\file.txt", [](PathSpec& s) { return s.ToParentFolder(); }, false,
         "C:\\file.txt"},
        {"append a folder", "C:\\a\\file.txt", [](PathSpec& s) { return s.AppendFolder("sub"); }, true,
         "C:\\a\\sub\\file.txt"},
        {"append an empty name fails", "C:\\a\\file.txt", [](PathSpec& s) { return s.AppendFolder(""); }, false,
         "C:\\a\\file.txt"},
        {"new file name", "C:\\a\\file.txt", [](PathSpec& s) { return s.SetFileName("other.obj"); }, true,
         "C:\\a\\other.obj"},
        {"null file name fails", "C:\\a\\file.txt", [](PathSpec& s) { return s.SetFileName(nullptr); }, false,
         "C:\\a\\file.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PathSpec spec = Spec(c.before);
        EXPECT_EQ(c.operation(spec), c.result);
        EXPECT_EQ(std::string(spec.path), c.after);
    }
}

TEST_F(PathSpecTest, TooLongCompositionsKeepTheOldPath) {
    const std::string base = "C:\\" + std::string(240, 'd') + "\\f.txt";  // 249 characters
    PathSpec spec = Spec(base);
    // The folder and its separator add 11 characters: 249 + 11 = 260, one too many.
    EXPECT_FALSE(spec.AppendFolder(std::string(10, 's').c_str()));
    EXPECT_EQ(std::string(spec.path), base);
    // Without "f.txt" 244 characters remain, and 244 + 20 = 264 is over the limit.
    EXPECT_FALSE(spec.SetFileName(std::string(20, 'n').c_str()));
    EXPECT_EQ(std::string(spec.path), base);
    // A one-letter folder adds 2 characters, 249 + 2 = 251, which also shows that the refusals
    // above left the spec usable.
    EXPECT_TRUE(spec.AppendFolder("s"));
    EXPECT_EQ(std::string(spec.path).size(), 251u);
    // MakeFromParts alone empties the path.
    EXPECT_FALSE(spec.MakeFromParts("C:", std::string(200, 'x').c_str(), std::string(60, 'y').c_str(), ".z"));
    EXPECT_STREQ(spec.path, "");
}

TEST_F(PathSpecTest, SplitCopyAndCompare) {
    PathSpec spec = Spec("C:\\dir\\name.tar.gz");
    PathParts parts;
    // The four parts together give the whole path again: the folder keeps both its separators, the
    // extension keeps its dot, and just the last dot splits the name.
    ASSERT_TRUE(spec.Split(&parts));
    EXPECT_STREQ(parts.drive, "C:");
    EXPECT_STREQ(parts.folder, "\\dir\\");
    EXPECT_STREQ(parts.name, "name.tar");
    EXPECT_STREQ(parts.extension, ".gz");
    EXPECT_FALSE(spec.Split(nullptr));

    PathSpec copy;
    copy.CopyConstruct(&spec);
    EXPECT_EQ(copy.valid, 1);
    EXPECT_STREQ(copy.path, spec.path);
    // Copying from null does not keep the earlier copy; it leaves an empty, invalid spec, which
    // the comparison further down uses.
    copy.CopyConstruct(nullptr);
    EXPECT_EQ(copy.valid, 0);
    EXPECT_STREQ(copy.path, "");
    EXPECT_FALSE(copy.SetFromPath(nullptr));

    char name[16];
    ASSERT_TRUE(spec.GetFileName(name, sizeof name));
    EXPECT_STREQ(name, "name.tar.gz");
    EXPECT_FALSE(spec.GetFileName(name, 11));  // 11 characters need 12 bytes
    EXPECT_TRUE(spec.GetFileName(name, 12));

    PathSpec upper = Spec("c:\\DIR\\NAME.TAR.GZ");
    EXPECT_TRUE(spec.EqualsNoCase(&upper));
    EXPECT_TRUE(spec.MatchesNoCase(upper));
    EXPECT_FALSE(spec.EqualsNoCase(nullptr));
    // The text still matches. Clearing the valid byte alone is enough to make the comparison fail.
    upper.valid = 0;
    EXPECT_FALSE(spec.EqualsNoCase(&upper));
    EXPECT_FALSE(spec.EqualsNoCase(&copy));
    // The length leaves out the terminator: 259 characters are accepted and 260 are not.
    EXPECT_TRUE(PathSpec::IsValidLength(std::string(259, 'x').c_str()));
    EXPECT_FALSE(PathSpec::IsValidLength(std::string(260, 'x').c_str()));
    EXPECT_FALSE(PathSpec::IsValidLength(nullptr));
}

// Paths equal ignoring ASCII case alone, whatever locale the process has
// set: under a Turkish one "I" is no capital of "i" and an I with a dot
// ('\xDD') folds to "i"; under a Latin-1 one "\xC4" folds to "\xE4".
TEST_F(PathSpecTest, PathsMatchIgnoringASCIICaseAlone) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    // The byte \xC4 matches itself in the second row while the ASCII letters around it fold, but
    // it does not match \xE4. The last row guards against accepting a path that merely begins with
    // the other.
    const Case cases[] = {
        {"C:\\Voriz\\SKIN.TIF", "c:\\voriz\\skin.tif", true},
        {"C:\\Voriz\\\xC4.obj", "C:\\VORIZ\\\xC4.OBJ", true},
        {"C:\\Voriz\\\xDD.obj", "C:\\Voriz\\i.obj", false},
        {"C:\\Voriz\\\xC4.obj", "C:\\Voriz\\\xE4.obj", false},
        {"C:\\Voriz\\a.obj", "C:\\Voriz\\a.obj2", false},
    };
    // The whole table runs again under each locale the helper sets, and in both directions, so a
    // comparison that folds one side differently would show.
    ForEachCaseLocale([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.a) + " / " + c.b);
            const PathSpec a = Spec(c.a), b = Spec(c.b);
            EXPECT_EQ(a.MatchesNoCase(b), c.equal);
            EXPECT_EQ(b.MatchesNoCase(a), c.equal);
        }
    });
}

}  // namespace
