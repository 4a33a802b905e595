/*
 * Checks a cache of loaded scenes that finds entries by file name, counts their users and drops an
 * entry at its last release. A test starts the cache's universe, puts a fake reader in the scene
 * state's ReadSceneFileHandler, then pairs its successful loads with releases. The reader reports
 * back through static state: the names it was given show whether a load reached it, and the clock
 * it moves gives load times a known value. Failure cases check the status, the output pointer and
 * the entries left behind.
 */
#include "host/LoadedSceneCache.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/scene/SceneState.h"
#include "host/EngineBoundary.h"
#include "host/LoadedSceneCacheTesting.h"
#include "host/VorizSceneInterface.h"
#include "host/VorizUniverse.h"
#include "host/VorizUniverseTesting.h"
#include "platform/win32/Win32TimeTesting.h"
#include "tests/host/HostSceneTestSupport.h"

namespace {

// A scene reader that reads nothing: it records the names it is asked for,
// lets the millisecond clock run on by readMilliseconds, and fails (or
// throws) for names containing "bad" (or "throw").
struct FakeReads {
    // Read is static and has no object to hold its record, so the list lives here for the whole
    // process and must be cleared between tests.
    static std::vector<std::string>& Names() {
        static std::vector<std::string> names;
        return names;
    }
    static uint32_t& Clock() {
        static uint32_t clock = 0;
        return clock;
    }
    static constexpr uint32_t kReadMilliseconds = 250;
    static constexpr int32_t kBadStatus = -7;

    // Gives the name from the path record, so tests see what the load put there; a null record
    // counts as an empty name. Recording and moving the clock come before the outcome is chosen,
    // so a read that fails or throws is still counted.
    static int32_t Read(Scene*, const char*, uint8_t, DualPathSpec* file, int32_t) {
        const std::string name = file ? file->winPath : "";
        Names().push_back(name);
        Clock() += kReadMilliseconds;
        Win32SetTimeFigure(Clock());
        if (name.find("throw") != std::string::npos) throw std::runtime_error("reader");
        return name.find("bad") != std::string::npos ? kBadStatus : 0;
    }
};

class LoadedSceneCacheTest : public HostUniverseTest {
protected:
    // The recorded names outlive a test, so they are emptied here; otherwise the counts would
    // include reads of an earlier test.
    void SetUp() override {
        HostUniverseTest::SetUp();
        FakeReads::Names().clear();
        SetClock(1000);
    }
    void TearDown() override {
        Win32SetTimeFigure(-1);
        HostUniverseTest::TearDown();
    }
    // Sets both the fake's own count and the platform figure. Read adds to the former and copies
    // it to the latter, so a figure set alone would be overwritten from the old count at the next
    // read.
    static void SetClock(uint32_t ms) {
        FakeReads::Clock() = ms;
        Win32SetTimeFigure(ms);
    }
    // Starts the cache's universe and gives it the fake reader.
    static void Start(LoadedSceneCache& cache) {
        // ASSERT_EQ returns from the enclosing function, so a failure here ends Start and not the
        // test that called it.
        ASSERT_EQ(cache.StartUniverse(GFile("T:\\Voriz")), 0);
        GetSceneState().ReadSceneFileHandler = FakeReads::Read;
    }
};

TEST_F(LoadedSceneCacheTest, OneNameIsLoadedOnceAndSharedByItsUsers) {
    LoadedSceneCache cache;
    Start(cache);
    VorizSceneInterface* first = nullptr;
    VorizSceneInterface* second = nullptr;
    ASSERT_EQ(cache.Load("T:\\scene.pz3", &first), 0);
    ASSERT_NE(first, nullptr);
    // The same characters in another string object: the match has to rest on the text, not on the
    // literal passed before.
    const GString same("T:\\scene.pz3");
    ASSERT_EQ(cache.Load(same, &second), 0);
    EXPECT_EQ(second, first);
    EXPECT_EQ(FakeReads::Names(), std::vector<std::string>{"T:\\scene.pz3"}) << "one load";
    ASSERT_EQ(cache.count, 1);
    EXPECT_EQ(cache.Entry(0)->users, 2);
    EXPECT_STREQ(cache.Entry(0)->fileName, "T:\\scene.pz3");
    EXPECT_EQ(first->universe, cache.universe);

    // first and second are the same pointer, yet each stands for one use: the users go from 2 to 1
    // here, and the next release takes the entry away.
    cache.Release(first);
    ASSERT_EQ(cache.count, 1);
    EXPECT_EQ(cache.Entry(0)->users, 1);
    cache.Release(second);
    EXPECT_EQ(cache.count, 0) << "the last release deletes the interface";
}

TEST_F(LoadedSceneCacheTest, NamesAreComparedExactly) {
    LoadedSceneCache cache;
    Start(cache);
    // Four requests make three entries, as only the last name repeats an earlier one.
    const char* const names[] = {"T:\\scene.pz3", "T:\\Scene.pz3", "scene.pz3", "T:\\scene.pz3"};
    std::vector<VorizSceneInterface*> got;
    for (const char* name : names) {
        VorizSceneInterface* scene = nullptr;
        ASSERT_EQ(cache.Load(name, &scene), 0);
        got.push_back(scene);
    }
    EXPECT_EQ(FakeReads::Names(), (std::vector<std::string>{"T:\\scene.pz3", "T:\\Scene.pz3", "scene.pz3"}));
    EXPECT_EQ(cache.count, 3);
    EXPECT_NE(got[0], got[1]) << "letter case";
    EXPECT_NE(got[0], got[2]) << "relative against absolute";
    EXPECT_EQ(got[0], got[3]);
    // got holds the repeated interface twice, at 0 and 3, which matches its two users; four
    // releases therefore empty three entries.
    for (VorizSceneInterface* scene : got) cache.Release(scene);
    EXPECT_EQ(cache.count, 0);
}

TEST_F(LoadedSceneCacheTest, AnInterfaceTheCacheDoesNotHold) {
    LoadedSceneCache cache;
    Start(cache);
    VorizSceneInterface* held = nullptr;
    ASSERT_EQ(cache.Load("T:\\scene.pz3", &held), 0);
    // It shares the cache's universe, so only its absence from the entries tells it from held. It
    // lives on the stack, so a Release that deleted it would break the test.
    VorizSceneInterface stranger(cache.universe);
    cache.Release(&stranger);
    cache.Release(nullptr);
    EXPECT_EQ(cache.count, 1);
    EXPECT_EQ(cache.Entry(0)->users, 1);
    EXPECT_EQ(cache.LoadTime(&stranger), 0u);
    EXPECT_EQ(cache.LoadTime(nullptr), 0u);
    cache.Release(held);
}

TEST_F(LoadedSceneCacheTest, TheLoadTimeComesFromTheMillisecondClock) {
    struct Case {
        const char* label;
        uint32_t start;
    };
    // The second start is 128 ms before the 32-bit clock wraps. After the 250 ms read the clock
    // stands at 122, and the unsigned difference 122 - 0xFFFFFF80 is still 250.
    for (const Case& c : {Case{"plain", 1000u}, Case{"across the wrap", 0xFFFFFF80u}}) {
        SCOPED_TRACE(c.label);
        LoadedSceneCache cache;
        Start(cache);
        SetClock(c.start);
        VorizSceneInterface* scene = nullptr;
        ASSERT_EQ(cache.Load("T:\\scene.pz3", &scene), 0);
        EXPECT_EQ(cache.LoadTime(scene), FakeReads::kReadMilliseconds);
        cache.Release(scene);
    }
}

TEST_F(LoadedSceneCacheTest, FailedLoadsLeaveTheCacheAsItWas) {
    LoadedSceneCache cache;
    VorizSceneInterface sentinel(nullptr);
    // A non-null start value makes it visible that a failed load writes null to the output.
    VorizSceneInterface* scene = &sentinel;
    EXPECT_EQ(cache.Load("T:\\scene.pz3", &scene), -1) << "no universe";
    EXPECT_EQ(scene, nullptr);

    Start(cache);
    VorizSceneInterface* kept = nullptr;
    ASSERT_EQ(cache.Load("T:\\scene.pz3", &kept), 0);
    struct Case {
        const char* label;
        std::string name;
        int32_t status;
        bool read;
    };
    // The long names are 3 + 600 + 4 = 607 and 508 + 4 = 512 characters. Both are refused before
    // the reader is called; 512 is one more than the longest name loaded below.
    const Case cases[] = {
        {"the reader fails", "T:\\bad.pz3", FakeReads::kBadStatus, true},
        {"the reader throws", "T:\\throw.pz3", kEngineExceptionStatus, true},
        {"a name longer than a path record", "T:\\" + std::string(600, 'n') + ".pz3", -1, false},
        {"a name of 512 characters", std::string(508, 'n') + ".pz3", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FakeReads::Names().clear();
        scene = &sentinel;
        EXPECT_EQ(cache.Load(c.name.c_str(), &scene), c.status);
        EXPECT_EQ(scene, nullptr);
        EXPECT_EQ(FakeReads::Names().size(), c.read ? 1u : 0u);
        // A failed load that left its entry behind would make this 2.
        ASSERT_EQ(cache.count, 1);
        EXPECT_EQ(cache.Entry(0)->sceneInterface, kept);
        EXPECT_EQ(cache.Entry(0)->users, 1);
    }
    // A name that failed is read again next time.
    FakeReads::Names().clear();
    EXPECT_EQ(cache.Load("T:\\throw.pz3", &scene), kEngineExceptionStatus);
    EXPECT_EQ(FakeReads::Names().size(), 1u);
    // 511 characters fit.
    const std::string longest = std::string(507, 'n') + ".pz3";
    ASSERT_EQ(longest.size(), 511u);
    EXPECT_EQ(cache.Load(longest.c_str(), &scene), 0);
    EXPECT_EQ(FakeReads::Names().back(), longest);
    cache.Release(scene);
    cache.Release(kept);
}

// A fresh load reads the file again into a new entry that the name finds
// from then on; the older entry keeps its users until they let it go, in
// either order.
TEST_F(LoadedSceneCacheTest, AFreshLoadReadsAgainAndTheNameFindsItFirst) {
    struct Case {
        const char* label;
        bool olderFirst;
    };
    for (const Case& c : {Case{"older entry released first", true}, Case{"fresh entry released first", false}}) {
        SCOPED_TRACE(c.label);
        LoadedSceneCache cache;
        Start(cache);
        // Both cases run within one SetUp, so the names of the first have to be cleared by hand.
        FakeReads::Names().clear();
        VorizSceneInterface* older = nullptr;
        VorizSceneInterface* shared = nullptr;
        ASSERT_EQ(cache.Load("T:\\scene.pz3", &older), 0);
        ASSERT_EQ(cache.Load("T:\\scene.pz3", &shared), 0);
        ASSERT_EQ(shared, older);

        // The reading holder gives its use back and loads anew.
        cache.Release(shared);
        VorizSceneInterface* fresh = nullptr;
        ASSERT_EQ(cache.LoadFresh("T:\\scene.pz3", &fresh), 0);
        ASSERT_NE(fresh, nullptr);
        EXPECT_NE(fresh, older);
        EXPECT_EQ(FakeReads::Names(), (std::vector<std::string>{"T:\\scene.pz3", "T:\\scene.pz3"}));
        EXPECT_EQ(cache.LoadTime(fresh), FakeReads::kReadMilliseconds);
        ASSERT_EQ(cache.count, 2);
        // The fresh entry is added after the older one, so the same name now stands at 0 and at 1.
        EXPECT_EQ(cache.Entry(0)->sceneInterface, older);
        EXPECT_EQ(cache.Entry(0)->users, 1);
        EXPECT_EQ(cache.Entry(1)->sceneInterface, fresh);
        EXPECT_EQ(cache.Entry(1)->users, 1);
        EXPECT_STREQ(cache.Entry(1)->fileName, "T:\\scene.pz3");

        VorizSceneInterface* later = nullptr;
        ASSERT_EQ(cache.Load("T:\\scene.pz3", &later), 0);
        // Taking the first match from index 0 would give older here.
        EXPECT_EQ(later, fresh) << "the newest entry of the name";
        EXPECT_EQ(FakeReads::Names().size(), 2u) << "no further read";
        EXPECT_EQ(cache.Entry(1)->users, 2);

        if (c.olderFirst) {
            cache.Release(older);
            ASSERT_EQ(cache.count, 1);
            // With the older entry gone, the fresh one moves down from index 1 to 0.
            EXPECT_EQ(cache.Entry(0)->sceneInterface, fresh);
            cache.Release(fresh);
            cache.Release(later);
        } else {
            // fresh and later are two uses of one entry, so it takes both releases to remove it.
            cache.Release(fresh);
            cache.Release(later);
            ASSERT_EQ(cache.count, 1);
            EXPECT_EQ(cache.Entry(0)->sceneInterface, older);
            VorizSceneInterface* again = nullptr;
            ASSERT_EQ(cache.Load("T:\\scene.pz3", &again), 0);
            EXPECT_EQ(again, older) << "the older entry serves the name again";
            cache.Release(again);
            cache.Release(older);
        }
        EXPECT_EQ(cache.count, 0);
    }
}

// A fresh load that fails gives Load's status and leaves the cached entry
// of the name as it was.
TEST_F(LoadedSceneCacheTest, AFailedFreshLoadKeepsTheCachedEntry) {
    LoadedSceneCache cache;
    Start(cache);
    VorizSceneInterface* kept = nullptr;
    ASSERT_EQ(cache.Load("T:\\scene.pz3", &kept), 0);
    VorizSceneInterface sentinel(nullptr);
    VorizSceneInterface* scene = &sentinel;
    EXPECT_EQ(cache.LoadFresh("T:\\bad.pz3", &scene), FakeReads::kBadStatus);
    EXPECT_EQ(scene, nullptr);
    EXPECT_EQ(cache.LoadFresh("T:\\scene.pz3", nullptr), -1);

    // The file of the cached name has become unreadable.
    GetSceneState().ReadSceneFileHandler = [](Scene*, const char*, uint8_t, DualPathSpec*, int32_t) -> int32_t {
        return FakeReads::kBadStatus;
    };
    // The first failed call set scene to null, so it is given the sentinel again.
    scene = &sentinel;
    EXPECT_EQ(cache.LoadFresh("T:\\scene.pz3", &scene), FakeReads::kBadStatus);
    EXPECT_EQ(scene, nullptr);
    // The cached entry must not be given up before the new read has succeeded, or kept would be
    // lost here.
    ASSERT_EQ(cache.count, 1);
    EXPECT_EQ(cache.Entry(0)->sceneInterface, kept);
    EXPECT_EQ(cache.Entry(0)->users, 1);
    cache.Release(kept);
    EXPECT_EQ(cache.count, 0);
}

// Run as the beforeUniverseStart hook, to show that an exception during the start comes back as a
// status.
void ThrowAtStart(VorizUniverse*) { throw std::runtime_error("start"); }

TEST_F(LoadedSceneCacheTest, StartUniverse) {
    LoadedSceneCache cache;
    ASSERT_EQ(cache.StartUniverse(GFile("T:\\Voriz")), 0);
    ASSERT_NE(cache.universe, nullptr);
    EXPECT_EQ(cache.universe->started, 1);
    EXPECT_EQ(CurrentUniverse(), cache.universe);
    EXPECT_STREQ(cache.universe->parameterBlock.winPath, "T:\\Voriz");

    // A folder name that does not fit is refused; the universe stays.
    VorizUniverse* started = cache.universe;
    EXPECT_EQ(cache.StartUniverse(GFile(("T:\\" + std::string(600, 'v')).c_str())), -1);
    EXPECT_EQ(cache.universe, started);
    // Nor is one longer than the engine names its folder by (a cut name
    // would leave it in another folder); one of that length starts.
    const std::string longest = "T:\\" + std::string(kLongestVorizFolderName - 3, 'v');
    // The drive prefix takes 3 characters, so longest has exactly kLongestVorizFolderName and the
    // added letter makes it one too long.
    EXPECT_EQ(cache.StartUniverse(GFile((longest + "v").c_str())), -1);
    EXPECT_EQ(cache.universe, started);
    ASSERT_EQ(cache.StartUniverse(GFile(longest.c_str())), 0);
    EXPECT_STREQ(cache.universe->parameterBlock.winPath, longest.c_str());
    started = cache.universe;

    {
        // The block ends the scope before the later starts, which must not meet the throwing hook.
        LoadedSceneCacheControlsScope controls;
        controls.State().beforeUniverseStart = ThrowAtStart;
        EXPECT_EQ(cache.StartUniverse(GFile("T:\\Voriz")), kEngineExceptionStatus);
        EXPECT_EQ(cache.universe, nullptr) << "the partly made universe is not kept";
    }
    // This switch has no scope object, so it is set back by hand before the next start that has to
    // succeed.
    GetUniverseRegistry().refuseImageMaps = true;
    EXPECT_EQ(cache.StartUniverse(GFile("T:\\Voriz")), kUniverseNoImageMaps);
    EXPECT_EQ(cache.universe, nullptr);
    GetUniverseRegistry().refuseImageMaps = false;

    // The next open starts a new universe and loads in it.
    ASSERT_EQ(cache.StartUniverse(GFile("T:\\Voriz")), 0);
    GetSceneState().ReadSceneFileHandler = FakeReads::Read;
    VorizSceneInterface* scene = nullptr;
    ASSERT_EQ(cache.Load("T:\\scene.pz3", &scene), 0);
    EXPECT_EQ(scene->universe, cache.universe);
    // Its scene lives in it: the universe is not replaced under it.
    VorizUniverse* holding = cache.universe;
    // One entry is held, so the start is refused; the same call succeeds below once the release
    // has brought the count to 0.
    EXPECT_EQ(cache.StartUniverse(GFile("T:\\Voriz")), -1);
    EXPECT_EQ(cache.universe, holding);
    EXPECT_EQ(scene->GoToFrame(0.0f), 0);
    cache.Release(scene);
    EXPECT_EQ(cache.StartUniverse(GFile("T:\\Voriz")), 0) << "an empty cache may start anew";
}

TEST_F(LoadedSceneCacheTest, TheModuleHasOneCache) {
    EXPECT_EQ(&TheLoadedSceneCache(), &TheLoadedSceneCache());
    // The other tests use local caches, so the shared one is still unstarted and empty here,
    // whatever order they run in.
    EXPECT_EQ(TheLoadedSceneCache().universe, nullptr);
    EXPECT_EQ(TheLoadedSceneCache().count, 0);
}

}  // namespace
