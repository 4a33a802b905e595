/*
 * Checks the class registration, ordering and stream form of materials and of the sorted list that
 * holds them. NewMaterial makes heap materials for a VorizMatList, which is then inspected through
 * count and Material or turned into bytes by Written. The stream tests feed such bytes, or bytes
 * put together by hand, to an ipstream and compare what a fresh list holds with what went in. The
 * tests build their own lists and streams, so they can run in any order.
 */
#include "host/VorizMaterial.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/KimbrelMesh.h"
#include "tests/host/StreamBytes.h"

namespace {

using Voriz::VorizMaterial;
using Voriz::VorizMatList;
using Voriz::VorizNativeMaterial;


// The result is a bare heap pointer that the tests pass to a list and do not delete; a caller that
// keeps it out of a list has to free it. The editable flag is set explicitly because it decides
// whether the list writes the material.
VorizMaterial* NewMaterial(const char* label, bool editable, const char* object = "Figure 1",
                           const char* name = "skin") {
    auto* material = new VorizMaterial(label, object, name);
    material->editable = editable ? 1 : 0;
    return material;
}

// Copies the labels in list order, so that one EXPECT_EQ compares the whole order by content and
// prints it on failure.
std::vector<std::string> Labels(const VorizMatList& list) {
    std::vector<std::string> labels;
    for (long i = 0; i < list.count; ++i) labels.emplace_back(list.Material(i)->label);
    return labels;
}


// --- Class registrations ----------------------------------------------------------

TEST(VorizMaterialTest, TheFourClassesRegisterWithTheirBases) {
    struct Case {
        const char* name;
        const GMetaClass* base;
        // Compared by address below: an instance must report this very type object, not merely one
        // with the same name.
        const type_info* type;
    } const cases[] = {
        {"Voriz::VorizNativeMaterial", &EmulatedMaterial3DS::metaclass_, &VorizNativeMaterial::gTypeInfo_},
        {"Voriz::VorizMaterial", &Shader::metaclass_, &VorizMaterial::gTypeInfo_},
        {"Voriz::VorizMatList", &GSortedCollection::metaclass_, &VorizMatList::gTypeInfo_},
        {"Voriz::KimbrelMesh", &Emulated3DSMesh::metaclass_, &Voriz::KimbrelMesh::gTypeInfo_},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GMetaClass* meta = GMetaClass::Find(c.name);
        ASSERT_NE(meta, nullptr);
        EXPECT_EQ(meta->base(), c.base);
        // What create returns goes back through destroy of the same metaclass instead of a plain
        // delete.
        GRTTIObject* made = meta->create();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(&made->getTypeInfo_(), c.type);
        EXPECT_EQ(made->getMetaClass(), meta);
        EXPECT_NE(made->cast_to_(*c.type), nullptr);
        // Without this negative check a cast that accepts every type would pass the line above.
        EXPECT_EQ(made->cast_to_(OpenGLRenderer::gTypeInfo_), nullptr) << "a type outside the chain";
        meta->destroy(made);
        // Null has to be accepted; the call passes by returning.
        meta->destroy(nullptr);
    }
}

// --- The list's order --------------------------------------------------------------

TEST(VorizMaterialTest, LabelsAreOrderedByteWise) {
    VorizMatList list;
    EXPECT_EQ(list.duplicates, 1);
    // Inserted out of order on purpose: the empty label comes last and has to end up first. In the
    // accented label the second escape stops before the t, which is no hexadecimal digit.
    for (const char* label : {"b", "ab", "\xC3\xA9t\xC3\xA9", "a", "B", "abc", "Ba", ""})
        list.Insert(NewMaterial(label, false));
    // Upper case before lower case, a prefix before what it starts, a byte
    // above 127 after every ASCII letter (unsigned comparison).
    EXPECT_EQ(Labels(list),
              (std::vector<std::string>{"", "B", "Ba", "a", "ab", "abc", "b", "\xC3\xA9t\xC3\xA9"}));

    struct Case {
        const char* label;
        const char* first;
        const char* second;
        // The exact result, not just its sign: "Skin" against "skin" differs by 32 in the first
        // byte, yet -1 is expected.
        int order;
    } const cases[] = {
        {"equal", "Figure 1 / skin", "Figure 1 / skin", 0},
        {"upper case first", "Skin", "skin", -1},
        {"prefix first", "Figure 1 / skin", "Figure 1 / skinny", -1},
        {"longer after", "ab", "a", 1},
        {"high byte after", "\x80", "z", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        VorizMaterial a(c.first, "", ""), b(c.second, "", "");
        EXPECT_EQ(list.compare(Voriz::AsListItem(&a), Voriz::AsListItem(&b)), c.order);
        // Swapping the operands must flip the sign, and equal labels stay at 0, or a sorted insert
        // would depend on which side the new item is on.
        EXPECT_EQ(list.compare(Voriz::AsListItem(&b), Voriz::AsListItem(&a)), -c.order);
    }
}

TEST(VorizMaterialTest, EqualLabelsAreKeptTheNewestLast) {
    VorizMatList list;
    // The two differ in address and in the editable flag but not in label, so the pointer
    // comparisons below show which one landed where.
    VorizMaterial* first = NewMaterial("Figure 1 / skin", true);
    VorizMaterial* second = NewMaterial("Figure 1 / skin", false);
    list.Insert(NewMaterial("Z", false));
    list.Insert(first);
    // Insert answers the index the item got: 1, after the equal label at 0 and before "Z", which
    // moves on to 2.
    EXPECT_EQ(list.Insert(second), 1);
    ASSERT_EQ(list.count, 3);
    EXPECT_EQ(list.Material(0), first);
    EXPECT_EQ(list.Material(1), second);
}

// --- Streams -------------------------------------------------------------------------

// Three materials of which one is editable: the version byte, the count 1
// and that material; read back, one editable material without a record.
TEST(VorizMaterialTest, OnlyEditableMaterialsAreStored) {
    VorizMatList list;
    VorizMaterial* kept = NewMaterial("Figure 1 / skin", true, "Figure 1", "skin");
    auto* entry = new MatEntry;
    entry->set_label("Figure 1 / skin");
    entry->shininess = 42;
    // Goes in as a GRTTIObject pointer, the type the read-back below casts items[0] to before it
    // asks for a MatEntry.
    kept->items.v_insert(static_cast<GRTTIObject*>(entry));
    // The record and its flag are filled in so that their absence after reading proves that they
    // are not stored.
    kept->vorizRecord.materialName = "skin";
    kept->hasVorizData = 1;
    list.Insert(kept);
    list.Insert(NewMaterial("Ball / ballRed", false, "Ball", "ballRed"));
    list.Insert(NewMaterial("Hat / hatFelt", false, "Hat", "hatFelt"));

    const std::vector<uint8_t> bytes = Written(list);
    const std::vector<uint8_t> one = Written(*kept);
    // One version byte and a four-byte count precede the material, which is why its bytes are
    // compared from offset 5.
    ASSERT_EQ(bytes.size(), 1 + 4 + one.size());
    EXPECT_EQ(bytes[0], 0);
    // The count covers the materials written, 1, and not the 3 in the list.
    EXPECT_EQ(DWordAt(bytes, 1), 1u);
    EXPECT_TRUE(std::equal(one.begin(), one.end(), bytes.begin() + 5));

    ipstream in(bytes.data(), bytes.size());
    VorizMatList back;
    in.readStreamable(back);
    ASSERT_TRUE(in.good());
    ASSERT_EQ(back.count, 1);
    VorizMaterial* read = back.Material(0);
    EXPECT_STREQ(read->label, "Figure 1 / skin");
    EXPECT_EQ(read->vorizObjectName, "Figure 1");
    EXPECT_EQ(read->vorizMaterialName, "skin");
    // The flag has no field in the layout that AMaterialIsItsShaderBodyAndTwoNames checks, yet a
    // material read from a list has it set, so it is written again in the next save.
    EXPECT_EQ(read->editable, 1);
    EXPECT_EQ(read->hasVorizData, 0);
    EXPECT_TRUE(read->vorizRecord.materialName.empty());
    ASSERT_EQ(read->items.count, 1);
    auto* readEntry = static_cast<MatEntry*>(
        static_cast<GRTTIObject*>(read->items.items[0])->cast_to_(MatEntry::gTypeInfo_));
    ASSERT_NE(readEntry, nullptr);
    EXPECT_EQ(readEntry->shininess, 42);
    EXPECT_EQ(Written(back), bytes) << "a list read back writes the same bytes";
}

// The layout of one material: version byte 0, the shader body, the two
// names in the GString form (a DWord length and the bytes).
TEST(VorizMaterialTest, AMaterialIsItsShaderBodyAndTwoNames) {
    VorizMaterial material("Ball / ballRed", "Ball", "ballRed");
    const std::vector<uint8_t> bytes = Written(material);
    // A plain shader of the same kind and label supplies the expected body, so the test does not
    // have to spell out the shader's own layout.
    Shader plain(Shader::MaterialShader, "Ball / ballRed");
    const std::vector<uint8_t> body = Written(plain);
    // The explicit lengths are needed because the text holds zero bytes: 4 + 4 = 8 for "Ball" and
    // 4 + 7 = 11 for "ballRed".
    const std::string names = std::string("\x04\0\0\0Ball", 8) + std::string("\x07\0\0\0ballRed", 11);
    ASSERT_EQ(bytes.size(), 1 + body.size() + names.size());
    EXPECT_EQ(bytes[0], 0);
    EXPECT_TRUE(std::equal(body.begin(), body.end(), bytes.begin() + 1));
    EXPECT_EQ(std::string(bytes.end() - static_cast<long>(names.size()), bytes.end()), names);
}

TEST(VorizMaterialTest, ANativeMaterialStoresOnlyItsVersion) {
    VorizMaterial shared("Figure 1 / skin", "Figure 1", "skin");
    VorizNativeMaterial native;
    native.add_material(&shared);
    // The shared material is a local variable, so the table must not delete it when native goes
    // out of scope.
    native.get_entries_table()->shouldDelete = 0;
    const std::vector<uint8_t> bytes = Written(native);
    EXPECT_EQ(bytes, std::vector<uint8_t>{0});

    VorizNativeMaterial back;
    ipstream in(bytes.data(), bytes.size());
    in.readStreamable(back);
    EXPECT_TRUE(in.good());
    // The material added to native is gone after the round trip, since only the version was
    // written.
    EXPECT_EQ(back.entryCount(), 0);
}

// Counts read from a stream: none or a negative one reads nothing more; a
// count beyond the materials there keeps those read and fails the stream.
TEST(VorizMaterialTest, StoredCountsAreNotTrusted) {
    VorizMaterial a("A", "x", "a");
    opstream materials;
    materials.writeStreamable(a);
    materials.writeStreamable(a);
    // Two materials back to back without version or count; the loop puts its own header in front
    // of them.
    const std::vector<uint8_t> two = materials.bytes();

    struct Case {
        const char* label;
        // Written unsigned but taken as a signed 32-bit number: 0xFFFFFFFF is -1 and 0x80000000
        // the smallest value.
        uint32_t count;
        bool withMaterials;
        long expected;
        bool good;
    } const cases[] = {
        {"zero", 0, true, 0, true},
        {"negative", 0xFFFFFFFFu, true, 0, true},
        {"most negative", 0x80000000u, true, 0, true},
        {"as stored", 2, true, 2, true},
        {"one more than stored", 3, true, 2, false},
        {"largest, nothing stored", 0x7FFFFFFFu, false, 0, false},
        {"largest, two stored", 0x7FFFFFFFu, true, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        opstream out;
        out.writeByte(0);
        out.writeDWord(c.count);
        if (c.withMaterials) out.writeBytes(two.data(), 1, two.size());
        ipstream in(out.bytes().data(), out.bytes().size());
        VorizMatList list;
        list.read(in);
        // With a count of 3 and two materials present, the two stay in the list and only the
        // stream state tells of the failure.
        EXPECT_EQ(list.count, c.expected);
        EXPECT_EQ(in.good(), c.good);
        for (long i = 0; i < list.count; ++i) EXPECT_EQ(list.Material(i)->editable, 1);
    }
}

// Every prefix of a stored list of two materials reads without a crash,
// keeping only the materials that are whole.
TEST(VorizMaterialTest, TruncatedListsKeepTheWholeMaterials) {
    VorizMatList list;
    list.Insert(NewMaterial("A / a", true, "A", "a"));
    list.Insert(NewMaterial("B / b", true, "B", "b"));
    const std::vector<uint8_t> bytes = Written(list);
    // The offset just past the first material: the five header bytes plus its own size.
    const size_t firstEnd = 5 + Written(*list.Material(0)).size();
    // Stops one byte short of the full length, so the stream has to fail in each round, from no
    // version byte at all up to a second material lacking its last byte.
    for (size_t size = 0; size < bytes.size(); ++size) {
        SCOPED_TRACE(size);
        ipstream in(bytes.data(), size);
        VorizMatList back;
        back.read(in);
        EXPECT_FALSE(in.good());
        // At exactly firstEnd bytes the first material is whole and counts; one byte less and the
        // list stays empty.
        EXPECT_EQ(back.count, size >= firstEnd ? 1 : 0);
    }
}

}  // namespace
