// Helpers shared by the fuzz targets that go through files.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/win32/Win32Path.h"

namespace fuzz_support {

// A failed check is a finding: abort so libFuzzer keeps the input.
inline void Check(bool condition) {
    if (!condition) std::abort();
}

// A failed check names its line, then aborts.
inline void CheckAt(bool condition, int line) {
    if (condition) return;
    std::fprintf(stderr, "check failed at line %d\n", line);
    std::abort();
}

// Writes the bytes as the whole file at path (a Windows path on a mapped
// drive).
inline void WriteMappedFile(const char* path, const std::string& bytes) {
    std::string host;
    Check(Win32MapPath(path, &host));
    std::ofstream(host, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

// Maps drive T: to a scratch folder of this process (in memory when
// /dev/shm exists), named after the target.
inline bool MapScratchFolder(const char* target) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                     ? std::filesystem::path("/dev/shm")
                                     : std::filesystem::temp_directory_path(ec);
    base /= std::string("voriz-fuzz-") + target + "-" + std::to_string(getpid());
    std::filesystem::create_directories(base, ec);
    return Win32SetDriveRoot('T', base.string().c_str());
}

// The bytes as a gzip file image.
inline std::string Gzip(const uint8_t* data, size_t size) {
    z_stream z{};
    Check(deflateInit2(&z, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK);
    std::string out(deflateBound(&z, uLong(size)) + 64, '\0');
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(size);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    Check(deflate(&z, Z_FINISH) == Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace fuzz_support
