// Checks of what both programs' help texts say alike.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sstream>
#include <string>
#include <vector>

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

// The prose of a help text is filled: in a paragraph (lines that start with
// no blank; the usage line stands alone) a line ends short of the
// paragraph's widest line by more than the next line's first word only
// where a sentence or a clause ends (".", ";", ":" or ","). A sentence
// broken off mid-phrase and carried on below leaves such a short line.
inline void ExpectHelpProseIsFilled(const std::string& help) {
    std::vector<std::vector<std::string>> paragraphs(1);
    std::istringstream lines(help);
    std::string line;
    while (std::getline(lines, line)) {
        const bool prose = !line.empty() && line[0] != ' ' && line.rfind("usage:", 0) != 0;
        if (prose)
            paragraphs.back().push_back(line);
        else if (!paragraphs.back().empty())
            paragraphs.emplace_back();
    }
    for (const std::vector<std::string>& paragraph : paragraphs) {
        size_t widest = 0;
        for (const std::string& l : paragraph) widest = std::max(widest, l.size());
        for (size_t i = 0; i + 1 < paragraph.size(); ++i) {
            const std::string& l = paragraph[i];
            if (std::string(".;:,").find(l.back()) != std::string::npos) continue;
            const std::string next = paragraph[i + 1].substr(0, paragraph[i + 1].find(' '));
            EXPECT_GT(l.size() + 1 + next.size(), widest)
                << "a line broken off short:\n" << l << "\n" << paragraph[i + 1];
        }
    }
}

}  // namespace vorizoutput::testing
