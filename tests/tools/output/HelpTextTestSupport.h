// Checks of what both programs' help texts say alike.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>

#include "tools/output/EndingSignals.h"

namespace vorizoutput::testing {

// A signal ends a run with 128 + its number: help says so, wherever its
// lines break, and names the statuses of Ctrl-C, SIGTERM and SIGHUP, with
// none of oldWording left.
inline void ExpectHelpGivesTheStatusOfASignal(std::string help, const char* oldWording) {
    std::replace(help.begin(), help.end(), '\n', ' ');
    EXPECT_NE(help.find("128 + the signal"), std::string::npos) << help;
    struct Case {
        int signal;
        const char* name;
    };
    for (const Case& c : {Case{SIGINT, "Ctrl-C"}, Case{SIGTERM, "SIGTERM"}, Case{SIGHUP, "SIGHUP"}}) {
        const std::string status = std::to_string(ExitStatusOfSignal(c.signal)) + " " + c.name;
        EXPECT_NE(help.find(status), std::string::npos) << status;
    }
    EXPECT_EQ(help.find(oldWording), std::string::npos) << oldWording;
}

}  // namespace vorizoutput::testing
