/*
 * Runs routines on detached threads and tracks each through a record that the handle table and the
 * thread share. The thread marks its record done at the end, and Win32WaitForThread waits for that
 * mark and then drops the table entry. EndThread leaves a routine by throwing an exception that
 * the thread's start function catches.
 */
#include "platform/win32/Win32Thread.h"

#include "platform/win32/Win32State.h"
#include "platform/win32/Win32ThreadTesting.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// Thrown by EndThread and caught where the thread starts.
struct ThreadExit {};

Win32ThreadTable& State() { return Win32Objects().threads; }

// Set inside the thread itself. It keeps EndThread from throwing on a thread that has no handler
// for ThreadExit.
thread_local bool tStartedByBeginThread = false;

void Finish(const std::shared_ptr<Win32ThreadRecord>& record) {
    std::lock_guard lock(record->mutex);
    record->done = true;
    record->ended.notify_all();
}

}  // namespace

uintptr_t BeginThread(Win32ThreadRoutine routine, uint32_t, void* argument) {
    if (!routine) return kBeginThreadFailed;
    Win32ThreadTable& state = State();
    uint32_t fail = state.failStarts.load();
    while (fail > 0 && !state.failStarts.compare_exchange_weak(fail, fail - 1)) {
    }
    // A successful exchange leaves the old value in fail, so above zero means that this start used
    // up one refusal.
    if (fail > 0) return kBeginThreadFailed;
    auto record = std::make_shared<Win32ThreadRecord>();
    uintptr_t handle;
    {
        std::lock_guard lock(state.mutex);
        handle = state.nextHandle++;
        // Entered before the thread starts; the catch below removes it if the start fails.
        state.threads[handle] = record;
    }
    try {
        // The copied shared_ptr keeps the record alive after its table entry is erased.
        std::thread([routine, argument, record] {
            tStartedByBeginThread = true;
            try {
                // An exception other than ThreadExit would leave the thread function and terminate
                // the process.
                routine(argument);
            } catch (const ThreadExit&) {
            }
            Finish(record);
        }).detach();
    } catch (const std::system_error&) {
        std::lock_guard lock(state.mutex);
        state.threads.erase(handle);
        return kBeginThreadFailed;
    }
    return handle;
}

void EndThread() {
    if (tStartedByBeginThread) throw ThreadExit{};
}

void Win32FailThreadStarts(uint32_t count) { State().failStarts = count; }

bool Win32WaitForThread(uintptr_t handle, uint32_t milliseconds) {
    Win32ThreadTable& state = State();
    std::shared_ptr<Win32ThreadRecord> record;
    {
        std::lock_guard lock(state.mutex);
        auto it = state.threads.find(handle);
        if (it == state.threads.end()) return true;
        // With its own reference, the wait needs no table lock and does not hold up other starts.
        record = it->second;
    }
    std::unique_lock lock(record->mutex);
    if (!record->ended.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return record->done; }))
        return false;
    // Released first, so the record's mutex and the table's are not held together.
    lock.unlock();
    std::lock_guard tableLock(state.mutex);
    state.threads.erase(handle);
    return true;
}
