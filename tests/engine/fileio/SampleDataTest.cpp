// The sample Voriz folder and scene under data/sample: every file is present
// and well formed where the file readers can already tell. Reading and
// posing the scene is tested with the scene readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/fileio/ObjReader.h"
#include "tests/engine/fileio/FileIoTestSupport.h"
#include "tests/engine/math/GeometryTestSupport.h"

namespace sample_data {

// VORIZ_SAMPLE_DATA has to be defined by the build as a string literal. This constant must stay
// above kVoriz, which is built from it: objects in one source file are initialised in the order
// they are defined.
const std::string kSample = VORIZ_SAMPLE_DATA;
const std::string kVoriz = kSample + "/Voriz";

// Reads in binary so that sizes and carriage returns arrive as stored on disk. A file that cannot
// be opened gives an empty string, the same as an empty file, so callers have to tell the two
// apart themselves.
std::string FileBytes(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& hostPath) { return std::ifstream(hostPath, std::ios::binary).good(); }

// ":Runtime:a:b.obj", relative to the Voriz folder, as a host path.
std::string VorizFile(std::string enginePath) {
    // The leading colon becomes the slash that separates the name from the folder:
    // ":Runtime:a:b.obj" turns into "/Runtime/a/b.obj". A name without that colon would be glued
    // onto the folder's own name.
    std::replace(enginePath.begin(), enginePath.end(), ':', '/');
    return kVoriz + enginePath;
}

// Splits at white space only, so a brace counts as a token of its own only when blanks or line
// ends surround it. The brace counting in Lines and in the balance test relies on this.
std::vector<std::string> Tokens(const std::string& text) {
    std::istringstream in(text);
    return std::vector<std::string>(std::istream_iterator<std::string>(in), std::istream_iterator<std::string>());
}

// A scene file line: its first word and the rest, trimmed, quotes removed.
struct Line {
    std::string word;
    std::string rest;
    int depth;  // braces open before the line
};

// Walks the text once and stamps each line with the depth reached before its own braces. For the
// lines "{", "version", "{", "number 4.2", "}" the depths are 0, 1, 1, 2, 2: an opening brace
// carries the outer depth and a closing brace the inner one.
std::vector<Line> Lines(const std::string& text) {
    std::vector<Line> out;
    std::istringstream in(text);
    std::string raw;
    int depth = 0;
    while (std::getline(in, raw)) {
        std::istringstream words(raw);
        Line line{"", "", depth};
        // Blank lines are dropped, so an index into the result counts non-blank lines, and the
        // element after a line is the next line with content.
        if (!(words >> line.word)) continue;
        std::getline(words, line.rest);
        line.rest.erase(0, line.rest.find_first_not_of(" \t"));
        // The carriage return is trimmed here because the file was read in binary. If nothing but
        // blanks is left, the search returns npos, adding 1 wraps it to 0, and the whole rest is
        // erased.
        line.rest.erase(line.rest.find_last_not_of(" \t\r") + 1);
        // The size check keeps a single quote character, which is both front and back, from being
        // taken for a pair.
        if (line.rest.size() >= 2 && line.rest.front() == '"' && line.rest.back() == '"')
            line.rest = line.rest.substr(1, line.rest.size() - 2);
        // Counted over the whole raw line, after the line has taken its depth, so braces change
        // the depth only of the lines that follow.
        for (const std::string& t : Tokens(raw)) depth += t == "{" ? 1 : t == "}" ? -1 : 0;
        out.push_back(line);
    }
    return out;
}

// Top-level entries of a scene file: keyword and rest of line.
std::vector<std::string> TopLevel(const std::string& text) {
    // Depth 1 is the inside of the block that encloses the file. The opening brace of each section
    // and the final closing brace also have depth 1, which is why braces are filtered out by word.
    std::vector<std::string> out;
    for (const Line& l : Lines(text))
        if (l.depth == 1 && l.word != "{" && l.word != "}")
            out.push_back(l.rest.empty() ? l.word : l.word + " " + l.rest);
    return out;
}

// Returns the list's size when the entry is absent. In an "a before b" comparison a missing a
// therefore fails, while a missing b counts as standing after everything; comparing with size()
// tests for presence.
size_t IndexOf(const std::vector<std::string>& list, const std::string& entry) {
    return static_cast<size_t>(std::find(list.begin(), list.end(), entry) - list.begin());
}

// The two paths have different bases: this one is appended to kSample, the character file below to
// kVoriz.
const char* const kPz3 = "/Wave.pz3";
const char* const kCr2 = "/Runtime/Libraries/Character/Sample/Boxer.cr2";

using SampleDataTest = FileIoTest;

TEST_F(SampleDataTest, TheVorizFolderHasItsProgramFile) {
    // Asserted first because FileBytes also returns an empty string for a missing file, which
    // would satisfy the next check.
    ASSERT_TRUE(FileExists(kVoriz + "/Voriz.exe"));
    EXPECT_TRUE(FileBytes(kVoriz + "/Voriz.exe").empty());
}

TEST_F(SampleDataTest, EveryObjFileReadsWithTheCountsOfTheSampleReadme) {
    struct Case {
        const char* file;
        int32_t vertices;
        int32_t textureVertices;
        int32_t polygons;
        int32_t corners;
        // Listed in sorted order, since the test sorts the names it reads. The groups below are
        // compared unsorted and must stand in the order GroupNames gives.
        std::vector<std::string> materials;
        std::vector<std::string> groups;
        Vec3 low, high;  // bounding box
    };
    // The corner counts follow from the polygon shapes: 240 over 60 is four each for Boxer, 24
    // over 8 is three each for Ball, and Hat's 16 is one four-sided polygon plus four triangles.
    const Case cases[] = {
        {"Boxer.obj",
         80,
         4,
         60,
         240,
         {"pants", "shirt", "skin"},
         {"hip", "chest", "neck", "head", "lShldr", "lForeArm", "rShldr", "rForeArm", "lThigh", "rThigh"},
         {-0.5f, 0.0f, -0.0625f},
         {0.5f, 1.0625f, 0.0625f}},
        {"Ball.obj", 6, 3, 8, 24, {"ballRed"}, {"ball"}, {-0.0625f, 0.0f, 0.4375f}, {0.0625f, 0.125f, 0.5625f}},
        {"Hat.obj", 5, 5, 5, 16, {"hatFelt"}, {"hat"}, {-0.0625f, 1.0625f, -0.0625f}, {0.0625f, 1.1875f, 0.0625f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string win;
        // The loader is given a Windows path, so the host path is converted first.
        ASSERT_TRUE(Win32HostToWinPath(kVoriz + "/Runtime/Geometries/Sample/" + c.file, &win));
        int32_t status = 1;
        MeshHolder g(LoadObjGeometry(win.c_str(), nullptr, &status));
        // Stops before the mesh is dereferenced. A failed assertion returns from the whole test,
        // so the remaining files are then not checked.
        ASSERT_NE(g.get(), nullptr);
        EXPECT_EQ(status, kObjReadOk);
        EXPECT_EQ(g->vertexCount, c.vertices);
        EXPECT_EQ(g->polygonCount, c.polygons);
        EXPECT_EQ(g->cornerCount, c.corners);
        ASSERT_NE(g->textureData, nullptr);
        EXPECT_EQ(g->textureData->textureVertexCount, c.textureVertices);
        EXPECT_EQ(g->textureData->texturePolygonCount, c.polygons);
        std::vector<std::string> materials = MaterialNames(g.get());
        std::sort(materials.begin(), materials.end());
        EXPECT_EQ(materials, c.materials);
        EXPECT_EQ(GroupNames(g.get()), c.groups);
        // Seeded with the first vertex, not with zero, because a box need not contain the origin:
        // Ball's z runs from 0.4375 to 0.5625, and a zero start would report a low of 0.
        Vec3 low = g->vertices[0], high = g->vertices[0];
        for (int32_t i = 0; i < g->vertexCount; ++i) {
            const Vec3& v = g->vertices[i];
            low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
            high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
        }
        // Exact comparison works because the expected bounds are sums of binary fractions that a
        // float holds exactly, such as 1.0625 = 17/16. A changed model needs bounds of that kind
        // too, or a tolerance here.
        EXPECT_EQ(low.x, c.low.x);
        EXPECT_EQ(low.y, c.low.y);
        EXPECT_EQ(low.z, c.low.z);
        EXPECT_EQ(high.x, c.high.x);
        EXPECT_EQ(high.y, c.high.y);
        EXPECT_EQ(high.z, c.high.z);
        int32_t hidden = 0;
        for (int32_t i = 0; i < g->polygonCount; ++i)
            hidden += (GeometryPolygonAt(g.get(), i)->flags & kPolygonHidden) != 0 ? 1 : 0;
        EXPECT_EQ(hidden, 0);  // every corner names a vertex of the file
    }
}

TEST_F(SampleDataTest, SceneFilesAreOneBlockWithBalancedBraces) {
    for (const std::string& path : {kSample + kPz3, kVoriz + kCr2}) {
        SCOPED_TRACE(path);
        const std::vector<std::string> tokens = Tokens(FileBytes(path));
        ASSERT_FALSE(tokens.empty());
        EXPECT_EQ(tokens.front(), "{");
        int depth = 0;
        // Zero can stand for "not closed yet" because token 0 should be the opening brace, where
        // the depth is 1.
        size_t closedAt = 0;
        for (size_t i = 0; i < tokens.size(); ++i) {
            depth += tokens[i] == "{" ? 1 : tokens[i] == "}" ? -1 : 0;
            ASSERT_GE(depth, 0) << "token " << i;
            // Keeps only the first return to depth 0. For the tokens "{ } { }" it stays at 1 while
            // the last index is 3, so a second block is noticed even though the braces balance.
            if (depth == 0 && closedAt == 0) closedAt = i;
        }
        EXPECT_EQ(depth, 0);
        EXPECT_EQ(closedAt, tokens.size() - 1);  // the first block closes at the end
    }
}

TEST_F(SampleDataTest, TheSceneDeclaresWhatLaterEntriesNeedFirst) {
    const std::vector<std::string> top = TopLevel(FileBytes(kSample + kPz3));
    const std::string include = "readScript :Runtime:Libraries:Character:Sample:Boxer.cr2";
    ASSERT_FALSE(top.empty());
    EXPECT_EQ(top.front(), "version");
    // Position 1 means directly after "version", with no other top-level entry between them.
    EXPECT_EQ(IndexOf(top, "movieInfo"), 1u);
    EXPECT_LT(IndexOf(top, "actor UNIVERSE"), IndexOf(top, include));
    EXPECT_LT(IndexOf(top, include), IndexOf(top, "prop hat"));
    EXPECT_LT(IndexOf(top, include), IndexOf(top, "actor lShldr"));
    // Needed besides the line above, which would also pass if the actor were missing and its index
    // were the list's size.
    EXPECT_LT(IndexOf(top, "actor lShldr"), top.size());
    EXPECT_EQ(top.back(), "doc");

    // The figure's sections that the scene keys are sections of the library file.
    const std::vector<std::string> library = TopLevel(FileBytes(kVoriz + kCr2));
    EXPECT_EQ(library.front(), "version");
    for (const char* section : {"actor lShldr", "actor head"}) {
        SCOPED_TRACE(section);
        EXPECT_LT(IndexOf(library, section), library.size());
    }
}

// Keywords that read the rest of their own line (names, parents, paths)
// find their value there: an empty rest would name nothing. "addChild"
// reads the child from its own line and the parent from the next line.
TEST_F(SampleDataTest, NamesAndPathsStandOnTheLineOfTheirKeyword) {
    const std::set<std::string> restOfLine = {
        "readScript", "figureResFile", "name",     "root",      "parent",    "addChild",    "defaultPick",
        "addActor",   "addCamera",     "addLight", "rootActor", "useCamera", "objFileGeom", "geomHandlerGeom"};
    for (const std::string& path : {kSample + kPz3, kVoriz + kCr2}) {
        SCOPED_TRACE(path);
        const std::vector<Line> lines = Lines(FileBytes(path));
        for (size_t i = 0; i < lines.size(); ++i) {
            if (!restOfLine.count(lines[i].word)) continue;
            EXPECT_FALSE(lines[i].rest.empty()) << lines[i].word << " on line " << i;
            // The parent's line holds nothing but the name, so Lines puts it in the word and
            // leaves the rest empty. The assertion guards the access to the next element when
            // addChild is the last line.
            if (lines[i].word == "addChild") {
                ASSERT_LT(i + 1, lines.size());
                EXPECT_TRUE(lines[i + 1].rest.empty()) << "parent line after " << lines[i].rest;
            }
        }
    }
}

TEST_F(SampleDataTest, KeysLieInsideTheMovieAndVersionsAreTheCurrentOne) {
    for (const std::string& path : {kSample + kPz3, kVoriz + kCr2}) {
        SCOPED_TRACE(path);
        // An ordered set, so its first and last elements are the lowest and highest frame.
        std::set<long> frames;
        int versions = 0;
        for (const Line& l : Lines(FileBytes(path))) {
            // Takes the integer at the start of the rest and ignores what follows it. A rest that
            // does not begin with a number makes stol throw.
            if (l.word == "k") frames.insert(std::stol(l.rest));
            if (l.word == "number") {
                // Compared as text, so another spelling of the same number, such as "4.20", would
                // fail.
                EXPECT_EQ(l.rest, "4.2");
                ++versions;
            }
        }
        EXPECT_EQ(versions, 1);
        // An empty set has no first or last element to dereference below.
        ASSERT_FALSE(frames.empty());
        EXPECT_GE(*frames.begin(), 0);
        EXPECT_LE(*frames.rbegin(), 29);
    }
}

TEST_F(SampleDataTest, EveryFileTheScenesNameIsInTheVorizFolder) {
    const std::set<std::string> pathWords = {"readScript", "figureResFile", "objFileGeom",    "textureMap",
                                             "bumpMap",    "reflectionMap", "transparencyMap"};
    // A set, since the same file may be named more than once across the two scene files.
    std::set<std::string> named;
    for (const std::string& path : {kSample + kPz3, kVoriz + kCr2})
        for (const Line& l : Lines(FileBytes(path))) {
            // NO_MAP stands where a map entry names no file.
            if (!pathWords.count(l.word) || l.rest == "NO_MAP") continue;
            std::string file = l.rest;
            // Cuts at the first colon: "0 0 :Runtime:a.obj" becomes ":Runtime:a.obj". A value
            // without any colon makes substr throw.
            if (l.word == "objFileGeom") file = file.substr(file.find(':'));  // after volume and folder
            named.insert(file);
        }
    const std::set<std::string> expected = {":Runtime:Libraries:Character:Sample:Boxer.cr2",
                                            ":Runtime:Geometries:Sample:Boxer.obj",
                                            ":Runtime:Geometries:Sample:Ball.obj",
                                            ":Runtime:Geometries:Sample:Hat.obj",
                                            ":Runtime:textures:Sample:Shirt.bmp",
                                            ":Runtime:textures:Sample:PantsBump.bmp",
                                            ":Runtime:textures:Sample:HatTrans.bmp"};
    // Equality works both ways: a reference added to the scenes has to be added here, and one
    // removed from them has to go from here.
    EXPECT_EQ(named, expected);
    for (const std::string& file : named) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(FileExists(VorizFile(file)));
    }
}

TEST_F(SampleDataTest, ImagesAreSmallUncompressedBitmaps) {
    for (const char* name : {"Shirt.bmp", "PantsBump.bmp", "HatTrans.bmp"}) {
        SCOPED_TRACE(name);
        const std::string bytes = FileBytes(kVoriz + "/Runtime/textures/Sample/" + name);
        // 54 bytes of headers and 8 rows of 8 pixels at 3 bytes make 246. A row is 24 bytes,
        // already a multiple of 4, so bitmap rows need no padding. Asserted so that the header
        // reads below stay inside the string.
        ASSERT_EQ(bytes.size(), 54u + 8u * 8u * 3u);
        EXPECT_EQ(bytes.substr(0, 2), "BM");
        // Assembles a little-endian value byte by byte, whatever the host's byte order. The step
        // through unsigned char matters where char is signed: the size 246 is stored as 0xF6 and
        // would otherwise widen to 0xFFFFFFF6.
        auto u32 = [&](size_t at) {
            return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
                   static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
                   static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
                   static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
        };
        EXPECT_EQ(u32(2), bytes.size());    // file size
        EXPECT_EQ(u32(10), 54u);            // pixel offset
        EXPECT_EQ(u32(18), 8u);             // width
        EXPECT_EQ(u32(22), 8u);             // height
        // The depth field is only two bytes wide. The mask removes the two bytes of the
        // compression field that the four-byte read takes in as well.
        EXPECT_EQ(u32(28) & 0xFFFFu, 24u);  // bits per pixel
        EXPECT_EQ(u32(30), 0u);             // no compression
    }
}

}  // namespace sample_data
