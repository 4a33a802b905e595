/*
 * Implements run-time class identity for host objects. Each metaclass enters itself in a registry
 * by name and points to its base, so kind checks walk that chain, while casts compare type record
 * addresses. Objects are made and freed through function pointers kept in the metaclass, and the
 * root destructor clears the linked pointers to an object.
 */
#include "platform/host/GRTTIObject.h"

#include <cstring>
#include <string>
#include <string_view>

#include "platform/host/GPointer.h"
#include "platform/host/HostModule.h"
#include "platform/host/HostState.h"

// The root of the class system: no factory, no base, the host's instance.
const type_info GRTTIObject::gTypeInfo_("GRTTIObject");
GMetaClass GRTTIObject::metaclass_(nullptr, GRTTIObject::gTypeInfo_, "GRTTIObject", nullptr, nullptr, nullptr);

GRTTIObject::GRTTIObject() = default;

// Runs after the derived destructors, so linked pointers still hold the object while those
// execute.
GRTTIObject::~GRTTIObject() { HostClearPointersTo(this); }

const GMetaClass* GRTTIObject::getMetaClass() const { return &metaclass_; }

const type_info& GRTTIObject::getTypeInfo_() const { return gTypeInfo_; }

void* GRTTIObject::cast_to_(const type_info& type) { return &type == &gTypeInfo_ ? this : nullptr; }

bool GRTTIObject::isKindOf(const GMetaClass* metaclass) const {
    return metaclass && getMetaClass()->isDerivedFrom(metaclass);
}

HINSTANCE GRTTIObject::hinstance() const { return getMetaClass()->hinstance(); }

bool GRTTIObject::load_string(GString& text, uint32_t id) const {
    std::string value;
    const bool found = HostLoadString(hinstance(), id, &value);
    text = value.c_str();
    return found;
}

GMetaClass::GMetaClass(HINSTANCE* instance, const type_info& type, const char* className, Factory factory,
                       Destroy destroyer, const GMetaClass* base)
    : instance_(instance), type_(type), name_(className ? className : ""), factory_(factory), destroy_(destroyer),
      base_(base) {
    // try_emplace keeps the first class registered under a name.
    TheHostRegistry().classes.try_emplace(name_, this);
}

GMetaClass::~GMetaClass() {
    auto& classes = TheHostRegistry().classes;
    const auto it = classes.find(std::string_view(name_));
    if (it != classes.end() && it->second == this) classes.erase(it);
}

bool GMetaClass::isDerivedFrom(const GMetaClass* other) const {
    // The walk starts at the class itself, so a class counts as derived from itself; a null other
    // never matches.
    for (const GMetaClass* m = this; m; m = m->base_)
        if (m == other) return true;
    return false;
}

const GMetaClass* GMetaClass::Find(const char* className) {
    if (!className) return nullptr;
    const auto& classes = TheHostRegistry().classes;
    const auto it = classes.find(std::string_view(className));
    return it == classes.end() ? nullptr : it->second;
}

GRTTIObject* GMetaClass::create() const { return factory_ ? factory_() : nullptr; }

void GMetaClass::destroy(GRTTIObject* object) const {
    if (object && destroy_) destroy_(object);
}

bool GMetaClass::caption(GString& text) const {
    const GString captions(hinstance(), kClassCaptionsStringId);
    return FindClassCaption(captions.str, name_, text);
}

bool FindClassCaption(const char* captions, const char* className, GString& caption) {
    // Cleared first, so each false return leaves an empty caption.
    caption = "";
    if (!captions || !className) return false;
    const std::string_view text(captions);
    const std::string_view wanted(className);
    size_t at = 0;
    while (at < text.size()) {
        // One pair: Name=(Caption), then blanks before the next pair.
        const size_t equals = text.find('=', at);
        if (equals == std::string_view::npos || equals + 1 >= text.size() || text[equals + 1] != '(') return false;
        // A caption ends at the first closing parenthesis and so cannot contain one.
        const size_t close = text.find(')', equals + 2);
        if (close == std::string_view::npos) return false;
        // The whole name must match, including case. In "A=(x) B=(y)", looking for B skips the
        // first pair, moves at from 5 to 6 past the blank, and yields "y".
        if (text.substr(at, equals - at) == wanted) {
            caption = std::string(text.substr(equals + 2, close - equals - 2)).c_str();
            return true;
        }
        at = close + 1;
        while (at < text.size() && text[at] == ' ') ++at;
    }
    return false;
}
