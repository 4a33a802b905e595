#include "platform/toolbox/ResourceFileIo.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

std::string ResourceHostPath(std::string_view name) { return std::string(name); }

bool HostFileExists(const std::string& hostPath) {
    std::error_code ec;
    return !hostPath.empty() && fs::is_regular_file(fs::path(hostPath), ec);
}

bool ReadHostFile(const std::string& hostPath, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (!HostFileExists(hostPath)) return false;
    std::error_code ec;
    const uintmax_t size = fs::file_size(fs::path(hostPath), ec);
    if (ec || size > kResourceMaxFileBytes) return false;
    std::ifstream in(hostPath, std::ios::binary);
    if (!in) return false;
    bytes.resize(size_t(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size))) {
        bytes.clear();
        return false;
    }
    return true;
}

bool WriteHostFile(const std::string& hostPath, const std::vector<uint8_t>& bytes) {
    if (hostPath.empty()) return false;
    const std::string temporary = hostPath + ".writing";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        if (!bytes.empty()) out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temporary, hostPath, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    }
    return true;
}

std::string HostFileKey(const std::string& hostPath) {
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(fs::path(hostPath), ec);
    if (ec) return fs::path(hostPath).lexically_normal().string();
    return canonical.string();
}
