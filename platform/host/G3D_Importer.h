// G3D_Importer: the host's base of file importers.
//
// The host calls import_file with the file the user chose and a collection
// that receives the new objects (through its v_insert), and resource_string
// for the importer's "menu text|filter description|pattern". The base
// imports nothing and has no texts.
//
// import_it (file) is the host's import of a file the user chose: it calls
// import_file with a collection of its own (which does not own what it
// receives), inserts every object it received into the scene in order
// (HostCommands.h; items that are not G3D_Objects are deleted) and answers
// how many it inserted. menu_name is the menu text of resource_string, or
// else the class's caption or name; getObjectType and GetHelpID are 0 in
// the base.
#pragma once

#include "platform/host/GCollection.h"
#include "platform/host/GRTTIObject.h"
#include "platform/host/GString.h"
#include "platform/host/HostExport.h"

class HOST_EXPORT G3D_Importer : public GRTTIObject {
    G_RTTI_DECLARE(G3D_Importer);

public:
    G3D_Importer();
    ~G3D_Importer() override;

    virtual void import_file(const char* file, GCollection& objects);
    virtual bool resource_string(GString& text);

    virtual GString menu_name();
    virtual long getObjectType() const;
    virtual long GetHelpID() const;
    long import_it(const char* file);
};
