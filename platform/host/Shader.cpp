#include "platform/host/Shader.h"

#include "platform/host/HostTextCopy.h"

namespace {

constexpr long kShaderItemLimit = 4;
constexpr long kShaderItemDelta = 4;
constexpr long kEntryLimit = 16;
constexpr long kEntryDelta = 16;

}  // namespace

G_RTTI_DEFINE(Shader, "Shader", nullptr, GRTTIObject)

Shader::Shader(Kind shaderKind, const char* labelText)
    : label(CopyHostText(labelText)), kind(shaderKind), items(kShaderItemLimit, kShaderItemDelta, 1) {}

Shader::~Shader() { delete[] label; }

void Shader::set_label(const char* text) {
    char* copy = CopyHostText(text);  // text may be the current label
    delete[] label;
    label = copy;
}

void PixelMapLocation::set_file(const char* path) {
    file_ = path;
    map_.reset();
}

// Pictures are not decoded here: an existing file gives a record naming it.
PixelMap* PixelMapLocation::get_map() {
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
    return entries_->v_insert(static_cast<GRTTIObject*>(shader));
}

long EmulatedMaterial3DS::add_mat_entry(MatEntry* entry) { return Add(entry); }

long EmulatedMaterial3DS::add_material(Shader* shader) { return Add(shader); }

long EmulatedMaterial3DS::entryCount() const { return entries_ ? entries_->count : 0; }

Shader* EmulatedMaterial3DS::get_entry(long index) const {
    if (!entries_ || index < 0 || index >= entries_->count) return nullptr;
    auto* object = static_cast<GRTTIObject*>(entries_->items[index]);
    return static_cast<Shader*>(object->cast_to_(Shader::gTypeInfo_));
}
