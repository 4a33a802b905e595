// Shared pieces of the host library's tests: a fresh host state per test, a
// user interface that records what it is shown and answers as told, a test
// folder mapped to a drive, and the test module loaded for a scope.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/CDialog.h"
#include "platform/host/HostModule.h"
#include "platform/host/HostProgram.h"
#include "platform/host/HostTesting.h"
#include "platform/host/HostUi.h"
#include "platform/host/PEPage.h"

class RecordingUi : public HostUi {
public:
    int32_t MessageBox(uint32_t style, const char* text) override {
        boxes.emplace_back(style, text);
        return answer;
    }
    void PutInfo(const char* text) override { infos.emplace_back(text); }
    bool FileBox(const char* filter, const char* title, GString& path) override {
        fileBoxes.emplace_back(filter, title);
        if (chosenFile.empty()) return false;
        path = chosenFile.c_str();
        return true;
    }
    bool ImportExportRatio(double& value) override {
        offeredRatio = value;
        if (!ratioGiven) return false;
        value = ratio;
        return true;
    }
    void WaitCursor(bool shown) override { cursor.push_back(shown); }
    void RunDialog(CDialog& dialog) override {
        ++dialogsRun;
        if (driver) driver(dialog);
    }
    void RunPage(PEPage& page) override {
        ++pagesRun;
        if (pageDriver) pageDriver(page);
    }

    int32_t answer = IDOK;
    std::vector<std::pair<uint32_t, std::string>> boxes;
    std::vector<std::string> infos;
    std::vector<std::pair<std::string, std::string>> fileBoxes;
    std::string chosenFile;
    bool ratioGiven = false;
    double ratio = 1.0;
    double offeredRatio = 0.0;
    std::vector<bool> cursor;
    int dialogsRun = 0;
    std::function<void(CDialog&)> driver;
    int pagesRun = 0;
    std::function<void(PEPage&)> pageDriver;
};

// Fresh host state, and ui installed for the test.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        HostResetStateForTesting();
        HostInstallUi(&ui);
    }
    void TearDown() override {
        HostInstallUi(nullptr);
        HostResetStateForTesting();
    }

    RecordingUi ui;
};

// A fresh host folder mapped to drive letter for the scope.
class HostTestFolder {
public:
    explicit HostTestFolder(char letter = 'T') : letter_(letter) {
        // A folder of its own: parallel test processes never share one.
        std::string pattern = (std::filesystem::temp_directory_path() / "host_test_XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
        root_ = pattern;
        HostSetDriveRoot(letter_, root_.c_str());
    }
    ~HostTestFolder() {
        HostSetDriveRoot(letter_, nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    HostTestFolder(const HostTestFolder&) = delete;
    HostTestFolder& operator=(const HostTestFolder&) = delete;

    // Writes a file at a host path relative to the root ('/' separated).
    void Write(const std::string& relative, const std::string& bytes = "x") const {
        const std::filesystem::path path = root_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    void MakeFolder(const std::string& relative) const { std::filesystem::create_directories(root_ / relative); }

private:
    char letter_;
    std::filesystem::path root_;
};

// The test module (tests/platform/host/module) loaded for the scope.
class LoadedTestModule {
public:
    LoadedTestModule() : instance_(LoadModule(HOST_TEST_MODULE)) {}
    ~LoadedTestModule() {
        if (instance_) UnloadModule(instance_);
    }
    LoadedTestModule(const LoadedTestModule&) = delete;
    LoadedTestModule& operator=(const LoadedTestModule&) = delete;

    HINSTANCE instance() const { return instance_; }
    // Unloads now; the destructor then does nothing.
    bool Unload() { return UnloadModule(std::exchange(instance_, nullptr)); }

private:
    HINSTANCE instance_;
};
