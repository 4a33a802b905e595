#include "tools/voriz-import/ImportAnswers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>

#include "platform/host/HostTypes.h"

namespace vorizimport {
namespace {

using Clock = std::chrono::steady_clock;

class ImportAnswersTest : public ::testing::Test {
protected:
    ImportAnswers Make(bool interactive) {
        return ImportAnswers(options_, out_, err_, interactive, [this] { return now_; });
    }

    ImportOptions options_;
    std::ostringstream out_;
    std::ostringstream err_;
    Clock::time_point now_{};
};

TEST_F(ImportAnswersTest, IdenticalMessagesAreGatheredWithACountInFirstOrder) {
    ImportAnswers answers = Make(false);
    EXPECT_EQ(answers.MessageBox(kHostStyleError, "Can't load 'a#3'"), IDOK);
    answers.MessageBox(kHostStyleError, "other");
    answers.MessageBox(kHostStyleError, "Can't load 'a#3'");
    answers.MessageBox(kHostStyleError, "Can't load 'a#3'");
    answers.PutInfo("an information");
    answers.PutInfo("an information");
    EXPECT_EQ(err_.str(), "") << "gathered until the import ends";
    answers.Finish();
    EXPECT_EQ(err_.str(),
              "voriz-import: Can't load 'a#3' (3 times)\n"
              "voriz-import: other\n"
              "voriz-import: an information (2 times)\n");
    const std::string once = err_.str();
    answers.Finish();
    EXPECT_EQ(err_.str(), once) << "printed once";
    EXPECT_TRUE(answers.UsageError().empty());
}

TEST_F(ImportAnswersTest, QuestionsAreAnsweredStopAndTheFileBoxIsCancelledWithAHint) {
    ImportAnswers answers = Make(false);
    EXPECT_NE(answers.MessageBox(kHostStyleQuestion, "Can't insert key frame of VorizMesh."), IDOK);
    GString path("unchanged");
    EXPECT_FALSE(answers.FileBox("Voriz executable (Voriz.exe)|Voriz.exe||", "Set Voriz Location", path));
    EXPECT_TRUE(path == "unchanged");
    answers.Finish();
    EXPECT_NE(err_.str().find("voriz-import: Can't insert key frame of VorizMesh. (answered: stop)\n"),
              std::string::npos);
    EXPECT_NE(err_.str().find("voriz-import: Set Voriz Location: the Voriz folder is not known; pass --voriz-dir"),
              std::string::npos)
        << err_.str();
}

TEST_F(ImportAnswersTest, TheRatioQuestionIsAnsweredWithTheScale) {
    options_.scale = 2.5;
    ImportAnswers answers = Make(false);
    double ratio = 1.0;
    EXPECT_TRUE(answers.ImportExportRatio(ratio));
    EXPECT_EQ(ratio, 2.5);
}

// A refusal of the class library while a dialog is answered is kept as the
// usage error, not printed as a message.
TEST_F(ImportAnswersTest, TheFirstExclamationIsTheUsageError) {
    ImportAnswers answers = Make(false);
    EXPECT_EQ(answers.MessageBox(kHostStyleExclamation, "Please enter an integer between 1 and 30."), IDOK);
    answers.MessageBox(kHostStyleExclamation, "second");
    answers.Finish();
    EXPECT_EQ(answers.UsageError(), "Please enter an integer between 1 and 30.");
    EXPECT_EQ(err_.str(), "voriz-import: second\n");
}

TEST_F(ImportAnswersTest, ProgressLinesAreRewrittenOnATerminalAndThrottledOtherwise) {
    {
        ImportAnswers answers = Make(true);
        answers.PutInfo("C:\\tmp\\Wave.pz3#2");
        answers.PutInfo("C:\\tmp\\Wave.pz3#3");
        answers.MessageBox(kHostStyleError, "failed");
        answers.Finish();
        EXPECT_EQ(err_.str(),
                  "\rvoriz-import: frame 2\x1b[K\rvoriz-import: frame 3\x1b[K\n"
                  "voriz-import: failed\n");
    }
    err_.str("");
    {
        ImportAnswers answers = Make(false);
        answers.PutInfo("W.pz3#2");
        now_ += std::chrono::milliseconds(400);
        answers.PutInfo("W.pz3#3");
        now_ += std::chrono::milliseconds(700);
        answers.PutInfo("W.pz3#4");
        answers.PutInfo("W.pz3#5");
        answers.PutInfo("no frame#x");
        answers.PutInfo("#7");
        answers.Finish();
        EXPECT_EQ(err_.str(),
                  "voriz-import: frame 2\n"
                  "voriz-import: frame 4\n"
                  "voriz-import: no frame#x\n"
                  "voriz-import: #7\n");
    }
    err_.str("");
    options_.quiet = true;
    {
        ImportAnswers answers = Make(true);
        answers.PutInfo("W.pz3#2");
        answers.Finish();
        EXPECT_EQ(err_.str(), "");
    }
}

}  // namespace
}  // namespace vorizimport
