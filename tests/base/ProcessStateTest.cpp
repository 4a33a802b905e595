/*
 * Checks the rules for one shared record per type: a default is current until another record is
 * installed, and a reset replaces defaults with newly built ones. The tests write recognisable
 * values through Current(), reset or swap records, then read back through Current(). The records
 * are shared between tests, so each test begins by writing its own starting values.
 */
#include "base/ProcessState.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CounterState {
    int value = 0;
    std::string name = "fresh";
};

struct TableState {
    // Opts the type out of the reset: the 3 written to live below survives, while CounterState
    // goes back to 0.
    static constexpr bool kKeptByStateReset = true;
    int live = 0;
};

// Counts destructions, and what the current record looked like meanwhile.
struct WatchedState {
    ~WatchedState();
    int value = 0;
};
int gWatchedDestroyed = 0;
int gCurrentDuringDestruction = -1;
// Calling Current() in here records the order of a reset. A 0 means the new default was already
// installed; -1 would mean no destructor ran.
WatchedState::~WatchedState() {
    ++gWatchedDestroyed;
    gCurrentDuringDestruction = ProcessState<WatchedState>::Current().value;
}

TEST(ProcessStateTest, ResetAllInstallsFreshDefaults) {
    ProcessState<CounterState>::Current().value = 7;
    ProcessState<CounterState>::Current().name = "used";
    ProcessState<TableState>::Current().live = 3;
    ProcessState<WatchedState>::Current().value = 9;
    // The counter is never set back, so the test compares against this starting count.
    const int destroyed = gWatchedDestroyed;

    ResetAllProcessState();
    EXPECT_EQ(ProcessState<CounterState>::Current().value, 0);
    EXPECT_EQ(ProcessState<CounterState>::Current().name, "fresh");
    EXPECT_EQ(ProcessState<TableState>::Current().live, 3);  // opted out
    EXPECT_EQ(ProcessState<WatchedState>::Current().value, 0);
    EXPECT_EQ(gWatchedDestroyed, destroyed + 1);  // the old default goes
    EXPECT_EQ(gCurrentDuringDestruction, 0);      // after the fresh one is in place
}

TEST(ProcessStateTest, InstalledRecordsStayTheCallers) {
    ProcessState<CounterState>::Current().value = 4;
    CounterState universe;
    universe.value = 5;
    CounterState* previous = ProcessState<CounterState>::SetCurrent(&universe);
    EXPECT_TRUE(ProcessState<CounterState>::IsDefault(previous));
    ResetAllProcessState();
    EXPECT_EQ(&ProcessState<CounterState>::Current(), &universe);  // still current, left alone
    EXPECT_EQ(universe.value, 5);
    // Null selects the default again, which also drops the pointer to the local record before that
    // record dies. The default held 4 before the reset.
    ProcessState<CounterState>::SetCurrent(nullptr);
    EXPECT_EQ(ProcessState<CounterState>::Current().value, 0);  // the fresh default
}

TEST(ProcessStateTest, ScopeRestoresTheDefaultEvenAfterAReset) {
    ProcessState<CounterState>::Current().value = 1;
    {
        ScopedState<CounterState> scope;
        EXPECT_EQ(&ProcessState<CounterState>::Current(), &scope.State());
        EXPECT_EQ(ProcessState<CounterState>::Current().value, 0);
        scope.State().value = 2;
        ResetAllProcessState();  // deletes the default the scope would go back to
        EXPECT_EQ(ProcessState<CounterState>::Current().value, 2);
        // Reaches past the scope to mark the new default with 3, then reinstalls the scope's
        // record so that the scope ends from its usual state.
        ProcessState<CounterState>::SetCurrent(nullptr);
        ProcessState<CounterState>::Current().value = 3;
        ProcessState<CounterState>::SetCurrent(&scope.State());
    }
    EXPECT_TRUE(ProcessState<CounterState>::IsDefault(&ProcessState<CounterState>::Current()));
    EXPECT_EQ(ProcessState<CounterState>::Current().value, 3);

    // Nested scopes unwind in order.
    CounterState* outerRecord = nullptr;
    {
        ScopedState<CounterState> outer;
        outerRecord = &outer.State();
        {
            ScopedState<CounterState> inner;
            EXPECT_NE(&ProcessState<CounterState>::Current(), outerRecord);
        }
        EXPECT_EQ(&ProcessState<CounterState>::Current(), outerRecord);
    }
    EXPECT_TRUE(ProcessState<CounterState>::IsDefault(&ProcessState<CounterState>::Current()));
}

}  // namespace
