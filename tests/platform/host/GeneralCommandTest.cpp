// Commands, the undo history, creation and the scene.
#include "platform/host/GeneralCommand.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/host/ContextManager.h"
#include "platform/host/G3D_Creator.h"
#include "platform/host/G3D_Importer.h"
#include "platform/host/HostCommands.h"
#include "platform/host/HostTesting.h"
#include "platform/host/Shader.h"
#include "tests/platform/host/HostTestFixture.h"

namespace {

// A command that appends its letter to a log on each step and answers as
// told; `gone` counts deleted commands.
class LoggingCommand : public AbstractCommand {
public:
    LoggingCommand(std::string& log, char letter, bool executes = true, int* gone = nullptr)
        : log_(log), letter_(letter), executes_(executes), gone_(gone) {}
    ~LoggingCommand() override {
        if (gone_) ++*gone_;
    }
    bool execute_command() override {
        log_ += std::string("x") + letter_;
        return executes_;
    }
    bool Undo() override {
        log_ += std::string("u") + letter_;
        return undoes;
    }
    bool Redo() override {
        log_ += std::string("r") + letter_;
        return redoes;
    }
    bool undoes = true;
    bool redoes = true;

private:
    std::string& log_;
    char letter_;
    bool executes_;
    int* gone_;
};

using CommandTest = HostTest;

TEST_F(CommandTest, DoUndoAndRedoOfAPlainCommand) {
    std::string log;
    int gone = 0;
    auto* command = new LoggingCommand(log, 'a', true, &gone);
    command->undoes = false;
    command->set_mask(533);
    EXPECT_EQ(command->mask(), 533u);
    EXPECT_TRUE(command->Do());
    EXPECT_EQ(log, "xa");  // executed once
    EXPECT_EQ(HostUndoableCount(), 1u);

    // A failed undo leaves the command done, where it is tried again.
    EXPECT_FALSE(HostUndo());
    EXPECT_EQ(HostUndoableCount(), 1u);
    EXPECT_EQ(HostRedoableCount(), 0u);
    EXPECT_FALSE(HostRedo());  // nothing undone to redo
    command->undoes = true;    // the history still holds it
    EXPECT_TRUE(HostUndo());
    EXPECT_FALSE(HostUndo());  // nothing left to undo
    EXPECT_TRUE(HostRedo());
    EXPECT_FALSE(HostRedo());
    EXPECT_EQ(log, "xauauara");
    EXPECT_EQ(HostHistoryAnswers(), "u0u1r1");
    EXPECT_EQ(gone, 0);  // the history holds it

    // A failed redo leaves it undone.
    EXPECT_TRUE(HostUndo());
    command->redoes = false;
    EXPECT_FALSE(HostRedo());
    EXPECT_EQ(HostUndoableCount(), 0u);
    EXPECT_EQ(HostRedoableCount(), 1u);

    // A new command drops the undone ones.
    EXPECT_TRUE((new LoggingCommand(log, 'b'))->Do());
    EXPECT_EQ(gone, 1);
    EXPECT_EQ(HostRedoableCount(), 0u);
}

TEST_F(CommandTest, ACommandThatDoesNotExecuteIsNotEntered) {
    std::string log;
    int gone = 0;
    EXPECT_FALSE((new LoggingCommand(log, 'a', false, &gone))->Do());
    EXPECT_EQ(log, "xa");
    EXPECT_EQ(gone, 1);  // deleted, not kept
    EXPECT_EQ(HostUndoableCount(), 0u);
    EXPECT_FALSE(HostUndo());
    EXPECT_EQ(HostHistoryAnswers(), "");
}

TEST_F(CommandTest, AMacroCommandRunsItsChildrenInOrderAndUndoesInReverse) {
    std::string log;
    auto* macro = new AbstractCommand;
    macro->insert(new LoggingCommand(log, 'a'));
    macro->insert(new LoggingCommand(log, 'b'));
    macro->insert(nullptr);
    EXPECT_EQ(macro->child_count(), 2);
    EXPECT_TRUE(macro->Do());
    EXPECT_TRUE(HostUndo());
    EXPECT_TRUE(HostRedo());
    EXPECT_EQ(log, "xaxbubuararb");

    // A child that fails: the ones before it are undone, the macro is not entered.
    log.clear();
    int gone = 0;
    auto* failing = new AbstractCommand;
    failing->insert(new LoggingCommand(log, 'a', true, &gone));
    failing->insert(new LoggingCommand(log, 'b', false, &gone));
    failing->insert(new LoggingCommand(log, 'c', true, &gone));
    EXPECT_FALSE(failing->Do());
    EXPECT_EQ(log, "xaxbua");
    EXPECT_EQ(gone, 3);
    EXPECT_EQ(HostUndoableCount(), 1u);
}

TEST_F(CommandTest, TheHistoryKeepsItsLength) {
    std::string log;
    int gone = 0;
    for (size_t i = 0; i < kUndoHistoryLength + 5; ++i) (new LoggingCommand(log, 'a', true, &gone))->Do();
    EXPECT_EQ(HostUndoableCount(), kUndoHistoryLength);
    EXPECT_EQ(gone, 5);
    // The kept commands count into `gone` when they go: let them go while it
    // is still in scope.
    HostResetStateForTesting();
    EXPECT_EQ(gone, static_cast<int>(kUndoHistoryLength) + 5);
}

// Makes a labelled G3D_Object.
class CreateThing : public CreateObjectCommand {
public:
    bool create_object() override {
        created = new G3D_Object;
        G3D_Creator::SetUniqueLabel(*created, "Thing ");
        return true;
    }
};

TEST_F(CommandTest, ACreationCommandInsertsAndUndoesItsObject) {
    auto* command = new CreateThing;
    ASSERT_TRUE(command->Do());
    ASSERT_EQ(HostSceneObjects().size(), 1u);
    G3D_Object* object = HostSceneObjects()[0];
    EXPECT_EQ(object, command->created);
    EXPECT_STREQ(object->label().str, "Thing 1");

    GPointer pointer;
    pointer.object = object;
    pointer.link_object();
    EXPECT_TRUE(HostUndo());
    EXPECT_TRUE(HostSceneObjects().empty());
    EXPECT_EQ(pointer.object, nullptr);  // as for a deleted object
    EXPECT_TRUE(HostRedo());
    EXPECT_EQ(HostSceneObjects().size(), 1u);
    EXPECT_FALSE(HostRedo());

    // A command that makes nothing is not entered.
    EXPECT_FALSE((new CreateObjectCommand)->Do());
    EXPECT_EQ(HostUndoableCount(), 1u);
    // Undone and then dropped by a new command: the object goes with it
    // (the leak check of the sanitizer build sees it).
    EXPECT_TRUE(HostUndo());
    EXPECT_TRUE((new CreateThing)->Do());
    EXPECT_EQ(HostSceneObjects().size(), 1u);
}

TEST_F(CommandTest, UniqueLabelsSkipTheTakenOnes) {
    struct Case {
        const char* label;
        const char* base;
        const char* expected;
    };
    // The scene holds "Box1", "Box2" and "Box4".
    for (const char* label : {"Box1", "Box2", "Box4"}) {
        auto* object = new G3D_Object;
        object->set_label(label);
        HostSceneInsert(object);
    }
    const Case cases[] = {
        {"the first free number", "Box", "Box3"},
        {"a base nobody uses", "Ball", "Ball1"},
        {"no base: the class name", nullptr, "G3D_Object1"},
        {"an empty base: the class name", "", "G3D_Object1"},
    };
    for (const Case& c : cases) {
        G3D_Object object;
        G3D_Creator::SetUniqueLabel(object, c.base);
        EXPECT_STREQ(object.label().str, c.expected) << c.label;
    }
    // An object already in the scene does not collide with itself.
    G3D_Creator::SetUniqueLabel(*HostSceneObjects()[0], "Box");
    EXPECT_STREQ(HostSceneObjects()[0]->label().str, "Box1");
}

TEST_F(CommandTest, DeletingAnObjectClearsThePointersToIt) {
    auto* object = new G3D_Object;
    HostSceneInsert(object);
    GPointer pointer;
    pointer.object = object;
    pointer.link_object();
    EXPECT_TRUE(HostDeleteObjectForTesting(object));
    EXPECT_EQ(pointer.object, nullptr);
    EXPECT_FALSE(HostDeleteObjectForTesting(object));  // no longer there
}

// Owner shader with items one and two.
struct Shaders {
    Shaders() : owner(new Shader(Shader::MaterialShader, "owner")) {
        owner->items.v_insert(static_cast<GRTTIObject*>(new Shader(Shader::MaterialShader, "one")));
        owner->items.v_insert(static_cast<GRTTIObject*>(new Shader(Shader::MaterialShader, "two")));
    }
    ~Shaders() { delete owner; }
    std::string Labels() const {
        std::string labels;
        for (long i = 0; i < owner->items.count; ++i)
            labels += std::string(static_cast<Shader*>(static_cast<GRTTIObject*>(owner->items.items[i]))->label) + ";";
        return labels;
    }
    Shader* Item(long i) const { return static_cast<Shader*>(static_cast<GRTTIObject*>(owner->items.items[i])); }
    Shader* owner;
};

TEST_F(CommandTest, AddRemoveShaderCommandBothWays) {
    Shaders shaders;
    auto* added = new Shader(Shader::MaterialShader, "added");
    ASSERT_TRUE((new AddRemoveShaderCommand(true, shaders.owner, added))->Do());
    EXPECT_EQ(shaders.Labels(), "one;two;added;");
    EXPECT_TRUE(HostUndo());
    EXPECT_EQ(shaders.Labels(), "one;two;");
    EXPECT_TRUE(HostRedo());
    EXPECT_EQ(shaders.Labels(), "one;two;added;");

    ASSERT_TRUE((new AddRemoveShaderCommand(false, shaders.owner, shaders.Item(0)))->Do());
    EXPECT_EQ(shaders.Labels(), "two;added;");
    EXPECT_TRUE(HostUndo());
    EXPECT_EQ(shaders.Labels(), "one;two;added;");  // back in its place
    EXPECT_TRUE(HostRedo());
    EXPECT_EQ(shaders.Labels(), "two;added;");

    // Removing a shader that is not an item does nothing and is not entered.
    Shader stranger;
    EXPECT_FALSE((new AddRemoveShaderCommand(false, shaders.owner, &stranger))->Do());
    EXPECT_EQ(HostUndoableCount(), 2u);
    // The history still holds "one" (removed); resetting the state frees it.
}

TEST_F(CommandTest, AddRemoveShaderCommandAnswersFalseWhenItsOwnerIsGone) {
    auto* owner = new Shader(Shader::MaterialShader, "owner");
    ASSERT_TRUE((new AddRemoveShaderCommand(true, owner, new Shader))->Do());
    delete owner;  // frees the added shader with it
    EXPECT_FALSE(HostUndo());
    EXPECT_EQ(HostHistoryAnswers(), "u0");
    EXPECT_EQ(HostUndoableCount(), 1u) << "still done";
}

class ThingCreator : public G3D_Creator {
public:
    bool do_create(void*) override { return (new CreateThing)->Do(); }
};

class ThingImporter : public G3D_Importer {
public:
    void import_file(const char*, GCollection& objects) override {
        objects.v_insert(static_cast<GRTTIObject*>(new G3D_Object));
        objects.v_insert(static_cast<GRTTIObject*>(new Shader));  // not a scene object
    }
    bool resource_string(GString& text) override {
        text = "Things...|Thing files|*.thg";
        return true;
    }
};

TEST_F(CommandTest, CreatorsAndImportersFillTheScene) {
    ThingCreator creator;
    EXPECT_STREQ(creator.menu_name().str, "G3D_Creator");
    EXPECT_EQ(creator.getObjectType(), 0);
    EXPECT_TRUE(creator.create_it());
    EXPECT_TRUE(creator.create_it());
    ASSERT_EQ(HostSceneObjects().size(), 2u);
    EXPECT_STREQ(HostSceneObjects()[1]->label().str, "Thing 2");
    EXPECT_FALSE(G3D_Creator().create_it());

    ThingImporter importer;
    EXPECT_STREQ(importer.menu_name().str, "Things...");
    EXPECT_EQ(importer.import_it("C:\\a.thg"), 1);
    EXPECT_EQ(HostSceneObjects().size(), 3u);
    EXPECT_STREQ(G3D_Importer().menu_name().str, "G3D_Importer");
}

}  // namespace

namespace {

TEST_F(CommandTest, ContextNoticesAndHelpIdsAreKept) {
    ContextManager::Get()->notify(21, 0);
    ContextManager::Get()->notify(3, 4);
    EXPECT_EQ(HostContextNotices(), (std::vector<std::pair<long, long>>{{21, 0}, {3, 4}}));
    HINSTANCE instance = nullptr;
    const GHelpObject help(&instance, 40001);
    instance = reinterpret_cast<HINSTANCE>(uintptr_t{0x10});
    EXPECT_EQ(help.GetHelpID(), 40001);
    EXPECT_EQ(help.hinstance(), instance);  // read when asked
}

}  // namespace
