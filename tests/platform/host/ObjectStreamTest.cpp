// Host objects in streams: RenderableObject and the shaders it holds.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/host/Emulated3DSMesh.h"
#include "platform/host/GStream.h"
#include "platform/host/MeshShader.h"
#include "platform/host/Shader.h"

namespace {

// A mesh labelled "Body" with a native material of two entries; the first
// entry has a texture map.
std::unique_ptr<Emulated3DSMesh> MakeObject() {
    auto mesh = std::make_unique<Emulated3DSMesh>();
    mesh->set_label("Body");
    mesh->areaEditable = true;
    auto* material = new EmulatedMaterial3DS("native");
    auto* skin = new MatEntry;
    skin->set_label("skin");
    skin->name = "Skin";
    // Single slots set in the two arrays and a negative shininess would expose a shifted index or
    // a lost sign after reading.
    skin->diffuse[1] = 0.5f;
    skin->shininess = -7;
    skin->textureMap.set_picture_filename("C:\\Maps\\skin.bmp");
    skin->textureMap.amount = 80;
    skin->specularTint[2][2] = 0.25f;
    material->add_mat_entry(skin);
    material->add_mat_entry(new MatEntry);
    mesh->attach_shader(material);
    mesh->attach_shader(new Shader(Shader::MaterialShader, "plain"));
    return mesh;
}

TEST(ObjectStreamTest, ARenderableObjectRoundTripsByteExact) {
    auto original = MakeObject();
    // The count of 3 is there to be lost: the object read back must still report 0 vertices.
    original->set_vertex_count(3);  // mesh data is not streamed
    opstream out;
    original->write(out);
    ASSERT_TRUE(out.good());

    Emulated3DSMesh read;
    // Reading must replace the shaders already attached. If it appended instead, the count checked
    // below would be 3, not 2.
    read.attach_shader(new Shader(Shader::MaterialShader, "replaced"));
    ipstream in(out.bytes().data(), out.bytes().size());
    read.read(in);
    ASSERT_TRUE(in.good());
    // Reading one byte too many returns 0 and turns good() false, which proves that read()
    // consumed exactly what write() produced. It has to follow the check of good() above, because
    // it spoils the stream state.
    EXPECT_EQ(in.readByte(), 0);
    EXPECT_FALSE(in.good()) << "the body ends where the object's bytes end";

    EXPECT_STREQ(read.label().str, "Body");
    EXPECT_TRUE(read.areaEditable);
    EXPECT_EQ(read.vertexCount, 0);
    ASSERT_EQ(read.shaders.count, 2);
    EmulatedMaterial3DS* material = read.native_material();
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material->label, "native");
    ASSERT_EQ(material->entryCount(), 2);
    // cast_to_ returns null when the object is not of the given class, so a wrong class in the
    // stream fails the next assertion instead of being used as a MatEntry.
    auto* skin = static_cast<MatEntry*>(material->get_entry(0)->cast_to_(MatEntry::gTypeInfo_));
    ASSERT_NE(skin, nullptr);
    EXPECT_STREQ(skin->label, "skin");
    EXPECT_STREQ(skin->name.str, "Skin");
    EXPECT_EQ(skin->diffuse[1], 0.5f);
    EXPECT_EQ(skin->shininess, -7);
    EXPECT_STREQ(skin->textureMap.location.file().str, "C:\\Maps\\skin.bmp");
    EXPECT_EQ(skin->textureMap.amount, 80);
    EXPECT_EQ(skin->specularTint[2][2], 0.25f);

    // What was read writes the same bytes again.
    opstream again;
    // Comparing the bytes also covers streamed fields that have no expectation of their own above.
    read.write(again);
    EXPECT_EQ(again.bytes(), out.bytes());
}

TEST(ObjectStreamTest, TruncatedAtEachByteFailsWithoutACrash) {
    auto original = MakeObject();
    opstream out;
    original->write(out);
    // Runs over each strict prefix, from no bytes at all to one byte short of the whole, so the
    // cut falls inside every field once. The complete stream is left out because it would read
    // well.
    for (size_t size = 0; size < out.bytes().size(); ++size) {
        Emulated3DSMesh read;
        ipstream in(out.bytes().data(), size);
        read.read(in);
        EXPECT_FALSE(in.good()) << size << " bytes";
        // Whatever was read before the cut is whole: every shader is usable.
        for (long i = 0; i < read.shaders.count; ++i)
            EXPECT_NE(static_cast<GRTTIObject*>(read.shaders.items[i])->cast_to_(Shader::gTypeInfo_), nullptr);
    }
}

// A stored shader list: version 0, label "", flag 0, then count and the
// given class name with an empty Shader body.
std::vector<uint8_t> WithShaderClass(const char* className) {
    opstream out;
    out.writeByte(0);
    out << GString("");
    out.writeByte(0);
    out.writeDWord(1);
    out << GString(className);
    // The body is the same whatever the class name, so the outcome of a case depends on the name
    // alone.
    Shader body;
    body.write(out);
    return out.bytes();
}

TEST(ObjectStreamTest, MalformedShaderListsFail) {
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        bool good;
    };
    // The first case is the control: it shows that the hand-written layout is valid, so the
    // failures of the others come from the one thing each changes.
    std::vector<Case> cases = {
        {"a registered shader class", WithShaderClass("Shader"), true},
        {"a class that is not registered", WithShaderClass("NoSuchShader"), false},
        {"a registered class that is not a shader", WithShaderClass("G3D_Object"), false},
    };
    // A shader kind that does not exist.
    {
        // Same layout as WithShaderClass, with the shader body spelled out: version 0, label
        // "odd", kind 77 and no items. Only the kind is wrong.
        opstream out;
        out.writeByte(0);
        out << GString("");
        out.writeByte(0);
        out.writeDWord(1);
        out << GString("Shader");
        out.writeByte(0);
        out << GString("odd");
        out.writeDWord(77);
        out.writeDWord(0);
        cases.push_back({"an unknown shader kind", out.bytes(), false});
    }
    // 4 billion shaders claimed, none there.
    {
        // The stream ends right after the count. The reader has to notice the missing items
        // instead of trusting the number, and must keep no shader.
        opstream out;
        out.writeByte(0);
        out << GString("");
        out.writeByte(0);
        out.writeDWord(0xFFFFFFFFu);
        cases.push_back({"a hostile count", out.bytes(), false});
    }
    for (const Case& c : cases) {
        RenderableObject read;
        ipstream in(c.bytes.data(), c.bytes.size());
        read.read(in);
        EXPECT_EQ(in.good(), c.good) << c.label;
        // A failed read leaves the list empty, not holding a half-read shader; a good one holds
        // the single shader announced by the count.
        EXPECT_EQ(read.shaders.count, c.good ? 1 : 0) << c.label;
    }
}

TEST(ObjectStreamTest, ShadersNestedDeeperThanTheLimitFail) {
    // Shaders inside shaders, 40 deep, written by hand: each level is a
    // class name, version 0, a label, the kind and one item (none at the
    // bottom).
    auto nested = [](int depth) {
        opstream out;
        // This is the item count of the outer shader, whose other fields the loop below writes in
        // front of these bytes.
        out.writeDWord(1);
        for (int i = 0; i < depth; ++i) {
            out << GString("Shader");
            out.writeByte(0);
            out << GString("");
            out.writeDWord(Shader::MaterialShader);
            // Each level but the innermost announces one item. For depth 2 the counts are 1 and
            // then 0, so the data is complete and only the nesting can make a read fail.
            out.writeDWord(i + 1 < depth ? 1 : 0);
        }
        return out.bytes();
    };
    // The limit lies somewhere from 8 up to below 40. The depth of 100000 stands for input that
    // could exhaust the call stack if reading recursed once per level without a limit.
    for (const auto& [depth, good] : {std::pair{8, true}, std::pair{40, false}, std::pair{100000, false}}) {
        const std::vector<uint8_t> bytes = nested(depth);
        Shader outer;
        // The outer shader's own fields, then the nested items.
        opstream head;
        // Written by hand, not with Shader::write, because the item count must come from nested()
        // directly after the kind.
        head.writeByte(0);
        head << GString("outer");
        head.writeDWord(Shader::MaterialShader);
        std::vector<uint8_t> all = head.bytes();
        all.insert(all.end(), bytes.begin(), bytes.end());
        ipstream whole(all.data(), all.size());
        outer.read(whole);
        EXPECT_EQ(whole.good(), good) << depth << " deep";
    }
}

}  // namespace

namespace {

TEST(ObjectStreamTest, MeshShadersKeepTheirAreasAndFloraContents) {
    // Mesh shader -> area -> (a plain streamable, flora contents -> material).
    RenderableObject original;
    auto* meshShader = new MeshShader;
    auto* area = new MeshArea;
    auto* flora = new FloraContents;
    // The lists hand their items back as GRTTIObject pointers, so each object is converted to that
    // base before it goes in. Inserting the derived pointer as it is could store a different
    // address and break the casts on the reading side.
    flora->items.v_insert(static_cast<GRTTIObject*>(new EmulatedMaterial3DS("leaf")));
    area->contents.v_insert(static_cast<GRTTIObject*>(new GStreamable));
    area->contents.v_insert(static_cast<GRTTIObject*>(flora));
    meshShader->get_area_collection()->v_insert(static_cast<GRTTIObject*>(area));
    original.attach_shader(meshShader);
    opstream out;
    original.write(out);

    RenderableObject read;
    ipstream in(out.bytes().data(), out.bytes().size());
    read.read(in);
    ASSERT_TRUE(in.good());
    ASSERT_EQ(read.shaders.count, 1);
    auto* readShader = static_cast<MeshShader*>(
        static_cast<GRTTIObject*>(read.shaders.items[0])->cast_to_(MeshShader::gTypeInfo_));
    ASSERT_NE(readShader, nullptr);
    ASSERT_EQ(readShader->get_area_collection()->count, 1);
    // A direct cast will do here, since the reader refuses an area list that holds another class,
    // as the end of this test checks.
    auto* readArea = static_cast<MeshArea*>(static_cast<GRTTIObject*>(readShader->get_area_collection()->items[0]));
    ASSERT_EQ(readArea->contents.count, 2);
    // Index 1 also checks the order: the plain streamable was inserted first and must still come
    // before the flora contents.
    auto* readFlora = static_cast<FloraContents*>(
        static_cast<GRTTIObject*>(readArea->contents.items[1])->cast_to_(FloraContents::gTypeInfo_));
    ASSERT_NE(readFlora, nullptr);
    ASSERT_EQ(readFlora->items.count, 1);
    auto* leaf = static_cast<EmulatedMaterial3DS*>(
        static_cast<GRTTIObject*>(readFlora->items.items[0])->cast_to_(EmulatedMaterial3DS::gTypeInfo_));
    ASSERT_NE(leaf, nullptr);
    EXPECT_STREQ(leaf->label, "leaf");

    // An area list that holds something other than an area fails.
    opstream bad;
    // A mesh shader's stream begins with the plain Shader body. A zero byte, the number of areas
    // and then a class name and body for each area follow. Here the layout is right and only the
    // class is wrong.
    Shader(Shader::MaterialShader, "").write(bad);
    bad.writeByte(0);
    bad.writeDWord(1);
    bad << GString("FloraContents");
    FloraContents().write(bad);
    MeshShader refused;
    ipstream badIn(bad.bytes().data(), bad.bytes().size());
    refused.read(badIn);
    EXPECT_FALSE(badIn.good());
    // The refused object must not stay in the list, where later code would cast it to MeshArea.
    EXPECT_EQ(refused.get_area_collection()->count, 0);
}

}  // namespace
