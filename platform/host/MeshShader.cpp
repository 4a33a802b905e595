/*
 * Writes and reads a tree of shaders one level at a time: each class handles its version byte and
 * its own collection, and the shared collection functions handle the objects inside. Each read
 * takes the same parts in the same order as its write, so the two must change together.
 */
#include "platform/host/MeshShader.h"

#include "platform/host/HostObjectStream.h"

namespace {

constexpr long kLimit = 4;
constexpr long kDelta = 4;
constexpr uint8_t kVersion = 0;

}  // namespace

G_RTTI_DEFINE(MeshArea, "MeshArea", nullptr, GStreamable)

MeshArea::MeshArea() : contents(kLimit, kDelta, 1) {}

MeshArea::~MeshArea() = default;

void MeshArea::write(opstream& stream) {
    stream.writeByte(kVersion);
    WriteHostObjects(stream, contents);
}

void MeshArea::read(ipstream& stream) {
    stream.readByte();
    // Contents may be of any streamable class, while flora items and areas are held to a narrower
    // one.
    ReadHostObjects(stream, contents, &GStreamable::metaclass_);
}

G_RTTI_DEFINE(FloraContents, "FloraContents", nullptr, GStreamable)

FloraContents::FloraContents() : items(kLimit, kDelta, 1) {}

FloraContents::~FloraContents() = default;

void FloraContents::write(opstream& stream) {
    stream.writeByte(kVersion);
    WriteHostObjects(stream, items);
}

void FloraContents::read(ipstream& stream) {
    stream.readByte();
    ReadHostObjects(stream, items, &Shader::metaclass_);
}

G_RTTI_DEFINE(MeshShader, "MeshShader", nullptr, Shader)

MeshShader::MeshShader() : areas_(kLimit, kDelta, 1) {}

MeshShader::~MeshShader() = default;

void MeshShader::write(opstream& stream) {
    Shader::write(stream);
    stream.writeByte(kVersion);
    WriteHostObjects(stream, areas_);
}

void MeshShader::read(ipstream& stream) {
    Shader::read(stream);
    stream.readByte();
    // A base body that failed to read leaves the areas as they were.
    if (stream.good()) ReadHostObjects(stream, areas_, &MeshArea::metaclass_);
}
