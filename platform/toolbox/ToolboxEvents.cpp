/*
 * Keeps a bounded queue of events in the current library state and lets callers take or peek at
 * the oldest one that fits a mask. The deque owns the events, while their next pointers let a
 * caller walk them from ToolboxEventQueue, so each change to the queue must be followed by
 * relinking.
 */
#include "platform/toolbox/ToolboxEvents.h"

#include <memory>

#include "platform/toolbox/ToolboxState.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Time.h"

namespace {

auto& EventQueue() { return ToolboxCurrentState().dialogs.events; }

void RelinkEvents() {
    auto& queue = EventQueue();
    for (size_t i = 0; i < queue.size(); ++i) queue[i]->next = i + 1 < queue.size() ? queue[i + 1].get() : nullptr;
}

constexpr uint32_t kMillisecondsPerSecond = 1000;

}  // namespace

uint32_t ToolboxTickCount() {
    // Multiplied in 64 bits because the product can exceed 32; dividing last keeps the ticks of a
    // part second.
    return static_cast<uint32_t>(uint64_t{timeGetTime()} * kToolboxTicksPerSecond / kMillisecondsPerSecond);
}

void ToolboxPumpEvents() {}

ToolboxQueuedEvent* ToolboxEventQueue() { return EventQueue().empty() ? nullptr : EventQueue().front().get(); }

bool ToolboxTakeEvent(uint16_t mask, ToolboxEventRecord* event) {
    auto& queue = EventQueue();
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        const ToolboxQueuedEvent& entry = **it;
        // Bit n of the mask admits events of kind n, so kind 3 needs mask 8. Kinds from 16 up have
        // no bit and are passed over.
        if (entry.what >= 16 || !(mask & (1u << entry.what))) continue;
        if (event) {
            *event = ToolboxEventRecord();
            event->what = entry.what;
            event->message = entry.message;
            event->modifiers = entry.modifiers;
            event->when = ToolboxTickCount();
        }
        // entry refers into the queue and dies here, so its fields are copied out first. A null
        // event still removes the entry.
        queue.erase(it);
        RelinkEvents();
        return true;
    }
    return false;
}

bool ToolboxPeekEvent(uint16_t mask, ToolboxEventRecord* event) {
    const ToolboxQueuedEvent* found = nullptr;
    for (const auto& entry : EventQueue())
        if (entry->what < 16 && (mask & (1u << entry->what))) {
            found = entry.get();
            break;
        }
    if (event) {
        *event = ToolboxEventRecord();
        if (found) {
            event->what = found->what;
            event->message = found->message;
        }
        event->when = ToolboxTickCount();
        // Peeking reports the Alt key as it is now, not the modifiers stored with the event, and
        // fills the record even when nothing matches.
        event->modifiers = GetKeyState(VK_MENU) < 0 ? kToolboxAltModifier : 0;
    }
    return found != nullptr;
}

void ToolboxQueueEvent(uint16_t what, uint32_t message, uint16_t modifiers) {
    auto& queue = EventQueue();
    // A full queue drops its oldest event to make room for the new one.
    if (static_cast<int32_t>(queue.size()) >= kToolboxEventQueueLimit) queue.pop_front();
    auto entry = std::make_unique<ToolboxQueuedEvent>();
    entry->what = what;
    entry->message = message;
    entry->modifiers = modifiers;
    queue.push_back(std::move(entry));
    RelinkEvents();
}

int16_t ToolboxPostEvent(uint16_t what, uint32_t message, ToolboxQueuedEvent** record) {
    if (!record) return -1;
    // The new event goes in last, so back() finds it. The queue still owns it, and the pointer
    // ends when the event is taken or dropped.
    ToolboxQueueEvent(what, message, 0);
    *record = EventQueue().back().get();
    return 0;
}
