/*
 * Keeps shaders and materials in memory and moves them through streams. Derived classes write and
 * read the Shader body first and then add their own part. A material entry's fields go through one
 * template whose stream type selects writing or reading, so both directions share a single field
 * order. Nested shaders pass through the shared collection functions, and a material makes its
 * entries table only when it is first needed.
 */
#include "platform/host/Shader.h"

#include "platform/host/HostObjectStream.h"
#include "platform/host/HostTextCopy.h"

namespace {

constexpr long kShaderItemLimit = 4;
constexpr long kShaderItemDelta = 4;
constexpr long kEntryLimit = 16;
constexpr long kEntryDelta = 16;
constexpr uint8_t kShaderVersion = 0;

// One field moved through a stream: written from or read into place (a
// value, or an array of values, as its bytes lie in memory).
template <typename T>
void Move(opstream& stream, T& value) {
    // For an array T is the whole array type, so ambient moves as 3 * 4 = 12 bytes in one call.
    stream.writeBytes(&value, sizeof(T), 1);
}

template <typename T>
void Move(ipstream& stream, T& value) {
    stream.readBytes(&value, sizeof(T), 1);
}

// The overloads for GString and AbstractMap win over the template; without them the objects' raw
// memory, pointers included, would go into the stream.
void Move(opstream& stream, GString& text) { stream << text; }

void Move(ipstream& stream, GString& text) { stream >> text; }

void Move(opstream& stream, AbstractMap& map) {
    stream << map.location.file();
    Move(stream, map.amount);
}

void Move(ipstream& stream, AbstractMap& map) {
    GFile file;
    stream >> file;
    int16_t amount = 0;
    Move(stream, amount);
    // File and amount wait in locals until the stream proves good, so a failed read leaves the map
    // unchanged.
    if (!stream.good()) return;
    map.set_picture_filename(file.str);
    map.amount = amount;
}

// The fields of an entry after its Shader body, in stream order: the one
// description of the layout that write and read both follow.
template <typename Stream>
void MoveEntryFields(Stream& stream, MatEntry& entry) {
    // This order is the stored format: moving, adding or resizing a field makes existing streams
    // unreadable.
    Move(stream, entry.name);
    Move(stream, entry.ambient);
    Move(stream, entry.diffuse);
    Move(stream, entry.specular);
    Move(stream, entry.options);
    Move(stream, entry.shading);
    Move(stream, entry.shininess);
    Move(stream, entry.shininessStrength);
    Move(stream, entry.transparency);
    Move(stream, entry.falloff);
    Move(stream, entry.falloffIn);
    Move(stream, entry.selfIllumination);
    Move(stream, entry.selfIlluminationColor);
    Move(stream, entry.textureMap);
    Move(stream, entry.textureTint);
    Move(stream, entry.textureTinted);
    Move(stream, entry.specularMap);
    Move(stream, entry.specularTint);
    Move(stream, entry.specularTinted);
    Move(stream, entry.opacityMap);
    Move(stream, entry.bumpMap);
}

}  // namespace

G_RTTI_DEFINE(Shader, "Shader", nullptr, GStreamable)

Shader::Shader(Kind shaderKind, const char* labelText)
    : label(CopyHostText(labelText)), kind(shaderKind), items(kShaderItemLimit, kShaderItemDelta, 1) {}

Shader::~Shader() { delete[] label; }

void Shader::set_label(const char* text) {
    // The copy must be made before the old label is released.
    char* copy = CopyHostText(text);  // text may be the current label
    delete[] label;
    label = copy;
}

void PixelMapLocation::set_file(const char* path) {
    file_ = path;
    // The cached record names the old file, so it is dropped; get_map makes a new one on demand.
    map_.reset();
}

// Pictures are not decoded here: an existing file gives a record naming it.
PixelMap* PixelMapLocation::get_map() {
    // The file is looked up on each call, so a record made earlier goes away once its file does. A
    // returned pointer lasts until then or until the next set_file.
    if (!file_.exists()) {
        map_.reset();
        return nullptr;
    }
    if (!map_) {
        map_ = std::make_unique<PixelMap>();
        map_->file = file_;
    }
    return map_.get();
}

G_RTTI_DEFINE(MatEntry, "MatEntry", nullptr, Shader)

MatEntry::MatEntry() : Shader(MaterialShader) {}

MatEntry::~MatEntry() = default;

G_RTTI_DEFINE(EmulatedMaterial3DS, "EmulatedMaterial3DS", nullptr, Shader)

EmulatedMaterial3DS::EmulatedMaterial3DS(const char* name) : Shader(MaterialShader, name) {}

EmulatedMaterial3DS::~EmulatedMaterial3DS() = default;

long EmulatedMaterial3DS::Add(Shader* shader) {
    if (!shader) return -1;
    if (!entries_) entries_ = std::make_unique<GCollection>(kEntryLimit, kEntryDelta, 1);
    // The table holds untyped pointers, so the shader is stored as a GRTTIObject pointer, the
    // exact type get_entry casts back to. Storing another base or derived pointer type could give
    // a wrong address there.
    return entries_->v_insert(static_cast<GRTTIObject*>(shader));
}

long EmulatedMaterial3DS::add_mat_entry(MatEntry* entry) { return Add(entry); }

long EmulatedMaterial3DS::add_material(Shader* shader) { return Add(shader); }

long EmulatedMaterial3DS::entryCount() const { return entries_ ? entries_->count : 0; }

Shader* EmulatedMaterial3DS::get_entry(long index) const {
    if (!entries_ || index < 0 || index >= entries_->count) return nullptr;
    auto* object = static_cast<GRTTIObject*>(entries_->items[index]);
    return OfClass<Shader>(object);
}

void Shader::write(opstream& stream) {
    stream.writeByte(kShaderVersion);
    stream << GString(label);
    stream.writeDWord(static_cast<uint32_t>(kind));
    WriteHostObjects(stream, items);
}

void Shader::read(ipstream& stream) {
    stream.readByte();
    GString text;
    stream >> text;
    const uint32_t storedKind = stream.readDWord();
    // Checked before storedKind is used, since a failed stream gives no meaningful kind. Label and
    // kind change only after both checks pass.
    if (!stream.good()) return;
    if (storedKind != MaterialShader) {
        // Failing the stream also tells derived readers and the caller that the body was refused.
        stream.fail();
        return;
    }
    set_label(text.str);
    kind = MaterialShader;
    ReadHostObjects(stream, items, &Shader::metaclass_);
}

void MatEntry::write(opstream& stream) {
    Shader::write(stream);
    MoveEntryFields(stream, *this);
}

// Fields are read in place: a failed stream leaves a half-read entry, which
// the caller drops.
void MatEntry::read(ipstream& stream) {
    Shader::read(stream);
    MoveEntryFields(stream, *this);
}

void EmulatedMaterial3DS::write(opstream& stream) {
    Shader::write(stream);
    if (entries_) {
        WriteHostObjects(stream, *entries_);
    } else {
        // A material without a table writes the same count as one with an empty table; reading it
        // back makes an empty table.
        stream.writeDWord(0);
    }
}

void EmulatedMaterial3DS::read(ipstream& stream) {
    Shader::read(stream);
    if (!stream.good()) return;
    if (!entries_) entries_ = std::make_unique<GCollection>(kEntryLimit, kEntryDelta, 1);
    // Entries read here belong to the table, whatever the flag said before.
    entries_->empty();
    // Set after emptying, so the old entries leave under the old ownership flag; set earlier, it
    // would claim entries the table did not own.
    entries_->shouldDelete = 1;
    ReadHostObjects(stream, *entries_, &Shader::metaclass_);
}
