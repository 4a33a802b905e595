/*
 * Writes host objects as a class name followed by a body, and makes them again from the name
 * through the metaclass registry. The collection calls repeat this per object after a count, and a
 * failed stream ends the reading.
 */
#include "platform/host/HostObjectStream.h"

#include <memory>

#include "platform/host/GString.h"
#include "platform/host/HostState.h"

void WriteHostObject(opstream& stream, GStreamable& object) {
    stream << GString(object.getMetaClass()->name());
    stream.writeStreamable(object);
}

GStreamable* ReadHostObject(ipstream& stream, const GMetaClass* base) {
    GString name;
    stream >> name;
    if (!stream.good()) return nullptr;
    const GMetaClass* metaclass = GMetaClass::Find(name.str);
    // The outermost object sees depth 0; one inside 31 others sees 31 and is read, one inside 32
    // is refused.
    int& depth = TheHostState().objectReadDepth;
    if (!metaclass || !metaclass->isDerivedFrom(base) || depth >= kMaxObjectDepth) {
        stream.fail();
        return nullptr;
    }
    GRTTIObject* made = metaclass->create();
    auto* object = OfClass<GStreamable>(made);
    if (!object) {
        if (made) metaclass->destroy(made);
        stream.fail();
        return nullptr;
    }
    ++depth;
    // Lowers the depth on every way out, including an exception from the body's read, since the
    // counter is shared by later reads.
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{depth};
    stream.readStreamable(*object);
    if (!stream.good()) {
        metaclass->destroy(made);
        return nullptr;
    }
    return object;
}

void WriteHostObjects(opstream& stream, const GCollection& objects) {
    stream.writeDWord(static_cast<uint32_t>(objects.count));
    for (long i = 0; i < objects.count; ++i) {
        auto* object = static_cast<GRTTIObject*>(objects.items[i]);
        auto* streamable = OfClass<GStreamable>(object);
        if (!streamable) {
            stream.writeDWord(0);  // keeps the count honest: an empty name fails its read
            continue;
        }
        WriteHostObject(stream, *streamable);
    }
}

void ReadHostObjects(ipstream& stream, GCollection& objects, const GMetaClass* base) {
    const uint32_t count = stream.readDWord();
    if (!stream.good()) return;
    // Reached only with a good count, so a failed count leaves the collection as it was.
    objects.empty();
    // One object at a time: the count says nothing about the data there.
    for (uint32_t i = 0; i < count && stream.good(); ++i) {
        GStreamable* object = ReadHostObject(stream, base);
        if (!object) break;
        // Items are untyped and are cast back to GRTTIObject when written, so the pointer is
        // stored as that base.
        objects.v_insert(static_cast<GRTTIObject*>(object));
    }
}
