// G3D_Creator: the host's base of creation-menu entries.
//
// The host's create_it drives a creator: it calls do_create (the base makes
// nothing and answers false) and answers what it answered. menu_name is the
// class's caption (string 64500 of its module) or else its class name;
// getObjectType and GetHelpID are 0 in the base; command_class_name names
// the creation command's class (null in the base).
//
// SetUniqueLabel (object, base) labels object base followed by the smallest
// number from 1 that gives a label no other object of the scene carries
// (HostCommands.h); a null or empty base stands for the object's class
// caption, or else its class name.
#pragma once

#include "platform/host/G3D_Object.h"
#include "platform/host/GRTTIObject.h"
#include "platform/host/GString.h"
#include "platform/host/HostExport.h"

class HOST_EXPORT G3D_Creator : public GRTTIObject {
    G_RTTI_DECLARE(G3D_Creator);

public:
    G3D_Creator();
    ~G3D_Creator() override;

    virtual GString menu_name() const;
    virtual long getObjectType() const;
    virtual long GetHelpID() const;
    virtual bool do_create(void* unused);
    virtual const char* command_class_name() const;

    bool create_it();
    static void SetUniqueLabel(G3D_Object& object, const char* base);
};

// The caption of a class system object's class, or else its class name.
GString HostClassMenuName(const GRTTIObject& object);
