/*
 * Checks that a GPointer linked to an object is set to null when the object is destroyed, and that
 * pointers linked elsewhere or unlinked are not touched.
 */
#include "platform/host/GPointer.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/host/G3D_Object.h"

namespace {

// The old link is undone before the target changes, and the new link is made last because
// link_object works on the object already stored.
void PointAt(GPointer& pointer, GRTTIObject* object) {
    pointer.remove_from_list();
    pointer.object = object;
    pointer.link_object();
}

TEST(GPointerTest, ClearedWhenItsObjectGoes) {
    auto object = std::make_unique<G3D_Object>();
    G3D_Object other;
    GPointer first, second, elsewhere;
    PointAt(first, object.get());
    PointAt(second, object.get());
    PointAt(elsewhere, &other);

    // Destroying the object clears both pointers in its list; the pointer to other stays linked.
    object.reset();
    EXPECT_EQ(first.object, nullptr);
    EXPECT_EQ(second.object, nullptr);
    EXPECT_FALSE(first.linked());
    EXPECT_EQ(elsewhere.object, &other);
    EXPECT_TRUE(elsewhere.linked());
}

TEST(GPointerTest, MovedOrUnlinkedPointersAreLeftAlone) {
    auto object = std::make_unique<G3D_Object>();
    G3D_Object other;
    GPointer moved, unlinked;
    PointAt(moved, object.get());
    PointAt(moved, &other);  // no longer linked to object
    PointAt(unlinked, object.get());
    unlinked.remove_from_list();

    object.reset();
    EXPECT_EQ(moved.object, &other);
    // Unlinked: the holder answers for it; the pointer keeps its value.
    EXPECT_FALSE(unlinked.linked());
    EXPECT_NE(unlinked.object, nullptr);
    // No longer a usable address, so the test clears it by hand.
    unlinked.object = nullptr;
}

TEST(GPointerTest, APointerThatGoesFirstLeavesNoLink) {
    auto object = std::make_unique<G3D_Object>();
    {
        GPointer shortLived;
        PointAt(shortLived, object.get());
    }
    object.reset();  // would write into the gone pointer if it were still linked
    SUCCEED();
}

}  // namespace
