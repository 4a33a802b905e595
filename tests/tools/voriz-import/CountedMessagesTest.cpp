#include "tools/voriz-import/CountedMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vorizimport::CountedMessages;

// Each message once, in the order first met, with its count: a repeat of
// the text as given, or of the text as shown (two spellings of one path),
// is counted; a warning and a plain message of one text are two. A text is
// turned into its shown form once, however often it is met.
TEST(CountedMessagesTest, RepeatsAreCountedByTheTextGivenOrShown) {
    CountedMessages messages;
    std::vector<std::string> shownFor;
    const CountedMessages::Show show = [&](const std::string& given) {
        shownFor.push_back(given);
        std::string shown = given;
        for (char& c : shown)
            if (c == '\\') c = '/';
        return shown;
    };
    messages.Add("a\\b.obj could not be opened", true, show);
    messages.Add("a/b.obj could not be opened", true, show);
    messages.Add("a\\b.obj could not be opened", true, show);
    messages.Add("a\\b.obj could not be opened", false, show);
    messages.Add("another", true, show);
    messages.Add("a/b.obj could not be opened", true, show);

    ASSERT_EQ(messages.Messages().size(), 3u);
    std::vector<std::string> lines;
    for (const CountedMessages::Message& m : messages.Messages())
        lines.push_back((m.warning ? "w " : "m ") + CountedMessages::Line(m));
    EXPECT_EQ(lines, (std::vector<std::string>{"w a/b.obj could not be opened (4 times)",
                                               "m a/b.obj could not be opened", "w another"}));
    EXPECT_EQ(shownFor, (std::vector<std::string>{"a\\b.obj could not be opened", "a/b.obj could not be opened",
                                                  "a\\b.obj could not be opened", "another"}));
    messages.Clear();
    EXPECT_TRUE(messages.Empty());
    messages.Add("another", true, show);
    EXPECT_EQ(messages.Messages().front().times, 1);
}

}  // namespace
