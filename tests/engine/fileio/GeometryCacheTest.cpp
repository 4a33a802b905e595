#include "engine/fileio/GeometryCache.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/fileio/FileIoState.h"
#include "engine/fileio/GeometryResourceFile.h"
#include "engine/fileio/ObjReader.h"
#include "engine/fileio/ReadBudget.h"
#include "engine/fileio/ResourceGeometry.h"
#include "engine/math/GeometryArrays.h"
#include "engine/math/GeometryExtract.h"
#include "engine/port/FileSpec.h"
#include "engine/port/ResourceByteOrder.h"
#include "engine/port/WritableRoots.h"
#include "platform/toolbox/ToolboxText.h"
#include "platform/win32/Win32Path.h"
#include "tests/engine/fileio/FileIoTestSupport.h"
#include "tests/engine/fileio/GeometrySamples.h"
#include "tests/engine/fileio/SceneTextTestSupport.h"

namespace {

const char kCube[] =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\n"
    "vt 0 0\nvt 1 0\nvt 1 1\n"
    "g body\nusemtl skin\nf 1/1 2/2 3/3\nf 1 3 4\n"
    "g head\nusemtl hair\ns 3\nf 5 6 2\n";

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}
std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// Every path the engine sees is a Windows path on drive T: (mapped to the
// test folder) whose case differs from the files on the host, as in scenes
// written on Windows: host "Voriz/Figure.obj" is "t:\VORIZ\figure.obj", and
// a companion made for it is host "Voriz/figure.rsr".
class GeometryCacheTest : public FileIoTest {
protected:
    void SetUp() override {
        FileIoTest::SetUp();
        InstallResourceByteOrderCallback();
        folder_.MakeFolder("Voriz");
        folder_.MakeFolder("Elsewhere");
        PortAddWritableRoot("T:\\Voriz");
    }
    // Makes host file folder/name and returns its Windows path.
    std::string Obj(const std::string& folder, const std::string& name, const std::string& text = kCube) {
        folder_.MakeFile(folder + "/" + name, text);
        return Win(folder, name);
    }
    static std::string Win(const std::string& folder, const std::string& name) {
        return "t:\\" + Upper(folder) + "\\" + Lower(name);
    }
    // True when the toolbox opens resource files through the drive mapping.
    // Until it does, a mapped name is taken as a host name (the file is made
    // literally in the working folder), and the tests of companion files
    // cannot run.
    bool ResourceFilesAreMapped() {
        const std::string probe = "T:\\Voriz\\mapping-probe.rsr";
        unsigned char name[256];
        ToolboxCreateResourceFile(Pascal(probe, name));
        const bool mapped = folder_.Exists("Voriz/mapping-probe.rsr");
        std::error_code ec;
        std::filesystem::remove(probe, ec);
        std::filesystem::remove(folder_.Host("Voriz/mapping-probe.rsr"), ec);
        return mapped;
    }
    // The engine current folder that file entries are keyed by.
    static void Current(uint32_t* volume, uint32_t* folder) {
        int16_t v = 0;
        int32_t f = 0;
        GetEngineCurrentFolder(&v, &f);
        *volume = static_cast<uint32_t>(v);
        *folder = static_cast<uint32_t>(f);
    }
    static unsigned char* Pascal(const std::string& text, unsigned char* out) {
        ToolboxCToLengthPrefixed(text.c_str(), out);
        return out;
    }

};

#define REQUIRE_MAPPED_RESOURCE_FILES() \
    ASSERT_TRUE(ResourceFilesAreMapped()) << "resource files must go through the Windows path mapping"

TEST_F(GeometryCacheTest, KeysCountsReleaseAndPurge) {
    GeometryCache cache;
    Geometry* a = NewDefaultGeometry();
    Geometry* b = NewDefaultGeometry();
    Geometry* spare = NewDefaultGeometry();
    EXPECT_EQ(cache.AddFileEntry(a, "C:\\V\\a.obj", 1, 2, "C:\\V\\a.obj"), 1);
    EXPECT_EQ(cache.AddResourceEntry(b, "Hip", 13, 5), 1);
    // The same key again: one more reference, the mesh given is not taken.
    EXPECT_EQ(cache.AddFileEntry(spare, "C:\\V\\a.obj", 1, 2, "C:\\V\\a.obj"), 1);
    EXPECT_EQ(cache.AddFileEntry(nullptr, "n", 1, 2, "p"), 1);
    EXPECT_EQ(cache.Count(), 2);
    FreeGeometry(spare);

    struct Lookup {
        const char* label;
        const char* name;
        int32_t id;
        int16_t file;
        const char* path;
        uint32_t volume, folder;
        Geometry* expected;
    };
    const Lookup lookups[] = {
        {"file key", "C:\\V\\a.obj", 0, 0, "C:\\V\\a.obj", 1, 2, a},
        {"engine form of the path", "C:\\V\\a.obj", 0, 0, "C:\\V:a.obj", 1, 2, a},
        {"other folder", "C:\\V\\a.obj", 0, 0, "C:\\V\\a.obj", 1, 3, nullptr},
        {"names are case-sensitive", "c:\\v\\a.obj", 0, 0, "C:\\V\\a.obj", 1, 2, nullptr},
        {"resource key", "Hip", 13, 5, nullptr, 0, 0, b},
        {"other resource file", "Hip", 13, 6, nullptr, 0, 0, nullptr},
        {"other name", "Chest", 13, 5, nullptr, 0, 0, nullptr},
    };
    for (const Lookup& l : lookups) {
        SCOPED_TRACE(l.label);
        EXPECT_EQ(cache.FindOrLoad(l.name, l.id, l.file, false, false, l.path, l.volume, l.folder), l.expected);
    }
    EXPECT_TRUE(cache.HasFile(1, 2, "C:\\V:a.obj"));
    EXPECT_FALSE(cache.HasFile(2, 2, "C:\\V\\a.obj"));
    EXPECT_TRUE(cache.HasResource(13, 5));
    EXPECT_FALSE(cache.HasResource(13, 0));

    // a holds 2 references, b 1; FindOrLoad with addReference adds one.
    EXPECT_EQ(cache.FindOrLoad("Hip", 13, 5, false, true, nullptr, 0, 0), b);
    EXPECT_TRUE(cache.Release(a));
    EXPECT_TRUE(cache.Release(b));
    cache.Purge();
    EXPECT_EQ(cache.Count(), 2);
    EXPECT_TRUE(cache.Release(a));  // count 0: freed
    EXPECT_EQ(cache.Count(), 1);
    EXPECT_FALSE(cache.Release(a));
    EXPECT_FALSE(cache.Release(nullptr));
    EXPECT_TRUE(cache.Release(b));
    EXPECT_EQ(cache.Count(), 0);
}

// A holder about to change its mesh trades its reference for a mesh of its
// own: a copy while others hold the mesh, the mesh itself (the entry gone)
// from the last holder. A mesh handed out is sealed: what each user sets
// for itself (normals out of date, facing) leaves it intact, a write into
// its content does not, and the check builds stop at the next give-back.
TEST_F(GeometryCacheTest, SharedMeshesAreSealedAndMadeOwnBeforeAChange) {
    GeometryCache cache;
    Geometry* mesh = MakeSampleMesh(8, 2);
    ASSERT_EQ(cache.AddFileEntry(mesh, "m", 0, 0, "m.obj"), 1);  // the first holder's reference
    Geometry* shared = cache.FindOrLoad("m", 0, 0, false, true, "m.obj", 0, 0);
    ASSERT_EQ(shared, mesh);
    EXPECT_EQ(cache.EntryAt(1)->referenceCount, 2);
    EXPECT_TRUE(cache.IsIntact(shared));
    shared->flags |= kGeometryNormalsDirty | kGeometryIncluded;
    GeometryPolygonAt(shared, 0)->flags ^= kPolygonFacesAway;
    EXPECT_TRUE(cache.IsIntact(shared)) << "what each user sets for itself";

    const Vec3 first = shared->vertices[0];
    shared->vertices[0].x += 1.0f;
    EXPECT_FALSE(cache.IsIntact(shared));
    if (GeometryCache::ChecksSharedMeshes()) {
        EXPECT_DEATH(cache.Release(shared), "shared mesh written in place: 'm' \\(m.obj\\)");
    }
    shared->vertices[0] = first;
    EXPECT_TRUE(cache.IsIntact(shared));

    // Two holders: the copy is the changer's, the mesh stays for the other.
    Geometry* own = cache.MakeOwn(shared);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own, shared);
    EXPECT_FALSE(cache.HoldsGeometry(own));
    EXPECT_EQ(cache.EntryAt(1)->referenceCount, 1);
    EXPECT_EQ(own->vertexCount, shared->vertexCount);
    EXPECT_EQ(own->polygonCount, shared->polygonCount);
    own->vertices[0].x += 1.0f;
    EXPECT_TRUE(cache.IsIntact(shared));
    FreeGeometry(own);

    // The last holder: no copy, the entry lets go of its mesh.
    EXPECT_EQ(cache.MakeOwn(shared), shared);
    EXPECT_EQ(cache.Count(), 0);
    EXPECT_FALSE(cache.Release(shared));
    FreeGeometry(shared);

    Geometry* loose = NewDefaultGeometry();
    EXPECT_EQ(cache.MakeOwn(loose), loose) << "a mesh the cache does not hold is the holder's";
    EXPECT_TRUE(cache.IsIntact(loose));
    FreeGeometry(loose);
}

TEST_F(GeometryCacheTest, DestroyingTheCacheFreesWhatItStillHolds) {
    const ArrayAllocator counting = CountingAllocator::Table();
    ArrayAllocator previous;
    SetArrayAllocator(&counting, &previous);
    CountingAllocator::live = 0;
    {
        GeometryCache cache;
        cache.AddFileEntry(MakeSampleMesh(64, 3), "a", 0, 0, "a.obj");
        cache.AddResourceEntry(MakeSampleMesh(32, 1), "b", 13, 1);
        ASSERT_TRUE(cache.LoadObjFile(Obj("Voriz", "Cube.obj").c_str(), false));  // count 0, not purged
        EXPECT_EQ(cache.Count(), 3);
        EXPECT_GT(CountingAllocator::live, 0);
    }
    EXPECT_EQ(CountingAllocator::live, 0);
    SetArrayAllocator(&previous, nullptr);
}

TEST_F(GeometryCacheTest, AnObjFileIsReadOnceAndSharedByReference) {
    GeometryCache cache;
    const std::string path = Obj("Voriz", "Cube.obj");
    ASSERT_TRUE(cache.LoadObjFile(path.c_str(), true));
    uint32_t v = 0, f = 0;
    Current(&v, &f);
    Geometry* first = cache.FindOrLoad(path.c_str(), 0, 0, false, false, path.c_str(), v, f);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->vertexCount, 6);
    // A second load finds the entry and reads nothing, even with the file gone.
    folder_.MakeFile("Voriz/Cube.obj", "v 9 9 9\n");
    ASSERT_TRUE(cache.LoadObjFile(path.c_str(), true));
    EXPECT_EQ(cache.Count(), 1);
    EXPECT_EQ(cache.FindOrLoad(path.c_str(), 0, 0, false, false, path.c_str(), v, f), first);
    cache.Purge();
    EXPECT_EQ(cache.Count(), 1);  // kept references survive a purge

    // Without keep references the entry serves this load and the next purge
    // frees it, unless a user took a reference.
    const std::string other = Obj("Voriz", "Other.obj");
    ASSERT_TRUE(cache.LoadObjFile(other.c_str(), false));
    EXPECT_EQ(cache.EntryAt(2)->referenceCount, 0);
    cache.Purge();
    EXPECT_EQ(cache.Count(), 1);
    ASSERT_TRUE(cache.LoadObjFile(other.c_str(), false));
    EXPECT_NE(cache.FindOrLoad(other.c_str(), 0, 0, false, true, other.c_str(), v, f), nullptr);
    cache.Purge();
    EXPECT_EQ(cache.Count(), 2);

    EXPECT_FALSE(cache.LoadObjFile(Win("Voriz", "missing.obj").c_str(), true));
    EXPECT_EQ(cache.Count(), 2);
}

TEST_F(GeometryCacheTest, EachNamedGroupBecomesAnEntry) {
    GeometryCache cache;
    const std::string path = Obj("Voriz", "Cube.obj");
    ASSERT_TRUE(cache.LoadObjGroups(path.c_str(), true));
    EXPECT_EQ(cache.Count(), 2);
    uint32_t v = 0, f = 0;
    Current(&v, &f);
    Geometry* body = cache.FindOrLoad("body", 0, 0, false, false, path.c_str(), v, f);
    Geometry* head = cache.FindOrLoad("head", 0, 0, false, false, path.c_str(), v, f);
    ASSERT_NE(body, nullptr);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(body->polygonCount, 2);
    EXPECT_EQ(head->polygonCount, 1);
    EXPECT_EQ(MaterialNameOf(head, 0), "hair");

    const std::string plain = Obj("Voriz", "Plain.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    EXPECT_FALSE(cache.LoadObjGroups(plain.c_str(), true));  // group slots, none named
    EXPECT_EQ(cache.Count(), 2);
}

// However a group's entry leaves (made own by its last holder, given back
// by it, purged), asking for the group again gives it: within one read from
// the entry kept until the purge, after the purge from the file read again.
TEST_F(GeometryCacheTest, AGroupThatLeftIsFoundAgain) {
    const std::string path = Obj("Voriz", "Cube.obj");
    enum class Way { MadeOwn, GivenBack, Purged };
    const struct {
        const char* label;
        Way way;
    } cases[] = {{"made own by its last holder", Way::MadeOwn},
                 {"given back by its last holder", Way::GivenBack},
                 {"purged after every group was given back", Way::Purged}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        GeometryCache cache;
        Geometry* body = cache.ShareObjGroup("body", path.c_str());
        Geometry* head = cache.ShareObjGroup("head", path.c_str());
        ASSERT_TRUE(body && head);
        switch (c.way) {
            case Way::MadeOwn: {
                Geometry* own = cache.MakeOwn(body);
                ASSERT_NE(own, nullptr);
                EXPECT_NE(own, body) << "a group read in this read is copied, not handed over";
                FreeGeometry(own);
                break;
            }
            case Way::GivenBack:
                EXPECT_TRUE(cache.Release(body));
                break;
            case Way::Purged:
                EXPECT_TRUE(cache.Release(body));
                EXPECT_TRUE(cache.Release(head));
                head = nullptr;
                break;
        }
        // The rest of the read finds the group without reading the file.
        folder_.MakeFile("Voriz/Cube.obj", "v 9 9 9\n");
        if (c.way != Way::Purged) {
            Geometry* same = cache.ShareObjGroup("body", path.c_str());
            ASSERT_NE(same, nullptr);
            EXPECT_EQ(same->polygonCount, 2);
            EXPECT_TRUE(cache.Release(same));
        }
        folder_.MakeFile("Voriz/Cube.obj", kCube);
        cache.Purge();
        EXPECT_EQ(cache.Count(), head ? 1 : 0) << "only what is held stays";
        EXPECT_EQ(cache.UnheldReferences({{head, head ? 1 : 0}}).size(), 0u);

        GroupRequest result = GroupRequest::NoSuchGroup;
        Geometry* again = cache.ShareObjGroup("body", path.c_str(), &result);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(result, GroupRequest::Found);
        EXPECT_EQ(again->vertexCount, 4);
        EXPECT_EQ(again->polygonCount, 2);
        EXPECT_EQ(cache.Count(), 2);
        if (head) {
            EXPECT_EQ(cache.ShareObjGroup("head", path.c_str()), head) << "a held group is shared as read";
        }
        EXPECT_TRUE(cache.Release(again));
        if (head) {
            EXPECT_TRUE(cache.Release(head));
            EXPECT_TRUE(cache.Release(head));
        }
        cache.Purge();
        EXPECT_EQ(cache.Count(), 0);
    }
}

// The whole file and its groups are kept apart: reading one leaves the
// other to be read, whichever comes first.
TEST_F(GeometryCacheTest, AFileCachedWholeAndAsGroups) {
    const std::string path = Obj("Voriz", "Cube.obj");
    for (const bool wholeFirst : {true, false}) {
        SCOPED_TRACE(wholeFirst ? "whole first" : "groups first");
        GeometryCache cache;
        Geometry* whole = nullptr;
        if (wholeFirst) whole = cache.ShareObjFile(path.c_str());
        Geometry* head = cache.ShareObjGroup("head", path.c_str());
        if (!wholeFirst) whole = cache.ShareObjFile(path.c_str());
        ASSERT_NE(whole, nullptr);
        EXPECT_EQ(whole->polygonCount, 3);
        EXPECT_TRUE(cache.HoldsGeometry(whole)) << "the whole file is shared too";
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->polygonCount, 1);
        EXPECT_EQ(cache.Count(), 3);
        EXPECT_TRUE(cache.Release(whole));
        EXPECT_TRUE(cache.Release(head));
        cache.Purge();
        EXPECT_EQ(cache.Count(), 0);
    }
}

// A file is read once per read however many props ask it for a group,
// also one it does not hold (or when it holds none): until the next purge
// it answers as it did, even when it has changed since; then it is read
// again.
TEST_F(GeometryCacheTest, AFileIsReadOncePerReadWhateverItHolds) {
    const std::string none = Obj("Voriz", "None.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const std::string cube = Obj("Voriz", "Cube.obj");
    const struct {
        const char* label;
        const std::string& path;
        const char* host;
    } cases[] = {{"a file without groups", none, "Voriz/None.obj"}, {"a group the file lacks", cube, "Voriz/Cube.obj"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        GeometryCache cache;
        GroupRequest result = GroupRequest::Found;
        for (int request = 0; request < 1000; ++request) {
            ASSERT_EQ(cache.ShareObjGroup("floor", c.path.c_str(), &result), nullptr);
            ASSERT_EQ(result, GroupRequest::NoSuchGroup);
        }
        const int32_t count = cache.Count();
        folder_.MakeFile(c.host, "v 0 0 0\nv 1 0 0\nv 0 1 0\ng floor\nf 1 2 3\n");
        EXPECT_EQ(cache.ShareObjGroup("floor", c.path.c_str(), &result), nullptr) << "not read again";
        EXPECT_EQ(cache.Count(), count);
        cache.Purge();
        Geometry* floor = cache.ShareObjGroup("floor", c.path.c_str(), &result);
        ASSERT_NE(floor, nullptr);
        EXPECT_EQ(result, GroupRequest::Found);
        EXPECT_TRUE(cache.Release(floor));
        cache.Purge();
        EXPECT_EQ(cache.Count(), 0);
    }
    GeometryCache cache;
    GroupRequest result = GroupRequest::Found;
    EXPECT_EQ(cache.ShareObjGroup("floor", Win("Voriz", "missing.obj").c_str(), &result), nullptr);
    EXPECT_EQ(result, GroupRequest::FileUnread);
}

// A file is keyed by its whole path: one whose Windows path is longer than
// an entry's path field (255 characters) is found again like any other,
// whole and by group, and read once per read.
TEST_F(GeometryCacheTest, AFileIsFoundByItsWholePathWhateverItsLength) {
    for (const size_t length : {253u, 254u, 255u, 256u, 257u, 258u, 259u, 260u, 500u}) {
        SCOPED_TRACE(length);
        // "T:\Voriz\" + folders of 'd' + "\cube.obj", length characters.
        const std::string head = "Voriz/L" + std::to_string(length);
        const size_t fixed = folder_.Win(head + "/" + "/cube.obj").size();
        size_t left = length - fixed;  // the folders' letters and the separators between them
        std::string folders;
        while (left > 0) {
            // Up to 200 letters a folder; a next one needs its separator and a letter.
            const size_t part = left <= 200 ? left : std::min<size_t>(200, left - 2);
            folders += std::string(part, 'd');
            left -= part;
            if (left > 0) {
                folders += '/';
                --left;
            }
        }
        const std::string relative = head + "/" + folders + "/cube.obj";
        std::string path = folder_.Win(relative);
        std::replace(path.begin(), path.end(), '/', '\\');
        ASSERT_EQ(path.size(), length);
        folder_.MakeFile(relative, kCube);

        GeometryCache cache;
        Geometry* whole = cache.ShareObjFile(path.c_str());
        ASSERT_NE(whole, nullptr);
        GroupRequest result = GroupRequest::NoSuchGroup;
        Geometry* top = cache.ShareObjGroup("head", path.c_str(), &result);
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(result, GroupRequest::Found);
        EXPECT_EQ(cache.EntryAt(1)->keyPath, path) << "the key is the whole path";
        EXPECT_EQ(std::strlen(cache.EntryAt(1)->path), std::min<size_t>(length, kGeometryCachePathBytes - 1));

        // Not read again in this read: a changed file still gives what was read.
        folder_.MakeFile(relative, "v 9 9 9\n");
        EXPECT_EQ(cache.ShareObjFile(path.c_str()), whole);
        Geometry* body = cache.ShareObjGroup("body", path.c_str(), &result);
        ASSERT_NE(body, nullptr) << "found, not 'no such group'";
        EXPECT_EQ(body->polygonCount, 2);
        EXPECT_EQ(cache.ShareObjGroup("head", path.c_str()), top);
        EXPECT_EQ(cache.Count(), 3);
        uint32_t v = 0, f = 0;
        Current(&v, &f);
        EXPECT_TRUE(cache.HasFile(v, f, path.c_str()));
        for (Geometry* mesh : {whole, whole, top, top, body}) EXPECT_TRUE(cache.Release(mesh));
        cache.Purge();
        EXPECT_EQ(cache.Count(), 0);
    }
}

// A group is asked for as a scene names it and found as the OBJ reader
// keeps group names: blanks dropped, 15 characters kept. A vertical tab is
// a blank the reader drops without ending the name there.
TEST_F(GeometryCacheTest, AGroupIsFoundByTheNameTheReaderKeeps) {
    const char* groups[] = {"floor", "my\vfloor", "abcdefghijklmno", "bcdefghijklmnopq", "cdefghijklmnopqrst",
                            "long\vfloor\vname\vhere"};
    std::string text;
    int index = 0;
    for (const char* group : groups) {
        const std::string x = std::to_string(index++);
        text += "v " + x + " 0 0\nv " + x + " 1 0\nv " + x + " 0 1\ng " + group + "\nf -3 -2 -1\n";
    }
    const std::string path = Obj("Voriz", "Names.obj", text);
    const struct {
        const char* request;
        float x;  // the group's first point
    } cases[] = {{"floor", 0},           {"my floor", 1},          {"my\tfloor", 1},          {" my floor ", 1},
                 {"myfloor", 1},         {"abcdefghijklmno", 2},   {"bcdefghijklmnopq", 3},   {"bcdefghijklmnop", 3},
                 {"cdefghijklmnopqrst", 4}, {"long floor name here", 5}};
    GeometryCache cache;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        GroupRequest result = GroupRequest::NoSuchGroup;
        Geometry* mesh = cache.ShareObjGroup(c.request, path.c_str(), &result);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(result, GroupRequest::Found);
        ASSERT_EQ(mesh->polygonCount, 1);
        EXPECT_EQ(mesh->vertices[0].x, c.x);
        EXPECT_TRUE(cache.Release(mesh));
    }
    GroupRequest result = GroupRequest::Found;
    EXPECT_EQ(cache.ShareObjGroup("my", path.c_str(), &result), nullptr);
    EXPECT_EQ(result, GroupRequest::NoSuchGroup);
}

// The counts are matched against the holders the caller knows of: an entry
// that counts a reference nobody holds, or fewer than are held, is named;
// the check builds stop on it.
TEST_F(GeometryCacheTest, ReferencesNobodyHoldsAreFound) {
    GeometryCache cache;
    Geometry* mesh = MakeSampleMesh(8, 2);
    ASSERT_EQ(cache.AddFileEntry(mesh, "m", 0, 0, "m.obj"), 1);
    EXPECT_TRUE(cache.CheckReferences({{mesh, 1}}, "now"));
    ASSERT_EQ(cache.FindOrLoad("m", 0, 0, false, true, "m.obj", 0, 0), mesh);  // a hand-out never given back
    const std::vector<UnheldReference> found = cache.UnheldReferences({{mesh, 1}});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].entry->geometry, mesh);
    EXPECT_EQ(found[0].entry->referenceCount, 2);
    EXPECT_EQ(found[0].held, 1);
    EXPECT_EQ(cache.UnheldReferences({{mesh, 3}}).size(), 1u) << "a holder the cache does not count";
    EXPECT_TRUE(cache.UnheldReferences({{mesh, 2}}).empty());
    if (GeometryCache::ChecksSharedMeshes()) {
        EXPECT_DEATH(cache.CheckReferences({{mesh, 1}}, "at the end"),
                     "geometry cache references not held at the end: 'm' \\(m.obj\\) counts 2, held by 1");
        EXPECT_TRUE(cache.Release(mesh));
        EXPECT_TRUE(cache.Release(mesh));
        EXPECT_EQ(cache.Count(), 0);
        Geometry* group = MakeSampleMesh(8, 2);
        ASSERT_EQ(cache.AddFileEntry(group, "g", 0, 0, "g.obj"), 1);
        cache.EntryAt(1)->referenceCount = 0;
        EXPECT_DEATH(cache.Release(group), "given back more often than handed out: 'g' \\(g.obj\\)");
    } else {
        EXPECT_FALSE(cache.CheckReferences({{mesh, 1}}, "at the end"));
    }
}

// Array a of count elements equals array b element for element, byte for
// byte.
template <typename T>
void ExpectSameElements(const T* a, const T* b, int32_t count, const char* what) {
    ASSERT_EQ(a == nullptr, b == nullptr) << what;
    if (a && count > 0) {
        EXPECT_EQ(std::memcmp(a, b, sizeof(T) * static_cast<size_t>(count)), 0) << what;
    }
}

// part is the mesh that extracting the group by name makes of the file's
// whole mesh: the same arrays, polygons and material table.
void ExpectSameMesh(const Geometry* part, const Geometry* extracted) {
    ASSERT_EQ(part->vertexCount, extracted->vertexCount);
    ASSERT_EQ(part->cornerCount, extracted->cornerCount);
    ASSERT_EQ(part->polygonCount, extracted->polygonCount);
    ASSERT_EQ(part->materialCount, extracted->materialCount);
    ASSERT_EQ(part->vertexNormalCount, extracted->vertexNormalCount);
    EXPECT_EQ(part->groupCapacity, extracted->groupCapacity);
    EXPECT_EQ(part->flags, extracted->flags);
    ExpectSameElements(part->vertices, extracted->vertices, part->vertexCount, "vertices");
    ExpectSameElements(part->cornerVertexIndices, extracted->cornerVertexIndices, part->cornerCount, "corners");
    ExpectSameElements(part->polygons, extracted->polygons, part->polygonCount * kGeometryPolygonBytes, "polygons");
    ExpectSameElements(part->cornerNormalIndices, extracted->cornerNormalIndices,
                       geometry_arrays::CountOf(part->cornerNormalIndices), "corner normals");
    EXPECT_EQ(geometry_arrays::CountOf(part->cornerNormalIndices),
              geometry_arrays::CountOf(extracted->cornerNormalIndices));
    ExpectSameElements(part->vertexNormals, extracted->vertexNormals, part->vertexNormalCount, "vertex normals");
    ExpectSameElements(part->polygonNormals, extracted->polygonNormals, part->polygonCount, "polygon normals");
    for (int32_t m = 0; m < part->materialCount; ++m) {
        EXPECT_STREQ(part->materials[m].name, extracted->materials[m].name);
        EXPECT_EQ(part->materials[m].record, extracted->materials[m].record);
    }
    const GeometryTextureData* t = part->textureData;
    const GeometryTextureData* u = extracted->textureData;
    ASSERT_EQ(t == nullptr, u == nullptr);
    if (!t) return;
    ASSERT_EQ(t->textureVertexCount, u->textureVertexCount);
    ASSERT_EQ(t->textureCornerCount, u->textureCornerCount);
    ASSERT_EQ(t->texturePolygonCount, u->texturePolygonCount);
    ExpectSameElements(t->textureVertices, u->textureVertices, t->textureVertexCount, "texture vertices");
    ExpectSameElements(t->textureCornerIndices, u->textureCornerIndices, t->textureCornerCount, "texture corners");
    ExpectSameElements(t->texturePolygons, u->texturePolygons, t->texturePolygonCount, "texture polygons");
}

// Each group's entry is the mesh ExtractGeometryGroup makes of the whole
// file: polygons in several groups, in none, textured or not, with normals,
// smoothing and several materials. Every part keeps the file's whole
// material table with the file's indices: a scene export numbers all the
// polygons of a figure against the table of its first mesh.
TEST_F(GeometryCacheTest, EachGroupIsTheMeshItsGroupExtractsWithTheFilesMaterialTable) {
    const std::string path = Obj("Voriz", "Parts.obj",
                                 "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
                                 "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\nvn 0 1 0\n"
                                 "usemtl skin\nf 1/1/1 2/2/1 3/3/1\n"
                                 "g arm leg\nusemtl cloth\ns 2\nf 1/1/2 2/2/2 3/3/2 4/4/2\n"
                                 "g leg\nusemtl hair\nf 5 6 7\n"
                                 "g arm\nusemtl skin\ns 0\nf 6/2 7/3 8/4\n"
                                 "g head\nusemtl eyes\nl 5 8\n"
                                 "g leg arm\nusemtl cloth\nf 2 3 4\n");
    Geometry* whole = LoadObjGeometry(path.c_str());
    ASSERT_NE(whole, nullptr);
    GeometryCache cache;
    ASSERT_TRUE(cache.LoadObjGroups(path.c_str(), true));
    EXPECT_EQ(cache.Count(), 3);
    uint32_t v = 0, f = 0;
    Current(&v, &f);
    for (const char* group : {"arm", "leg", "head"}) {
        SCOPED_TRACE(group);
        const Geometry* part = cache.FindOrLoad(group, 0, 0, false, false, path.c_str(), v, f);
        ASSERT_NE(part, nullptr);
        Geometry* extracted = ExtractGeometryGroup(whole, group, false);
        ASSERT_NE(extracted, nullptr);
        ExpectSameMesh(part, extracted);
        FreeGeometry(extracted);
        ASSERT_EQ(part->materialCount, whole->materialCount);
        for (int32_t m = 0; m < whole->materialCount; ++m)
            EXPECT_STREQ(part->materials[m].name, whole->materials[m].name);
    }
    const Geometry* arm = cache.FindOrLoad("arm", 0, 0, false, false, path.c_str(), v, f);
    ASSERT_EQ(arm->polygonCount, 3);
    EXPECT_EQ(MaterialNameOf(arm, 0), "cloth");
    EXPECT_EQ(MaterialNameOf(arm, 1), "skin");
    EXPECT_EQ(+GeometryPolygonAt(arm, 1)->material, +GeometryPolygonAt(whole, 3)->material);
    FreeGeometry(whole);
}

// Thousands of groups, each polygon in three of them: every group's entry
// holds exactly the polygons of its group, in file order. Polygon k is a
// triangle of its own three vertices at x = k, so a part's polygons name
// their source.
TEST_F(GeometryCacheTest, EveryGroupOfAManyGroupFileHoldsExactlyItsPolygons) {
    constexpr int32_t kGroups = 4096, kPolygons = 24576;
    auto groupsOf = [](int32_t k) {
        return std::array<int32_t, 3>{k % kGroups, (k / 6) % kGroups, (k * 7 + 3) % kGroups};
    };
    std::string text;
    for (int32_t k = 0; k < kPolygons; ++k) {
        const std::string x = std::to_string(k);
        text += "v " + x + " 0 0\nv " + x + " 1 0\nv " + x + " 0 1\n";
    }
    std::vector<std::vector<int32_t>> expected(kGroups);
    for (int32_t k = 0; k < kPolygons; ++k) {
        text += "g";
        for (int32_t group : groupsOf(k)) {
            text += " g" + std::to_string(group);
            std::vector<int32_t>& members = expected[static_cast<size_t>(group)];
            if (members.empty() || members.back() != k) members.push_back(k);
        }
        const std::string first = std::to_string(3 * k + 1);
        text += "\nf " + first + " " + std::to_string(3 * k + 2) + " " + std::to_string(3 * k + 3) + "\n";
    }
    const std::string path = Obj("Voriz", "Many.obj", text);

    GeometryCache cache;
    ASSERT_TRUE(cache.LoadObjGroups(path.c_str(), true));
    ASSERT_EQ(cache.Count(), kGroups);
    uint32_t v = 0, f = 0;
    Current(&v, &f);
    for (int32_t group = 0; group < kGroups; ++group) {
        const std::string name = "g" + std::to_string(group);
        const Geometry* part = cache.FindOrLoad(name.c_str(), 0, 0, false, false, path.c_str(), v, f);
        ASSERT_NE(part, nullptr) << name;
        const std::vector<int32_t>& members = expected[static_cast<size_t>(group)];
        ASSERT_EQ(part->polygonCount, static_cast<int32_t>(members.size())) << name;
        ASSERT_EQ(part->vertexCount, 3 * part->polygonCount) << name;
        for (int32_t i = 0; i < part->polygonCount; ++i) {
            const GeometryPolygon* p = GeometryPolygonAt(part, i);
            ASSERT_EQ(+p->cornerCount, 3);
            const Vec3& corner = part->vertices[part->cornerVertexIndices[p->firstCorner]];
            ASSERT_EQ(corner.x, static_cast<float>(members[static_cast<size_t>(i)])) << name << " polygon " << i;
        }
    }
}

TEST_F(GeometryCacheTest, TheCompanionIsWrittenOnceThenDecodedInsteadOfTheObjFile) {
    REQUIRE_MAPPED_RESOURCE_FILES();
    const std::string path = Obj("Voriz", "Figure.obj");
    Geometry* fromObj = LoadObjGeometry(path.c_str());
    ASSERT_NE(fromObj, nullptr);

    int32_t status = -99;
    Geometry* first = LoadGeometryViaResourceCache(path.c_str(), 0, 0, &status);
    EXPECT_EQ(status, kGeometryResourceOk);
    EXPECT_TRUE(folder_.Exists("Voriz/figure.rsr"));
    ExpectDecodedMesh(fromObj, first, FieldsOf(7, true));
    EXPECT_EQ(ToolboxCurrentResourceFile(), kToolboxNoResourceFile);  // the companion was closed

    // The companion is used from now on: the OBJ file is not read again.
    folder_.MakeFile("Voriz/Figure.obj", "v 5 5 5\nv 6 5 5\nv 5 6 5\nf 1 2 3\n");
    Geometry* second = LoadGeometryViaResourceCache(path.c_str(), 0, 0, &status);
    EXPECT_EQ(status, kGeometryResourceOk);
    ExpectDecodedMesh(fromObj, second, FieldsOf(7, true));

    // The same resource through the cache's resource key, with the offset.
    unsigned char name[256];
    int16_t file = ToolboxOpenResourceFile(Pascal(Win("Voriz", "Figure.rsr"), name));
    ASSERT_GE(file, 0);
    GeometryCache cache;
    Geometry* cached = cache.FindOrLoad(kResourceGeometryName, 13, file, true, true, nullptr, 0, 0);
    ExpectDecodedMesh(fromObj, cached, FieldsOf(7, true), kGeometryDecodeOffsetY);
    EXPECT_EQ(cache.EntryAt(1)->referenceCount, 1);
    EXPECT_EQ(cache.FindOrLoad(kResourceGeometryName, 13, file, true, false, nullptr, 0, 0), cached);
    ToolboxCloseResourceFile(file);

    FreeGeometry(first);
    FreeGeometry(second);
    FreeGeometry(fromObj);
}

TEST_F(GeometryCacheTest, CompanionNamesReplaceOnlyTheLastExtension) {
    REQUIRE_MAPPED_RESOURCE_FILES();
    const std::string dotted = Obj("Voriz", "Figure.Old.obj", "v 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\n");
    const std::string plain = Obj("Voriz", "Figure.obj");
    char companion[512];
    ASSERT_TRUE(CompanionResourcePath(dotted.c_str(), companion, sizeof companion));
    EXPECT_EQ(std::string(companion), "t:\\VORIZ\\figure.old.rsr");
    ASSERT_TRUE(CompanionResourcePath("C:\\a.b\\noext", companion, sizeof companion));
    EXPECT_STREQ(companion, "C:\\a.b\\noext.rsr");
    EXPECT_FALSE(CompanionResourcePath("C:\\x.obj", companion, 8));

    Geometry* a = LoadGeometryViaResourceCache(dotted.c_str(), 0, 0);
    Geometry* b = LoadGeometryViaResourceCache(plain.c_str(), 0, 0);
    EXPECT_TRUE(folder_.Exists("Voriz/figure.old.rsr"));
    EXPECT_TRUE(folder_.Exists("Voriz/figure.rsr"));
    // Loaded again, each comes from its own companion.
    Geometry* a2 = LoadGeometryViaResourceCache(dotted.c_str(), 0, 0);
    Geometry* b2 = LoadGeometryViaResourceCache(plain.c_str(), 0, 0);
    ASSERT_TRUE(a2 && b2);
    EXPECT_EQ(a2->vertexCount, 3);
    EXPECT_EQ(b2->vertexCount, 6);
    for (Geometry* g : {a, b, a2, b2}) FreeGeometry(g);
}

TEST_F(GeometryCacheTest, OutsideTheWritableFoldersNothingIsWritten) {
    REQUIRE_MAPPED_RESOURCE_FILES();
    const std::string path = Obj("Elsewhere", "Cube.obj");
    int32_t status = -99;
    Geometry* g = LoadGeometryViaResourceCache(path.c_str(), 0, 0, &status);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->vertexCount, 6);
    EXPECT_EQ(status, kGeometryResourceNotWritable);
    EXPECT_FALSE(folder_.Exists("Elsewhere/cube.rsr"));

    EXPECT_EQ(WriteGeometryResourceCache(g, path.c_str(), 13, "x", false), kGeometryResourceNotWritable);
    EXPECT_EQ(CacheObjGeometry(path.c_str(), path.c_str(), 13, false, 0, 0, nullptr, &status), 1);
    EXPECT_EQ(status, kGeometryResourceNotWritable);
    EXPECT_FALSE(folder_.Exists("Elsewhere/cube.rsr"));
    FreeGeometry(g);

    // A folder the caller names is writable.
    PortAddWritableRoot("T:\\Elsewhere");
    g = LoadGeometryViaResourceCache(path.c_str(), 0, 0, &status);
    EXPECT_EQ(status, kGeometryResourceOk);
    EXPECT_TRUE(folder_.Exists("Elsewhere/cube.rsr"));
    FreeGeometry(g);

    // A missing OBJ file without companion gives null.
    EXPECT_EQ(LoadGeometryViaResourceCache(Win("Voriz", "None.obj").c_str(), 0, 0, &status), nullptr);
    EXPECT_EQ(status, kGeometryResourceNoSource);
    EXPECT_FALSE(folder_.Exists("Voriz/none.rsr"));
}

TEST_F(GeometryCacheTest, OnePerGroupWritesARecordForEachNamedGroup) {
    REQUIRE_MAPPED_RESOURCE_FILES();
    const std::string path = Obj("Voriz", "Groups.obj");
    Geometry* source = LoadObjGeometry(path.c_str());
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(WriteGeometryResourceCache(source, path.c_str(), 20, "groups", true), kGeometryResourceOk);
    const int16_t file = ToolboxCurrentResourceFile();  // left open and current
    ASSERT_GE(file, 0);
    ToolboxCloseResourceFile(file);

    unsigned char name[256];
    const int16_t reopened = ToolboxOpenResourceFile(Pascal(Win("Voriz", "Groups.rsr"), name));
    ASSERT_GE(reopened, 0);
    GeometryCache cache;
    int32_t status = -99;
    ASSERT_TRUE(cache.LoadResourceGeometries(20, reopened, false, &status));
    EXPECT_EQ(status, kGeometryResourceOk);
    ASSERT_EQ(cache.Count(), 2);
    Geometry* body = cache.FindOrLoad("body", 20, reopened, false, false, nullptr, 0, 0);
    Geometry* head = cache.FindOrLoad("head", 20, reopened, false, false, nullptr, 0, 0);
    ASSERT_TRUE(body && head);
    EXPECT_EQ(body->polygonCount, 2);
    EXPECT_EQ(MaterialNameOf(body, 0), "skin");
    EXPECT_EQ(MaterialNameOf(head, 0), "hair");
    EXPECT_EQ(uint32_t{GeometryPolygonAt(head, 0)->smoothing}, 0u);  // format 7 keeps no smoothing
    // Cached: the second call decodes nothing.
    EXPECT_TRUE(cache.LoadResourceGeometries(20, reopened, false));
    EXPECT_EQ(cache.Count(), 2);
    cache.Purge();  // loaded without keep references
    EXPECT_EQ(cache.Count(), 0);
    ToolboxCloseResourceFile(reopened);

    // A mesh without named groups writes nothing.
    Geometry* bare = MakeSampleMesh(32, 1);
    EXPECT_EQ(WriteGeometryResourceCache(bare, Win("Voriz", "Bare.obj").c_str(), 13, "b", true),
              kGeometryResourceNoGroups);
    EXPECT_FALSE(folder_.Exists("Voriz/bare.rsr"));
    FreeGeometry(bare);
    FreeGeometry(source);
}

TEST_F(GeometryCacheTest, AMissingResourceIsNotFoundAndNotAMemoryFailure) {
    REQUIRE_MAPPED_RESOURCE_FILES();
    unsigned char name[256];
    const std::string rsr = Win("Voriz", "Empty.rsr");
    ToolboxCreateResourceFile(Pascal(rsr, name));
    const int16_t file = ToolboxOpenResourceFile(name);
    ASSERT_GE(file, 0);
    GeometryCache cache;
    int32_t status = -99;
    EXPECT_FALSE(cache.LoadResourceGeometries(13, file, true, &status));
    EXPECT_EQ(status, kGeometryResourceNotFound);
    EXPECT_FALSE(cache.LoadResourceGeometry("x", 13, file, &status));
    EXPECT_EQ(status, kGeometryResourceNotFound);
    EXPECT_EQ(cache.FindOrLoad("x", 13, file, true, true, nullptr, 0, 0), nullptr);
    EXPECT_EQ(OutOfMemoryFlag(), 0);
    // Later loads still allocate.
    EXPECT_TRUE(cache.LoadObjFile(Obj("Voriz", "Cube.obj").c_str(), true));
    EXPECT_EQ(ToolboxCurrentResourceFile(), file);  // restored
    ToolboxCloseResourceFile(file);

    // A record name that the block does not hold is not found either.
    const std::string path = Obj("Voriz", "Figure.obj");
    Geometry* g = LoadGeometryViaResourceCache(path.c_str(), 0, 0);
    FreeGeometry(g);
    const int16_t companion = ToolboxOpenResourceFile(Pascal(Win("Voriz", "Figure.rsr"), name));
    EXPECT_FALSE(cache.LoadResourceGeometry("NoSuchRecord", 13, companion, &status));
    EXPECT_EQ(status, kGeometryResourceNotFound);
    ToolboxCloseResourceFile(companion);
    EXPECT_EQ(OutOfMemoryFlag(), 0);
}

// Writes bytes as 'ACTR' 13 into the companion of the OBJ file; with raw the
// bytes go to the file without byte-order conversion (so even a block the
// converter would refuse can be stored).
void PutActr(const std::string& rsr, const std::vector<uint8_t>& bytes, bool raw) {
    unsigned char name[256];
    ToolboxCToLengthPrefixed(rsr.c_str(), name);
    ToolboxCreateResourceFile(name);
    const int16_t file = ToolboxOpenResourceFile(name);
    ASSERT_GE(file, 0);
    if (raw) ToolboxSetByteOrderCallback(nullptr, nullptr, 0);
    ToolboxHandle h = ToolboxNewHandle(static_cast<int32_t>(bytes.size()));
    if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
    ToolboxAddResource(h, kActrResourceType, kGeometryResourceId, nullptr);
    ToolboxWriteResource(h);
    ToolboxReleaseResource(h);
    ToolboxCloseResourceFile(file);
    if (raw) InstallResourceByteOrderCallback();
}

// A format 7 block of one sample mesh named "x".
std::vector<uint8_t> SampleBlock() {
    Geometry* sample = MakeSampleMesh(32, 2);
    const Geometry* meshes[] = {sample};
    const char* names[] = {"x"};
    std::vector<uint8_t> block(EncodeGeometryBlock(meshes, names, 1, 7, nullptr, 0));
    EncodeGeometryBlock(meshes, names, 1, 7, block.data(), block.size());
    FreeGeometry(sample);
    return block;
}

TEST_F(GeometryCacheTest, ACompanionThatDoesNotDecodeIsRebuiltFromTheObjFile) {
    REQUIRE_MAPPED_RESOURCE_FILES();
    const std::vector<uint8_t> good = SampleBlock();
    // A group capacity of 40: the byte-order walk takes it (40 / 32 words),
    // only the decoder refuses it.
    std::vector<uint8_t> capacity = good;
    capacity[8] = 40;
    std::vector<uint8_t> vertexCount = good;
    vertexCount[44 + 3] = 0x40;
    struct Case {
        const char* label;
        std::string text;            // the whole companion, when not empty
        std::vector<uint8_t> bytes;  // else 'ACTR' 13 of a resource file
        bool raw;
    };
    const Case cases[] = {
        {"39 bytes of text", "this companion is text, not resources\n\n", {}, false},
        {"truncated", "", std::vector<uint8_t>(good.begin(), good.begin() + 60), true},
        {"empty", "", {}, true},
        {"vertex count past the end", "", vertexCount, true},
        {"capacity not a multiple of 32", "", capacity, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = Obj("Voriz", "Bad.obj");
        if (!c.text.empty()) {
            folder_.MakeFile("Voriz/Bad.rsr", c.text);
        } else {
            PutActr(Win("Voriz", "Bad.rsr"), c.bytes, c.raw);
        }
        int32_t status = -99;
        Geometry* g = LoadGeometryViaResourceCache(path.c_str(), 0, 0, &status);
        EXPECT_EQ(status, kGeometryResourceCorrupt);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->vertexCount, 6);  // the OBJ file's mesh
        FreeGeometry(g);
        EXPECT_EQ(OutOfMemoryFlag(), 0);
        EXPECT_EQ(ToolboxCurrentResourceFile(), kToolboxNoResourceFile);

        // The companion was built again: the next load decodes it, even
        // with the OBJ file changed.
        folder_.MakeFile("Voriz/Bad.obj", "v 5 5 5\nv 6 5 5\nv 5 6 5\nf 1 2 3\n");
        g = LoadGeometryViaResourceCache(path.c_str(), 0, 0, &status);
        EXPECT_EQ(status, kGeometryResourceOk);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->vertexCount, 6);
        FreeGeometry(g);
        // The companion made for "t:\\VORIZ\\bad.obj" is host "bad.rsr".
        std::error_code ec;
        std::filesystem::remove(folder_.Host("Voriz/Bad.rsr"), ec);
        std::filesystem::remove(folder_.Host("Voriz/bad.rsr"), ec);
    }
}

TEST_F(GeometryCacheTest, TheCacheLoadersReportABadBlockAsCorrupt) {
    REQUIRE_MAPPED_RESOURCE_FILES();
    const std::vector<uint8_t> good = SampleBlock();
    const std::vector<uint8_t> truncated(good.begin(), good.begin() + 60);
    PutActr(Win("Voriz", "Block.rsr"), truncated, true);
    unsigned char name[256];
    const int16_t file = ToolboxOpenResourceFile(Pascal(Win("Voriz", "Block.rsr"), name));
    ASSERT_GE(file, 0);
    GeometryCache cache;
    int32_t status = -99;
    EXPECT_FALSE(cache.LoadResourceGeometries(13, file, true, &status));
    EXPECT_EQ(status, kGeometryResourceCorrupt);
    EXPECT_FALSE(cache.LoadResourceGeometry("x", 13, file, &status));
    EXPECT_EQ(status, kGeometryResourceCorrupt);
    EXPECT_EQ(cache.Count(), 0);
    ToolboxCloseResourceFile(file);
}

TEST_F(GeometryCacheTest, ABadCompanionOutsideTheWritableFoldersIsLeftAlone) {
    const std::string path = Obj("Elsewhere", "Bad.obj");
    folder_.MakeFile("Elsewhere/Bad.rsr", "not resources");
    int32_t status = -99;
    Geometry* g = LoadGeometryViaResourceCache(path.c_str(), 0, 0, &status);
    EXPECT_EQ(status, kGeometryResourceNotWritable);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->vertexCount, 6);
    FreeGeometry(g);
    EXPECT_EQ(Read("Elsewhere/Bad.rsr"), "not resources");
}

// When the companion cannot be made or opened, the OBJ file still serves and
// the status says why; nothing blocks, and nothing of that name is replaced.
TEST_F(GeometryCacheTest, ACompanionThatCannotBeHadNeverBlocksTheObjFile) {
    REQUIRE_MAPPED_RESOURCE_FILES();
    // A folder the file system refuses whatever the user: /proc of this
    // process, made writable through a link. Its "status" file reads as an
    // OBJ file without elements.
    std::error_code ec;
    std::filesystem::create_directory_symlink("/proc/self", folder_.Host("Refused"), ec);
    ASSERT_FALSE(ec) << ec.message();
    PortAddWritableRoot("T:\\Refused");
    folder_.MakeFolder("Voriz/folder.rsr");
    ASSERT_EQ(mkfifo(folder_.Host("Voriz/fifo.rsr").c_str(), 0644), 0);

    struct Case {
        const char* label;
        std::string path;
        int32_t vertices;       // of the OBJ file's mesh
        const char* companion;  // host name that must keep its kind, or null
    };
    const Case cases[] = {
        {"a folder of the companion's name", Obj("Voriz", "Folder.obj"), 6, "Voriz/folder.rsr"},
        {"a FIFO of the companion's name", Obj("Voriz", "Fifo.obj"), 6, "Voriz/fifo.rsr"},
        {"a writable folder the file system refuses", Win("Refused", "status"), 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        int32_t direct = -99;
        Geometry* fromObj = LoadObjGeometry(c.path.c_str(), nullptr, &direct);
        ASSERT_NE(fromObj, nullptr);
        for (int pass = 0; pass < 2; ++pass) {  // the second load does not find a companion either
            int32_t status = -99;
            Geometry* g = LoadGeometryViaResourceCache(c.path.c_str(), 0, 0, &status);
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(status, kGeometryResourceFileError);
            EXPECT_EQ(g->vertexCount, c.vertices);
            EXPECT_EQ(g->polygonCount, fromObj->polygonCount);
            EXPECT_EQ(ToolboxCurrentResourceFile(), kToolboxNoResourceFile);
            FreeGeometry(g);
        }
        if (c.companion) {
            struct stat st {};
            ASSERT_EQ(stat(folder_.Host(c.companion).c_str(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode));
        }
        EXPECT_EQ(OutOfMemoryFlag(), 0);
        FreeGeometry(fromObj);
    }
    std::filesystem::remove(folder_.Host("Refused"), ec);
}

// The cache with the reader's messages shown to a recording sink.
class RefusedObjFileTest : public SceneTextTest {};

// A file the OBJ reader refuses is read once per read however it is asked
// for (whole or by any group) and said once with its reason; the other
// requests of the read are answered from that memory. The next read reads
// it again, and finds it mended.
TEST_F(RefusedObjFileTest, ARefusedFileIsReadAndSaidOncePerRead) {
    const std::string good = "v 0 0 0\nv 1 0 0\nv 0 1 0\ng body\nf 1 2 3\n";
    std::string manyMaterials = good;
    for (int k = 0; k <= 65536; ++k) manyMaterials += "usemtl m" + std::to_string(k) + "\n";
    const std::string zipped = Gzip(good);
    const struct {
        const char* label;
        std::string text;
        int64_t budget;  // 0: the default
        int16_t message;
    } cases[] = {
        {"more materials than a mesh holds", manyMaterials, 0, kObjTooManyMaterialsMessage},
        {"compressed data cut short", zipped.substr(0, zipped.size() / 2), 0, kObjDamagedMessage},
        {"more than a read may take", good, 64, kObjTooLargeMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        sink_.texts.clear();
        const std::string path = PutVoriz("refused.obj", c.text);
        SetReadBudget(c.budget);
        GeometryCache cache;
        const struct {
            const char* label;
            std::function<bool(GroupRequest*)> ask;  // true: nothing came
        } requests[] = {
            {"a group", [&](GroupRequest* r) { return !cache.ShareObjGroup("body", path.c_str(), r); }},
            {"another group", [&](GroupRequest* r) { return !cache.ShareObjGroup("head", path.c_str(), r); }},
            {"the whole file", [&](GroupRequest* r) { return !cache.ShareObjFile(path.c_str(), r); }},
            {"the group again", [&](GroupRequest* r) { return !cache.ShareObjGroup("body", path.c_str(), r); }},
        };
        for (const auto& request : requests) {
            GroupRequest result = GroupRequest::Found;
            EXPECT_TRUE(request.ask(&result)) << request.label;
            EXPECT_EQ(result, GroupRequest::FileRefused) << request.label;
        }
        EXPECT_FALSE(cache.LoadObjGroups(path.c_str(), false));
        EXPECT_FALSE(cache.LoadObjFile(path.c_str(), false));
        EXPECT_EQ(cache.FileReads(), 1);
        const std::string said = "m" + std::to_string(c.message) + " " + path;
        EXPECT_EQ(sink_.texts, std::vector<std::string>{said});
        EXPECT_EQ(cache.Count(), 0);

        // Named in other letter case, it is the file the platform opens:
        // refused, not read again.
        std::string otherCase = path;
        otherCase.replace(otherCase.rfind("refused.obj"), 11, "REFUSED.Obj");
        GroupRequest result = GroupRequest::Found;
        EXPECT_EQ(cache.ShareObjFile(otherCase.c_str(), &result), nullptr);
        EXPECT_EQ(result, GroupRequest::FileRefused);
        EXPECT_EQ(cache.ShareObjGroup("body", otherCase.c_str(), &result), nullptr);
        EXPECT_EQ(result, GroupRequest::FileRefused);
        EXPECT_EQ(cache.FileReads(), 1);

        // The end of a read keeps the refusal, for the frames shown after
        // it; the next read reads the file again.
        cache.Purge();
        EXPECT_EQ(cache.ShareObjFile(path.c_str(), &result), nullptr);
        EXPECT_EQ(result, GroupRequest::FileRefused);
        EXPECT_EQ(cache.FileReads(), 1);
        cache.ForgetRefusals();
        EXPECT_EQ(cache.ShareObjFile(path.c_str(), &result), nullptr);
        EXPECT_EQ(result, GroupRequest::FileRefused);
        EXPECT_EQ(cache.FileReads(), 2);
        EXPECT_EQ(sink_.texts, (std::vector<std::string>{said, said}));

        cache.ForgetRefusals();
        SetReadBudget(0);
        PutVoriz("refused.obj", good);
        Geometry* body = cache.ShareObjGroup("body", path.c_str(), &result);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(result, GroupRequest::Found);
        EXPECT_TRUE(cache.Release(body));
        EXPECT_EQ(sink_.texts.size(), 2u);
        EXPECT_EQ(OutOfMemoryFlag(), 0);
    }
}

// A file that is not there costs a request what opening it costs (its
// folder listed, to look for the name in another letter case), whole or
// by group, whether a refusal is remembered or not: the refusal memory looks
// a file up on the disk only for a path that could open a refused file. A
// refused file named in other letter case, or by another drive whose root
// holds it, is still refused without a read, looked up on the disk once
// per request.
TEST_F(RefusedObjFileTest, AMissingFileCostsARequestWhatOpeningItCosts) {
    const std::string good = "v 0 0 0\nv 1 0 0\nv 0 1 0\ng body\nf 1 2 3\n";
    const std::string present = PutVoriz("present.obj", good);
    std::string missing = present;
    missing.replace(missing.rfind("present.obj"), 11, "missing.obj");
    uint64_t before = Win32FolderListings();
    int32_t status = kObjReadOk;
    EXPECT_EQ(LoadObjGeometry(missing.c_str(), nullptr, &status), nullptr);
    EXPECT_EQ(status, kObjReadNotFound);
    const uint64_t opening = Win32FolderListings() - before;
    EXPECT_GT(opening, 0u);

    GeometryCache cache;
    const struct {
        const char* label;
        std::function<Geometry*(GroupRequest*)> ask;
    } requests[] = {
        {"the whole file", [&](GroupRequest* r) { return cache.ShareObjFile(missing.c_str(), r); }},
        {"a group", [&](GroupRequest* r) { return cache.ShareObjGroup("body", missing.c_str(), r); }},
    };
    for (const auto& request : requests) {
        SCOPED_TRACE(request.label);
        GroupRequest result = GroupRequest::Found;
        before = Win32FolderListings();
        EXPECT_EQ(request.ask(&result), nullptr);
        EXPECT_EQ(result, GroupRequest::FileUnread);
        EXPECT_EQ(Win32FolderListings() - before, opening);
        // A file that is there and matches its name costs no listing.
        before = Win32FolderListings();
        Geometry* mesh = cache.ShareObjGroup("body", present.c_str(), &result);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(Win32FolderListings() - before, 0u);
        EXPECT_TRUE(cache.Release(mesh));
    }

    // With a refusal remembered, the memory still knows the refused file by
    // the file it opens, and a missing one is still only missing, at the
    // same cost.
    std::string manyMaterials = good;
    for (int k = 0; k <= 65536; ++k) manyMaterials += "usemtl m" + std::to_string(k) + "\n";
    const std::string refused = PutVoriz("refused.obj", manyMaterials);
    GroupRequest result = GroupRequest::Found;
    EXPECT_EQ(cache.ShareObjFile(refused.c_str(), &result), nullptr);
    EXPECT_EQ(result, GroupRequest::FileRefused);
    for (const auto& request : requests) {
        SCOPED_TRACE(std::string(request.label) + ", a refusal remembered");
        before = Win32FolderListings();
        EXPECT_EQ(request.ask(&result), nullptr);
        EXPECT_EQ(result, GroupRequest::FileUnread);
        EXPECT_EQ(Win32FolderListings() - before, opening);
    }
    const int32_t reads = cache.FileReads();
    std::string otherCase = refused;
    otherCase.replace(otherCase.rfind("refused.obj"), 11, "Refused.OBJ");
    // Drive C: has no root of its own: the host's root is its root.
    std::string otherDrive = "C:" + Upper(folder_.Host("Voriz/refused.obj"));
    std::replace(otherDrive.begin(), otherDrive.end(), '/', '\\');
    for (const std::string& name : {otherCase, otherDrive}) {
        SCOPED_TRACE(name);
        // Such a name costs the listings of mapping it once per request:
        // the read says that it refused, and nobody asks the memory again.
        std::string host;
        before = Win32FolderListings();
        ASSERT_TRUE(Win32MapPath(name.c_str(), &host));
        const uint64_t mapping = Win32FolderListings() - before;
        EXPECT_GT(mapping, 0u);
        before = Win32FolderListings();
        EXPECT_EQ(cache.ShareObjGroup("body", name.c_str(), &result), nullptr);
        EXPECT_EQ(result, GroupRequest::FileRefused);
        EXPECT_EQ(Win32FolderListings() - before, mapping);
        before = Win32FolderListings();
        EXPECT_EQ(cache.ShareObjFile(name.c_str(), &result), nullptr);
        EXPECT_EQ(result, GroupRequest::FileRefused);
        EXPECT_EQ(Win32FolderListings() - before, mapping);
    }
    EXPECT_EQ(cache.FileReads(), reads);
    EXPECT_EQ(sink_.texts.size(), 1u);
}

}  // namespace
