/*
 * Checks the life of the one port context that all registrants share. The first registration puts
 * it into a registry entry, later ones only count, and the last unregister deletes it. Each
 * registration also holds a reference on the context lock, whose counter rests at -1 and so stands
 * one below the number of registrations. The lock's event is open only while that counter is 0 or
 * higher. The tests read the process state directly to see entry, counter and event move together,
 * also when a call fails.
 */
#include "engine/port/PortContext.h"

#include <gtest/gtest.h>

#include "engine/port/PortContextLock.h"
#include "engine/port/PortState.h"
#include "engine/port/PortStateTesting.h"
#include "platform/win32/Win32Sync.h"
#include "platform/win32/Win32SyncTesting.h"

namespace {

class PortContextTest : public ::testing::Test {
protected:
    // Events may be open before the test starts, so ExtraEvents counts from this baseline.
    void SetUp() override { eventsBefore_ = Win32OpenEventCount(); }
    // Drops a failure that was ordered but not used up, so that it can't hit the next test.
    void TearDown() override { Win32FailEventCreations(0); }

    int32_t LockCounter() { return GetPortProcessState().contextLock.counter; }
    bool EventOpen() { return GetPortProcessState().contextLock.event != nullptr; }
    uint32_t ExtraEvents() { return Win32OpenEventCount() - eventsBefore_; }
    PortContextEntry* Entries() { return GetPortProcessState().contexts.entries; }
    int UsedEntries() {
        int used = 0;
        // Key 0 marks a free entry, and entries under other keys count as used too.
        for (int i = 0; i < kPortContextRegistrySize; ++i) used += Entries()[i].key != 0;
        return used;
    }

    // When the scope ends, contexts that are still registered are deleted and the event is closed,
    // as the last test of this file shows. A test that stops early therefore leaves nothing
    // behind.
    PortStateScope scope_;
    uint32_t eventsBefore_ = 0;
};

TEST_F(PortContextTest, RegistrationsCountAndTheLockFollowsThem) {
    struct Step {
        const char* label;
        bool acquire;  // else unregister
        bool result;
        int32_t registrations;  // 0: no context
        int32_t lockCounter;
        uint32_t openEvents;
    };
    // The rows run in order on one state, so each starts from the result of the row before.
    // Surplus unregisters must leave the counter at -1: if it sank to -2, the next acquire would
    // no longer bring it to 0.
    const Step steps[] = {
        {"first acquire creates the context and the event", true, true, 1, 0, 1},
        {"second acquire", true, true, 2, 1, 1},
        {"first unregister keeps the context", false, true, 1, 0, 1},
        {"second unregister deletes it and closes the event", false, true, 0, -1, 0},
        {"third unregister changes nothing", false, false, 0, -1, 0},
        {"a fourth too", false, false, 0, -1, 0},
        {"acquire works again afterwards", true, true, 1, 0, 1},
        {"and is undone again", false, true, 0, -1, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.label);
        EXPECT_EQ(s.acquire ? PortContextAcquire() : PortContextUnregister(), s.result);
        PortContext* context = GetCurrentPortContext();
        if (s.registrations == 0) {
            EXPECT_EQ(context, nullptr);
            EXPECT_EQ(UsedEntries(), 0) << "the entry is freed";
        } else {
            // Asserted rather than expected, because the next check reads through the pointer.
            ASSERT_NE(context, nullptr);
            EXPECT_EQ(context->registrationCount, static_cast<uint32_t>(s.registrations));
            EXPECT_EQ(UsedEntries(), 1);
        }
        EXPECT_EQ(LockCounter(), s.lockCounter);
        EXPECT_EQ(ExtraEvents(), s.openEvents);
        EXPECT_EQ(EventOpen(), s.openEvents != 0);
    }
}

TEST_F(PortContextTest, NewContextsStartZeroed) {
    ASSERT_TRUE(PortContextAcquire());
    PortContext* context = GetCurrentPortContext();
    // The zeros matter beyond tidiness: a setup call with zero arguments stores nothing, so these
    // starting values are what stays in force.
    EXPECT_EQ(context->environment, nullptr);
    EXPECT_EQ(context->memoryFunctions.enabled, 0u);
    EXPECT_EQ(context->bytesInUse, 0);
    EXPECT_EQ(context->budget, 0);
    EXPECT_EQ(context->purgeCallback, nullptr);
    EXPECT_EQ(context->idleCallback, nullptr);
    EXPECT_EQ(context->CountSlots(), 0);
    EXPECT_TRUE(HasPortContext());
    EXPECT_TRUE(PortContextRelease());
    EXPECT_FALSE(HasPortContext());
}

TEST_F(PortContextTest, AFullRegistryRefusesAndGivesTheLockBack) {
    // With a foreign key in every entry, the search finds neither a context under kPortContextKey
    // nor a free place for a new one.
    for (int i = 0; i < kPortContextRegistrySize; ++i) Entries()[i].key = 7;  // other clients' keys
    EXPECT_FALSE(PortContextAcquire());
    EXPECT_EQ(LockCounter(), -1) << "the failed acquire gave its lock reference back";
    EXPECT_EQ(ExtraEvents(), 0u);
    EXPECT_FALSE(EventOpen());
    auto* mine = new PortContext;
    EXPECT_FALSE(PortContextRegister(mine));
    EXPECT_EQ(LockCounter(), -1);
    // A refused registration doesn't take ownership, so the caller still has to delete its
    // context.
    delete mine;
    // Both calls need a registration of their own, so a full registry makes them fail as well.
    EXPECT_FALSE(PortContextSetup(1000, nullptr, nullptr, nullptr));
    EXPECT_FALSE(SetPortAllocator(nullptr));

    Entries()[9].key = 0;  // one entry free: it is taken
    ASSERT_TRUE(PortContextAcquire());
    EXPECT_EQ(Entries()[9].key, kPortContextKey);
    EXPECT_EQ(GetCurrentPortContext(), Entries()[9].context);
    EXPECT_TRUE(PortContextUnregister());
    EXPECT_EQ(Entries()[9].key, 0);
    EXPECT_EQ(LockCounter(), -1);
    // The foreign keys were written by hand and are taken out by hand before the scope ends.
    for (int i = 0; i < kPortContextRegistrySize; ++i) Entries()[i].key = 0;
}

TEST_F(PortContextTest, EventCreationFailureFailsTheAcquire) {
    // Just one creation fails. The acquire must then bring the counter back to -1, because the
    // event is created with the first reference: with a counter stuck at 0 the next acquire would
    // look like a second reference.
    Win32FailEventCreations(1);
    EXPECT_FALSE(PortContextAcquire());
    EXPECT_EQ(LockCounter(), -1);
    EXPECT_EQ(GetCurrentPortContext(), nullptr);
    EXPECT_TRUE(PortContextAcquire()) << "the next acquire creates the event";
    EXPECT_TRUE(PortContextUnregister());
}

// A caller's context whose destruction is observable.
class TrackedContext : public PortContext {
public:
    explicit TrackedContext(bool* destroyed) : destroyed_(destroyed) {}
    ~TrackedContext() override { *destroyed_ = true; }

private:
    // Not owned. The destructor writes through it, so the flag must outlive the context.
    bool* destroyed_;
};

TEST_F(PortContextTest, RegisteringTheCallersContext) {
    // A null context is refused, and no lock reference may remain from the attempt.
    EXPECT_FALSE(PortContextRegister(nullptr));
    EXPECT_EQ(LockCounter(), -1);

    bool destroyed = false;
    // It has to come from new: once registered, it belongs to the registry, and the last
    // unregister deletes it.
    auto* mine = new TrackedContext(&destroyed);
    mine->budget = 77;
    ASSERT_TRUE(PortContextRegister(mine));
    EXPECT_EQ(GetCurrentPortContext(), mine);
    EXPECT_EQ(mine->registrationCount, 1u);

    PortContext other;  // a current context exists: it is only counted
    // An object on the stack is acceptable here only because it isn't adopted. The registration is
    // counted on the current context, so nothing will try to delete this one.
    ASSERT_TRUE(PortContextRegister(&other));
    EXPECT_EQ(GetCurrentPortContext(), mine);
    EXPECT_EQ(mine->registrationCount, 2u);
    EXPECT_EQ(other.registrationCount, 0u);

    EXPECT_TRUE(PortContextUnregister());
    EXPECT_FALSE(destroyed);
    EXPECT_TRUE(PortContextUnregister());
    EXPECT_TRUE(destroyed) << "deleted through its virtual destructor";
    EXPECT_EQ(GetCurrentPortContext(), nullptr);
}

uint8_t NoPurge(int32_t) { return 0; }
void NoIdle() {}

TEST_F(PortContextTest, SettingsGoOnlyToTheFirstRegistrant) {
    // This caller passes only zeros but is still the first registrant. The full settings that
    // follow therefore come too late and are dropped, although the call returns true.
    ASSERT_TRUE(PortContextSetup(0, nullptr, nullptr, nullptr));
    PortContext* context = GetCurrentPortContext();
    EXPECT_EQ(context->budget, 0) << "zero arguments store nothing";
    EXPECT_EQ(context->purgeCallback, nullptr);

    PortMemoryFunctions table;
    table.enabled = 1;
    ASSERT_TRUE(PortContextSetup(1000000, NoPurge, NoIdle, &table));
    EXPECT_EQ(context->registrationCount, 2u);
    EXPECT_EQ(context->budget, 0) << "a second registrant changes nothing";
    EXPECT_EQ(context->purgeCallback, nullptr);
    EXPECT_EQ(context->memoryFunctions.enabled, 0u);
    // Setting the allocator also registers: the count goes from 2 to 3 even though the table is
    // ignored.
    ASSERT_TRUE(SetPortAllocator(&table));
    EXPECT_EQ(context->memoryFunctions.enabled, 0u);
    EXPECT_EQ(context->registrationCount, 3u);
    // All three registrations have to go, so that the next setup is a first registrant again and
    // its settings are stored.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(PortContextUnregister());

    ASSERT_TRUE(PortContextSetup(500, NoPurge, NoIdle, &table));
    context = GetCurrentPortContext();
    EXPECT_EQ(context->budget, 500);
    EXPECT_EQ(context->purgeCallback, &NoPurge);
    EXPECT_EQ(context->idleCallback, &NoIdle);
    EXPECT_EQ(context->memoryFunctions.enabled, 1u);
    EXPECT_TRUE(PortContextUnregister());

    ASSERT_TRUE(SetPortAllocator(nullptr));
    EXPECT_EQ(GetCurrentPortContext()->memoryFunctions.enabled, 0u) << "a null table installs nothing";
    EXPECT_TRUE(PortContextUnregister());
    ASSERT_TRUE(SetPortAllocator(&table));
    EXPECT_EQ(GetCurrentPortContext()->memoryFunctions.enabled, 1u);
    EXPECT_TRUE(PortContextUnregister());
}

TEST_F(PortContextTest, ReleaseVariantsWithoutAContext) {
    EXPECT_FALSE(PortContextRelease());
    EXPECT_FALSE(PortContextReleaseIfAny());
    EXPECT_EQ(LockCounter(), -1);

    Entries()[3].key = kPortContextKey;  // a key-1 entry without a context
    // The two functions judge such an entry differently: HasPortContext wants a context in it,
    // while PortContextReleaseIfAny already returns true for the key.
    EXPECT_FALSE(HasPortContext());
    EXPECT_TRUE(PortContextReleaseIfAny());
    EXPECT_EQ(LockCounter(), -1);
    Entries()[3].key = 0;

    ASSERT_TRUE(PortContextAcquire());
    EXPECT_TRUE(PortContextReleaseIfAny());
    EXPECT_EQ(GetCurrentPortContext(), nullptr);
}

TEST_F(PortContextTest, Slots) {
    ASSERT_TRUE(PortContextAcquire());
    PortContext* context = GetCurrentPortContext();
    // Slots run from 0 to 31, so 32 is the first bad index. GetSlot answers 0 for a bad index, for
    // a free slot and for a slot never set, so 0 doesn't tell these apart.
    EXPECT_FALSE(context->AllocateSlot(32));
    EXPECT_FALSE(context->SetSlot(32, 1));
    EXPECT_EQ(context->GetSlot(32), 0);
    EXPECT_FALSE(context->FreeSlot(32));

    EXPECT_FALSE(context->SetSlot(5, 9)) << "a free slot stores nothing";
    EXPECT_TRUE(context->AllocateSlot(5));
    EXPECT_FALSE(context->AllocateSlot(5));
    EXPECT_EQ(context->GetSlot(5), 0);
    EXPECT_TRUE(context->SetSlot(5, 1234));
    EXPECT_EQ(context->GetSlot(5), 1234);
    EXPECT_TRUE(context->AllocateSlot(31));
    EXPECT_EQ(context->CountSlots(), 2);
    EXPECT_TRUE(context->FreeSlot(5));
    EXPECT_FALSE(context->FreeSlot(5));
    // Slot 5 held 1234. It must read 0 both while it is free and after it is allocated again, so
    // that a new user doesn't see the old value.
    EXPECT_EQ(context->GetSlot(5), 0);
    EXPECT_TRUE(context->AllocateSlot(5));
    EXPECT_EQ(context->GetSlot(5), 0) << "freeing cleared the value";
    EXPECT_EQ(context->CountSlots(), 2);
    PortContextUnregister();
}

int gIdleCalls = 0;
bool gInnerIdleResult = true;
// Runs the idle callback from inside itself. The inner result starts as true, so a false
// afterwards proves that the nested call was made and refused. Without the refusal this would
// recurse without end.
void ReentrantIdle() {
    ++gIdleCalls;
    gInnerIdleResult = PortRunIdleCallback();
}

TEST_F(PortContextTest, IdleCallbackIsNotReentered) {
    EXPECT_FALSE(PortRunIdleCallback()) << "no context";
    ASSERT_TRUE(PortContextSetup(0, nullptr, nullptr, nullptr));
    EXPECT_FALSE(PortRunIdleCallback()) << "no callback";
    // Written straight into the context, because a second setup call would no longer store it.
    GetCurrentPortContext()->idleCallback = ReentrantIdle;
    gIdleCalls = 0;
    EXPECT_TRUE(PortRunIdleCallback());
    EXPECT_EQ(gIdleCalls, 1);
    EXPECT_FALSE(gInnerIdleResult);
    // The flag has to be cleared after the callback returns, otherwise the first run would also be
    // the last.
    EXPECT_EQ(GetCurrentPortContext()->idleInProgress, 0);
    EXPECT_TRUE(PortRunIdleCallback()) << "runs again once finished";
    EXPECT_EQ(gIdleCalls, 2);
    PortContextUnregister();
}

TEST_F(PortContextTest, LockReferences) {
    EXPECT_FALSE(PortContextLock::Wait()) << "no event yet";
    EXPECT_FALSE(PortContextLock::Signal());
    // Reference(1) takes a reference and Reference(0) drops one. The counter goes -1, 0, 1, 0, -1
    // over this test, and a drop at -1 is refused without changing it.
    EXPECT_FALSE(PortContextLock::Reference(0)) << "nothing to drop";
    EXPECT_EQ(LockCounter(), -1);

    EXPECT_TRUE(PortContextLock::Reference(1));
    EXPECT_EQ(ExtraEvents(), 1u);
    // An event created unsignalled would leave the first waiter waiting for a signal that nobody
    // sends.
    EXPECT_TRUE(PortContextLock::Wait()) << "created signalled";
    EXPECT_TRUE(PortContextLock::Signal());
    EXPECT_TRUE(PortContextLock::Reference(1));
    EXPECT_EQ(LockCounter(), 1);
    EXPECT_TRUE(PortContextLock::Reference(0));
    EXPECT_TRUE(EventOpen());
    EXPECT_TRUE(PortContextLock::Reference(0));
    EXPECT_FALSE(EventOpen());
    EXPECT_EQ(ExtraEvents(), 0u);
    EXPECT_EQ(LockCounter(), -1);

    {
        PortContextLock::Reference(1);
        PortContextLock::Wait();
        // The guard takes neither the reference nor the event itself. The caller has to do both
        // first, in this order, since the destructor undoes exactly one of each.
        PortContextLockGuard guard;  // signals and drops the reference
    }
    EXPECT_EQ(LockCounter(), -1);
    EXPECT_FALSE(EventOpen());
}

// Uses no fixture, because the scope has to end inside the test for its effects to be checked. Two
// registrations are still open at that point, so the context is deleted whatever its count says.
TEST(PortContextStateTest, DestroyingTheStateDeletesContextsAndClosesTheEvent) {
    uint32_t events = Win32OpenEventCount();
    bool destroyed = false;
    {
        PortStateScope scope;
        ASSERT_TRUE(PortContextRegister(new TrackedContext(&destroyed)));
        ASSERT_TRUE(PortContextAcquire());
        EXPECT_EQ(Win32OpenEventCount(), events + 1);
    }
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(Win32OpenEventCount(), events);
}

}  // namespace
