/*
 * Checks message boxes, progress text, the file box and the ratio question, first with no user
 * interface installed and then through the fixture's recording ui. Calls to GMessageBox, MsgBox
 * and GSUSImportExportDialog arrive in lists such as ui.boxes and ui.infos. The answers travel
 * back from fields such as ui.answer and ui.chosenFile, so a test must set those before the call.
 */
#include "platform/host/HostUi.h"

#include <gtest/gtest.h>

#include "platform/host/GSUSInfo.h"
#include "tests/platform/host/HostTestFixture.h"

namespace {

using HostUiTest = HostTest;

TEST_F(HostUiTest, WithoutAUserInterfaceQuestionsAndDialogsAreCancelled) {
    // With null installed, text falls back to stderr and questions come back as cancelled.
    HostInstallUi(nullptr);
    LoadedTestModule module;
    ASSERT_NE(module.instance(), nullptr) << HostModuleError();

    testing::internal::CaptureStderr();
    EXPECT_EQ(GMessageBox(kHostStyleQuestion, "Go on?"), IDCANCEL);
    MsgBox::PutInfo("progress");
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("Go on?"), std::string::npos);
    EXPECT_NE(printed.find("progress"), std::string::npos);

    // A cancelled box must leave the caller's value alone, so the path, like the ratio below,
    // starts with a recognisable value that is compared afterwards.
    GFile file("C:\\old.exe");
    EXPECT_EQ(MsgBox::FileBox("Voriz executable (Voriz.exe)|Voriz.exe||", "Set Voriz Location", file, 0), 0);
    EXPECT_STREQ(file.str, "C:\\old.exe");
    double ratio = 3.0;
    EXPECT_FALSE(GSUSImportExportDialog::GetImportExportRatio(ratio));
    EXPECT_EQ(ratio, 3.0);
    GDialog dialog(module.instance(), 14378);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(HostUiTest, MessagesReachTheInstalledUserInterfaceAsText) {
    LoadedTestModule module;
    ASSERT_NE(module.instance(), nullptr) << HostModuleError();
    ui.answer = 1;
    // A plain string is not a format: its "%s" must arrive unexpanded.
    EXPECT_EQ(GMessageBox(kHostStyleError, "Can't open '100%s'"), 1);
    // Text 8 comes from the module's string table and also keeps its placeholders.
    EXPECT_EQ(GMessageBox(kHostStyleQuestion, module.instance(), 8), 1);
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[0], std::make_pair(kHostStyleError, std::string("Can't open '100%s'")));
    EXPECT_EQ(ui.boxes[1], std::make_pair(kHostStyleQuestion, std::string("Value %d of '%s'")));

    MsgBox::PutInfo(kHostTextProgress, "walk.pz3", 4);
    MsgBox::PutInfo("50% done %d");
    EXPECT_EQ(ui.infos, std::vector<std::string>({"walk.pz3#4", "50% done %d"}));
}

TEST_F(HostUiTest, FileBoxAndRatioQuestionPassTheAnswersBack) {
    ui.chosenFile = "T:\\Voriz\\Voriz.exe";
    GFile file;
    EXPECT_EQ(MsgBox::FileBox("Voriz executable (Voriz.exe)|Voriz.exe||", "Set Voriz Location", file, 0), 1);
    EXPECT_STREQ(file.str, "T:\\Voriz\\Voriz.exe");
    ASSERT_EQ(ui.fileBoxes.size(), 1u);
    EXPECT_EQ(ui.fileBoxes[0].second, "Set Voriz Location");

    // This scale is what the question offers as its default; the caller's ratio changes only once
    // ui.ratioGiven is true.
    GSUSInfo::InputScale(0.5);
    double ratio = 0.0;
    EXPECT_FALSE(GSUSImportExportDialog::GetImportExportRatio(ratio));
    EXPECT_EQ(ui.offeredRatio, 0.5);
    EXPECT_EQ(ratio, 0.0);
    ui.ratioGiven = true;
    ui.ratio = 2.0;
    EXPECT_TRUE(GSUSImportExportDialog::GetImportExportRatio(ratio));
    EXPECT_EQ(ratio, 2.0);
}

}  // namespace
