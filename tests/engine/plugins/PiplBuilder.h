// Property lists and side-cars made by the plug-in host's tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/ResourceFork.h"

struct PiplProperty {
    std::string key;   // four characters, in reading order
    std::string data;  // the bytes, before padding
    int64_t length = -1;  // the length field; -1: the data's size
};

inline void PutLittle32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

inline std::string Little32(uint32_t value) {
    std::vector<uint8_t> bytes;
    PutLittle32(bytes, value);
    return std::string(bytes.begin(), bytes.end());
}

// A whole "PIPL" resource: 2 + 4 bytes that are not read, the count (the
// number of properties unless given), the properties padded to 4 bytes.
inline std::vector<uint8_t> PiplResource(const std::vector<PiplProperty>& properties,
                                         std::optional<int64_t> count = std::nullopt) {
    std::vector<uint8_t> out = {0, 0, 0, 0, 0, 0};
    PutLittle32(out, static_cast<uint32_t>(count ? *count : static_cast<int64_t>(properties.size())));
    for (const PiplProperty& p : properties) {
        out.insert(out.end(), {'A', 'D', 'B', 'E'});
        for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(p.key[static_cast<size_t>(i)]));
        PutLittle32(out, 0);
        PutLittle32(out, static_cast<uint32_t>(p.length < 0 ? static_cast<int64_t>(p.data.size()) : p.length));
        out.insert(out.end(), p.data.begin(), p.data.end());
        while (out.size() % 4 != 2) out.push_back(0);  // the list starts 2 bytes in
    }
    return out;
}

// A length-prefixed text, and its bytes.
inline std::string Counted(const std::string& text) { return std::string(1, static_cast<char>(text.size())) + text; }
inline const unsigned char* Bytes(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.c_str()); }

// A plug-in's usual properties, with its entry point.
inline std::vector<PiplProperty> UsualProperties(const std::string& entry = "TestPlugInMain", int32_t version = 1) {
    return {{"kind", "ARPI"},
            {"name", Counted("Test Plug-in")},
            {"catg", Counted("File Format")},
            {"vers", Little32(static_cast<uint32_t>(version))},
            {"wx86", entry + std::string(1, '\0')}};
}

// A side-car holding the resources given.
inline std::vector<uint8_t> SideCar(const std::vector<ResourceEntry>& entries) {
    ResourceFork fork;
    fork.entries = entries;
    std::vector<uint8_t> bytes;
    SerializeResourceFork(fork, bytes);
    return bytes;
}

inline ResourceEntry Resource(const char (&type)[5], int16_t id, const std::vector<uint8_t>& data) {
    ResourceEntry entry;
    entry.type = MakeFourCharCode(type);
    entry.id = id;
    entry.data = data;
    return entry;
}
