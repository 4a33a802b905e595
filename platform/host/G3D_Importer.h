// G3D_Importer: the host's base of file importers.
//
// The host calls import_file with the file the user chose and a collection
// that receives the new objects (through its v_insert), and resource_string
// for the importer's "menu text|filter description|pattern". The base
// imports nothing and has no texts.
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
};
