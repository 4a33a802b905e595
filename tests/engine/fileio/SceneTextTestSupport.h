// Fixture of the scene-text reader tests: the file-I/O fixture (temporary
// folder as drive T:), the Voriz folder T:\Voriz as the engine current and
// writable folder, string lists the test controls, and a message sink that
// records every text and alert it is shown.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/fileio/FileStream.h"
#include "engine/fileio/OpenStream.h"
#include "engine/port/FileSpec.h"
#include "engine/port/MessageSink.h"
#include "engine/port/WritableRoots.h"
#include "platform/toolbox/ToolboxStringList.h"
#include "tests/engine/fileio/FileIoTestSupport.h"
#include "tests/platform/toolbox/PortListsFile.h"

class RecordingSink : public MessageSink {
public:
    int32_t Alert(int16_t kind, int16_t alertId, int16_t listId, int16_t index) override {
        alerts.push_back({kind, alertId, listId, index});
        return answer;
    }
    int32_t AlertText(int16_t, int16_t, const char* text) override {
        texts.emplace_back(text ? text : "");
        return 0;
    }
    int32_t Ask(int16_t, int16_t) override { return answer; }
    int32_t Request(int32_t, int32_t) override { return 0; }
    void Notify(int16_t, int16_t) override {}
    struct AlertCall {
        int16_t kind, alertId, listId, index;
    };
    std::vector<std::string> texts;
    std::vector<AlertCall> alerts;
    int32_t answer = 0;
};

// The message texts of list 1031 the readers use: "m" and the index, with
// the path patterns of 37, 38 and 67 (which hold a '%' sequence no printf
// format may see), the refused figure line of 58, the actors left without
// geometry of 70 and 71, the path too long of 72, the OBJ files the reader
// refused of 73 to 75, the missing background movie and sound files of 26
// and 42 and the background movie that does not open of 76 and 77.
inline std::vector<std::string> ReaderMessages() {
    std::vector<std::string> texts(77);
    for (int index : {39, 41, 64}) texts[static_cast<size_t>(index - 1)] = "m" + std::to_string(index);
    texts[25] = "m26 %s";
    texts[41] = "m42 %s";
    texts[36] = "m37 %s %d";
    texts[37] = "m38 %s %d";
    texts[57] = "m58 %s";
    texts[66] = "m67 %s %d";
    texts[69] = "m70 %s";
    texts[70] = "m71 %s";
    texts[71] = "m72 %s";
    for (int index : {73, 74, 75, 76, 77}) texts[static_cast<size_t>(index - 1)] = "m" + std::to_string(index) + " %s";
    return texts;
}

class SceneTextTest : public FileIoTest {
protected:
    void SetUp() override {
        FileIoTest::SetUp();
        folder_.MakeFolder("Voriz");
        FileSpec spec;
        std::string voriz = folder_.Win("Voriz");
        ASSERT_EQ(spec.SetFolderFromPath(voriz.data()), 0);
        SetEngineCurrentFolder(spec.volume, spec.folderId);
        PortAddWritableRoot(folder_.Win("Voriz").c_str());
        UseLists({});
        SetMessageSink(&sink_);
    }
    void TearDown() override {
        RemoveMessageSink();
        ToolboxSetPortResourceFileAtHostPath(nullptr);
        FileIoTest::TearDown();
    }
    // Makes lists (with the reader's messages as list 1031 unless given)
    // the port resource file.
    void UseLists(PortLists lists) {
        if (!lists.count(1031)) lists[1031] = ReaderMessages();
        UsePortLists(lists, folder_.Host("Temp/lists" + std::to_string(listFiles_++) + ".rsr"));
    }
    // Writes text to Voriz/relative; returns its Windows path.
    std::string PutVoriz(const std::string& relative, const std::string& text) {
        return Put("Voriz/" + relative, text);
    }
    // A read stream over a file written with text.
    StreamPtr Over(const std::string& text) {
        return StreamPtr(OpenStream(PutVoriz("over" + std::to_string(streams_++) + ".txt", text).c_str(), kStreamRead, 0));
    }

    RecordingSink sink_;

private:
    int32_t listFiles_ = 0;
    int32_t streams_ = 0;
};
