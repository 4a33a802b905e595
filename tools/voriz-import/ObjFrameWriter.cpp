#include "tools/voriz-import/ObjFrameWriter.h"

#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <system_error>

#include "platform/host/HostProgram.h"

namespace vorizimport {
namespace {

bool IsSafeNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '-';
}

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

// The entry's label with every character outside [A-Za-z0-9_.-] made '_';
// "material" for an empty label.
std::string SafeName(const char* label) {
    std::string name = label ? label : "";
    if (name.empty()) return "material";
    for (char& c : name)
        if (!IsSafeNameCharacter(c)) c = '_';
    return name;
}

void AppendNumber(std::string& out, double value) {
    char buffer[32];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void AppendNumber(std::string& out, long value) {
    char buffer[24];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void AppendLine(std::string& out, const char* keyword, const Vector3D& v, int components) {
    out += keyword;
    const double values[3] = {v.x, v.y, v.z};
    for (int i = 0; i < components; ++i) {
        out += ' ';
        AppendNumber(out, values[i]);
    }
    out += '\n';
}

void AppendColour(std::string& out, const char* keyword, const float (&colour)[3]) {
    out += keyword;
    for (float c : colour) {
        out += ' ';
        AppendNumber(out, static_cast<double>(c));
    }
    out += '\n';
}

// A comment line holding text; control characters become blanks, and a
// trailing backslash (a line continuation for some readers) gets a blank.
void AppendComment(std::string& out, const char* text) {
    out += "# ";
    const size_t start = out.size();
    out += text ? text : "";
    for (size_t i = start; i < out.size(); ++i)
        if (IsControl(out[i])) out[i] = ' ';
    if (out.back() == '\\') out += ' ';
    out += '\n';
}

// The map's picture file on the host, or "" when the host finds no picture
// there or its path cannot go on one line.
std::string MapPath(AbstractMap& map) {
    if (!map.location.get_map()) return {};
    std::string host;
    if (!HostMapPath(map.location.file().str, &host)) return {};
    for (char c : host)
        if (IsControl(c)) return {};
    return host;
}

void AppendMaterial(std::string& out, Shader* shader, const std::string& name) {
    out += '\n';
    AppendComment(out, shader ? shader->label : "");
    out += "newmtl ";
    out += name;
    out += '\n';
    MatEntry* entry = shader ? static_cast<MatEntry*>(shader->cast_to_(MatEntry::gTypeInfo_)) : nullptr;
    if (!entry) return;
    AppendColour(out, "Ka", entry->selfIlluminationColor);
    AppendColour(out, "Kd", entry->diffuse);
    AppendColour(out, "Ks", entry->specular);
    out += "Ns ";
    AppendNumber(out, static_cast<double>(entry->shininess));
    out += "\nd ";
    AppendNumber(out, 1.0 - static_cast<double>(entry->transparency) / 100.0);
    out += '\n';
    if (const std::string path = MapPath(entry->textureMap); !path.empty()) out += "map_Kd " + path + "\n";
    if (const std::string path = MapPath(entry->opacityMap); !path.empty()) out += "map_d " + path + "\n";
    if (const std::string path = MapPath(entry->bumpMap); !path.empty()) {
        out += "bump -bm ";
        AppendNumber(out, static_cast<double>(entry->bumpMap.amount) / 100.0);
        out += ' ';
        out += path;
        out += '\n';
    }
}

// The "s" number of a smoothing mask, as the engine's OBJ writer numbers it:
// the lowest set bit of the engine's 32-bit mask, bit 0 as 32; 0 for none.
int SmoothingNumber(unsigned long mask) {
    const uint32_t bits = static_cast<uint32_t>(mask);
    if (bits == 0) return 0;
    const int bit = std::countr_zero(bits);
    return bit == 0 ? 32 : bit;
}

// Checks an index of a face corner: in [0, count), or kUnsetIndex when
// unset is allowed. Sets error naming the face and corner otherwise.
// Indices run from first up to (not including) end.
bool CheckIndex(long index, size_t first, size_t end, bool unsetAllowed, const char* what, const char* whatPlural,
                long face, int corner, std::string& error) {
    if (unsetAllowed && index == kUnsetIndex) return true;
    if (index >= 0 && static_cast<size_t>(index) >= first && static_cast<size_t>(index) < end) return true;
    error = "face " + std::to_string(face + 1) + " corner " + std::to_string(corner + 1) + ": " + what + " index " +
            std::to_string(index) + " outside the " + std::to_string(end > first ? end - first : 0) + " " + whatPlural;
    return false;
}

// Writes text as the whole file. On failure, error says why and a file
// this call left behind is removed (never anything but a regular file).
bool WriteWholeFile(const std::filesystem::path& file, const std::string& text, std::string& error) {
    std::FILE* stream = std::fopen(file.c_str(), "wb");
    if (!stream) {
        error = "cannot create " + file.string() + ": " + std::strerror(errno);
        return false;
    }
    const size_t written = std::fwrite(text.data(), 1, text.size(), stream);
    int failure = written == text.size() ? 0 : (errno != 0 ? errno : EIO);
    if (std::fflush(stream) != 0 && failure == 0) failure = errno;
    if (std::fclose(stream) != 0 && failure == 0) failure = errno;
    if (failure == 0) return true;
    error = "cannot write " + file.string() + ": " + std::strerror(failure);
    std::error_code ignored;
    if (std::filesystem::is_regular_file(file, ignored)) std::filesystem::remove(file, ignored);
    return false;
}

}  // namespace

std::vector<std::string> MaterialNames(Emulated3DSMesh& mesh) {
    std::vector<std::string> names;
    EmulatedMaterial3DS* native = mesh.native_material();
    if (!native) return names;
    const long count = native->entryCount();
    std::vector<std::string> safe;
    std::set<std::string> taken;
    for (long i = 0; i < count; ++i) {
        Shader* entry = native->get_entry(i);
        safe.push_back(SafeName(entry ? entry->label : nullptr));
        taken.insert(safe.back());
    }
    // A name's first holder keeps it; later ones get the first free "_N",
    // free of every entry's own name too.
    std::set<std::string> used;
    for (const std::string& name : safe) {
        std::string unique = name;
        for (long n = 2; used.count(unique) != 0; ++n) {
            unique = name + "_" + std::to_string(n);
            if (taken.count(unique) != 0) unique = name;
        }
        used.insert(unique);
        names.push_back(unique);
    }
    return names;
}

bool WriteMtl(const std::filesystem::path& file, Emulated3DSMesh& mesh, const std::vector<std::string>& names,
              std::string& error) {
    EmulatedMaterial3DS* native = mesh.native_material();
    const long count = native ? native->entryCount() : 0;
    if (names.size() != static_cast<size_t>(count)) {
        error = "the mesh has " + std::to_string(count) + " materials, but " + std::to_string(names.size()) +
                " names were given";
        return false;
    }
    std::string text = "# materials: " + std::to_string(count) + "\n";
    for (long i = 0; i < count; ++i) AppendMaterial(text, native->get_entry(i), names[static_cast<size_t>(i)]);
    return WriteWholeFile(file, text, error);
}

bool WriteObj(const std::filesystem::path& file, const std::string& mtlName, const Emulated3DSMesh& mesh,
              const Voriz::VertexKeyTrack::Key& key, const std::vector<std::string>& names, std::string& error) {
    const long texverts = mesh.texverts ? mesh.texvertCount : 0;
    const long faces = mesh.faces ? mesh.faceCount : 0;
    // Room for the whole text up front, so that building it does not copy it
    // again and again: a line of numbers takes at most 80 characters, a face
    // line rarely more than 64.
    std::string text;
    text.reserve(80 * (key.vertices.size() + key.normals.size() + static_cast<size_t>(texverts)) +
                 64 * static_cast<size_t>(faces) + mtlName.size() + 8);
    if (!mtlName.empty()) text += "mtllib " + mtlName + "\n";
    for (const Vector3D& v : key.vertices) AppendLine(text, "v", v, 3);
    for (long i = 0; i < texverts; ++i) AppendLine(text, "vt", mesh.texverts[i], 2);
    // The module's normals start at index 1: mesh normal i is OBJ normal i.
    for (size_t i = 1; i < key.normals.size(); ++i) AppendLine(text, "vn", key.normals[i], 3);

    long material = -1;
    int smoothing = -1;
    for (long f = 0; f < faces; ++f) {
        if (!names.empty()) {
            const long index = mesh.faceMaterials ? mesh.faceMaterials[f] : 0;
            if (index < 0 || static_cast<size_t>(index) >= names.size()) {
                error = "face " + std::to_string(f + 1) + ": material " + std::to_string(index) + " outside the " +
                        std::to_string(names.size()) + " materials";
                return false;
            }
            if (index != material) text += "usemtl " + names[static_cast<size_t>(index)] + "\n";
            material = index;
        }
        const int number = SmoothingNumber(mesh.smoothGroups ? mesh.smoothGroups[f] : 0);
        if (number != smoothing) text += number == 0 ? "s off\n" : "s " + std::to_string(number) + "\n";
        smoothing = number;

        text += 'f';
        for (int c = 0; c < 3; ++c) {
            const long v = mesh.faces[f].index[c];
            const long t = mesh.texFaces ? mesh.texFaces[f].index[c] : kUnsetIndex;
            const long n = mesh.normalFaces ? mesh.normalFaces[f].index[c] : kUnsetIndex;
            if (!CheckIndex(v, 0, key.vertices.size(), false, "vertex", "vertices", f, c, error) ||
                !CheckIndex(t, 0, static_cast<size_t>(texverts), true, "texture vertex", "texture vertices", f, c,
                            error) ||
                !CheckIndex(n, 1, key.normals.size(), true, "normal", "normals", f, c, error))
                return false;
            text += ' ';
            AppendNumber(text, v + 1);
            if (t != kUnsetIndex || n != kUnsetIndex) text += '/';
            if (t != kUnsetIndex) AppendNumber(text, t + 1);
            if (n != kUnsetIndex) {
                text += '/';
                AppendNumber(text, n);
            }
        }
        text += '\n';
    }
    return WriteWholeFile(file, text, error);
}

std::string ObjFileName(const std::string& stem, long frame) {
    std::string digits = std::to_string(frame);
    if (digits.size() < 4) {
        digits.insert(0, 4 - digits.size(), '0');
    }
    return stem + "_" + digits + ".obj";
}

}  // namespace vorizimport
