// Writes an imported mesh as Wavefront files: one MTL file for the
// materials of the mesh's native material and one OBJ file per vertex key.
//
// Material names come from the entries' labels, with characters outside
// [A-Za-z0-9_.-] made '_' and made unique; the label is kept in a comment.
// An OBJ file holds the key's vertices and normals (from index 1, which the
// module leaves unused: mesh normal i is OBJ normal i), the mesh's texture
// vertices, and the faces in mesh order with "usemtl" where the material
// changes and "s" lines from the smoothing masks. Numbers are the shortest
// text that reads back to the same value: vertex coordinates as doubles,
// material values as the single-precision values they are (never "-0").
// The text of a file is built in one buffer and written in large blocks.
//
// A material entry gives "Ka" (its self-illumination colour), "Kd", "Ks",
// "Ns" (shininess), "d" (1 - transparency / 100), and "map_Kd", "map_d" and
// "bump -bm amount/100" for its texture, opacity and bump maps whose picture
// the host finds; map paths are the host paths (absolute, '/'-separated,
// letter case as on disk). An entry that is no MatEntry gets its name only.
//
// Face corners carry texture and normal indices only where they are set
// (not kUnsetIndex). A face whose vertex, texture, normal or material index
// lies outside what the file holds is an error, and nothing is written.
// A file that cannot be created or written is an error, its message naming
// the reason. The blocks go into a temporary file beside the target
// (tools/output/OutputFile.h), made when the first block is written and
// renamed onto the target once the whole text is written: an error at any
// point leaves no new file, and a file that had the target's name stays as
// it was. A target that is a folder, a device or a FIFO is refused.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/quillon/VorizMesh.h"

namespace vorizimport {

// One safe, unique MTL name per entry of the mesh's native material (none
// without one). A name's first holder keeps it; later ones get "_2", "_3"...
// skipping every name an entry holds. An empty label is "material".
std::vector<std::string> MaterialNames(Emulated3DSMesh& mesh);

// Writes the MTL file; false with error set when it cannot be written or
// names does not hold one name per entry.
bool WriteMtl(const std::filesystem::path& file, Emulated3DSMesh& mesh, const std::vector<std::string>& names,
              std::string& error);

// Writes one OBJ file for key: "mtllib mtlName" (none when empty), the
// key's vertices and normals, the mesh's texture vertices and faces
// ("usemtl" only when names is not empty). False with error set when it
// cannot be written.
bool WriteObj(const std::filesystem::path& file, const std::string& mtlName, const Emulated3DSMesh& mesh,
              const Voriz::VertexKeyView& key, const std::vector<std::string>& names, std::string& error);
// The same for a key the track kept.
bool WriteObj(const std::filesystem::path& file, const std::string& mtlName, const Emulated3DSMesh& mesh,
              const Voriz::VertexKeyTrack::Key& key, const std::vector<std::string>& names, std::string& error);

// The view of a key the track kept.
Voriz::VertexKeyView KeyView(const Voriz::VertexKeyTrack::Key& key);

// Writes OBJ files one after another as WriteObj does, keeping the text
// buffer of one file for the next (the text of a frame then costs no
// allocation and no page of fresh memory). The buffer holds about one
// block, whatever the size of the file.
class ObjFileWriter {
public:
    // Text is written out in blocks of about this many bytes.
    static constexpr size_t kBlockSize = size_t{1} << 20;

    explicit ObjFileWriter(size_t blockSize = kBlockSize) : blockSize_(blockSize) {}

    bool Write(const std::filesystem::path& file, const std::string& mtlName, const Emulated3DSMesh& mesh,
               const Voriz::VertexKeyView& key, const std::vector<std::string>& names, std::string& error);

private:
    size_t blockSize_;
    std::unique_ptr<char[]> buffer_;
    size_t capacity_ = 0;
};

// "STEM_NNNN.obj": frame is 1-based, written with at least four digits.
std::string ObjFileName(const std::string& stem, long frame);

}  // namespace vorizimport
