// Test helper: writes string lists as a resource file and makes it the port
// resource file, so that a test controls every list entry it reads.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/ResourceFork.h"
#include "platform/toolbox/ToolboxStringList.h"

// List id -> its entries from index 1.
using PortLists = std::map<int16_t, std::vector<std::string>>;

// Writes lists to the host path and opens it as the port resource file.
inline void UsePortLists(const PortLists& lists, const std::string& hostPath) {
    ResourceFork fork;
    for (const auto& [id, texts] : lists) {
        ResourceEntry entry;
        entry.type = MakeFourCharCode("STR#");
        entry.id = id;
        entry.data = {static_cast<uint8_t>(texts.size() >> 8), static_cast<uint8_t>(texts.size())};
        for (const std::string& text : texts) {
            entry.data.push_back(static_cast<uint8_t>(text.size()));
            entry.data.insert(entry.data.end(), text.begin(), text.end());
        }
        fork.entries.push_back(entry);
    }
    std::vector<uint8_t> bytes;
    ASSERT_EQ(SerializeResourceFork(fork, bytes), ResourceForkStatus::Ok);
    std::ofstream(hostPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_GE(ToolboxSetPortResourceFileAtHostPath(hostPath.c_str()), 0);
}
