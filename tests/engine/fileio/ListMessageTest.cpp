#include "engine/fileio/ListMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// True when text is well-formed UTF-8: every lead byte followed by as many
// continuation bytes (10xxxxxx) as it announces, and no other.
bool IsUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80             ? 1
                              : (lead & 0xE0) == 0xC0 ? 2
                              : (lead & 0xF0) == 0xE0 ? 3
                              : (lead & 0xF8) == 0xF0 ? 4
                                                      : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

// A path of UTF-8 folder names is shortened between characters: the head
// ends and the tail starts on a character's boundary, wherever the byte
// counts fall, and the sentence and the file's name stay whole. A pattern
// that leaves too little room for the ellipsis cuts the argument between
// characters too.
TEST_F(ListMessageTest, ShortenedTextsNeverPartACharacter) {
    const std::string filePattern = "The file %s could not be opened.";
    const std::string actorPattern = "An actor was left without geometry: its file could not be read (%s).";
    std::vector<std::string> patterns = {filePattern, actorPattern};
    for (size_t fixed : {251u, 252u, 253u}) patterns.push_back(std::string(fixed - 1, 'x') + " %s");
    UseLists({{27, patterns}});

    struct Case {
        std::string label;
        int16_t index;
        std::string argument;
        std::string ending;  // the argument's end the text keeps ("" for none)
    };
    std::vector<Case> cases;
    for (const std::string character : {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9D\x84\x9E"}) {  // é, €, 𝄞
        std::string folderName;
        for (int i = 0; i < 7; ++i) folderName += character;
        for (size_t offset = 0; offset < 4; ++offset) {
            for (size_t length : {150u, 257u, 300u, 450u, 600u}) {
                // C:\ and offset letters, then folders of the character up
                // to length bytes, then the file.
                std::string path = "C:\\" + std::string(offset, 'a');
                while (path.size() + 1 + folderName.size() + 10 < length) path += "\\" + folderName;
                while (path.size() + 10 < length) path += character;
                path += "\\Boxer.obj";
                const std::string label = std::to_string(character.size()) + "-byte folders, offset " +
                                          std::to_string(offset) + ", " + std::to_string(path.size()) + " bytes";
                cases.push_back({label + ", file", 1, path, "\\Boxer.obj"});
                cases.push_back({label + ", actor", 2, "\"Boxer\", file " + path, "\\Boxer.obj"});
            }
            const std::string prefix =
                std::to_string(character.size()) + "-byte characters, offset " + std::to_string(offset);
            for (int16_t index : {int16_t{3}, int16_t{4}, int16_t{5}}) {
                cases.push_back({prefix + ", no room " + std::to_string(index), index,
                                 std::string(offset, 'a') + folderName + "\\Boxer.obj", ""});
            }
            // A file name of the character longer than the room: no
            // separator in the tail.
            std::string longName = "C:\\" + std::string(offset, 'a') + "\\";
            while (longName.size() < 400) longName += folderName;
            cases.push_back({prefix + ", file name longer than the room", 1, longName + ".obj", ".obj"});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        sink_.texts.clear();
        ShowListMessage(27, c.index, c.argument.c_str());
        ASSERT_EQ(sink_.texts.size(), 1u);
        const std::string& shown = sink_.texts[0];
        EXPECT_TRUE(IsUtf8(shown)) << shown;
        EXPECT_LE(shown.size(), static_cast<size_t>(kListMessageChars));
        const std::string& pattern = patterns[static_cast<size_t>(c.index - 1)];
        const size_t at = pattern.find("%s");
        const std::string head = pattern.substr(0, at);
        const std::string tail = pattern.substr(at + 2);
        ASSERT_GE(shown.size(), head.size() + tail.size());
        EXPECT_EQ(shown.substr(0, head.size()), head);
        EXPECT_EQ(shown.substr(shown.size() - tail.size()), tail);
        const std::string argument = shown.substr(head.size(), shown.size() - head.size() - tail.size());
        EXPECT_EQ(argument.substr(argument.size() - std::min(argument.size(), c.ending.size())), c.ending) << shown;
        // What is shown of the argument is its start, then its end.
        const size_t ellipsis = argument.find("...");
        const std::string argHead = argument.substr(0, ellipsis);
        EXPECT_EQ(c.argument.substr(0, argHead.size()), argHead) << shown;
        if (ellipsis == std::string::npos) continue;
        const std::string argTail = argument.substr(ellipsis + 3);
        ASSERT_LE(argTail.size(), c.argument.size());
        EXPECT_EQ(c.argument.substr(c.argument.size() - argTail.size()), argTail) << shown;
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
