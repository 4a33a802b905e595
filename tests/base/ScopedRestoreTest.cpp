#include "base/ScopedRestore.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Both guards put their state back however the scope ends: at its end, by
// an early Restore, or through an exception; a dismissed call never runs.
TEST(ScopedRestoreTest, GuardsPutTheStateBackHoweverTheScopeEnds) {
    enum class End { Normal, Thrown, Restored, Dismissed };
    struct Case {
        const char* label;
        End end;
        int calls;  // of the ScopedCall
    } const cases[] = {
        {"normal end", End::Normal, 1},
        {"exception", End::Thrown, 1},
        {"restored early", End::Restored, 1},
        {"call dismissed", End::Dismissed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        int value = 1;
        int calls = 0;
        try {
            ScopedCall call([&] { ++calls; });
            ScopedRestore<int> guard(value, 2);
            EXPECT_EQ(value, 2);
            EXPECT_EQ(guard.Saved(), 1);
            if (c.end == End::Restored) {
                guard.Restore();
                EXPECT_EQ(value, 1);
                value = 3;  // the guard does nothing more
            }
            if (c.end == End::Dismissed) call.Dismiss();
            if (c.end == End::Thrown) throw std::runtime_error("out");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(value, c.end == End::Restored ? 3 : 1);
        EXPECT_EQ(calls, c.calls);
    }
}

}  // namespace
