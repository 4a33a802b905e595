// A fresh folder under the system's temporary folder, mapped to a free drive
// letter from R: on and removed with its contents when the object goes.
// Shared by the toolbox and port tests.
//
// Path gives Windows paths whose folder part differs in case from the host
// folder ("r:\RESOURCES\name" for "<temporary>/Resources/name"), so every
// test that names files through it goes through the case-insensitive path
// mapping. Write and Read take such paths.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "platform/win32/Win32Path.h"

class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> counter{0};
        std::random_device random;
        const auto base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = base / ("voriz-test-" + std::to_string(random()) + "-" + std::to_string(counter++));
            std::error_code ec;
            if (std::filesystem::create_directory(path_, ec)) break;
        }
        std::filesystem::create_directory(path_ / kHostFolder);
        for (drive_ = 'R'; drive_ < 'Z' && !Win32DriveRoot(drive_).empty(); ++drive_) {
        }
        Map();
    }
    ~TempFolder() {
        if (Win32DriveRoot(drive_) == path_.string()) Win32SetDriveRoot(drive_, nullptr);
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The Windows path of a file in the folder (mapping the drive again, in
    // case a fixture has reset all process state since).
    std::string Path(const std::string& name) const {
        Map();
        return std::string(1, static_cast<char>(drive_ - 'A' + 'a')) + ":\\" + kWinFolder + "\\" + name;
    }
    // Its host path.
    std::string Host(const std::string& name) const { return (path_ / kHostFolder / name).string(); }

    static void Write(const std::string& winPath, const std::vector<uint8_t>& bytes) {
        std::ofstream out(HostOf(winPath), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    static std::vector<uint8_t> Read(const std::string& winPath) {
        std::ifstream in(HostOf(winPath), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    static constexpr char kHostFolder[] = "Resources";
    static constexpr char kWinFolder[] = "RESOURCES";

    void Map() const { Win32SetDriveRoot(drive_, path_.string().c_str()); }

    static std::string HostOf(const std::string& winPath) {
        std::string host;
        return Win32MapPath(winPath.c_str(), &host) ? host : std::string();
    }

    std::filesystem::path path_;
    char drive_ = 'R';
};

// A length-prefixed copy of a text (cut at 255), for calls that take names.
class LengthPrefixedName {
public:
    explicit LengthPrefixedName(const std::string& text) {
        const size_t n = text.size() < 255 ? text.size() : 255;
        bytes_[0] = static_cast<unsigned char>(n);
        for (size_t i = 0; i < n; ++i) bytes_[i + 1] = static_cast<unsigned char>(text[i]);
    }
    const unsigned char* get() const { return bytes_; }
    operator const unsigned char*() const { return bytes_; }

private:
    unsigned char bytes_[256] = {};
};
