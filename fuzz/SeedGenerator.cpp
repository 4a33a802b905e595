// Writes the 'ACTR' seeds of the fuzz targets with the engine's own encoder:
//
//   fuzz_seed_generator <output folder>
//
// <output>/fuzz_actr_decode: blocks of every format 2 to 7 (one textured mesh
// with materials and group words), a block of two records, a mesh with a
// wide group capacity and an empty mesh.
// <output>/fuzz_actr_byte_order: the same blocks as fuzz_actr_byte_order
// takes them, a selector byte first: 0 and the block in memory order (to be
// turned to file order), 1 and the block in file order (to memory order).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/fileio/ResourceGeometry.h"
#include "engine/math/Geometry.h"
#include "engine/math/GeometryArrays.h"
#include "engine/math/GeometryMaterials.h"
#include "engine/port/ResourceByteOrder.h"

namespace {

namespace fs = std::filesystem;

// Five vertices, a textured triangle, an untextured quad and a line, three
// materials and group words in every word of the capacity.
Geometry* MakeMesh(int32_t groupCapacity, float shift) {
    Geometry* g = NewGeometry(groupCapacity);
    if (!g) return nullptr;
    const Vec3 vertices[] = {
        {0.5f + shift, -1.25f, 2.0f}, {1.0f, 0.0f, -0.125f}, {3.5f, 1e-3f, 7.0f}, {-2.0f, 4.0f, 0.0f}, {0.0f, 0.0f, -3.0f}};
    geometry_arrays::Append(g->vertices, vertices, 5);
    g->vertexCount = 5;
    g->textureData = NewGeometryTextureData();
    const TextureVertex uvs[] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.25f, 0.75f}};
    geometry_arrays::Append(g->textureData->textureVertices, uvs, 3);
    g->textureData->textureVertexCount = 3;
    FindOrAddGeometryMaterial(g, "skin");
    FindOrAddGeometryMaterial(g, "a_material_name_longer_than_31_chars");
    FindOrAddGeometryMaterial(g, "Preview");

    std::vector<uint32_t> words(static_cast<size_t>(GeometryGroupWordCount(g)) + 1, 0);
    for (size_t i = 0; i < words.size(); ++i) words[i] = 0x5u << i % 30;
    const int32_t tri[] = {0, 1, 2}, triUv[] = {0, 1, 2};
    const int32_t quad[] = {1, 2, 3, 4};
    const int32_t line[] = {4, 3};
    AddGeometryPolygon(g, tri, 3, triUv, 3, kPolygonFace, words.data(), 0, nullptr, 0x3);
    AddGeometryPolygon(g, quad, 4, nullptr, 0, kPolygonFaceOutline, words.data(), 1, nullptr, 0x100);
    AddGeometryPolygon(g, line, 2, nullptr, 0, kPolygonLine, nullptr, 2, nullptr, 0);
    return g;
}

std::vector<uint8_t> Encode(const std::vector<const Geometry*>& meshes, int32_t format) {
    std::vector<const char*> names;
    for (size_t i = 0; i < meshes.size(); ++i) names.push_back(i == 0 ? "body" : "hip");
    const int32_t count = static_cast<int32_t>(meshes.size());
    std::vector<uint8_t> block(EncodeGeometryBlock(meshes.data(), names.data(), count, format, nullptr, 0));
    if (block.empty() ||
        EncodeGeometryBlock(meshes.data(), names.data(), count, format, block.data(), block.size()) != block.size())
        return {};
    return block;
}

bool Write(const fs::path& file, uint8_t selector, bool withSelector, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (withSelector) out.put(static_cast<char>(selector));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The decode seed and both byte-order seeds of one block.
bool WriteSeeds(const fs::path& output, const std::string& name, const std::vector<uint8_t>& block) {
    if (block.empty()) {
        std::fprintf(stderr, "fuzz_seed_generator: %s does not encode\n", name.c_str());
        return false;
    }
    std::vector<uint8_t> fileOrder = block;
    if (!ConvertResourceByteOrder(0, kActrResourceType, static_cast<int32_t>(fileOrder.size()), fileOrder.data())) {
        std::fprintf(stderr, "fuzz_seed_generator: %s does not convert\n", name.c_str());
        return false;
    }
    return Write(output / "fuzz_actr_decode" / (name + ".actr"), 0, false, block) &&
           Write(output / "fuzz_actr_byte_order" / (name + "-to-file.bin"), 0, true, block) &&
           Write(output / "fuzz_actr_byte_order" / (name + "-to-memory.bin"), 1, true, fileOrder);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seed_generator <output folder>\n");
        return 2;
    }
    const fs::path output = argv[1];
    std::error_code ec;
    fs::create_directories(output / "fuzz_actr_decode", ec);
    fs::create_directories(output / "fuzz_actr_byte_order", ec);

    Geometry* mesh = MakeMesh(32, 0.0f);
    Geometry* second = MakeMesh(32, 2.0f);
    Geometry* wide = MakeMesh(64, 0.5f);
    Geometry* empty = NewGeometry(32);
    bool ok = mesh && second && wide && empty;
    for (int32_t format = kActrFirstFormat; ok && format <= kActrLastFormat; ++format)
        ok = WriteSeeds(output, "format" + std::to_string(format), Encode({mesh}, format));
    ok = ok && WriteSeeds(output, "two-records-format7", Encode({mesh, second}, 7));
    ok = ok && WriteSeeds(output, "wide-format5", Encode({wide}, 5));
    ok = ok && WriteSeeds(output, "empty-format7", Encode({empty}, 7));
    for (Geometry* g : {mesh, second, wide, empty})
        if (g) FreeGeometryWithMaterials(g);
    return ok ? 0 : 1;
}
