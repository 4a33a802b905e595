// Fixture of the plug-in host's tests: fresh process state, the port
// resource file (its string lists), a temporary folder on T: with a Voriz
// folder "T:\Voriz" as the engine's current folder and its plug-ins folder
// "T:\Voriz\Plug-ins", and an empty script of the test plug-in.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/plugins/PluginHost.h"
#include "engine/plugins/PluginHostState.h"
#include "engine/port/PortState.h"
#include "platform/crt/CrtConsoleTesting.h"
#include "platform/toolbox/ToolboxCatalog.h"
#include "platform/toolbox/ToolboxStringList.h"
#include "platform/toolbox/ToolboxText.h"
#include "tests/engine/plugins/PiplBuilder.h"
#include "tests/engine/plugins/plugin/TestPlugInControl.h"
#include "tests/engine/port/PortFilesFixture.h"

// A format the test plug-in registers on start-up (the basic suite).
inline TestPlugInFormat PlugInFormat(const std::string& name, uintptr_t reference, uint32_t type, int32_t options) {
    TestPlugInFormat format;
    format.options = options;
    format.fileType = type;
    format.name = name;
    format.reference = reference;
    return format;
}

class PluginTest : public PortFilesTest {
protected:
    void SetUp() override {
        PortFilesTest::SetUp();
        TestPlugInReset();
        ASSERT_GE(ToolboxSetPortResourceFileAtHostPath(VORIZ_PORT_RESOURCE_FILE), 0);
        folder_.MakeFolder("Voriz/Plug-ins");
        PortIoState& io = GetPortState().io;
        int16_t volume = 0;
        io.currentFolderId = ToolboxResolveFolderPath(folder_.Win("Voriz").c_str(), &volume);
        io.currentVolume = volume;
        io.applicationVolume = volume;
        ASSERT_NE(io.currentFolderId, 0);
    }
    void TearDown() override {
        ToolboxSetPortResourceFile(nullptr);
        TestPlugInReset();
        PortFilesTest::TearDown();
    }

    // A copy of the test plug-in at relative (under the plug-ins folder),
    // with the built side-car, another one, or none (empty bytes).
    void PlacePlugIn(const std::string& relative, const std::vector<uint8_t>* sideCar = nullptr,
                     bool withSideCar = true) {
        const std::filesystem::path path = folder_.Host("Voriz/Plug-ins/" + relative);
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::copy_file(VORIZ_TEST_PLUGIN, path, std::filesystem::copy_options::overwrite_existing);
        if (!withSideCar) return;
        std::filesystem::path side = path;
        side.replace_extension(".rsr");
        if (sideCar) {
            folder_.MakeFile("Voriz/Plug-ins/" + std::filesystem::path(relative).replace_extension(".rsr").string(),
                             std::string(sideCar->begin(), sideCar->end()));
        } else {
            std::filesystem::copy_file(VORIZ_TEST_PLUGIN_SIDECAR, side, std::filesystem::copy_options::overwrite_existing);
        }
    }

    // A record of a plug-in file in the plug-ins folder, as start-up makes it.
    PlugInRecord FileRecord(const std::string& name, const std::string& entry = "TestPlugInMain") {
        PlugInRecord record;
        InitPlugInRecord(&record);
        record.fileName[0] = static_cast<unsigned char>(name.size());
        std::memcpy(record.fileName + 1, name.data(), name.size());
        unsigned char folderName[256];
        ToolboxCToLengthPrefixed(folder_.Win("Voriz\\Plug-ins").c_str(), folderName);
        CatalogRecord resolved;
        resolved.name = folderName;
        EXPECT_EQ(ToolboxResolvePath(&resolved, 0), 0);
        record.volume = resolved.volume;
        record.parentFolderId = resolved.folderId;
        std::memcpy(record.properties.entryPoint, entry.c_str(), entry.size() + 1);
        record.properties.version = 1;
        return record;
    }

    static std::vector<std::string> Selectors(const std::string& file) {
        std::vector<std::string> out;
        for (const TestPlugInCall& call : TestPlugInCalls())
            if (call.file == file) out.push_back(call.selector);
        return out;
    }

    static std::vector<PlugInRecord*> ListOf(CircularNode& head) {
        std::vector<PlugInRecord*> out;
        for (CircularNode* node = head.next; node != &head; node = node->next) out.push_back(RecordOfLinks(node));
        return out;
    }
};
