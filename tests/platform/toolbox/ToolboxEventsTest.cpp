/*
 * Drives the Toolbox event queue through its public calls and inspects the linked list that
 * ToolboxEventQueue exposes, oldest entry first. Events go in by queueing or posting; taking
 * unlinks the first entry whose kind has its bit set in the mask, while peeking leaves the list
 * alone. The queue is process-wide state, so each test resets it before queueing anything.
 */
#include "platform/toolbox/ToolboxEvents.h"

#include <gtest/gtest.h>

#include "base/ProcessState.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32InputTesting.h"

namespace {

TEST(ToolboxEventsTest, EventQueueTakesByMaskAndStaysBounded) {
    ResetAllProcessState();
    ToolboxQueueEvent(kToolboxMouseDown, 1, 0);
    ToolboxQueueEvent(kToolboxUpdateEvent, 2, 0);
    ToolboxQueueEvent(kToolboxKeyDown, 3, kToolboxCommandModifier);
    ToolboxEventRecord event;
    // Bit n of the mask selects event kind n, so the key-down comes out although two older events
    // stand before it.
    EXPECT_TRUE(ToolboxTakeEvent(1u << kToolboxKeyDown, &event));
    EXPECT_EQ(event.message, 3u);
    EXPECT_EQ(event.modifiers, kToolboxCommandModifier);
    EXPECT_FALSE(ToolboxTakeEvent(1u << kToolboxKeyDown, &event));
    ASSERT_NE(ToolboxEventQueue(), nullptr);
    // Taking from the end leaves the order of the remaining entries unchanged.
    EXPECT_EQ(ToolboxEventQueue()->message, 1u);
    EXPECT_EQ(ToolboxEventQueue()->next->message, 2u);
    EXPECT_EQ(ToolboxEventQueue()->next->next, nullptr);
    for (uint32_t i = 0; i < 1000; ++i) ToolboxQueueEvent(kToolboxKeyDown, i, 0);
    int32_t n = 0;
    for (const ToolboxQueuedEvent* e = ToolboxEventQueue(); e; e = e->next) ++n;
    EXPECT_EQ(n, kToolboxEventQueueLimit);
    // Messages run from 0 to 999, so with the limit reached the first survivor is 1000 minus the
    // limit.
    EXPECT_EQ(ToolboxEventQueue()->message, 1000u - kToolboxEventQueueLimit) << "the oldest made room";
    ResetAllProcessState();
}

TEST(ToolboxEventsTest, PeekLeavesTheQueueAndGivesTheAltKey) {
    ResetAllProcessState();
    ToolboxEventRecord event;
    // A stale value, so the checks below show that a failed peek overwrites the record with a null
    // event.
    event.message = 9;
    EXPECT_FALSE(ToolboxPeekEvent(0xFFFF, &event));
    EXPECT_EQ(event.what, kToolboxNullEvent);
    EXPECT_EQ(event.message, 0u);
    EXPECT_EQ(event.modifiers, 0);
    ToolboxQueueEvent(kToolboxMouseDown, 1, 0);
    ToolboxQueueEvent(kToolboxKeyDown, 3, kToolboxCommandModifier);
    Win32SetKeyDown(VK_MENU, true);
    EXPECT_TRUE(ToolboxPeekEvent(1u << kToolboxKeyDown, &event));
    EXPECT_EQ(event.message, 3u);
    // The entry was queued with the command modifier, yet the peek reports Alt, which is down at
    // the time of the call.
    EXPECT_EQ(event.modifiers, kToolboxAltModifier) << "the keys held now";
    Win32SetKeyDown(VK_MENU, false);
    EXPECT_TRUE(ToolboxPeekEvent(0xFFFF, nullptr));
    EXPECT_EQ(ToolboxEventQueue()->message, 1u) << "nothing taken";
    EXPECT_TRUE(ToolboxTakeEvent(1u << kToolboxKeyDown, &event));
}

TEST(ToolboxEventsTest, PostedEventsHandOutTheNewestEntryEvenInAFullQueue) {
    ResetAllProcessState();
    ToolboxQueuedEvent* record = nullptr;
    EXPECT_EQ(ToolboxPostEvent(kToolboxKeyDown, 'Q', nullptr), -1);
    EXPECT_EQ(ToolboxEventQueue(), nullptr) << "nothing queued without an out-pointer";
    // Mouse-downs fill the queue, so the mask used below can match just the posted key-down.
    for (int32_t i = 0; i < kToolboxEventQueueLimit; ++i) ToolboxQueueEvent(kToolboxMouseDown, 0, 0);
    ASSERT_EQ(ToolboxPostEvent(kToolboxKeyDown, 'Q', &record), 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->next, nullptr) << "the last entry";
    EXPECT_EQ(record->what, kToolboxKeyDown);
    EXPECT_EQ(record->message, uint32_t{'Q'});
    record->modifiers = kToolboxCommandModifier;  // the caller completes it in place
    int32_t n = 0;
    for (const ToolboxQueuedEvent* e = ToolboxEventQueue(); e; e = e->next) ++n;
    EXPECT_EQ(n, kToolboxEventQueueLimit);
    ToolboxEventRecord event;
    ASSERT_TRUE(ToolboxTakeEvent(1u << kToolboxKeyDown, &event));
    // The modifier written through the handed-out pointer arrives in the taken event, so that
    // pointer refers to the live queue entry and not to a copy.
    EXPECT_EQ(event.modifiers, kToolboxCommandModifier);
    ResetAllProcessState();
}

}  // namespace
