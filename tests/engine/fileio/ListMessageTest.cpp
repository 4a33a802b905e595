#include "engine/fileio/ListMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/fileio/SceneTextTestSupport.h"

namespace {

using ListMessageTest = SceneTextTest;

TEST_F(ListMessageTest, PatternsAreFilledNeverFormatted) {
    UseLists({{27, {"plain %d", "at %s and %s", "%s", std::string(250, 'x') + " %s"}}});
    struct Case {
        const char* label;
        int16_t index;
        const char* argument;
        std::string shown;
    };
    const Case cases[] = {
        {"no argument", 1, nullptr, "plain %d"},
        {"first %s only", 2, "A%n", "at A%n and %s"},
        {"argument only", 3, "x", "x"},
        {"cut to 255", 4, "yyyyyyyyyy", std::string(250, 'x') + " yyyy"},
        {"missing entry", 9, "p", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        sink_.texts.clear();
        ShowListMessage(27, c.index, c.argument);
        ASSERT_EQ(sink_.texts.size(), 1u);
        EXPECT_EQ(sink_.texts[0], c.shown);
    }
}

// A Windows path of length characters under C:\tmp\voriz\Runtime that ends
// in name, its folders ten characters each and the last one padded to fit.
std::string WindowsPath(size_t length, const std::string& name = "Boxer.obj") {
    std::string path = "C:\\tmp\\voriz\\Runtime\\";
    for (int folder = 0; path.size() + 10 + name.size() + 2 <= length; ++folder) {
        path += "Folder" + std::to_string(100 + folder) + "\\";
    }
    path += std::string(length - path.size() - name.size() - 1, 'p') + "\\" + name;
    return path;
}

// A text too long for a message keeps the whole sentence around its
// argument and shortens the argument in its middle, so a long path still
// shows its drive, its last folders and the file's name.
TEST_F(ListMessageTest, LongArgumentsAreShortenedInTheirMiddle) {
    const std::string resourcePattern = "The resource file %s could not be opened.";
    const std::string filePattern = "The file %s could not be opened.";
    const std::string longPattern = "The path of the file %s is longer than Voriz can carry; the file was not read.";
    const std::string actorPattern = "An actor was left without geometry: its file could not be read (%s).";
    const std::string plainPattern = "The name %s is not known.";
    std::vector<std::string> texts = ReaderMessages();
    texts[36] = resourcePattern;
    texts[37] = filePattern;
    texts[69] = actorPattern;
    texts[71] = longPattern;
    std::vector<std::string> plain = {plainPattern};
    UseLists({{1031, texts}, {27, plain}});

    std::string letters;
    for (int i = 0; i < 400; ++i) letters += static_cast<char>('a' + i % 26);
    const std::string longName = std::string(150, 'n') + ".obj";
    const std::string actor = "\"Boxer\", group \"hip\", file ";
    struct Case {
        std::string label;
        int16_t list;
        int16_t index;
        std::string pattern;
        std::string argument;
        std::string name;      // shown whole at the end of the argument ("" for none)
        std::string argHead;   // shown at the start of the argument
    };
    std::vector<Case> cases = {
        {"short path unchanged", 1031, 38, filePattern, "C:\\Boxer.obj", "Boxer.obj", "C:\\"},
        {"no separator", 27, 1, plainPattern, letters, "", "a"},
        {"actor, group and path", 1031, 70, actorPattern, actor + WindowsPath(600), "Boxer.obj", actor},
        {"file name longer than its share", 1031, 72, longPattern, WindowsPath(600, longName), longName,
         "C:\\tmp"},
        {"file name longer than the room", 1031, 72, longPattern, WindowsPath(400, std::string(300, 'n') + ".obj"),
         "", "C:\\tmp\\voriz\\Runtime\\"},
    };
    for (int16_t index : {int16_t{37}, int16_t{38}, int16_t{72}}) {
        for (size_t length : {100u, 180u, 300u, 600u}) {
            cases.push_back({"entry " + std::to_string(index) + ", path of " + std::to_string(length), 1031, index,
                             texts[static_cast<size_t>(index - 1)], WindowsPath(length), "Boxer.obj",
                             "C:\\tmp\\voriz"});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        sink_.texts.clear();
        ShowListMessage(c.list, c.index, c.argument.c_str());
        ASSERT_EQ(sink_.texts.size(), 1u);
        const std::string& shown = sink_.texts[0];
        const size_t at = c.pattern.find("%s");
        const std::string head = c.pattern.substr(0, at);
        const std::string tail = c.pattern.substr(at + 2);
        if (head.size() + c.argument.size() + tail.size() <= static_cast<size_t>(kListMessageChars)) {
            EXPECT_EQ(shown, head + c.argument + tail);
            continue;
        }
        // The shortened text fills the message: sentence head, argument head,
        // "...", argument tail, sentence tail.
        EXPECT_EQ(shown.size(), static_cast<size_t>(kListMessageChars));
        ASSERT_EQ(shown.substr(0, head.size()), head);
        ASSERT_GE(shown.size(), head.size() + tail.size());
        ASSERT_EQ(shown.substr(shown.size() - tail.size()), tail);
        const std::string argument = shown.substr(head.size(), shown.size() - head.size() - tail.size());
        const size_t ellipsis = argument.find("...");
        ASSERT_NE(ellipsis, std::string::npos) << argument;
        const std::string argHead = argument.substr(0, ellipsis);
        const std::string argTail = argument.substr(ellipsis + 3);
        EXPECT_EQ(argHead.substr(0, c.argHead.size()), c.argHead) << argument;
        EXPECT_EQ(c.argument.substr(0, argHead.size()), argHead) << argument;
        ASSERT_FALSE(argTail.empty());
        ASSERT_LE(argTail.size(), c.argument.size());
        EXPECT_EQ(c.argument.substr(c.argument.size() - argTail.size()), argTail) << argument;
        if (c.name.empty()) continue;
        // The tail starts at a separator and ends with the file's name whole.
        EXPECT_EQ(argTail.front(), '\\') << argument;
        EXPECT_GE(argTail.size(), c.name.size() + 1) << argument;
    }
}

// An argument that takes no more room than is left is never shortened, nor
// is a pattern without "%s"; a path just one character too long is.
TEST_F(ListMessageTest, ShorteningStartsWhereTheTextNoLongerFits) {
    const std::string pattern = "Open %s now.";
    UseLists({{27, {pattern}}});
    const size_t room = static_cast<size_t>(kListMessageChars) - (pattern.size() - 2);
    const std::string fits = WindowsPath(room);
    const std::string over = WindowsPath(room + 1);
    sink_.texts.clear();
    ShowListMessage(27, 1, fits.c_str());
    ShowListMessage(27, 1, over.c_str());
    ASSERT_EQ(sink_.texts.size(), 2u);
    EXPECT_EQ(sink_.texts[0], "Open " + fits + " now.");
    EXPECT_EQ(sink_.texts[1].size(), static_cast<size_t>(kListMessageChars));
    const std::string& shortened = sink_.texts[1];
    EXPECT_EQ(shortened.substr(0, 16), "Open C:\\tmp\\vori") << shortened;
    EXPECT_NE(shortened.find("...\\"), std::string::npos) << shortened;
    EXPECT_EQ(shortened.substr(shortened.size() - 15), "\\Boxer.obj now.") << shortened;
}

}  // namespace
