/*
 * Checks how an actor stores its names: cut to 31 characters, made unique within the scene, and,
 * for the display name, flagged on the scene as a change.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/actors/Actor.h"
#include "tests/engine/actors/ActorTestSupport.h"

namespace {

using ActorNamesTest = ActorModelTest;

TEST_F(ActorNamesTest, NamesAreCutTo31CharactersAndTheCallersTextStays) {
    const struct {
        size_t length;
        size_t stored;
    } cases[] = {{29, 29}, {31, 31}, {40, 31}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.length);
        Actor* a = NewActor("part");
        // The caller's text, followed by a guard.
        char text[48];
        // The bytes behind the terminator stay 'q', so comparing the whole buffer shows a write
        // past the end as well as a cut made in the caller's own text.
        std::memset(text, 'q', sizeof text);
        std::memset(text, 'n', k.length);
        text[k.length] = '\0';
        const std::string before(text, sizeof text);
        a->internalName[0] = '\0';
        a->SetDisplayName(text, 0);
        EXPECT_EQ(std::string(text, sizeof text), before);
        EXPECT_EQ(std::strlen(a->displayName), k.stored);
        EXPECT_EQ(std::strlen(a->internalName), k.stored);  // an empty internal name follows
        a->SetInternalName(text, 0);
        EXPECT_EQ(std::string(text, sizeof text), before);
        EXPECT_EQ(std::strlen(a->internalName), k.stored);
        // The actor leaves the scene's list before it is deleted, or the list would keep a
        // dangling pointer.
        scene_->actors->Remove(a);
        delete a;
    }
}

TEST_F(ActorNamesTest, NamesAreMadeUniqueAndTheDisplayNameMarksTheScene) {
    Actor* a = NewActor("hip");
    Actor* b = NewActor("chest");
    // The flags are cleared so that the display name alone can account for the mark found below.
    scene_->flags = 0;
    b->SetInternalName("hip", 0);
    EXPECT_STRNE(b->internalName, a->internalName);
    EXPECT_FALSE(scene_->flags & kSceneNamesOrHierarchyChanged);
    b->SetDisplayName("Chest", 0);
    EXPECT_STREQ(b->displayName, "Chest");
    EXPECT_TRUE(scene_->flags & kSceneNamesOrHierarchyChanged);
}

}  // namespace
