/*
 * Checks how reports travel from the free Sink functions and ShowPStrMessage to an installed
 * MessageSink, and what callers get back when none is installed. RecordingSink turns a call into
 * one line of text and answers with a known value, so a test can compare order, arguments and
 * return value. SetMessageSink with a sink installs it and hands back the previous one, while
 * RemoveMessageSink is what takes it out again.
 */
#include "engine/port/MessageSink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/port/PortState.h"
#include "engine/port/PortStateTesting.h"

namespace {

// Records every report and answers with a fixed button.
class RecordingSink : public MessageSink {
public:
    int32_t Alert(int16_t kind, int16_t alertId, int16_t listId, int16_t index) override {
        log.push_back("Alert " + std::to_string(kind) + " " + std::to_string(alertId) + " " + std::to_string(listId) +
                      " " + std::to_string(index));
        return 1;
    }
    int32_t AlertText(int16_t kind, int16_t alertId, const char* text) override {
        log.push_back("AlertText " + std::to_string(kind) + " " + std::to_string(alertId) + " " + text);
        return 3;
    }
    int32_t Ask(int16_t listId, int16_t index) override {
        log.push_back("Ask " + std::to_string(listId) + " " + std::to_string(index));
        return 2;
    }
    // The sum makes the answer depend on both arguments: 40 and 2 must come back as 42.
    int32_t Request(int32_t first, int32_t second) override {
        log.push_back("Request " + std::to_string(first) + " " + std::to_string(second));
        return first + second;
    }
    void Notify(int16_t listId, int16_t index) override {
        log.push_back("Notify " + std::to_string(listId) + " " + std::to_string(index));
    }
    std::vector<std::string> log;
};

TEST(MessageSinkTest, WithoutASinkReportsAreDropped) {
    PortStateScope state;
    EXPECT_EQ(SetMessageSink(nullptr), nullptr);
    EXPECT_EQ(SinkAlert(2, 156, 0, 0), 0);
    EXPECT_EQ(SinkAlertText(0, 0, "text"), 0);
    EXPECT_EQ(SinkAsk(3035, 12), 0);
    EXPECT_EQ(SinkRequest(1, 2), 0);
    SinkNotify(3035, 11);
    EXPECT_EQ(SinkShowText("dropped"), 0);
    unsigned char message[] = "\x05hello";
    ShowPStrMessage(message);
    EXPECT_EQ(message[0], 5);  // back in length-prefixed form
    EXPECT_EQ(std::string(reinterpret_cast<char*>(message + 1), 5), "hello");
    ShowPStrMessage(nullptr);
}

TEST(MessageSinkTest, AnInstalledSinkReceivesEveryReport) {
    PortStateScope state;
    RecordingSink sink;
    EXPECT_EQ(SetMessageSink(&sink), nullptr);
    // Passing null leaves the sink in place, as the reports below still reach it.
    EXPECT_EQ(SetMessageSink(nullptr), &sink);  // only reports it
    EXPECT_EQ(SinkAlert(2, 128, 1031, 6), 1);
    EXPECT_EQ(SinkAlertText(1, 7, "plain"), 3);
    EXPECT_EQ(SinkAsk(3035, 12), 2);
    EXPECT_EQ(SinkRequest(40, 2), 42);
    SinkNotify(3035, 11);
    // A plain text arrives as AlertText with kind 0 and id 0, hence the answer 3.
    EXPECT_EQ(SinkShowText("shown"), 3);
    // The escape ends at the m, which is no hex digit, so the count byte is 0x0b, matching the 11
    // characters of the text.
    unsigned char message[] = "\x0bmissing obj";
    ShowPStrMessage(message);
    EXPECT_EQ(message[0], 11);
    const std::vector<std::string> expected = {
        "Alert 2 128 1031 6", "AlertText 1 7 plain", "Ask 3035 12", "Request 40 2", "Notify 3035 11",
        "AlertText 0 0 shown", "AlertText 0 0 missing obj",
    };
    EXPECT_EQ(sink.log, expected);

    RecordingSink second;
    EXPECT_EQ(SetMessageSink(&second), &sink);
    EXPECT_EQ(RemoveMessageSink(), &second);
    EXPECT_EQ(SinkAsk(1, 1), 0);
    EXPECT_EQ(second.log.size(), 0u);
}

}  // namespace
