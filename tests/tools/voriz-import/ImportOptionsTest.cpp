/*
 * Checks how the command line is read and refused, within the test's own process. Lines that must
 * be refused, and those asking for help, go through VorizImportMain with string streams in place
 * of stdout and stderr, so that status and text can be compared. Lines that must be accepted go to
 * ParseImportOptions, whose result is examined field by field. The fixture lays out a small
 * scratch folder holding a scene, a Voriz folder, an empty folder and a plain file, and the tables
 * of cases build their paths from it. Together the cases fix an order of precedence: a usage error
 * comes before a missing scene, and a missing scene before a bad Voriz folder.
 */
#include "tools/voriz-import/ImportOptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/output/HelpTextTestSupport.h"
#include "tests/tools/voriz-import/ProgramTestSupport.h"
#include "tools/output/EndingSignals.h"
#include "tools/voriz-import/ImportRun.h"

namespace vorizimport {
namespace {

using testing::ScratchFolder;

// GoogleTest builds a new fixture object for each test, so files one test adds to folder_ are not
// shared with the next.
class ImportOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The scene has to exist, or the missing-scene refusal would come first and hide the Voriz
        // folder refusals. Each temporary stream closes its file at the end of its statement, so
        // the content is on disk before a test starts.
        std::ofstream(folder_ / "Scene.pz3") << "{\n}\n";
        std::filesystem::create_directories(folder_ / "Voriz");
        std::ofstream(folder_ / "Voriz" / "VORIZ.EXE");
        // Exists but holds no Voriz.exe, which has to be told apart from a folder that is missing.
        std::filesystem::create_directories(folder_ / "Empty");
        // A regular file where a folder is expected: it is given to -o and --voriz-dir, and used
        // as the parent of a scene path.
        std::ofstream(folder_ / "AFile") << "x";
    }
    // Expected messages are built from this text and compared whole, so folder_'s path must
    // already be absolute and normalised, as the program prints it.
    std::string Path(const std::string& name) const { return (folder_ / name).string(); }

    ScratchFolder folder_;
};

// Command lines refused before anything is loaded: status 2 with a message
// naming the fault; no output on stdout.
TEST_F(ImportOptionsTest, UsageErrorsNameTheFault) {
    const std::string scene = Path("Scene.pz3");
    struct Case {
        const char* label;
        std::vector<std::string> args;
        // Only a fragment, looked for anywhere in stderr. A row may therefore give just the quoted
        // value, such as "not '-3'", where an earlier row has the option's full sentence.
        const char* message;
    };
    // The values sit at the edges of number parsing. "-3" after --start must be read as its value,
    // not as an option; 99999999999 is beyond a 32-bit int (2147483647); "inf" and "nan" are
    // numbers to strtod, so a parser built on it has to refuse them itself.
    const Case cases[] = {
        {"no scene", {"--z-up"}, "no scene file given"},
        {"two scenes", {scene, scene}, "one scene file only"},
        {"unknown long option", {"--frobnicate", scene}, "unknown option '--frobnicate'"},
        {"unknown short option", {"-x", scene}, "unknown option '-x'"},
        {"short options are not bundled", {"-lq", scene}, "unknown option '-lq'"},
        {"value missing at the end", {scene, "--out"}, "--out needs a value"},
        {"value given to a flag", {"--z-up=1", scene}, "--z-up takes no value"},
        {"empty output folder", {"--out=", scene}, "--out needs a folder"},
        {"output is a file", {"-o", Path("AFile"), scene}, "--out '"},
        {"start zero", {"--start", "0", scene}, "--start needs a whole frame number from 1 on, not '0'"},
        {"start negative", {"--start", "-3", scene}, "not '-3'"},
        {"start not whole", {"--start", "1.5", scene}, "not '1.5'"},
        {"start with a blank", {"--start", "2 ", scene}, "not '2 '"},
        {"start too large", {"--start", "99999999999", scene}, "not '99999999999'"},
        {"end not a number", {"--end", "last", scene}, "--end needs a whole frame number"},
        {"reversed range", {"--start", "12", "--end", "10", scene}, "--end 10 lies before --start 12"},
        {"scale zero", {"--scale", "0", scene}, "--scale needs a number above 0, not '0'"},
        {"scale negative", {"--scale", "-2", scene}, "not '-2'"},
        {"scale infinite", {"--scale", "inf", scene}, "not 'inf'"},
        {"scale not a number", {"--scale", "nan", scene}, "not 'nan'"},
        {"scale with a comma", {"--scale", "1,5", scene}, "not '1,5'"},
        {"empty voriz folder", {"--voriz-dir=", scene}, "--voriz-dir needs a folder"},
        {"empty select", {"--select", "", scene}, "--select needs '#N'"},
        {"empty deselect", {"--deselect=", scene}, "--deselect needs '#N'"},
        {"empty module", {"--module", "", scene}, "--module needs a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(VorizImportMain(c.args, out, err, false), kExitUsage);
        // rfind with position 0 can match only at the start, so this asks whether stderr begins
        // with the program's name.
        EXPECT_EQ(err.str().rfind("voriz-import: ", 0), 0u) << err.str();
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        EXPECT_NE(err.str().find("--help"), std::string::npos) << "points at the usage";
        EXPECT_EQ(out.str(), "");
    }
}

// A run refused before it starts: the status, the first line of stderr
// (the only one when the status is 1, with nothing on stdout), and no
// output folder made.
struct RefusalCase {
    const char* label;
    std::vector<std::string> args;
    int status;
    // Includes the closing newline; empty when stderr is to stay empty, as with --help.
    std::string firstLine;
};

// Taking the table by reference keeps its length N in the type; as a plain array parameter it
// would decay to a pointer and the loop over it would not compile.
template <size_t N>
void ExpectRefusals(const RefusalCase (&cases)[N], const std::filesystem::path& folder) {
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(VorizImportMain(c.args, out, err, false), c.status);
        // For "ab\ncd" find gives 2, so 3 characters, "ab\n", are compared. Without a newline npos
        // + 1 wraps to 0 and the result is empty, which is what the --help row expects.
        EXPECT_EQ(err.str().substr(0, err.str().find('\n') + 1), c.firstLine) << err.str();
        // Usage errors add a pointer to --help after the first line, and --help itself fills
        // stdout, so these stricter checks hold for status 1 only.
        if (c.status == kExitFailed) {
            EXPECT_EQ(err.str(), c.firstLine) << "one line";
            EXPECT_EQ(out.str(), "");
        }
        // "New" is the name the rows pass to -o. The rows of a table share one folder, so a "New"
        // left by one row would fail the rows after it too.
        EXPECT_FALSE(std::filesystem::exists(folder / "New"));
    }
}

// A scene that is not there is the run's failure, not a usage error: status
// 1 and a line naming it, as voriz-preview gives them, also for --list, and
// no output folder is made. A usage error elsewhere on the command line is
// still the one reported, and --help still wins.
TEST_F(ImportOptionsTest, AMissingSceneIsStatusOneNamingIt) {
    const std::string missing = Path("Missing.pz3");
    const std::string refusal = "voriz-import: cannot read the scene '" + missing + "': no such file\n";
    // A path below a regular file fails with ENOTDIR rather than ENOENT, yet must read "no such
    // file" as well. In the last row --help follows the missing scene and still wins, so the scene
    // cannot be refused at the moment its argument is read.
    const RefusalCase cases[] = {
        {"alone", {missing}, kExitFailed, refusal},
        {"listed", {"--list", missing}, kExitFailed, refusal},
        {"into a new folder", {"-o", Path("New"), missing}, kExitFailed, refusal},
        {"in a folder that is not there", {Path("Nowhere/Wave.pz3")}, kExitFailed,
         "voriz-import: cannot read the scene '" + Path("Nowhere/Wave.pz3") + "': no such file\n"},
        {"a file taken for a folder", {Path("AFile/Wave.pz3")}, kExitFailed,
         "voriz-import: cannot read the scene '" + Path("AFile/Wave.pz3") + "': no such file\n"},
        {"with a usage error", {"--start", "0", missing}, kExitUsage,
         "voriz-import: --start needs a whole frame number from 1 on, not '0'\n"},
        {"with --help", {missing, "--help"}, kExitWritten, ""},
    };
    ExpectRefusals(cases, folder_.path());
}

// A --voriz-dir that is no Voriz folder is the run's failure, as a missing
// scene is, and as voriz-preview gives it: status 1 and one line naming the
// folder as the engine would be given it (absolute, normalised), also for
// --list, before the module is loaded and with no output folder made. A
// missing scene is said first; a usage error anywhere still wins.
TEST_F(ImportOptionsTest, AVorizDirThatIsNoVorizFolderIsStatusOne) {
    const std::string scene = Path("Scene.pz3");
    // Shared by the row with a trailing '/', whose message must come out without it.
    const std::string nowhere = "voriz-import: cannot use the Voriz folder '" + Path("Nowhere") + "': no such folder\n";
    // The last row puts the usage error after the bad folder, so the folder may be judged only
    // once the whole line has been read.
    const RefusalCase cases[] = {
        {"missing", {"--voriz-dir", Path("Nowhere"), scene}, kExitFailed, nowhere},
        {"missing, named with a trailing '/'", {"--voriz-dir", Path("Nowhere") + "/", scene}, kExitFailed, nowhere},
        {"missing, listed", {"--list", "--voriz-dir", Path("Nowhere"), scene}, kExitFailed, nowhere},
        {"missing, into a new folder", {"-o", Path("New"), "--voriz-dir", Path("Nowhere"), scene}, kExitFailed,
         nowhere},
        {"without Voriz.exe", {"--voriz-dir", Path("Empty"), scene}, kExitFailed,
         "voriz-import: cannot use the Voriz folder '" + Path("Empty") +
             "': it holds no Voriz.exe, so it is not a Voriz folder\n"},
        {"a file", {"--voriz-dir", Path("AFile"), scene}, kExitFailed,
         "voriz-import: cannot use the Voriz folder '" + Path("AFile") + "': it is not a folder\n"},
        {"the scene missing too", {"--voriz-dir", Path("Nowhere"), Path("Missing.pz3")}, kExitFailed,
         "voriz-import: cannot read the scene '" + Path("Missing.pz3") + "': no such file\n"},
        {"with a usage error", {"--voriz-dir", Path("Nowhere"), "--start", "0", scene}, kExitUsage,
         "voriz-import: --start needs a whole frame number from 1 on, not '0'\n"},
    };
    ExpectRefusals(cases, folder_.path());
}

TEST_F(ImportOptionsTest, HelpPrintsTheUsageAndWins) {
    // The element type is deduced from the first entry, the only one that spells it out; a bare
    // braced list has no type of its own.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-h"}, {"--help"}, {"--start", "0", "--help"}, {"--z-up", "-h", "--bogus"}}) {
        SCOPED_TRACE(args.back());
        std::ostringstream out;
        std::ostringstream err;
        // A usage error before the help option is reported; after it, not.
        const int status = VorizImportMain(args, out, err, false);
        // Picks out the third command line. The fourth also has three arguments, but its second is
        // "-h"; testing the size first keeps args[1] from being read on the one-argument lines.
        if (args.size() == 3 && args[1] == "0") {
            EXPECT_EQ(status, kExitUsage);
            continue;
        }
        EXPECT_EQ(status, kExitWritten);
        EXPECT_EQ(out.str(), UsageText());
        EXPECT_EQ(err.str(), "");
    }
    // This list is kept by hand: a new option is looked for in the help only once it is added
    // here.
    for (const char* option : {"--out", "--voriz-dir", "--start", "--end", "--scale", "--z-up", "--select",
                               "--deselect", "--none", "--invert", "--list", "--module", "--quiet", "--help"}) {
        EXPECT_NE(UsageText().find(option), std::string::npos) << option;
    }
}

// A signal ends the run with 128 + its number, and the help says so.
TEST_F(ImportOptionsTest, HelpGivesTheExitStatusOfASignal) {
    // 130 is 128 + 2, the number of SIGINT.
    vorizoutput::testing::ExpectHelpGivesTheStatusOfASignal(UsageText(), "130 interrupted");
}

TEST_F(ImportOptionsTest, HelpSentencesAreWhole) { vorizoutput::testing::ExpectHelpProseIsFilled(UsageText()); }

TEST_F(ImportOptionsTest, AcceptedOptionsAndTheirForms) {
    const std::string scene = Path("Scene.pz3");
    // Mixes short and long names, values after a blank and after '=', and selection steps
    // scattered among other options; "--" ends the options before the scene.
    const ParsedCommandLine parsed = ParseImportOptions(
        {"-o", Path("New/Out"), "--voriz-dir=" + Path("Voriz"), "--start", "10", "--end=12", "--scale", "2.5e-1",
         "--z-up", "--select", "#3", "--none", "--deselect=ball", "--invert", "--select", "Boxer", "-l", "-q",
         "--module", "/some/where.so", "--", scene});
    ASSERT_EQ(parsed.outcome, ParsedCommandLine::Outcome::Run) << parsed.error;
    const ImportOptions& o = parsed.options;
    EXPECT_EQ(o.scene, scene);
    EXPECT_EQ(o.outDir, Path("New/Out")) << "a missing output folder is made later";
    EXPECT_EQ(o.vorizDir, Path("Voriz"));
    EXPECT_EQ(o.startFrame, 10);
    EXPECT_EQ(o.endFrame, 12);
    // 0.25 is exact in binary, so comparing with == is sound here.
    EXPECT_EQ(o.scale, 0.25);
    EXPECT_TRUE(o.zUp);
    EXPECT_TRUE(o.list);
    EXPECT_TRUE(o.quiet);
    EXPECT_EQ(o.modulePath, "/some/where.so");
    using Kind = SelectionStep::Kind;
    // Has to stop the test on a mismatch, because the loop below indexes five steps.
    ASSERT_EQ(o.selection.size(), 5u);
    // Steps stay in command-line order because each acts on the ticks left by the one before. None
    // and Invert carry no text, so their spec is empty.
    const std::pair<Kind, const char*> steps[] = {
        {Kind::Select, "#3"}, {Kind::None, ""}, {Kind::Deselect, "ball"}, {Kind::Invert, ""}, {Kind::Select, "Boxer"}};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(o.selection[i].kind, steps[i].first);
        EXPECT_EQ(o.selection[i].spec, steps[i].second);
    }

    // Defaults; equal frames; a scene named like an option after "--"; the
    // last of a repeated value wins.
    const ParsedCommandLine plain = ParseImportOptions({scene});
    ASSERT_EQ(plain.outcome, ParsedCommandLine::Outcome::Run);
    // Unset is kept apart from any number, so that the run can take the missing end from the
    // scene: --start 31 alone on 30 frames is reported as "frames 31 to 30".
    EXPECT_FALSE(plain.options.startFrame.has_value());
    EXPECT_FALSE(plain.options.endFrame.has_value());
    EXPECT_EQ(plain.options.scale, 1.0);
    EXPECT_FALSE(plain.options.zUp);
    EXPECT_TRUE(plain.options.outDir.empty());
    EXPECT_TRUE(plain.options.modulePath.empty());
    // A range of one frame; only an end below the start is refused.
    EXPECT_EQ(ParseImportOptions({"--start", "5", "--end", "5", scene}).outcome, ParsedCommandLine::Outcome::Run);
    std::ofstream(folder_ / "-l") << "";
    const ParsedCommandLine dashed = ParseImportOptions({"--", Path("-l")});
    ASSERT_EQ(dashed.outcome, ParsedCommandLine::Outcome::Run) << dashed.error;
    EXPECT_FALSE(dashed.options.list);
    const ParsedCommandLine repeated = ParseImportOptions({"--scale", "3", "--scale", "4", scene});
    EXPECT_EQ(repeated.options.scale, 4.0);
}

// Compares just the last three parts, lib/voriz/libvoriz-module.so, since what stands before them
// depends on where the program lies.
TEST(DefaultModulePathTest, LiesInTheLibraryFolderBesideTheProgramFolder) {
    const std::filesystem::path path = DefaultModulePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.filename(), "libvoriz-module.so");
    EXPECT_EQ(path.parent_path().filename(), "voriz");
    EXPECT_EQ(path.parent_path().parent_path().filename(), "lib");
    // A relative path would make finding the module depend on the folder the user starts the
    // program from.
    EXPECT_TRUE(path.is_absolute());
}

}  // namespace
}  // namespace vorizimport
