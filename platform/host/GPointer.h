// GPointer: a linked pointer to a host object.
//
// To point one at an object, a caller calls remove_from_list, stores the
// object in `object` and calls link_object. While linked, the pointer is
// cleared (object becomes null, the link goes) when its object is destroyed,
// so a holder never reaches a deleted object. remove_from_list unlinks and
// leaves `object` as it is; the destructor unlinks.
#pragma once

#include "platform/host/GRTTIObject.h"
#include "platform/host/HostExport.h"

class HOST_EXPORT GPointer {
public:
    GPointer();
    ~GPointer();
    GPointer(const GPointer&) = delete;
    GPointer& operator=(const GPointer&) = delete;

    GRTTIObject* object = nullptr;  // read and stored directly

    void remove_from_list();
    // Links to object (nothing for null); a pointer linked already moves.
    void link_object();
    bool linked() const { return linked_ != nullptr; }

private:
    friend void HostClearPointersTo(const GRTTIObject* object);
    const GRTTIObject* linked_ = nullptr;
};

// Clears every pointer linked to object (the object is going).
void HostClearPointersTo(const GRTTIObject* object);
