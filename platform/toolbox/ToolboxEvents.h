// The event queue and the tick clock of the toolbox emulation library.
//
// The queue is a linked list of entries, oldest first. The library has no
// windows of its own to take input from: the queue holds what is posted into
// it (ToolboxPostEvent of the input layer, or a test), and
// ToolboxPumpEvents, which takes in pending input, finds none to add.
#pragma once

#include <cstdint>

#include "platform/toolbox/ToolboxScreen.h"

// Event kinds and the bits of a kind mask (bit n: kind n).
inline constexpr uint16_t kToolboxNullEvent = 0;
inline constexpr uint16_t kToolboxMouseDown = 1;
inline constexpr uint16_t kToolboxMouseUp = 2;
inline constexpr uint16_t kToolboxKeyDown = 3;
inline constexpr uint16_t kToolboxKeyUp = 4;
inline constexpr uint16_t kToolboxAutoKey = 5;
inline constexpr uint16_t kToolboxUpdateEvent = 6;
// Modifier bit of the command key (Ctrl on Windows).
inline constexpr uint16_t kToolboxCommandModifier = 0x0100;
// Modifier bit of the Alt key.
inline constexpr uint16_t kToolboxAltModifier = 0x1000;
// The character of a key event's message.
inline constexpr uint32_t kToolboxCharacterMask = 0xFF;
// Ticks per second of ToolboxTickCount.
inline constexpr uint32_t kToolboxTicksPerSecond = 60;

// An event as a filter or a taker receives it.
struct ToolboxEventRecord {
    uint16_t what = kToolboxNullEvent;
    uint32_t message = 0;
    uint32_t when = 0;
    ToolboxPoint where;
    uint16_t modifiers = 0;
};

// An entry of the queue.
struct ToolboxQueuedEvent {
    ToolboxQueuedEvent* next = nullptr;
    uint16_t what = kToolboxNullEvent;
    uint32_t message = 0;
    uint16_t modifiers = 0;
};

// Ticks (sixtieths of a second) of the system clock (timeGetTime).
uint32_t ToolboxTickCount();
// Takes in pending input; the headless library has none.
void ToolboxPumpEvents();
// The oldest entry of the queue; null when it is empty. Entries stay valid
// until they are taken out.
ToolboxQueuedEvent* ToolboxEventQueue();
// Takes the oldest entry whose kind is in mask out of the queue into event
// (when not null); false when there is none.
bool ToolboxTakeEvent(uint16_t mask, ToolboxEventRecord* event);
// The event state without taking an event: the oldest entry whose kind is
// in mask (a null event when there is none) into event, its modifiers those
// of the keys held now (the Alt key gives kToolboxAltModifier). True when an
// entry was found.
bool ToolboxPeekEvent(uint16_t mask, ToolboxEventRecord* event);
// Adds an entry at the end of the queue (the input layer's posting and the
// tests' go through here). The queue keeps at most kToolboxEventQueueLimit
// entries: the oldest makes room.
inline constexpr int32_t kToolboxEventQueueLimit = 64;
void ToolboxQueueEvent(uint16_t what, uint32_t message, uint16_t modifiers);
// Adds an entry of kind what to the end of the queue (ToolboxQueueEvent)
// and hands out its record for the caller to complete: 0, or -1 (nothing
// queued) for a null out-pointer.
int16_t ToolboxPostEvent(uint16_t what, uint32_t message, ToolboxQueuedEvent** record);
