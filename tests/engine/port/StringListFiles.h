// Resource files of string lists for the port's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "base/ResourceFork.h"

inline std::vector<uint8_t> ListBytes(const std::vector<std::string>& entries) {
    std::vector<uint8_t> bytes = {uint8_t(entries.size() >> 8), uint8_t(entries.size())};
    for (const std::string& e : entries) {
        bytes.push_back(uint8_t(e.size()));
        bytes.insert(bytes.end(), e.begin(), e.end());
    }
    return bytes;
}

inline ResourceEntry StringList(int16_t id, const std::vector<std::string>& entries) {
    ResourceEntry entry;
    entry.type = MakeFourCharCode("STR#");
    entry.id = id;
    entry.data = ListBytes(entries);
    return entry;
}

// Writes a resource file of entries at a host path (the test's own side).
inline void WriteResourceFile(const std::string& hostPath, const std::vector<ResourceEntry>& entries) {
    ResourceFork fork;
    fork.entries = entries;
    std::vector<uint8_t> bytes;
    ASSERT_EQ(SerializeResourceFork(fork, bytes), ResourceForkStatus::Ok);
    std::ofstream(hostPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
