/*
 * Gives creation-menu entries defaults that make nothing, and takes names from one source: a
 * class's caption, or else its name, serves as menu text and as the stem of a new object's label.
 */
#include "platform/host/G3D_Creator.h"

#include <string>
#include <unordered_set>

#include "platform/host/HostCommands.h"

G_RTTI_DEFINE(G3D_Creator, "G3D_Creator", nullptr, GRTTIObject)

G3D_Creator::G3D_Creator() = default;

G3D_Creator::~G3D_Creator() = default;

GString HostClassMenuName(const GRTTIObject& object) {
    GString caption;
    if (object.getMetaClass()->caption(caption)) return caption;
    return GString(object.getMetaClass()->name());
}

GString G3D_Creator::menu_name() const { return HostClassMenuName(*this); }

long G3D_Creator::getObjectType() const { return 0; }

long G3D_Creator::GetHelpID() const { return 0; }

bool G3D_Creator::do_create(void*) { return false; }

const char* G3D_Creator::command_class_name() const { return nullptr; }

bool G3D_Creator::create_it() { return do_create(nullptr); }

void G3D_Creator::SetUniqueLabel(G3D_Object& object, const char* base) {
    const std::string stem = base && *base ? std::string(base) : std::string(HostClassMenuName(object).str);
    std::unordered_set<std::string> taken;
    for (const G3D_Object* other : HostSceneObjects())
        if (other != &object) taken.insert(other->label().str);
    // At most taken.size() + 1 numbers are tried: one of them is free.
    for (size_t n = 1;; ++n) {
        // With stem Box and the labels Box1 and Box3 taken, n = 1 is refused and n = 2 gives Box2,
        // so a gap is filled before higher numbers are used. The object's own label does not count
        // as taken.
        const std::string label = stem + std::to_string(n);
        if (!taken.count(label)) {
            object.set_label(label.c_str());
            return;
        }
    }
}
