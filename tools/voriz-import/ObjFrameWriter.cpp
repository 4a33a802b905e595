#include "tools/voriz-import/ObjFrameWriter.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string_view>

#include "platform/host/HostProgram.h"
#include "tools/output/OutputFile.h"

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

// The text of one file, built in place in storage that may be kept from
// one file to the next and written to the file in blocks: Room(n) makes
// room for n more characters and gives where they go, Advance(end) keeps
// what was written up to end. Once a block's worth is held, the next Room
// writes it out and starts the storage over. The blocks go into a file of
// its own beside the target (OutputFile.h), made at the first such write,
// so a text given up before then makes nothing; Finish writes the rest and
// renames it onto the target. A text given up after its first block, or
// one that fails, removes that file: a file that was there stays as it
// was. The storage is never cleared beforehand, and no number makes a
// string of its own.
class TextFile {
public:
    TextFile(const std::filesystem::path& file, std::unique_ptr<char[]>& storage, size_t& capacity, size_t blockSize,
             size_t expected)
        : file_(file), storage_(storage), capacity_(capacity), blockSize_(std::max<size_t>(blockSize, 1)) {
        // A block and room for the longest line past it, or less for a
        // shorter text; the storage grows only for a longer single piece.
        const size_t wanted = std::min(expected, blockSize_ > SIZE_MAX - kLineRoom ? SIZE_MAX : blockSize_ + kLineRoom);
        if (capacity_ < wanted) Grow(wanted);
    }
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    char* Room(size_t n) {
        if (capacity_ - used_ < n) MakeRoom(n);
        return storage_.get() + used_;
    }
    void Advance(const char* end) { used_ = static_cast<size_t>(end - storage_.get()); }
    void Append(const char* text, size_t n) { Advance(std::copy_n(text, n, Room(n))); }
    void Append(const std::string& text) { Append(text.data(), text.size()); }
    void Append(char c) { Advance(std::copy_n(&c, 1, Room(1))); }

    // Writes what is held and puts the file in place; false with error set
    // when it cannot be made or written (nothing is then left of it).
    bool Finish(std::string& error) {
        WriteHeld();
        if (!failed_ && out_.Commit()) return true;
        error = (out_.Created() ? "cannot write " : "cannot create ") + file_.string() + ": " + out_.Reason();
        out_.Discard();
        return false;
    }

private:
    // Room past a block for the longest line the writers put in one piece.
    static constexpr size_t kLineRoom = 4096;

    void MakeRoom(size_t n) {
        if (used_ >= blockSize_) WriteHeld();
        if (capacity_ - used_ < n) Grow(std::max(2 * capacity_, used_ + n));
    }

    // Writes what is held (dropping it after a failure) and starts over.
    void WriteHeld() {
        if (!failed_ && !out_.Created()) failed_ = !out_.Create();
        if (!failed_ && used_ > 0) failed_ = !out_.Write(storage_.get(), used_);
        used_ = 0;
    }

    void Grow(size_t capacity) {
        auto grown = std::make_unique_for_overwrite<char[]>(capacity);
        if (used_ > 0) std::copy_n(storage_.get(), used_, grown.get());
        storage_ = std::move(grown);
        capacity_ = capacity;
    }

    const std::filesystem::path& file_;
    std::unique_ptr<char[]>& storage_;
    size_t& capacity_;
    const size_t blockSize_;
    size_t used_ = 0;
    vorizoutput::OutputFile out_{file_};
    bool failed_ = false;
};

// The longest shortest form of a double ("-2.2250738585072014e-308") and of
// a long, with room to spare.
constexpr size_t kDoubleChars = 32;
constexpr size_t kLongChars = 24;

char* PutNumber(char* at, double value) { return std::to_chars(at, at + kDoubleChars, value).ptr; }
char* PutNumber(char* at, long value) { return std::to_chars(at, at + kLongChars, value).ptr; }
// A checked, non-negative index: no sign to look at.
[[gnu::always_inline]] inline char* PutIndex(char* at, unsigned long value) {
    return std::to_chars(at, at + kLongChars, value).ptr;
}

// A single-precision value as the shortest text that reads back to the same
// float; zero of either sign as "0".
void AppendFloat(TextFile& out, float value) {
    if (value == 0.0f) value = 0.0f;
    char* at = out.Room(kDoubleChars);
    out.Advance(std::to_chars(at, at + kDoubleChars, value).ptr);
}

void AppendNumber(TextFile& out, long value) { out.Advance(PutNumber(out.Room(kLongChars), value)); }

// "keyword x y z" (components of them) and a line break.
void AppendLine(TextFile& out, const char* keyword, size_t keywordChars, const Vector3D& v, int components) {
    char* at = std::copy_n(keyword, keywordChars, out.Room(keywordChars + 3 * (kDoubleChars + 1) + 1));
    const double values[3] = {v.x, v.y, v.z};
    for (int i = 0; i < components; ++i) {
        *at++ = ' ';
        at = PutNumber(at, values[i]);
    }
    *at++ = '\n';
    out.Advance(at);
}

void AppendColour(TextFile& out, const char* keyword, const float (&colour)[3]) {
    out.Append(keyword, std::strlen(keyword));
    for (float c : colour) {
        out.Append(' ');
        AppendFloat(out, c);
    }
    out.Append('\n');
}

// A comment line holding text; control characters become blanks, and a
// trailing backslash (a line continuation for some readers) gets a blank.
void AppendComment(TextFile& out, const char* text) {
    std::string line = "# ";
    line += text ? text : "";
    for (char& c : line)
        if (IsControl(c)) c = ' ';
    if (line.back() == '\\') line += ' ';
    line += '\n';
    out.Append(line);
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

void AppendMaterial(TextFile& out, Shader* shader, const std::string& name) {
    out.Append('\n');
    AppendComment(out, shader ? shader->label : "");
    out.Append("newmtl " + name + "\n");
    MatEntry* entry = shader ? static_cast<MatEntry*>(shader->cast_to_(MatEntry::gTypeInfo_)) : nullptr;
    if (!entry) return;
    AppendColour(out, "Ka", entry->selfIlluminationColor);
    AppendColour(out, "Kd", entry->diffuse);
    AppendColour(out, "Ks", entry->specular);
    out.Append("Ns ");
    AppendFloat(out, static_cast<float>(entry->shininess));
    out.Append("\nd ");
    AppendFloat(out, static_cast<float>(1.0 - static_cast<double>(entry->transparency) / 100.0));
    out.Append('\n');
    if (const std::string path = MapPath(entry->textureMap); !path.empty()) out.Append("map_Kd " + path + "\n");
    if (const std::string path = MapPath(entry->opacityMap); !path.empty()) out.Append("map_d " + path + "\n");
    if (const std::string path = MapPath(entry->bumpMap); !path.empty()) {
        out.Append("bump -bm ");
        AppendFloat(out, static_cast<float>(static_cast<double>(entry->bumpMap.amount) / 100.0));
        out.Append(" " + path + "\n");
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
    std::unique_ptr<char[]> storage;
    size_t capacity = 0;
    TextFile text(file, storage, capacity, ObjFileWriter::kBlockSize, 512 * static_cast<size_t>(count) + 32);
    text.Append("# materials: " + std::to_string(count) + "\n");
    for (long i = 0; i < count; ++i) AppendMaterial(text, native->get_entry(i), names[static_cast<size_t>(i)]);
    return text.Finish(error);
}

bool ObjFileWriter::Write(const std::filesystem::path& file, const std::string& mtlName, const Emulated3DSMesh& mesh,
                          const Voriz::VertexKeyView& key, const std::vector<std::string>& names, std::string& error) {
    const size_t vertices = key.vertices ? static_cast<size_t>(std::max(key.vertexCount, 0L)) : 0;
    const size_t normals = key.normals ? static_cast<size_t>(std::max(key.normalCount, 0L)) : 0;
    const long texverts = mesh.texverts ? mesh.texvertCount : 0;
    const long faces = mesh.faces ? mesh.faceCount : 0;
    const size_t texvertLimit = static_cast<size_t>(std::max(texverts, 0L));
    // Room for a block, or for the whole text when shorter: a line of
    // numbers takes at most 80 characters, a face line rarely more than 64.
    // Room not written is never touched.
    TextFile text(
        file, buffer_, capacity_, blockSize_,
        80 * (vertices + normals + texvertLimit) + 64 * static_cast<size_t>(std::max(faces, 0L)) + mtlName.size() + 16);
    if (!mtlName.empty()) text.Append("mtllib " + mtlName + "\n");
    for (size_t i = 0; i < vertices; ++i) AppendLine(text, "v", 1, key.vertices[i], 3);
    for (long i = 0; i < texverts; ++i) AppendLine(text, "vt", 2, mesh.texverts[i], 2);
    // The module's normals start at index 1: mesh normal i is OBJ normal i.
    for (size_t i = 1; i < normals; ++i) AppendLine(text, "vn", 2, key.normals[i], 3);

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
            if (index != material) text.Append("usemtl " + names[static_cast<size_t>(index)] + "\n");
            material = index;
        }
        const int number = SmoothingNumber(mesh.smoothGroups ? mesh.smoothGroups[f] : 0);
        if (number != smoothing) {
            if (number == 0) {
                text.Append("s off\n");
            } else {
                text.Append("s ");
                AppendNumber(text, number);
                text.Append('\n');
            }
        }
        smoothing = number;

        char* at = text.Room(2 + 3 * (3 * kLongChars + 3));
        *at++ = 'f';
        for (int c = 0; c < 3; ++c) {
            const long v = mesh.faces[f].index[c];
            const long t = mesh.texFaces ? mesh.texFaces[f].index[c] : kUnsetIndex;
            const long n = mesh.normalFaces ? mesh.normalFaces[f].index[c] : kUnsetIndex;
            // One comparison per index on the way; the full check names
            // what lies outside.
            const bool inside = static_cast<unsigned long>(v) < vertices &&
                                (t == kUnsetIndex || static_cast<unsigned long>(t) < texvertLimit) &&
                                (n == kUnsetIndex || (n >= 1 && static_cast<unsigned long>(n) < normals));
            if (!inside) {
                if (!CheckIndex(v, 0, vertices, false, "vertex", "vertices", f, c, error) ||
                    !CheckIndex(t, 0, texvertLimit, true, "texture vertex", "texture vertices", f, c, error) ||
                    !CheckIndex(n, 1, normals, true, "normal", "normals", f, c, error))
                    return false;
            }
            *at++ = ' ';
            at = PutIndex(at, static_cast<unsigned long>(v) + 1);
            if (t != kUnsetIndex || n != kUnsetIndex) *at++ = '/';
            if (t != kUnsetIndex) at = PutIndex(at, static_cast<unsigned long>(t) + 1);
            if (n != kUnsetIndex) {
                *at++ = '/';
                at = PutIndex(at, static_cast<unsigned long>(n));
            }
        }
        *at++ = '\n';
        text.Advance(at);
    }
    return text.Finish(error);
}

bool WriteObj(const std::filesystem::path& file, const std::string& mtlName, const Emulated3DSMesh& mesh,
              const Voriz::VertexKeyView& key, const std::vector<std::string>& names, std::string& error) {
    ObjFileWriter writer;
    return writer.Write(file, mtlName, mesh, key, names, error);
}

Voriz::VertexKeyView KeyView(const Voriz::VertexKeyTrack::Key& key) {
    Voriz::VertexKeyView view;
    view.frame = key.frame;
    view.vertices = key.vertices.data();
    view.vertexCount = static_cast<long>(key.vertices.size());
    view.normals = key.normals.data();
    view.normalCount = static_cast<long>(key.normals.size());
    return view;
}

bool WriteObj(const std::filesystem::path& file, const std::string& mtlName, const Emulated3DSMesh& mesh,
              const Voriz::VertexKeyTrack::Key& key, const std::vector<std::string>& names, std::string& error) {
    return WriteObj(file, mtlName, mesh, KeyView(key), names, error);
}

std::string ObjFileName(const std::string& stem, long frame) {
    std::string digits = std::to_string(frame);
    if (digits.size() < 4) {
        digits.insert(0, 4 - digits.size(), '0');
    }
    return stem + "_" + digits + ".obj";
}

}  // namespace vorizimport
