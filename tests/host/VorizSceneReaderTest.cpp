#include "host/VorizSceneReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "host/LoadedSceneCache.h"
#include "host/VorizSceneInterface.h"
#include "platform/host/CWinApp.h"
#include "tests/host/HostSceneTestSupport.h"
#include "platform/host/HostProgram.h"
#include "platform/host/HostTesting.h"
#include "platform/host/HostUi.h"

namespace {

// Readers over the module's one cache; its universe is taken down after
// each test.
class SceneReaderTest : public HostUniverseTest {
protected:
    void TearDown() override {
        LoadedSceneCache& cache = TheLoadedSceneCache();
        delete cache.universe;
        cache.universe = nullptr;
        HostUniverseTest::TearDown();
    }
};

TEST_F(SceneReaderTest, AnEmptyNameOpensNothing) {
    VorizSceneReader reader;
    EXPECT_TRUE(reader.Open(GFile("")));
    EXPECT_EQ(reader.sceneInterface, nullptr);
    EXPECT_EQ(TheLoadedSceneCache().universe, nullptr) << "no universe is started for nothing";
    EXPECT_EQ(reader.SceneStatisticsText(", "), "");
    EXPECT_TRUE(reader.rotateModel);
    EXPECT_EQ(reader.scale, 1.0);
    ObjectTreeItemList items;
    EXPECT_FALSE(reader.EnumerateObjects(&items, kHostObjectOptions));
    EXPECT_EQ(reader.status, -1024);
    EXPECT_EQ(reader.errorText, "Can't enumerate Voriz scene at '': -1024");
}

TEST_F(SceneReaderTest, AMissingFileGivesTextTen) {
    ASSERT_EQ(TheLoadedSceneCache().StartUniverse(GFile("T:\\Voriz")), 0);
    VorizSceneReader reader;
    EXPECT_FALSE(reader.Open(GFile("T:\\Missing.pz3")));
    EXPECT_NE(reader.status, 0);
    EXPECT_EQ(reader.errorText.str, "Can't open Voriz file 'T:\\Missing.pz3': " + std::to_string(reader.status));
    EXPECT_EQ(reader.sceneInterface, nullptr);
    EXPECT_EQ(TheLoadedSceneCache().count, 0);
}

// A file box that records what it is asked and answers with chosenFile
// (empty: cancelled).
class FileBoxUi : public HostUi {
public:
    bool FileBox(const char* filter, const char* title, GString& path) override {
        fileBoxes.emplace_back(filter, title);
        if (chosenFile.empty()) return false;
        path = chosenFile.c_str();
        return true;
    }
    std::vector<std::pair<std::string, std::string>> fileBoxes;
    std::string chosenFile;
};

// The Voriz folder from the host profile, or asked for.
class LocationTest : public SceneReaderTest {
protected:
    void SetUp() override {
        SceneReaderTest::SetUp();
        HostResetStateForTesting();
        HostInstallUi(&ui_);
        HostSetDriveRoot('T', folder_->Host().c_str());
        folder_->MakeFile("Voriz/Voriz.exe", "x");
    }
    void TearDown() override {
        HostSetDriveRoot('T', nullptr);
        HostInstallUi(nullptr);
        HostResetStateForTesting();
        SceneReaderTest::TearDown();
    }
    static std::string Profile() {
        return static_cast<const char*>(AfxGetApp()->GetProfileString("Advanced", "VorizPath", "(none)"));
    }
    FileBoxUi ui_;
};

TEST_F(LocationTest, ProgramFilePresentMissingCancelledAndChosen) {
    AfxGetApp()->WriteProfileString("Advanced", "VorizPath", "T:\\Voriz\\Voriz.exe");
    EXPECT_EQ(VorizLocation(), "T:\\Voriz");
    EXPECT_TRUE(ui_.fileBoxes.empty());

    AfxGetApp()->WriteProfileString("Advanced", "VorizPath", "T:\\Gone\\Voriz.exe");
    EXPECT_EQ(VorizLocation(), "");
    ASSERT_EQ(ui_.fileBoxes.size(), 1u);
    EXPECT_EQ(ui_.fileBoxes[0].first, "Voriz executable (Voriz.exe)|Voriz.exe||");
    EXPECT_EQ(ui_.fileBoxes[0].second, "Set Voriz Location");
    EXPECT_EQ(Profile(), "T:\\Gone\\Voriz.exe") << "a cancelled box writes nothing";

    ui_.chosenFile = "T:\\Voriz\\Voriz.exe";
    EXPECT_EQ(VorizLocation(), "T:\\Voriz");
    EXPECT_EQ(Profile(), "T:\\Voriz\\Voriz.exe");
}

TEST_F(LocationTest, WithoutAFolderNoUniverseIsStarted) {
    VorizSceneReader reader;
    EXPECT_FALSE(reader.Open(GFile("T:\\Wave.pz3")));
    EXPECT_EQ(reader.status, -1);
    EXPECT_EQ(reader.errorText, "Can't create Voriz Universe: -1");
    EXPECT_EQ(TheLoadedSceneCache().universe, nullptr);
    EXPECT_EQ(Profile(), "(none)");
    // Once the user names the program, the next open starts the universe.
    ui_.chosenFile = "T:\\Voriz\\Voriz.exe";
    EXPECT_FALSE(reader.Open(GFile("T:\\Wave.pz3")));
    EXPECT_NE(TheLoadedSceneCache().universe, nullptr);
    EXPECT_EQ(reader.errorText.str, "Can't open Voriz file 'T:\\Wave.pz3': " + std::to_string(reader.status));
}

}  // namespace

#ifdef VORIZ_SAMPLE_DATA
namespace {

class SampleReaderTest : public SceneReaderTest {
protected:
    void SetUp() override {
        SceneReaderTest::SetUp();
        CopySample(*folder_);
        ASSERT_EQ(TheLoadedSceneCache().StartUniverse(GFile("T:\\Voriz")), 0);
    }
    MathStateScope math_;
};

TEST_F(SampleReaderTest, OpenShareCloseAndDescribe) {
    auto first = std::make_unique<VorizSceneReader>();
    ASSERT_TRUE(first->Open(GFile("T:\\Wave.pz3"))) << first->errorText.str;
    ASSERT_NE(first->sceneInterface, nullptr);
    EXPECT_EQ(first->collector.sceneInterface, first->sceneInterface);
    EXPECT_EQ(first->fileName, "T:\\Wave.pz3");
    VorizSceneReader second;
    ASSERT_TRUE(second.Open(GFile("T:\\Wave.pz3")));
    EXPECT_EQ(second.sceneInterface, first->sceneInterface);
    EXPECT_EQ(second.loadTime, first->loadTime);
    EXPECT_EQ(TheLoadedSceneCache().Entry(0)->users, 2);

    const std::string load = std::to_string(first->loadTime);
    EXPECT_EQ(std::string(first->SceneStatisticsText(" | ").str),
              load + " ms. | FPS: 30 | Frames: 30 | Props: 2 | Figures: 1 | Body Parts: 10 | Cameras: 1 | Lights: 1"
                     " | Geoms: 12 | Images: 2 | Bumps: 1");

    ObjectTreeItemList items;
    first->collector.selection.Insert(ComputeObjectId("ball", "UNIVERSE", nullptr));
    ASSERT_TRUE(first->EnumerateObjects(&items, kHostObjectOptions));
    std::vector<std::string> selected;
    for (long i = 0; i < items.count(); ++i)
        if (items[i].selected) selected.emplace_back(items[i].name);
    EXPECT_EQ(selected, std::vector<std::string>{"ball"});

    first->Close();
    first->Close();
    EXPECT_EQ(first->sceneInterface, nullptr);
    EXPECT_EQ(first->fileName, "");
    ASSERT_EQ(TheLoadedSceneCache().count, 1);
    EXPECT_EQ(TheLoadedSceneCache().Entry(0)->users, 1) << "closing twice releases once";
    first.reset();
    EXPECT_EQ(TheLoadedSceneCache().Entry(0)->users, 1);
    second.Close();
    EXPECT_EQ(TheLoadedSceneCache().count, 0);
}

}  // namespace
#endif
