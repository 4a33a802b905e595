// The helper that tells the tests how a program prints an engine message
// naming a path: whole when the engine's text fits, else shortened in its
// middle by the rule, and nothing else.
#include "tests/tools/voriz-import/PathMessageTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace vorizimport::testing {
namespace {

const std::string kPattern = "The file %s could not be opened.";
const std::string kBefore = "The file ";
const std::string kAfter = " could not be opened.";
// What the engine's text keeps of the path when it is shortened: the limit
// less the pattern's words and the ellipsis.
const size_t kKeep = kEngineMessageChars - (kPattern.size() - 2) - 3;

// A host path of length characters in the scratch folders' shape, ending
// in tail.
std::string HostPath(size_t length, const std::string& tail = "/sample/Voriz/Runtime/Libraries/Boxer.cr2") {
    const std::string head = "/tmp/";
    return head + std::string(length - head.size() - tail.size(), 'q') + tail;
}

std::string Shortened(const std::string& path, size_t head, size_t tail) {
    return path.substr(0, head) + "..." + path.substr(path.size() - tail);
}

// What Said gives when the output does not hold the message as the rule
// allows it.
std::string Unsaid(const std::string& host) { return kBefore + "[" + host + ", shortened in its middle]" + kAfter; }

// The engine's Windows path is its host path's length and 2 ("C:\" for
// "/"), so a shortened text holds kKeep - 2 characters of the host path.
TEST(PathMessageTestSupportTest, AMessageIsExpectedWholeWhenItFitsElseShortenedByTheRule) {
    const std::string longest = HostPath(kKeep + 3 - 2);  // the engine's text at the limit
    const std::string over = HostPath(longest.size() + 1);
    const std::string tail = "/sample/Voriz/Runtime/Libraries/Boxer.cr2";
    const size_t head = kKeep - 2 - tail.size();  // of over, shortened at the limit with tail
    const std::string other = HostPath(over.size(), "/sample/Voriz/Runtime/Libraries/Other.cr2");
    // A file name too long to be kept whole.
    const std::string longName = HostPath(300, "/" + std::string(kKeep + 10, 'n') + ".obj");
    // A two-byte character that the limit parts, and two letters there.
    const std::string before = "/tmp/" + std::string(head - 6, 'q');
    const std::string accented = before + "\xC3\xA9qqq" + tail;
    const std::string letters = before + "eeqqq" + tail;
    // A resource path, which the engine names shorter than the host path it
    // maps to.
    const std::string resource = ":Runtime:" + std::string(230, 'd') + ":Boxer.cr2X";
    const std::string resourceHost = "/tmp/q/Voriz/Runtime/" + std::string(230, 'd') + "/Boxer.cr2X";
    const size_t resourceHead = kKeep + resourceHost.size() - resource.size() - 11;
    struct Case {
        const char* label;
        std::string host, engine;
        std::string shown;     // between the program's words in the output
        std::string expected;  // from Said
    };
    // The host path named by its Windows path, the text between the
    // pattern's words in the output, and what Said gives.
    const auto windows = [](const char* label, const std::string& host, const std::string& shown,
                            const std::string& expected) {
        return Case{label, host, EngineWindowsPath(host), kBefore + shown + kAfter, expected};
    };
    const auto said = [](const std::string& path) { return kBefore + path + kAfter; };
    const std::string atLimit = Shortened(over, head, tail.size());
    const Case cases[] = {
        windows("at the limit: whole, whatever the output", longest, "", said(longest)),
        windows("one past: shortened", over, atLimit, said(atLimit)),
        windows("shortened with more of its head", over, Shortened(over, head + 7, tail.size() - 7),
                said(Shortened(over, head + 7, tail.size() - 7))),
        windows("whole where it does not fit", over, over, Unsaid(over)),
        {"a short resource path of a long host path: whole", HostPath(300), ":Runtime:Libraries:Boxer.cr2", "",
         said(HostPath(300))},
        windows("a character short of the limit", over, Shortened(over, head - 1, tail.size()), Unsaid(over)),
        windows("a character past the limit", over, Shortened(over, head + 1, tail.size()), Unsaid(over)),
        windows("a tail that starts inside a folder's name", over, Shortened(over, head - 1, tail.size() + 1),
                Unsaid(over)),
        windows("another file's tail", over, Shortened(other, head, tail.size()), Unsaid(over)),
        windows("the engine's head", over, Shortened(EngineWindowsPath(over), head + 2, tail.size()), Unsaid(over)),
        windows("no ellipsis", over, over.substr(0, head + 3) + tail, Unsaid(over)),
        {"the sentence's end cut", over, EngineWindowsPath(over), kBefore + atLimit + " could not be", Unsaid(over)},
        windows("a name too long to keep whole: its end", longName, Shortened(longName, 60, kKeep - 2 - 60),
                said(Shortened(longName, 60, kKeep - 2 - 60))),
        windows("a name that fits, cut", over, Shortened(over, kKeep - 2 - 6, 6), Unsaid(over)),
        windows("a head that stops before a character the limit parts", accented, before + "..." + tail,
                said(before + "..." + tail)),
        windows("a head short of the limit before a letter", letters, before + "..." + tail, Unsaid(letters)),
        {"a resource path", resourceHost, resource, said(Shortened(resourceHost, resourceHead, 11)),
         said(Shortened(resourceHost, resourceHead, 11))},
        {"a resource path with the Windows path's head", resourceHost, resource,
         said(Shortened(resourceHost, resourceHead - 2, 11)), Unsaid(resourceHost)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string output = "voriz-import: warning: " + c.shown + " (2 times)\nvoriz-import: written\n";
        EXPECT_EQ(Said({kPattern, c.engine, c.host}, output), c.expected);
    }
}

}  // namespace
}  // namespace vorizimport::testing
