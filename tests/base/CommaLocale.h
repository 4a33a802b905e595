// Runs a test under a locale whose decimal separator is a comma, the way a
// host process may set it, and restores the previous locale afterwards.
// Tests only: engine code never changes the locale.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "tests/base/ScopedLocale.h"

class ScopedCommaLocale {
public:
    static constexpr const char* kName = "de_DE.UTF-8";

    // True when the locale is in force and the C library now writes "1,5".
    bool Active() const {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        return locale_.Set() && std::string(text) == "1,5";
    }

private:
    ScopedLocale locale_{LC_ALL, kName};
};

// Fails (never skips) when the machine lacks the locale.
#define ASSERT_COMMA_LOCALE(locale) \
    ASSERT_TRUE((locale).Active()) << ScopedCommaLocale::kName << " is missing: run scripts/setup"
