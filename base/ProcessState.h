// ProcessState<T>: the one current record of a kind of process-wide state.
//
// Every subsystem keeps its process-wide state in one record type. A default
// record exists from load; SetCurrent installs another one (the engine
// universe switches records as a whole) and ScopedState installs a fresh
// record for the length of a scope (tests).
#pragma once

template <typename T>
class ProcessState {
public:
    // The record in use.
    static T& Current() { return *Slot(); }
    // Makes state current (null: the default record); returns the previous one.
    static T* SetCurrent(T* state) {
        T* previous = Slot();
        Slot() = state ? state : &Default();
        return previous;
    }

private:
    static T& Default() {
        static T record;
        return record;
    }
    static T*& Slot() {
        static T* current = &Default();
        return current;
    }
};

template <typename T>
void KeepState(T&) {}

// Installs a fresh T for the scope's life, then runs Release on it and
// restores the previous record.
template <typename T, void (*Release)(T&) = KeepState<T>>
class ScopedState {
public:
    ScopedState() : previous_(ProcessState<T>::SetCurrent(&state_)) {}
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
