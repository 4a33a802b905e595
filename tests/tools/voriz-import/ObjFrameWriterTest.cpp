/*
 * Writes meshes as OBJ and MTL files into a scratch folder, reads the text back and compares it
 * with the lines expected. The fixture gives each test a clean host state and a folder mapped to
 * drive T:, and TestMesh supplies a small valid mesh and key that a test then changes in one
 * respect. MaterialNames feeds both writers, so that usemtl and newmtl agree. Later tests make
 * writing fail part way, vary the block size of ObjFileWriter and, where assimp is installed, have
 * it read the result.
 */
#include "tools/voriz-import/ObjFrameWriter.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/host/HostProgram.h"
#include "platform/host/HostTesting.h"
#include "tests/tools/output/TestFolder.h"
#include "tests/tools/voriz-import/ProgramTestSupport.h"

namespace vorizimport {
namespace {

namespace fs = std::filesystem;

// A fresh temporary folder, mapped to drive T: for the host library.
class TempFolder {
public:
    TempFolder() {
        // A folder of its own: parallel test processes never share one.
        std::string pattern = (fs::temp_directory_path() / "objwriter_XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so it needs the string's own writable buffer. A
        // throw here leaves no object, so the destructor does not run and no drive is mapped.
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
        root_ = pattern;
        HostSetDriveRoot('T', root_.c_str());
    }
    // Unmaps the drive before the folder goes, so that T: never points at a deleted path. The
    // error_code overload keeps remove_all from throwing out of a destructor.
    ~TempFolder() {
        HostSetDriveRoot('T', nullptr);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    // A copy would be a second owner that unmaps T: and deletes the same folder.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& root() const { return root_; }
    // Creates the parent folders as needed. The content is filler: the tests compare the names and
    // paths of pictures, not what is in them.
    void Write(const std::string& relative) const {
        fs::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative) << "picture";
    }

private:
    fs::path root_;
};

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, the same as an
// empty file, so tests that care whether a file is there ask fs::exists.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Splits at newlines and drops them. A final newline adds no empty line, so the result does not
// tell whether the text ended with one.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The lines that start with keyword followed by a blank.
std::vector<std::string> LinesOf(const std::string& text, const std::string& keyword) {
    // The blank keeps "v" from matching "vt" and "vn" lines, and "d" from matching any longer
    // keyword.
    std::vector<std::string> found;
    for (const std::string& line : Lines(text))
        if (line.rfind(keyword + " ", 0) == 0) found.push_back(line);
    return found;
}

// The lines from the first "usemtl", "s" or "f" line on.
std::vector<std::string> FaceSection(const std::string& text) {
    std::vector<std::string> lines = Lines(text);
    size_t first = 0;
    // The three prefixes cover a section that opens with a material, a smoothing or a plain face
    // line. If none is found, first reaches the end and the result is empty.
    while (first < lines.size() && lines[first].rfind("usemtl ", 0) != 0 && lines[first].rfind("s ", 0) != 0 &&
           lines[first].rfind("f ", 0) != 0)
        ++first;
    return {lines.begin() + static_cast<std::ptrdiff_t>(first), lines.end()};
}

// Hands the new entry to the material and does not delete it here. The pointer returned is only
// for setting fields while the mesh lives.
MatEntry* AddEntry(EmulatedMaterial3DS& material, const char* label) {
    auto* entry = new MatEntry();
    entry->set_label(label);
    entry->name = label;
    material.add_mat_entry(entry);
    return entry;
}

// A mesh of four vertices and faces as tests set them, with a native
// material of the labels given, and a key of its own vertices and normals.
struct TestMesh {
    // Every face starts as vertices 0, 1, 2, with material 0 expected and no texture or normal
    // indices set, so it is written as "f 1 2 3". An empty label list leaves the mesh without a
    // native material, which is a case of its own.
    explicit TestMesh(const std::vector<const char*>& labels, long faces = 1) {
        mesh.set_vertex_count(4);
        mesh.set_normals_count(4);
        mesh.set_texvert_count(3);
        mesh.set_face_count(faces);
        for (long f = 0; f < faces; ++f) mesh.faces[f] = {{0, 1, 2}};
        if (!labels.empty()) {
            material = new EmulatedMaterial3DS();
            mesh.attach_shader(material);
            for (const char* label : labels) AddEntry(*material, label);
        }
        // The positions and normals the writer is to use come from this key, not from the mesh. Of
        // the four normals only 1 to 3 can be referred to, which is why the tests count three.
        key.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
        key.normals = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}};
    }

    // Takes one mask per face, in face order. The mesh is given a heap copy, so the caller's
    // vector may be a temporary.
    void SetMasks(const std::vector<unsigned long>& masks) {
        auto* copy = new unsigned long[masks.size()];
        std::copy(masks.begin(), masks.end(), copy);
        mesh.set_smooth_group(copy, false);
    }

    // Writes the OBJ and returns its text; fails the test when it is not written.
    std::string Obj(const fs::path& folder) {
        const fs::path file = folder / "Scene_0001.obj";
        std::string error;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a string. After a failure the test goes on with whatever ReadFile
        // finds.
        EXPECT_TRUE(WriteObj(file, "Scene.mtl", mesh, key, MaterialNames(mesh), error)) << error;
        return ReadFile(file);
    }
    // Calls MaterialNames on the same mesh as Obj does, so both files use the same names for the
    // entries.
    std::string Mtl(const fs::path& folder) {
        const fs::path file = folder / "Scene.mtl";
        std::string error;
        EXPECT_TRUE(WriteMtl(file, mesh, MaterialNames(mesh), error)) << error;
        return ReadFile(file);
    }

    Voriz::VorizMesh mesh;
    EmulatedMaterial3DS* material = nullptr;  // owned by the mesh
    Voriz::VertexKeyTrack::Key key;
};

class ObjFrameWriterTest : public ::testing::Test {
protected:
    // The state reset drops drive mappings, so the folder is made after it.
    void SetUp() override {
        HostResetStateForTesting();
        folder.emplace();
    }
    void TearDown() override {
        // The folder's destructor unmaps T: and deletes the files, so it runs before the host
        // state is reset.
        folder.reset();
        HostResetStateForTesting();
    }

    // Optional so that SetUp and TearDown decide when the folder is made and removed, rather than
    // the fixture's own construction and destruction.
    std::optional<TempFolder> folder;
};

// --- OBJ -------------------------------------------------------------------------

TEST_F(ObjFrameWriterTest, ObjHoldsTheKeyTheTextureVerticesAndEveryFace) {
    TestMesh t({"Skin"}, 2);
    t.mesh.faces[1] = {{3, 2, 1}};
    t.mesh.texverts[2] = Vector3D(0.25, 0.5, 9);  // w is not written
    // The mesh's own vertices and normals are not what the file holds.
    t.mesh.vertices[0] = Vector3D(7, 7, 7);
    t.key.vertices[0] = Vector3D(-1, 2, 3);
    t.key.normals[1] = Vector3D(0.5, 0, 0);

    const std::string obj = t.Obj(folder->root());
    const std::vector<std::string> lines = Lines(obj);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "mtllib Scene.mtl");
    const std::vector<std::string> v = LinesOf(obj, "v");
    const std::vector<std::string> vt = LinesOf(obj, "vt");
    const std::vector<std::string> vn = LinesOf(obj, "vn");
    ASSERT_EQ(v.size(), 4u);
    ASSERT_EQ(vt.size(), 3u);
    ASSERT_EQ(vn.size(), 3u);  // normal 0 is unused
    EXPECT_EQ(v[0], "v -1 2 3");
    EXPECT_EQ(vt[2], "vt 0.25 0.5");
    // The first vn line is the key's normal 1. Normal 0 is left out, so normal indices already
    // match the file's count from 1.
    EXPECT_EQ(vn[0], "vn 0.5 0 0");
    // Vertex indices count from 0 in the mesh and from 1 in the file: {3, 2, 1} becomes "4 3 2".
    EXPECT_EQ(LinesOf(obj, "f"), (std::vector<std::string>{"f 1 2 3", "f 4 3 2"}));
}

TEST_F(ObjFrameWriterTest, CornersCarryOnlyTheIndicesTheModuleSet) {
    struct Case {
        const char* label;
        MeshFace texture;
        MeshFace normal;
        const char* face;
    };
    const long u = kUnsetIndex;
    // Vertex and texture indices go up by one, normal indices stay. In "both", corner 1 has vertex
    // 0, texture 2 and normal 1, which gives "1/3/1". A normal without a texture keeps the empty
    // place between the slashes, as in "1//3". Each corner is decided by itself, so one face can
    // mix the forms.
    const Case cases[] = {
        {"nothing set", {{u, u, u}}, {{u, u, u}}, "f 1 2 3"},
        {"texture only", {{0, 1, 2}}, {{u, u, u}}, "f 1/1 2/2 3/3"},
        {"normal only", {{u, u, u}}, {{3, 2, 1}}, "f 1//3 2//2 3//1"},
        {"both", {{2, 1, 0}}, {{1, 2, 3}}, "f 1/3/1 2/2/2 3/1/3"},
        {"set per corner", {{0, u, u}}, {{u, 1, u}}, "f 1/1 2//1 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestMesh t({"Skin"});
        t.mesh.texFaces[0] = c.texture;
        t.mesh.normalFaces[0] = c.normal;
        EXPECT_EQ(LinesOf(t.Obj(folder->root()), "f"), std::vector<std::string>{c.face});
    }
}

TEST_F(ObjFrameWriterTest, MaterialAndSmoothingLinesWhereTheyChange) {
    TestMesh t({"Skin", "Hair", "Eyes"}, 6);
    const long materials[] = {0, 0, 2, 2, 0, 1};
    for (long f = 0; f < 6; ++f) t.mesh.set_material_index(f, materials[f]);
    // 2 and 6 share their lowest bit: one group, one line.
    t.SetMasks({0, 2, 6, 1, 0x80000000ul, 0});
    // Traced by face: 1 is Skin with mask 0; 2 changes only the mask; 3 changes only the material,
    // since masks 2 and 6 both give group 1; 4 has mask 1, written as 32; 5 goes back to Skin with
    // bit 31; 6 is Hair with smoothing off. Where both change, usemtl comes before s. The first
    // face states both, as there is nothing before it to compare with.
    const std::vector<std::string> expected = {
        "usemtl Skin", "s off",       "f 1 2 3", "s 1",           "f 1 2 3", "usemtl Eyes", "f 1 2 3",
        "s 32",        "f 1 2 3",     "usemtl Skin", "s 31",      "f 1 2 3", "usemtl Hair", "s off",
        "f 1 2 3",
    };
    EXPECT_EQ(FaceSection(t.Obj(folder->root())), expected);
}

TEST_F(ObjFrameWriterTest, SmoothingNumberIsTheLowestBitOfTheMask) {
    struct Case {
        const char* label;
        unsigned long mask;
        const char* line;
    };
    // OBJ reads "s 0" as smoothing off, so bit 0 needs another number and gets 32, which no other
    // bit of a 32-bit mask uses. 0x50 has bits 4 and 6 set, and the lower one wins: "s 4".
    const Case cases[] = {
        {"no mask", 0, "s off"},
        {"bit 0 is written as 32", 1, "s 32"},
        {"bit 1", 2, "s 1"},
        {"lowest of several bits", 0x50, "s 4"},
        {"bit 0 among others", 0xffffffff, "s 32"},
        {"highest bit", 0x80000000ul, "s 31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestMesh t({"Skin"});
        t.SetMasks({c.mask});
        EXPECT_EQ(LinesOf(t.Obj(folder->root()), "s"), std::vector<std::string>{c.line});
    }
}

TEST_F(ObjFrameWriterTest, WithoutNativeMaterialNoMaterialLines) {
    TestMesh t({});
    // No native material means no names. The empty list goes with an empty library name below, and
    // the faces must still be written.
    EXPECT_TRUE(MaterialNames(t.mesh).empty());
    const fs::path file = folder->root() / "a.obj";
    std::string error;
    ASSERT_TRUE(WriteObj(file, "", t.mesh, t.key, {}, error)) << error;
    const std::string obj = ReadFile(file);
    EXPECT_TRUE(LinesOf(obj, "mtllib").empty());
    EXPECT_TRUE(LinesOf(obj, "usemtl").empty());
    EXPECT_EQ(LinesOf(obj, "f").size(), 1u);
}

TEST_F(ObjFrameWriterTest, NumbersAreShortestAndReadBackExactly) {
    const double values[] = {
        0.1,
        1.0 / 3.0,
        -2.5e-7,
        123456789.0123,
        1e21,
        -0.0,
        std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::max(),
        static_cast<double>(0.1f),
        std::nextafter(1.0, 2.0),
        1e-300,
        42.0,
    };
    TestMesh t({"Skin"});
    t.key.vertices.clear();
    // Twelve values make four vertices, taken in threes. The face of the test mesh uses vertices 0
    // to 2, so fewer than three vertices would make the write fail.
    for (size_t i = 0; i + 2 < std::size(values); i += 3)
        t.key.vertices.emplace_back(values[i], values[i + 1], values[i + 2]);
    const std::vector<std::string> v = LinesOf(t.Obj(folder->root()), "v");
    ASSERT_EQ(v.size(), t.key.vertices.size());
    for (size_t i = 0; i < v.size(); ++i) {
        std::istringstream words(v[i].substr(2));
        for (int k = 0; k < 3; ++k) {
            std::string word;
            words >> word;
            // Value k of vertex i sits at 3 * i + k in the flat array: the y of vertex 2 is
            // values[7].
            const double expected = values[3 * i + static_cast<size_t>(k)];
            double read = 0;
            const auto result = std::from_chars(word.data(), word.data() + word.size(), read);
            // The whole word has to be consumed, so stray characters after a number are caught as
            // well.
            ASSERT_EQ(result.ptr, word.data() + word.size()) << word;
            // Compares bits because == holds -0.0 and 0.0 equal, and the sign of zero has to
            // survive here. Material values differ in this: there either zero is written as "0".
            EXPECT_EQ(std::bit_cast<uint64_t>(read), std::bit_cast<uint64_t>(expected)) << word;
        }
    }
    EXPECT_EQ(v[0], "v 0.1 0.3333333333333333 -2.5e-07");
    EXPECT_EQ(v[1], "v 123456789.0123 1e+21 -0");
}

// --- Faces the file cannot hold ----------------------------------------------------

TEST_F(ObjFrameWriterTest, IndexOutsideTheFileIsAnErrorAndNothingIsWritten) {
    struct Case {
        const char* label;
        MeshFace face;
        MeshFace texture;
        MeshFace normal;
        long material;
        const char* error;
    };
    const long u = kUnsetIndex;
    // Messages count faces and corners from 1 but give the index as the mesh holds it. The ranges
    // follow from the test mesh: vertices 0 to 3, texture vertices 0 to 2, normals 1 to 3,
    // materials 0 and 1. Unset is allowed for a texture or normal index, but a vertex index must
    // be there, so -1 is an error for it.
    const Case cases[] = {
        {"vertex past the key", {{0, 1, 4}}, {{u, u, u}}, {{u, u, u}}, 0,
         "face 2 corner 3: vertex index 4 outside the 4 vertices"},
        {"vertex unset", {{0, u, 2}}, {{u, u, u}}, {{u, u, u}}, 0, "vertex index -1"},
        {"negative texture vertex", {{0, 1, 2}}, {{-2, u, u}}, {{u, u, u}}, 0, "texture vertex index -2"},
        {"texture vertex past the mesh", {{0, 1, 2}}, {{0, 3, u}}, {{u, u, u}}, 0, "texture vertex index 3"},
        {"normal past the key", {{0, 1, 2}}, {{u, u, u}}, {{u, u, 4}}, 0, "normal index 4"},
        {"unused normal 0", {{0, 1, 2}}, {{u, u, u}}, {{u, 0, u}}, 0, "normal index 0 outside the 3 normals"},
        {"material past the entries", {{0, 1, 2}}, {{u, u, u}}, {{u, u, u}}, 2, "material 2 outside the 2"},
        {"negative material", {{0, 1, 2}}, {{u, u, u}}, {{u, u, u}}, -1, "material -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestMesh t({"Skin", "Hair"}, 2);
        // The bad values go into the second face, so the first one is valid and the error has to
        // name the right face.
        t.mesh.faces[1] = c.face;
        t.mesh.texFaces[1] = c.texture;
        t.mesh.normalFaces[1] = c.normal;
        t.mesh.set_material_index(1, c.material);
        const fs::path file = folder->root() / "bad.obj";
        std::string error;
        EXPECT_FALSE(WriteObj(file, "Scene.mtl", t.mesh, t.key, MaterialNames(t.mesh), error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(file));
    }
}

// --- MTL ---------------------------------------------------------------------------

TEST_F(ObjFrameWriterTest, NamesAreMadeSafeAndUnique) {
    struct Case {
        const char* label;
        std::vector<const char*> labels;
        std::vector<std::string> names;
    };
    // The first entry with a name keeps it, later ones get the lowest free number from 2 on. Names
    // that other entries hold by their own label are taken too: in {Skin, Skin, Skin_2} the second
    // entry cannot be Skin_2 and becomes Skin_3. In the last case the repeated Skin_2 is numbered
    // on its full name, giving Skin_2_2. Replacement goes byte by byte, so " / " turns into three
    // underscores and a two-byte character into two.
    const Case cases[] = {
        {"safe characters kept", {"Ball_1.a-b"}, {"Ball_1.a-b"}},
        {"others made '_'", {"Figure 1 / Skin", "a\tb#c\\d"}, {"Figure_1___Skin", "a_b_c_d"}},
        {"each byte of a multi-byte character", {"\xc3\xa9t\xc3\xa9"}, {"__t__"}},
        {"empty label", {"", ""}, {"material", "material_2"}},
        {"repeated label numbered", {"Skin", "Skin", "Skin"}, {"Skin", "Skin_2", "Skin_3"}},
        {"labels that become the same", {"a b", "a/b", "a_b"}, {"a_b", "a_b_2", "a_b_3"}},
        {"numbering skips names entries hold", {"Skin", "Skin", "Skin_2"}, {"Skin", "Skin_3", "Skin_2"}},
        {"a numbered name repeated", {"Skin_2", "Skin", "Skin", "Skin_2"}, {"Skin_2", "Skin", "Skin_3", "Skin_2_2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestMesh t(c.labels);
        EXPECT_EQ(MaterialNames(t.mesh), c.names);
    }
}

TEST_F(ObjFrameWriterTest, MtlHoldsOneMaterialPerEntryWithLabelInComment) {
    TestMesh t({"Figure 1 / Skin", "Figure 1 / Skin", "Line\nbreak \\"});
    // A plain Shader in the same list still takes a place in the numbering of entries, so it needs
    // its newmtl line for faces that use it.
    t.material->add_material(new Shader(Shader::MaterialShader, "plain shader"));
    const std::string mtl = t.Mtl(folder->root());
    EXPECT_EQ(LinesOf(mtl, "newmtl"),
              (std::vector<std::string>{"newmtl Figure_1___Skin", "newmtl Figure_1___Skin_2", "newmtl Line_break__",
                                        "newmtl plain_shader"}));
    const std::vector<std::string> lines = Lines(mtl);
    // The newline in the label becomes a blank, or the rest of the label would stand on a line of
    // its own outside the comment. The blank after the backslash keeps it from being the last
    // character, where a reader could take it as joining the next line.
    for (const char* comment : {"# Figure 1 / Skin", "# Line break \\ ", "# plain shader"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), comment), lines.end()) << comment;
    // An entry that is no MatEntry has no values; the others have one each.
    EXPECT_EQ(LinesOf(mtl, "Kd").size(), 3u);
    // The keyword is matched with its blank, so only opacity lines are counted here.
    EXPECT_EQ(LinesOf(mtl, "d").size(), 3u);
}

TEST_F(ObjFrameWriterTest, MtlValuesComeFromTheEntryFields) {
    TestMesh t({"Skin"});
    // The cast holds because TestMesh fills its list through AddEntry, which makes only MatEntry
    // objects.
    MatEntry* e = static_cast<MatEntry*>(t.material->get_entry(0));
    const float ambient[3] = {0.9f, 0.9f, 0.9f};  // the first colour is not written
    // The colours are sums of powers of two, so the expected text is exact and rounding plays no
    // part in this test.
    const float diffuse[3] = {0.5f, 0.25f, 1.0f};
    const float specular[3] = {0.125f, 0.0f, 0.75f};
    const float selfIllumination[3] = {0.0625f, 0.5f, 0.0f};
    std::copy_n(ambient, 3, e->ambient);
    std::copy_n(diffuse, 3, e->diffuse);
    std::copy_n(specular, 3, e->specular);
    std::copy_n(selfIllumination, 3, e->selfIlluminationColor);
    e->shininess = 37;
    // The strength does not scale the colour: Ks below is still 0.125 0 0.75, as set.
    e->shininessStrength = 15;
    e->transparency = 25;
    const std::string mtl = t.Mtl(folder->root());
    // Ka holds the self-illumination colour, so an entry's ambient 0.9 must not turn up here.
    EXPECT_EQ(LinesOf(mtl, "Ka"), std::vector<std::string>{"Ka 0.0625 0.5 0"});
    EXPECT_EQ(LinesOf(mtl, "Kd"), std::vector<std::string>{"Kd 0.5 0.25 1"});
    EXPECT_EQ(LinesOf(mtl, "Ks"), std::vector<std::string>{"Ks 0.125 0 0.75"});
    EXPECT_EQ(LinesOf(mtl, "Ns"), std::vector<std::string>{"Ns 37"});
    EXPECT_EQ(LinesOf(mtl, "d"), std::vector<std::string>{"d 0.75"});
}

TEST_F(ObjFrameWriterTest, OpacityIsOneMinusTheTransparencyPercentage) {
    struct Case {
        const char* label;
        int16_t transparency;
        const char* line;
    };
    // The value is 1 - transparency / 100: 50 gives 0.5 and 100 gives 0. With 10 the result is
    // only near 0.9, so the line shows that the shortest text is chosen.
    const Case cases[] = {
        {"default material is opaque", 0, "d 1"},
        {"half", 50, "d 0.5"},
        {"clear", 100, "d 0"},
        {"a percentage with no exact binary form", 10, "d 0.9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestMesh t({"Skin"});
        static_cast<MatEntry*>(t.material->get_entry(0))->transparency = c.transparency;
        EXPECT_EQ(LinesOf(t.Mtl(folder->root()), "d"), std::vector<std::string>{c.line});
    }
}

// Material values are single precision: each is the shortest text that
// reads back to the same float, and zero of either sign is "0".
TEST_F(ObjFrameWriterTest, MaterialValuesAreTheShortestTextOfTheirFloat) {
    struct Case {
        float value;
        const char* text;
    };
    // A third needs eight digits to read back as the same float, where a double would need
    // sixteen. 16777216 is 2 to the 24th, written in full rather than with an exponent.
    const Case cases[] = {
        {0.8f, "0.8"},  // not 0.800000011920929, the double of the float
        {0.1f, "0.1"},
        {1.0f / 3.0f, "0.33333334"},
        {-0.0f, "0"},
        {0.0f, "0"},
        {1e-7f, "1e-07"},
        {16777216.0f, "16777216"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TestMesh t({"Skin"});
        MatEntry* e = static_cast<MatEntry*>(t.material->get_entry(0));
        // The first number of Kd and the last of Ks are set, so the value is checked both before a
        // blank and at the end of a line.
        e->diffuse[0] = c.value;
        e->specular[2] = c.value;
        const std::string mtl = t.Mtl(folder->root());
        const std::string kd = LinesOf(mtl, "Kd").at(0);
        // Skips "Kd " and stops at the blank after the first number.
        const std::string word = kd.substr(3, kd.find(' ', 3) - 3);
        EXPECT_EQ(word, c.text);
        float read = 0;
        std::from_chars(word.data(), word.data() + word.size(), read);
        // Both zeros compare equal here; that the sign is dropped is settled by the text check
        // above.
        EXPECT_EQ(read, c.value == 0 ? 0.0f : c.value);
        const std::string ks = LinesOf(mtl, "Ks").at(0);
        EXPECT_EQ(ks.substr(ks.rfind(' ') + 1), c.text);
    }
    // Opacity 1 - 10 / 100 is 0.9 as a float; bump amounts are divided by
    // 100 as floats too (below, with a map).
    TestMesh t({"Skin"});
    static_cast<MatEntry*>(t.material->get_entry(0))->transparency = 10;
    EXPECT_EQ(LinesOf(t.Mtl(folder->root()), "d"), std::vector<std::string>{"d 0.9"});
}

TEST_F(ObjFrameWriterTest, MapsAreHostPathsInTheCaseFoundOnDisk) {
    folder->Write("Maps/Ball Skin.JPG");
    folder->Write("Maps/opacity.tif");
    // A second folder whose name differs only in case, so this test needs a file system that tells
    // case apart. The bump path must lead to "maps" and the other two to "Maps".
    folder->Write("maps/Bump.png");
    TestMesh t({"Skin", "Bare"});
    MatEntry* e = static_cast<MatEntry*>(t.material->get_entry(0));
    e->textureMap.set_picture_filename("T:\\MAPS\\ball skin.jpg");
    e->specularMap.set_picture_filename("T:\\MAPS\\ball skin.jpg");  // not written
    // Forward slashes are accepted in a drive path as well as backslashes.
    e->opacityMap.set_picture_filename("T:/Maps/Opacity.TIF");
    e->bumpMap.set_picture_filename("T:\\maps\\bump.png");
    // The amount is a percentage: 150 / 100 is written as "-bm 1.5".
    e->bumpMap.amount = 150;
    MatEntry* bare = static_cast<MatEntry*>(t.material->get_entry(1));
    bare->textureMap.set_picture_filename("T:\\Maps\\missing.jpg");  // no picture: no map line
    // An amount without a picture must not produce a bump line; just one is expected below, that
    // of Skin.
    bare->bumpMap.amount = 50;

    const std::string mtl = t.Mtl(folder->root());
    const std::string root = folder->root().string();
    EXPECT_EQ(LinesOf(mtl, "map_Kd"), std::vector<std::string>{"map_Kd " + root + "/Maps/Ball Skin.JPG"});
    EXPECT_EQ(LinesOf(mtl, "map_d"), std::vector<std::string>{"map_d " + root + "/Maps/opacity.tif"});
    EXPECT_EQ(LinesOf(mtl, "bump"), std::vector<std::string>{"bump -bm 1.5 " + root + "/maps/Bump.png"});
    EXPECT_EQ(mtl.find("missing"), std::string::npos);
    // No path may be left in its drive form, not even in a comment.
    EXPECT_EQ(mtl.find('\\'), std::string::npos);
}

TEST_F(ObjFrameWriterTest, MtlRefusesNamesThatDoNotMatchTheEntries) {
    TestMesh t({"Skin", "Hair"});
    const fs::path file = folder->root() / "Scene.mtl";
    std::string error;
    // Names belong to entries by position, so one name for two entries is refused before the file
    // is created.
    EXPECT_FALSE(WriteMtl(file, t.mesh, {"Skin"}, error));
    EXPECT_NE(error.find("2 materials"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(file));
}

// --- Files that cannot be written ----------------------------------------------------

TEST_F(ObjFrameWriterTest, FileThatCannotBeCreatedIsAnError) {
    fs::create_directories(folder->root() / "folder.obj");
    struct Case {
        const char* label;
        fs::path file;
    };
    // The paths are only put together here. The file "plain" is made after the array and before
    // the loop, so the last case has a regular file where a folder would have to be.
    const Case cases[] = {
        {"missing folder", folder->root() / "missing" / "a.obj"},
        {"a folder of that name", folder->root() / "folder.obj"},
        {"below a file", folder->root() / "plain" / "a.obj"},
    };
    std::ofstream(folder->root() / "plain") << "x";
    TestMesh t({"Skin"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string error;
        EXPECT_FALSE(WriteObj(c.file, "Scene.mtl", t.mesh, t.key, MaterialNames(t.mesh), error));
        // Only the start of the message is fixed, up to the colon. The reason after it differs
        // from case to case.
        EXPECT_EQ(error.rfind("cannot create " + c.file.string() + ": ", 0), 0u) << error;
        error.clear();
        EXPECT_FALSE(WriteMtl(c.file, t.mesh, MaterialNames(t.mesh), error));
        EXPECT_EQ(error.rfind("cannot create ", 0), 0u) << error;
    }
    // The refused target must still be there: a failed write may not remove or replace a folder of
    // that name.
    EXPECT_TRUE(fs::is_directory(folder->root() / "folder.obj"));
}

// A device of the target's name is neither written into nor replaced.
TEST_F(ObjFrameWriterTest, ADeviceIsRefusedAndKept) {
    const fs::path full = "/dev/full";
    if (!fs::exists(full)) GTEST_SKIP() << "no /dev/full here";
    TestMesh t({"Skin"});
    std::string error;
    EXPECT_FALSE(WriteObj(full, "Scene.mtl", t.mesh, t.key, MaterialNames(t.mesh), error));
    EXPECT_EQ(error, "cannot create /dev/full: not a regular file");
    EXPECT_TRUE(fs::is_character_file(full));  // never removed
}

TEST_F(ObjFrameWriterTest, HalfWrittenFileIsRemoved) {
    // A file size limit makes the write fail part way.
    TestMesh t({"Skin"});
    // Each line takes 44 bytes, so the vertices alone come to 44000 bytes, well past the limit of
    // 4096.
    t.key.vertices.assign(1000, Vector3D(1.0 / 3.0, 2.0 / 3.0, 0.1));
    const fs::path file = folder->root() / "big.obj";
    vorizoutput::testing::ScopedFileSizeLimit limit(4096);
    ASSERT_TRUE(limit.set());
    std::string error;
    const bool written = WriteObj(file, "Scene.mtl", t.mesh, t.key, MaterialNames(t.mesh), error);
    // Lifted before the checks, so that the limit cannot also affect what the test itself writes.
    limit.Lift();
    EXPECT_FALSE(written);
    EXPECT_EQ(error.rfind("cannot write " + file.string() + ": ", 0), 0u) << error;
    EXPECT_FALSE(fs::exists(file));
}

// --- Files larger than a block ----------------------------------------------------

// A mesh whose OBJ text runs to several megabytes: varied vertices and
// normals (long number text) and many faces with material changes.
struct LargeMesh : TestMesh {
    static constexpr long kFaces = 60000;
    // The base sizes the mesh for all faces first; Fill then replaces the key and sets each face.
    LargeMesh() : TestMesh({"Skin", "Hair"}, kFaces) { Fill(*this); }
    static void Fill(TestMesh& t) {
        const long faces = kFaces;
        t.key.vertices.clear();
        t.key.normals.clear();
        for (int i = 0; i < 30000; ++i) {
            // The + 1 keeps the first vertex from dividing by zero. Sevenths and thirds mostly
            // need many digits, which makes the lines long and uneven in length.
            t.key.vertices.emplace_back(i / 7.0, -i / 3.0, 1.0 / (i + 1));
            t.key.normals.emplace_back(std::sin(i), std::cos(i), 0.5);
        }
        for (long f = 0; f < faces; ++f) {
            // The remainders keep each index within 0 to 29999, the range of the 30000 vertices.
            t.mesh.faces[f] = {{f % 30000, (f * 7 + 1) % 30000, (f * 13 + 2) % 30000}};
            // Gives 1 to 29999 and so never the unused normal 0: face 29998 starts with 29999,
            // face 29999 with 1 again.
            t.mesh.normalFaces[f] = {{1 + f % 29999, 1 + (f + 1) % 29999, 1 + (f + 2) % 29999}};
            // The material changes every 1000 faces: 0 to 999 are Skin, 1000 to 1999 Hair, and so
            // on.
            t.mesh.set_material_index(f, (f / 1000) % 2);
        }
    }
};

TEST_F(ObjFrameWriterTest, FileLargerThanABlockIsTheWholeBufferText) {
    LargeMesh t;
    const std::vector<std::string> names = MaterialNames(t.mesh);
    const Voriz::VertexKeyView key = KeyView(t.key);
    std::string error;
    // One block the size of everything: the text held whole, written once.
    ObjFileWriter whole(std::numeric_limits<size_t>::max());
    ASSERT_TRUE(whole.Write(folder->root() / "whole.obj", "Scene.mtl", t.mesh, key, names, error)) << error;
    const std::string expected = ReadFile(folder->root() / "whole.obj");
    // Guards the comparison: if the text fitted into one block, the default writer would never
    // have to flush part way.
    ASSERT_GT(expected.size(), 3 * ObjFileWriter::kBlockSize);
    // A block of one byte is smaller than any line, so text longer than the block must get through
    // whole too.
    const size_t blocks[] = {ObjFileWriter::kBlockSize, 4096, 1};
    for (const size_t block : blocks) {
        SCOPED_TRACE("block of " + std::to_string(block) + " bytes");
        // The same writer twice: its kept buffer starts the second file clean.
        ObjFileWriter writer(block);
        for (const char* name : {"a.obj", "b.obj"}) {
            ASSERT_TRUE(writer.Write(folder->root() / name, "Scene.mtl", t.mesh, key, names, error)) << error;
            // Compared with == inside EXPECT_TRUE, because EXPECT_EQ would print megabytes of text
            // on a mismatch.
            EXPECT_TRUE(ReadFile(folder->root() / name) == expected) << name;
        }
    }
}

// A failure after the first block (a file size limit, a bad index in the
// last face) leaves no new file, and a file that had the name stays as it
// was, bytes and all: nothing but the writer's own temporary file is ever
// removed.
TEST_F(ObjFrameWriterTest, FailureAfterTheFirstBlockLeavesAnEarlierFileAsItWas) {
    const fs::path file = folder->root() / "big.obj";
    struct Case {
        const char* label;
        bool sizeLimit;  // else a bad index in the last face
        const char* earlier;  // the file there before (null: none)
    };
    const Case cases[] = {
        {"file size limit past the first block, no file before", true, nullptr},
        {"file size limit past the first block, a file before", true, "an earlier frame\n"},
        {"bad index in the last face, no file before", false, nullptr},
        {"bad index in the last face, a file before", false, "an earlier frame\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LargeMesh t;
        const std::vector<std::string> names = MaterialNames(t.mesh);
        const long last = t.mesh.faceCount - 1;
        // There are 30000 vertices, so index 30000 is the first one out of range. It sits in the
        // last face, by which time several blocks of text have been produced.
        if (!c.sizeLimit) t.mesh.faces[last] = {{0, 1, 30000}};
        if (c.earlier) std::ofstream(file, std::ios::binary) << c.earlier;
        std::optional<vorizoutput::testing::ScopedFileSizeLimit> limit;
        if (c.sizeLimit) {
            // One and a half blocks: the first block fits and the second is cut off in the middle.
            limit.emplace(3 * ObjFileWriter::kBlockSize / 2);
            ASSERT_TRUE(limit->set());
        }
        std::string error;
        ObjFileWriter writer;
        const bool written = writer.Write(file, "Scene.mtl", t.mesh, KeyView(t.key), names, error);
        // Ends the limit before the checks and before the next case writes its own earlier file.
        limit.reset();
        EXPECT_FALSE(written);
        if (c.sizeLimit) {
            EXPECT_EQ(error, "cannot write " + file.string() + ": File too large");
        } else {
            // The message counts from 1, so index 59999 is reported as face 60000.
            EXPECT_NE(error.find("face " + std::to_string(last + 1) + " corner 3: vertex index 30000"),
                      std::string::npos)
                << error;
        }
        if (c.earlier) {
            EXPECT_EQ(ReadFile(file), c.earlier);
        } else {
            EXPECT_FALSE(fs::exists(file));
        }
        std::vector<std::string> left;
        for (const fs::directory_entry& e : fs::directory_iterator(folder->root()))
            left.push_back(e.path().filename().string());
        // Looks at the whole folder rather than at the target alone, since a leftover temporary
        // file would have another name.
        EXPECT_EQ(left, c.earlier ? std::vector<std::string>{"big.obj"} : std::vector<std::string>{})
            << "no temporary file left";
        // The cases share one path, so the next one must start without the file. Removing a file
        // that is not there is no error.
        fs::remove(file);
    }
}

// --- A real OBJ reader ---------------------------------------------------------------

// The assimp program on PATH, or "" when there is none.
std::string FindAssimp() {
    // getenv gives null when PATH is not set, and a stream cannot be built from null; an empty
    // list of folders finds nothing.
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (folder.empty()) continue;
        const fs::path program = fs::path(folder) / "assimp";
        // With an error_code, a folder that cannot be looked into counts as not having the program
        // instead of throwing.
        std::error_code ignored;
        if (fs::is_regular_file(program, ignored)) return program.string();
    }
    return {};
}

// The number after "Name:" on the report line that starts with it, or -1.
long ReportCount(const std::string& report, const std::string& name) {
    // strtol skips the blanks that pad the report's columns. -1 cannot be mistaken for a real
    // count, so a missing line fails the comparison.
    for (const std::string& line : Lines(report))
        if (line.rfind(name + ":", 0) == 0) return std::strtol(line.c_str() + name.size() + 1, nullptr, 10);
    return -1;
}

// The quoted names of a report section ("    'name' ..." lines after its title).
std::vector<std::string> ReportQuoted(const std::string& report, const std::string& title) {
    std::vector<std::string> found;
    bool inside = false;
    for (const std::string& line : Lines(report)) {
        if (line.rfind(title, 0) == 0) {
            inside = true;
            continue;
        }
        if (!inside) continue;
        // A line that is not indented starts the next section and ends this one. Empty lines do
        // not end it.
        if (!line.empty() && line[0] != ' ') break;
        const size_t open = line.find_first_not_of(' ');
        if (open == std::string::npos || line[open] != '\'') continue;
        // Takes what lies between the first two quotes and ignores the rest of the line.
        const size_t close = line.find('\'', open + 1);
        if (close != std::string::npos) found.push_back(line.substr(open + 1, close - open - 1));
    }
    return found;
}

TEST_F(ObjFrameWriterTest, AssimpReadsOurFacesMaterialsAndMaps) {
    const std::string assimp = FindAssimp();
    if (assimp.empty()) GTEST_SKIP() << "assimp is not on PATH (Debian package assimp-utils): OBJ client check skipped";

    folder->Write("Textures/Ball Skin.JPG");
    folder->Write("Textures/Opacity.tif");
    folder->Write("Textures/bump.png");
    TestMesh t({"Ball / Skin", "Ball / Skin", "Ground #1"}, 5);
    MatEntry* skin = static_cast<MatEntry*>(t.material->get_entry(0));
    skin->textureMap.set_picture_filename("T:\\textures\\ball skin.jpg");
    skin->opacityMap.set_picture_filename("T:\\TEXTURES\\opacity.TIF");
    MatEntry* ground = static_cast<MatEntry*>(t.material->get_entry(2));
    ground->bumpMap.set_picture_filename("T:\\Textures\\BUMP.png");
    ground->bumpMap.amount = 40;
    const MeshFace faces[] = {{{0, 1, 2}}, {{1, 3, 2}}, {{0, 3, 1}}, {{2, 3, 0}}, {{3, 1, 0}}};
    const long materials[] = {0, 0, 1, 2, 0};
    for (long f = 0; f < 5; ++f) {
        t.mesh.faces[f] = faces[f];
        t.mesh.normalFaces[f] = {{1, 2, 3}};
        t.mesh.set_material_index(f, materials[f]);
    }
    // Only the first two faces have texture indices, so the reader meets both "1/1/1" and "2//1"
    // corners in one file.
    t.mesh.texFaces[0] = {{0, 1, 2}};
    t.mesh.texFaces[1] = {{2, 1, 0}};
    // Gives s 32, s 1, s off and s 2, so numbered groups and "off" both pass through the reader.
    t.SetMasks({1, 1, 2, 0, 4});

    const std::vector<std::string> names = MaterialNames(t.mesh);
    std::string error;
    // The OBJ names its library without a folder, so the MTL is written beside it under just that
    // name.
    ASSERT_TRUE(WriteMtl(folder->root() / "Scene.mtl", t.mesh, names, error)) << error;
    const fs::path obj = folder->root() / "Scene_0001.obj";
    ASSERT_TRUE(WriteObj(obj, "Scene.mtl", t.mesh, t.key, names, error)) << error;

    // Started as any program under test is (no shell, a bounded wait).
    const testing::ProgramRun info = testing::RunProgram(assimp, {"info", obj.string(), "-r"}, folder->root());
    ASSERT_EQ(info.status, 0) << info.out << info.err;
    const std::string& report = info.out;
    EXPECT_EQ(ReportCount(report, "Faces"), 5) << report;
    // The raw import gives every face corner a vertex of its own.
    EXPECT_EQ(ReportCount(report, "Vertices"), 15) << report;
    EXPECT_NE(report.find("Primitive Types:    triangles"), std::string::npos) << report;
    const std::vector<std::string> materialsRead = ReportQuoted(report, "Named Materials:");
    // Each name is looked for, not the whole list compared, so further materials in the report do
    // no harm.
    for (const char* name : {"Ball___Skin", "Ball___Skin_2", "Ground__1"})
        EXPECT_NE(std::find(materialsRead.begin(), materialsRead.end(), name), materialsRead.end()) << name << "\n"
                                                                                                   << report;
    const std::string root = folder->root().string();
    std::vector<std::string> textures = ReportQuoted(report, "Texture Refs:");
    // Sorted so that the order of the report does not matter. Capitals sort before small letters,
    // which puts "bump.png" last.
    std::sort(textures.begin(), textures.end());
    EXPECT_EQ(textures, (std::vector<std::string>{root + "/Textures/Ball Skin.JPG", root + "/Textures/Opacity.tif",
                                                  root + "/Textures/bump.png"}))
        << report;
}

}  // namespace
}  // namespace vorizimport
