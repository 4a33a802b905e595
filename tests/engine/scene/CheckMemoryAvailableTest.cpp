/*
 * Checks both outcomes of CheckMemoryAvailable: true with no alert, or false with exactly one,
 * recorded by a sink installed before the call.
 */
#include "engine/scene/CheckMemoryAvailable.h"

#include <gtest/gtest.h>

#include "tests/engine/scene/SceneTestSupport.h"

namespace {

class CheckMemoryAvailableTest : public ModelTest {};

TEST_F(CheckMemoryAvailableTest, AnswersWithoutAlertWhenMemoryIsThere) {
    AnsweringSink sink(1);
    SetMessageSink(&sink);
    EXPECT_TRUE(CheckMemoryAvailable(100000));
    EXPECT_TRUE(sink.alerts.empty());
}

TEST_F(CheckMemoryAvailableTest, RefusesWithAlert141) {
    AnsweringSink sink(1);
    SetMessageSink(&sink);
    RefusingArrays refuse;
    EXPECT_FALSE(CheckMemoryAvailable(100000));
    // Must be an ASSERT: with no alert recorded, reading alerts[0] below would be out of bounds.
    ASSERT_EQ(sink.alerts.size(), 1u);
    EXPECT_EQ(sink.alerts[0].kind, 2);
    EXPECT_EQ(sink.alerts[0].alertId, 141);
}

}  // namespace
