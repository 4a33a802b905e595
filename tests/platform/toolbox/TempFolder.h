// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes. Shared by the toolbox and port tests.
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

class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> counter{0};
        std::random_device random;
        const auto base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = base / ("voriz-test-" + std::to_string(random()) + "-" + std::to_string(counter++));
            std::error_code ec;
            if (std::filesystem::create_directory(path_, ec)) return;
        }
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string Path(const std::string& name) const { return (path_ / name).string(); }

    static void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    static std::vector<uint8_t> Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path path_;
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
