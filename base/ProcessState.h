// ProcessState<T>: the one current record of a kind of process-wide state.
//
// Every library keeps its process-wide state in one record type. A default
// record exists from first use; SetCurrent installs another one (an engine
// universe installs its own records of the kinds it owns) and ScopedState installs a fresh
// record for the length of a scope (tests).
//
// ResetAllProcessState installs a fresh default record of every kind in use
// and deletes the old defaults. A record that a caller installed is the
// caller's: it stays current, and the fresh default is there when it goes.
// A test fixture calls it once to start from scratch. A
// record that holds live objects which outlive a test (handle tables, for
// instance) opts out by declaring
//     static constexpr bool kKeptByStateReset = true;
//
// Default records are never destroyed at exit: objects may still reach them
// from static destructors or from threads that finish late.
#pragma once

#include <algorithm>
#include <mutex>
#include <vector>

namespace process_state_detail {

using ResetFunction = void (*)();

inline std::mutex& RegistryMutex() {
    static std::mutex mutex;
    return mutex;
}

// The library's list, made at its first registration and freed when its
// last entry is taken off, so that a library that is unloaded leaves no list
// behind.
inline std::vector<ResetFunction>*& RegistrySlot() {
    static std::vector<ResetFunction>* resets = nullptr;
    return resets;
}

inline void Register(ResetFunction reset) {
    std::lock_guard lock(RegistryMutex());
    std::vector<ResetFunction>*& resets = RegistrySlot();
    if (!resets) resets = new std::vector<ResetFunction>;
    resets->push_back(reset);  // in the order of first use
}

// Takes reset off the list.
inline void Unregister(ResetFunction reset) {
    std::lock_guard lock(RegistryMutex());
    std::vector<ResetFunction>*& resets = RegistrySlot();
    if (!resets) return;
    const auto found = std::find(resets->begin(), resets->end(), reset);
    if (found != resets->end()) resets->erase(found);
    if (resets->empty()) {
        delete resets;
        resets = nullptr;
    }
}

template <typename T>
concept KeptByStateReset = T::kKeptByStateReset;

}  // namespace process_state_detail

template <typename T>
class ProcessState {
public:
    // The record in use.
    static T& Current() { return *Slot(); }
    // Makes state current (null: the default record); returns the previous one.
    static T* SetCurrent(T* state) {
        T* previous = Slot();
        Slot() = state ? state : DefaultRecord();
        return previous;
    }
    static bool IsDefault(const T* state) { return state == DefaultRecord(); }
    // Replaces the default record by a fresh one (current in its place when
    // the old one was) and deletes the old one.
    static void ResetDefault() {
        T* old = DefaultRecord();
        DefaultRecord() = new T();
        if (Slot() == old) Slot() = DefaultRecord();
        delete old;  // its destructor already sees the fresh record
    }

private:
    static T*& DefaultRecord() {
        static T* record = [] {
            if constexpr (!process_state_detail::KeptByStateReset<T>)
                process_state_detail::Register(&ProcessState<T>::ResetDefault);
            return new T();
        }();
        return record;
    }
    static T*& Slot() {
        static T* current = DefaultRecord();
        return current;
    }
};

// Installs a fresh default record of every kind of state in use, newest kind
// first. For tests: no other thread may use the state meanwhile.
inline void ResetAllProcessState() {
    std::vector<process_state_detail::ResetFunction> resets;
    {
        std::lock_guard lock(process_state_detail::RegistryMutex());
        if (const auto* listed = process_state_detail::RegistrySlot()) resets = *listed;
    }
    for (auto it = resets.rbegin(); it != resets.rend(); ++it) (*it)();
}

template <typename T>
void KeepState(T&) {}

// Installs a fresh T for the scope's life, then runs Release on it and
// restores the previous record (the default record in use at the end, when
// the previous one was the default).
template <typename T, void (*Release)(T&) = KeepState<T>>
class ScopedState {
public:
    ScopedState() : previous_(ProcessState<T>::SetCurrent(&state_)) {
        if (ProcessState<T>::IsDefault(previous_)) previous_ = nullptr;
    }
    ~ScopedState() {
        Release(state_);
        ProcessState<T>::SetCurrent(previous_);
    }
    ScopedState(const ScopedState&) = delete;
    ScopedState& operator=(const ScopedState&) = delete;
    T& State() { return state_; }

private:
    T state_;
    T* previous_;
};
