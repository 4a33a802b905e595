#include "tools/voriz-import/ObjFrameWriter.h"

namespace vorizimport {

std::vector<std::string> MaterialNames(Emulated3DSMesh&) { return {}; }

bool WriteMtl(const std::filesystem::path&, Emulated3DSMesh&, const std::vector<std::string>&, std::string& error) {
    error = "not written";
    return false;
}

bool WriteObj(const std::filesystem::path&, const std::string&, const Emulated3DSMesh&, const Voriz::VertexKeyTrack::Key&,
              const std::vector<std::string>&, std::string& error) {
    error = "not written";
    return false;
}

std::string ObjFileName(const std::string& stem, long frame) {
    std::string digits = std::to_string(frame);
    if (digits.size() < 4) {
        digits.insert(0, 4 - digits.size(), '0');
    }
    return stem + "_" + digits + ".obj";
}

}  // namespace vorizimport
