// The host's class system: type records, metaclasses and the root object.
//
// type_info (the host's own, not std::type_info) is a class's type record,
// built from its class-name string; its address is the class's identity,
// which cast_to_ compares.
//
// A GMetaClass registers a class by name when it is built (a static object
// of the class's library, built at load time) and leaves the registry when
// it is destroyed (at unload). It keeps the address of its module's
// instance variable and reads the variable whenever the instance is needed,
// so a module's entry may fill it after the metaclasses are built. The
// registry lives in a function-local record, so metaclasses may be built in
// any order of static initialisation. A second class of a name already
// registered is not findable by name; destroying it leaves the first.
//
// Additions for host programs: GMetaClass::Find (by class name), create
// (through the factory), destroy (through the destroy function) and caption
// (from the module's string 64500, "Name=(Caption) Name=(Caption) ...").
//
// Every class of the system declares, after its destructor, getMetaClass,
// getTypeInfo_ and cast_to_: cast_to_ returns the object (as the class asked
// for) when given its class's type record and otherwise what its base's
// cast_to_ returns; GRTTIObject's answers null for any record but its own.
#pragma once

#include <cstdint>

#include "platform/host/GString.h"
#include "platform/host/HostExport.h"
#include "platform/host/HostTypes.h"

class GRTTIObject;

class HOST_EXPORT type_info {
public:
    constexpr explicit type_info(const char* className) : name_(className) {}
    type_info(const type_info&) = delete;
    type_info& operator=(const type_info&) = delete;
    const char* name() const { return name_; }

private:
    const char* name_;
};

class HOST_EXPORT GMetaClass {
public:
    using Factory = GRTTIObject* (*)();
    using Destroy = void (*)(GRTTIObject*);

    GMetaClass(HINSTANCE* instance, const type_info& type, const char* className, Factory factory, Destroy destroyer,
               const GMetaClass* base);
    ~GMetaClass();
    GMetaClass(const GMetaClass&) = delete;
    GMetaClass& operator=(const GMetaClass&) = delete;

    const char* name() const { return name_; }
    const type_info& typeInfo() const { return type_; }
    const GMetaClass* base() const { return base_; }
    // The module instance, read through the variable's address (null when
    // the class was registered without one).
    HINSTANCE hinstance() const { return instance_ ? *instance_ : nullptr; }
    // True when this class is other or derives from it.
    bool isDerivedFrom(const GMetaClass* other) const;

    // The registered class of that name, or null.
    static const GMetaClass* Find(const char* className);
    // A new object through the factory (null for a class without one, or
    // when the object cannot be made).
    GRTTIObject* create() const;
    // Frees object through the destroy function; null does nothing.
    void destroy(GRTTIObject* object) const;
    // The class's caption from its module's string 64500; false (and an
    // empty caption) when the string has none for this class.
    bool caption(GString& text) const;

private:
    HINSTANCE* instance_;
    const type_info& type_;
    const char* name_;
    Factory factory_;
    Destroy destroy_;
    const GMetaClass* base_;
};

// The captions string of a module: its string-table entry.
inline constexpr uint32_t kClassCaptionsStringId = 64500;
// The caption of className in a captions text; false when it has none or
// the text is malformed before it.
HOST_EXPORT bool FindClassCaption(const char* captions, const char* className, GString& caption);

// The declarations every class of the class system carries.
#define G_RTTI_DECLARE(Class)                                     \
public:                                                           \
    static const type_info gTypeInfo_;                            \
    static GMetaClass metaclass_;                                 \
    const GMetaClass* getMetaClass() const override;              \
    const type_info& getTypeInfo_() const override;               \
    void* cast_to_(const type_info& type) override;               \
    static GRTTIObject* CreateInstance_();                        \
    static void DestroyInstance_(GRTTIObject* object)

// The definitions that go with G_RTTI_DECLARE, in one source of the class's
// library: type record and metaclass (registered with instance, the address
// of the module's instance variable, which may be null for the host's own
// classes), the three virtual operations, the factory and the destroy
// function. The factory is called across a library's boundary: an object
// that cannot be made gives null, never an exception.
#define G_RTTI_DEFINE(Class, ClassName, Instance, Base)                                           \
    const type_info Class::gTypeInfo_(ClassName);                                                 \
    GMetaClass Class::metaclass_(Instance, Class::gTypeInfo_, ClassName, &Class::CreateInstance_, \
                                 &Class::DestroyInstance_, &Base::metaclass_);                    \
    const GMetaClass* Class::getMetaClass() const { return &metaclass_; }                         \
    const type_info& Class::getTypeInfo_() const { return gTypeInfo_; }                           \
    void* Class::cast_to_(const type_info& type) {                                                \
        return &type == &gTypeInfo_ ? static_cast<void*>(this) : Base::cast_to_(type);            \
    }                                                                                             \
    GRTTIObject* Class::CreateInstance_() {                                                       \
        try {                                                                                     \
            Class* object = new Class;                                                            \
            return static_cast<GRTTIObject*>(object->cast_to_(GRTTIObject::gTypeInfo_));          \
        } catch (...) {                                                                           \
            return nullptr;                                                                       \
        }                                                                                         \
    }                                                                                             \
    void Class::DestroyInstance_(GRTTIObject* object) {                                           \
        if (!object) return;                                                                      \
        if (Class* own = static_cast<Class*>(object->cast_to_(gTypeInfo_))) delete own;           \
    }

class HOST_EXPORT GRTTIObject {
public:
    static const type_info gTypeInfo_;
    static GMetaClass metaclass_;

    GRTTIObject();
    GRTTIObject(const GRTTIObject&) = default;
    GRTTIObject& operator=(const GRTTIObject&) = default;
    virtual ~GRTTIObject();
    virtual const GMetaClass* getMetaClass() const;
    virtual const type_info& getTypeInfo_() const;
    virtual void* cast_to_(const type_info& type);

    bool isKindOf(const GMetaClass* metaclass) const;
    // The module instance of the object's class.
    HINSTANCE hinstance() const;
    // String id of that module; false when absent.
    bool load_string(GString& text, uint32_t id) const;
};

// The one checked cast of the class system: object as a T when its cast_to_
// answers T's type record, else null (null for null). An item of a host
// collection (a void*) is taken as the GRTTIObject it holds.
template <class T, class Object>
T* OfClass(Object* object) {
    return object ? static_cast<T*>(object->cast_to_(T::gTypeInfo_)) : nullptr;
}

template <class T>
T* OfClass(void* item) {
    return OfClass<T>(static_cast<GRTTIObject*>(item));
}
