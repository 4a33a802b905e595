// Generated input files of the reader benchmarks: written once per process
// into a temporary folder (removed with the object), as plain text and, when
// asked, gzip-compressed, with host paths for the reference readers and
// Windows paths for the engine.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <unistd.h>

#include "engine/fileio/FileStream.h"
#include "engine/fileio/GzFileStream.h"
#include "platform/win32/Win32Path.h"

struct BenchFile {
    std::string hostPlain;  // host paths, for the references
    std::string hostPacked;
    std::string winPlain;  // Windows paths, for the engine
    std::string winPacked;
    int64_t textBytes = 0;  // of the uncompressed text
};

class BenchTextFiles {
public:
    explicit BenchTextFiles(std::string folderPrefix) : prefix_(std::move(folderPrefix)) {}
    ~BenchTextFiles() {
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }
    BenchTextFiles(const BenchTextFiles&) = delete;
    BenchTextFiles& operator=(const BenchTextFiles&) = delete;

    // The file of that key, made from make() on first use: plainName always,
    // packedName (gzip) unless it is empty.
    template <class Make>
    const BenchFile& Get(const std::string& key, const std::string& plainName, const std::string& packedName,
                         Make make) {
        auto it = files_.find(key);
        if (it != files_.end()) return it->second;
        if (folder_.empty()) {
            folder_ = std::filesystem::temp_directory_path() / (prefix_ + std::to_string(getpid()));
            std::filesystem::create_directories(folder_);
        }
        const std::string text = make();
        BenchFile file;
        file.textBytes = static_cast<int64_t>(text.size());
        file.hostPlain = (folder_ / plainName).string();
        Write(file.hostPlain, text, false);
        Win32HostToWinPath(file.hostPlain, &file.winPlain);
        if (!packedName.empty()) {
            file.hostPacked = (folder_ / packedName).string();
            Write(file.hostPacked, text, true);
            Win32HostToWinPath(file.hostPacked, &file.winPacked);
        }
        return files_.emplace(key, file).first->second;
    }

private:
    static void Write(const std::string& path, const std::string& text, bool packed) {
        gzFile gz = gzopen(path.c_str(), packed ? "wb6" : "wbT");
        if (!gz) std::abort();
        for (size_t at = 0; at < text.size();) {
            const auto n = static_cast<unsigned>(std::min<size_t>(text.size() - at, size_t{1} << 20));
            if (gzwrite(gz, text.data() + at, n) != static_cast<int>(n)) std::abort();
            at += n;
        }
        gzclose(gz);
    }

    std::string prefix_;
    std::filesystem::path folder_;
    std::map<std::string, BenchFile> files_;
};

// The floor of the reader benchmarks: zlib's gzread of a file (plain or
// gzip) in 64 KB blocks, counting blank-separated tokens. Out of line and
// aligned, so that where its loop falls does not change with the code
// around it (a loop across a 64-byte line ran a third slower).
[[gnu::noinline, gnu::aligned(64)]] inline int64_t GzreadTokenCount(const std::string& hostPath) {
    gzFile gz = gzopen(hostPath.c_str(), "rb");
    if (!gz) std::abort();
    gzbuffer(gz, kGzBufferBytes);
    static char chunk[1 << 16];
    bool inToken = false;
    int64_t tokens = 0;
    for (int n; (n = gzread(gz, chunk, sizeof chunk)) > 0;) {
        for (int i = 0; i < n; ++i) {
            const bool blank = IsStreamBlank(static_cast<unsigned char>(chunk[i]));
            tokens += !blank && !inToken;
            inToken = !blank;
        }
    }
    gzclose(gz);
    return tokens;
}
