// ScopedRestore: puts a variable back to the value it had when the guard was
// made, however the scope ends (a return, an early exit, an exception).
// Restore puts it back before the end of the scope; the guard then does
// nothing more. The variable must outlive the guard.
//
// State that a piece of work raises for its length (a loading flag, a depth
// counter, the head of a chain of stack records) is guarded this way rather
// than put back at the end of the work's usual path.
//
// ScopedCall does the same for state that a call puts back (a set-up mode
// restarted): it runs its call once when the scope ends, unless Dismiss
// came first. The call must not throw.
#pragma once

#include <utility>

template <typename T>
class ScopedRestore {
public:
    explicit ScopedRestore(T& variable) : variable_(&variable), saved_(variable) {}
    // Remembers the variable's value, then sets it to value.
    ScopedRestore(T& variable, const T& value) : ScopedRestore(variable) { variable = value; }
    ~ScopedRestore() { Restore(); }
    ScopedRestore(const ScopedRestore&) = delete;
    ScopedRestore& operator=(const ScopedRestore&) = delete;

    void Restore() {
        if (!variable_) return;
        *variable_ = saved_;
        variable_ = nullptr;
    }
    const T& Saved() const { return saved_; }

private:
    T* variable_;
    T saved_;
};

template <typename Call>
class ScopedCall {
public:
    explicit ScopedCall(Call call) : call_(std::move(call)) {}
    ~ScopedCall() {
        if (armed_) call_();
    }
    ScopedCall(const ScopedCall&) = delete;
    ScopedCall& operator=(const ScopedCall&) = delete;

    void Dismiss() { armed_ = false; }

private:
    Call call_;
    bool armed_ = true;
};
