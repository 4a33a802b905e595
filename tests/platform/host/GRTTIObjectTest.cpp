/*
 * Checks the class system: finding classes by name, creating and destroying instances, casting
 * through type records, and walking base metaclasses. A metaclass is registered while it exists,
 * and names are looked up in one shared register. The last test covers FindClassCaption, which
 * reads class captions from a text of name and caption pairs.
 */
#include "platform/host/GRTTIObject.h"

#include <gtest/gtest.h>

#include "platform/host/Emulated3DSMesh.h"
#include "platform/host/G3D_Importer.h"
#include "platform/host/Shader.h"

namespace {

// A class registered for one test only.
class Probe : public G3D_Object {
    G_RTTI_DECLARE(Probe);

public:
    ~Probe() override { ++destroyed; }
    // Shared by all instances and never reset by itself, so a test sets it to 0 before counting.
    static inline int destroyed = 0;
};

G_RTTI_DEFINE(Probe, "Test::Probe", nullptr, G3D_Object)

TEST(GRTTIObjectTest, FindsRegisteredClassesByNameAndCreatesThem) {
    const GMetaClass* mesh = GMetaClass::Find("Emulated3DSMesh");
    ASSERT_EQ(mesh, &Emulated3DSMesh::metaclass_);
    EXPECT_EQ(&mesh->typeInfo(), &Emulated3DSMesh::gTypeInfo_);
    EXPECT_EQ(GMetaClass::Find("Test::Probe"), &Probe::metaclass_);
    EXPECT_EQ(GMetaClass::Find("NoSuchClass"), nullptr);
    EXPECT_EQ(GMetaClass::Find(nullptr), nullptr);

    // Comes back typed as the root class, so the metaclass and the type record are what prove its
    // real class. It is given back through destroy on the same metaclass.
    GRTTIObject* object = mesh->create();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->getMetaClass(), mesh);
    EXPECT_EQ(&object->getTypeInfo_(), &Emulated3DSMesh::gTypeInfo_);
    mesh->destroy(object);
    // The root has no factory.
    EXPECT_EQ(GRTTIObject::metaclass_.create(), nullptr);
}

TEST(GRTTIObjectTest, DestroyIgnoresNullAndObjectsOfOtherClasses) {
    Probe::destroyed = 0;
    Probe::DestroyInstance_(nullptr);
    Probe::metaclass_.destroy(nullptr);

    GRTTIObject* shader = Shader::metaclass_.create();
    // The shader survives this call, which is why it can still be destroyed properly through its
    // own metaclass below.
    Probe::metaclass_.destroy(shader);  // not a Probe: left alone
    EXPECT_EQ(Probe::destroyed, 0);
    Shader::metaclass_.destroy(shader);

    Probe::metaclass_.destroy(Probe::metaclass_.create());
    EXPECT_EQ(Probe::destroyed, 1);
}

TEST(GRTTIObjectTest, CastAlongTheChainAndToUnrelatedRecords) {
    Emulated3DSMesh mesh;
    GRTTIObject& object = mesh;
    EXPECT_EQ(object.cast_to_(Emulated3DSMesh::gTypeInfo_), static_cast<void*>(&mesh));
    // The expected address comes from static_cast, so the check also holds if a base part does not
    // start where the whole object does.
    EXPECT_EQ(object.cast_to_(RenderableObject::gTypeInfo_), static_cast<void*>(static_cast<RenderableObject*>(&mesh)));
    EXPECT_EQ(object.cast_to_(G3D_Object::gTypeInfo_), static_cast<void*>(static_cast<G3D_Object*>(&mesh)));
    EXPECT_EQ(object.cast_to_(GRTTIObject::gTypeInfo_), static_cast<void*>(&object));
    // Outside the chain: what the base answers, null at the root.
    EXPECT_EQ(object.cast_to_(Shader::gTypeInfo_), nullptr);
    EXPECT_EQ(object.cast_to_(G3D_Importer::gTypeInfo_), nullptr);
    // A record with the same name is another record.
    const type_info lookalike("Emulated3DSMesh");
    EXPECT_EQ(object.cast_to_(lookalike), nullptr);
}

TEST(GRTTIObjectTest, IsKindOfFollowsBaseMetaclasses) {
    MatEntry entry;
    EXPECT_TRUE(entry.isKindOf(&MatEntry::metaclass_));
    EXPECT_TRUE(entry.isKindOf(&Shader::metaclass_));
    EXPECT_TRUE(entry.isKindOf(&GRTTIObject::metaclass_));
    // MatEntry and EmulatedMaterial3DS are separate branches, so neither a sibling nor an
    // unrelated class counts as a base.
    EXPECT_FALSE(entry.isKindOf(&EmulatedMaterial3DS::metaclass_));
    EXPECT_FALSE(entry.isKindOf(&G3D_Object::metaclass_));
    EXPECT_FALSE(entry.isKindOf(nullptr));
}

// The later metaclass of the same name neither replaces the first nor takes its entry away when it
// is destroyed.
TEST(GRTTIObjectTest, RegistrationLastsAsLongAsTheMetaclassAndKeepsTheFirstOfAName) {
    const type_info type("Test::Transient");
    {
        GMetaClass transient(nullptr, type, "Test::Transient", nullptr, nullptr, &GRTTIObject::metaclass_);
        EXPECT_EQ(GMetaClass::Find("Test::Transient"), &transient);
        {
            GMetaClass second(nullptr, type, "Test::Transient", nullptr, nullptr, &GRTTIObject::metaclass_);
            EXPECT_EQ(GMetaClass::Find("Test::Transient"), &transient);
        }
        EXPECT_EQ(GMetaClass::Find("Test::Transient"), &transient);
    }
    EXPECT_EQ(GMetaClass::Find("Test::Transient"), nullptr);
}

TEST(GRTTIObjectTest, CaptionsAreReadFromPairsOfNameAndCaption) {
    const char* captions =
        "Voriz::KimbrelMesh=(Voriz_File_) KimbrelHandler=(Voriz Import) "
        "VorizObjectListHandler=(Hierarchy Selection) Voriz::SetKimbrelCommand=(Set Voriz File)";
    struct Case {
        const char* label;
        const char* text;
        const char* name;
        bool found;
        const char* caption;
    };
    // Names must match whole: "Voriz::Kimbrel" does not find "Voriz::KimbrelMesh". A malformed
    // pair hides those after it: in "A=(B C=(D)" the caption of A runs to the first closing
    // parenthesis, so C is swallowed by it. An empty caption still counts as found.
    const Case cases[] = {
        {"first pair", captions, "Voriz::KimbrelMesh", true, "Voriz_File_"},
        {"caption with blanks", captions, "VorizObjectListHandler", true, "Hierarchy Selection"},
        {"last pair", captions, "Voriz::SetKimbrelCommand", true, "Set Voriz File"},
        {"absent class", captions, "Voriz::KimbrelImporter", false, ""},
        {"prefix of a name", captions, "Voriz::Kimbrel", false, ""},
        {"empty text", "", "KimbrelHandler", false, ""},
        {"no parenthesis", "A=B C=(D)", "C", false, ""},
        {"unclosed caption", "A=(B C=(D)", "C", false, ""},
        {"empty caption", "A=() B=(x)", "A", true, ""},
    };
    for (const Case& c : cases) {
        // Starts with text so that a failed search is seen to empty the caption, not merely leave
        // it alone.
        GString caption("stale");
        EXPECT_EQ(FindClassCaption(c.text, c.name, caption), c.found) << c.label;
        EXPECT_STREQ(caption.str, c.caption) << c.label;
    }
}

}  // namespace
