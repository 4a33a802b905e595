// Runs a test under a locale whose case rules are not ASCII's, the way a
// host process may set one, and restores the previous one afterwards.
// Tests only: engine code never changes the locale.
//
// Paths, file names, extensions and drive letters match ignoring ASCII case
// alone, whatever locale is set; their tests run under each of
// kCaseLocales:
//   "C"                 ASCII alone;
//   "de_DE.ISO-8859-1"  Latin-1 letters fold too: tolower('\xC4') is '\xE4';
//   "tr_TR.ISO-8859-9"  'i' and 'I' are no pair: toupper('i') is '\xDD' (I
//                       with a dot), tolower('I') is '\xFD' (dotless i), and
//                       toupper('\xFD') is 'I', tolower('\xDD') is 'i'.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <string>

#include "tests/base/ScopedLocale.h"

inline constexpr const char* kLatinCaseLocale = "de_DE.ISO-8859-1";
inline constexpr const char* kTurkishCaseLocale = "tr_TR.ISO-8859-9";
inline constexpr const char* kCaseLocales[] = {"C", kLatinCaseLocale, kTurkishCaseLocale};

class ScopedCaseLocale {
public:
    explicit ScopedCaseLocale(const char* name) : name_(name), locale_(LC_CTYPE, name) {}

    // True when the locale is in force and folds as listed above, so that
    // the cases run under it prove something. Asked at run time: a compiler
    // may fold a constant as the "C" locale does.
    bool Active() const {
        if (!locale_.Set()) return false;
        volatile int latin = 0xC4, small = 'i', capital = 'I';
        if (name_ == kLatinCaseLocale) return std::tolower(latin) == 0xE4;
        if (name_ == kTurkishCaseLocale) return std::toupper(small) == 0xDD && std::tolower(capital) == 0xFD;
        return true;
    }

private:
    std::string name_;
    ScopedLocale locale_;
};

// Runs body once under each of kCaseLocales, with the locale's name in
// the trace. Fails (never skips) when the machine lacks one of them.
template <typename Body>
void ForEachCaseLocale(const Body& body) {
    for (const char* name : kCaseLocales) {
        SCOPED_TRACE(name);
        const ScopedCaseLocale locale(name);
        ASSERT_TRUE(locale.Active()) << name << " is missing or folds letters otherwise: run scripts/setup";
        body();
    }
}
