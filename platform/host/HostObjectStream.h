// Host objects inside streams (private to the host library): an object's
// class name in the GString form, then its body through its own write.
// Reading makes the named class through its factory; a class that is not
// registered, does not derive from the expected base, or whose body fails,
// fails the stream and gives null. Nesting is bounded: an object read
// inside kMaxObjectDepth others fails the stream.
#pragma once

#include "platform/host/GCollection.h"
#include "platform/host/GStream.h"

inline constexpr int kMaxObjectDepth = 32;

void WriteHostObject(opstream& stream, GStreamable& object);
// The new object (the caller owns it), or null with the stream failed.
GStreamable* ReadHostObject(ipstream& stream, const GMetaClass* base);

// A collection of host objects (GRTTIObject items that are streamables): a
// DWord count, then each object. Reading empties the collection first and
// inserts what it reads, one object at a time; on a failure the stream
// fails and the collection holds the objects read before.
void WriteHostObjects(opstream& stream, const GCollection& objects);
void ReadHostObjects(ipstream& stream, GCollection& objects, const GMetaClass* base);
