// Sets one locale category for a scope, the way a host process may set it,
// and restores the previous setting afterwards. Tests only: engine code
// never changes the locale.
#pragma once

#include <clocale>
#include <string>

class ScopedLocale {
public:
    ScopedLocale(int category, const char* name) : category_(category) {
        const char* previous = std::setlocale(category, nullptr);
        saved_ = previous ? previous : "C";
        set_ = std::setlocale(category, name) != nullptr;
    }
    ~ScopedLocale() { std::setlocale(category_, saved_.c_str()); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

    // False when the machine lacks the locale (the previous one holds).
    bool Set() const { return set_; }

private:
    int category_;
    std::string saved_;
    bool set_ = false;
};
