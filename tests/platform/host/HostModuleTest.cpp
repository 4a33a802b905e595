/*
 * Loads test modules and checks what a load registers, what an unload takes away and how a refused
 * load ends. The entry's calls are followed through counters in the application profile, which can
 * still be read once the module is gone. HostTest resets the host state around each test, and the
 * exact counts depend on that.
 */
#include "platform/host/HostModule.h"

#include <gtest/gtest.h>

#include "platform/host/CWinApp.h"
#include "platform/host/G3D_Importer.h"
#include "platform/host/GRTTIObject.h"
#include "tests/platform/host/HostTestFixture.h"

namespace {

using HostModuleTest = HostTest;

// A counter that was not written reads as 0, the default passed here.
int32_t EntryCalls(const char* which) {
    return static_cast<int32_t>(AfxGetApp()->GetProfileInt("TestModule", which, 0));
}

TEST_F(HostModuleTest, EntryGetsTheInstanceThatItsClassesAndStringsUse) {
    LoadedTestModule module;
    ASSERT_NE(module.instance(), nullptr) << HostModuleError();
    EXPECT_EQ(EntryCalls("Attached"), 1);
    EXPECT_EQ(EntryCalls("Detached"), 0);

    const GMetaClass* importer = GMetaClass::Find("TestModule::Importer");
    ASSERT_NE(importer, nullptr);
    EXPECT_EQ(importer->hinstance(), module.instance());
    EXPECT_TRUE(importer->isDerivedFrom(&G3D_Importer::metaclass_));

    GRTTIObject* object = importer->create();
    ASSERT_NE(object, nullptr);
    // create() returns the base type, so the importer is reached through the host's own type
    // information.
    auto* asImporter = static_cast<G3D_Importer*>(object->cast_to_(G3D_Importer::gTypeInfo_));
    ASSERT_NE(asImporter, nullptr);
    GString text;
    EXPECT_TRUE(asImporter->resource_string(text));
    EXPECT_STREQ(text.str, "Test File...|Test file (*.tst)|*.tst");
    // The object goes back through the metaclass that made it while the module is still loaded.
    importer->destroy(object);

    GString caption;
    EXPECT_TRUE(importer->caption(caption));
    EXPECT_STREQ(caption.str, "Test Import");

    GString formatted;
    EXPECT_TRUE(formatted.format(module.instance(), 8, 3, "x.pz3"));
    EXPECT_STREQ(formatted.str, "Value 3 of 'x.pz3'");
    // A number without a text gives an empty string.
    EXPECT_STREQ(GString(module.instance(), 99).str, "");
}

TEST_F(HostModuleTest, UnloadDetachesOnceAndForgetsTheModule) {
    LoadedTestModule module;
    ASSERT_NE(module.instance(), nullptr) << HostModuleError();
    // Kept aside because Unload() clears the instance held by `module`.
    const HINSTANCE instance = module.instance();
    EXPECT_TRUE(module.Unload());
    EXPECT_EQ(EntryCalls("Detached"), 1);
    EXPECT_EQ(GMetaClass::Find("TestModule::Importer"), nullptr);

    // A second unload of the same handle must answer false without calling the entry again.
    EXPECT_FALSE(UnloadModule(instance));
    EXPECT_EQ(EntryCalls("Detached"), 1);
    std::string text = "stale";
    EXPECT_FALSE(HostLoadString(instance, 1, &text));
    EXPECT_EQ(text, "");
}

TEST_F(HostModuleTest, LoadingTwiceSharesTheInstanceUntilTheLastUnload) {
    LoadedTestModule first;
    LoadedTestModule second;
    ASSERT_NE(first.instance(), nullptr) << HostModuleError();
    EXPECT_EQ(second.instance(), first.instance());
    EXPECT_EQ(EntryCalls("Attached"), 1);

    // The first of two unloads only gives up one share: no detach yet, and the texts stay
    // readable.
    EXPECT_TRUE(second.Unload());
    EXPECT_EQ(EntryCalls("Detached"), 0);
    EXPECT_STREQ(GString(first.instance(), 1).str, "Test File...|Test file (*.tst)|*.tst");
    EXPECT_TRUE(first.Unload());
    EXPECT_EQ(EntryCalls("Detached"), 1);
}

TEST_F(HostModuleTest, RefusesWhatIsNoModule) {
    EXPECT_EQ(LoadModule(nullptr), nullptr);
    EXPECT_EQ(LoadModule(""), nullptr);
    EXPECT_EQ(LoadModule("/no/such/library.so"), nullptr);
    EXPECT_FALSE(HostModuleError().empty());
    EXPECT_FALSE(UnloadModule(nullptr));
}

TEST_F(HostModuleTest, ABrokenModuleIsClosedAgainAndLeavesNothingRegistered) {
    struct Case {
        const char* label;
        const char* path;
        const char* error;
        int32_t attached;
    };
    // The refusing entry did run, hence one attach; the bad table is rejected before the entry is
    // called, hence none. Neither load succeeded, so no detach is expected.
    const Case cases[] = {
        {"entry refuses", HOST_TEST_MODULE_REFUSING, "the module's entry refused to attach", 1},
        {"table of another version", HOST_TEST_MODULE_BAD_TABLE, "malformed resource table", 0},
    };
    for (const Case& c : cases) {
        // Without this the first case's attach count of 1 would carry over into the second, which
        // expects 0.
        HostResetStateForTesting();
        EXPECT_EQ(LoadModule(c.path), nullptr) << c.label;
        EXPECT_EQ(HostModuleError(), c.error) << c.label;
        EXPECT_EQ(EntryCalls("Attached"), c.attached) << c.label;
        EXPECT_EQ(EntryCalls("Detached"), 0) << c.label;
        EXPECT_EQ(GMetaClass::Find("TestModule::Importer"), nullptr) << c.label;
    }
}

TEST_F(HostModuleTest, TheNullInstanceReadsTheHostsOwnTexts) {
    // Fetched by number alone, the text keeps its placeholders; format() below fills them.
    EXPECT_STREQ(GString(nullptr, kHostTextProgress).str, "%s#%d");
    GString progress;
    EXPECT_TRUE(progress.format(nullptr, kHostTextProgress, "scene.pz3", 4));
    EXPECT_STREQ(progress.str, "scene.pz3#4");
}

}  // namespace
