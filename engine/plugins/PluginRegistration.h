// Registration of a plug-in's formats and filters: the records made while a
// plug-in file starts, filed in the read or write format list or in a
// category menu.
#pragma once

#include <cstdint>

#include "engine/plugins/PlugInRecord.h"

// Creates and files a record; the plug-in file's name, volume, folder and
// properties come from the file that is starting. Category, format name and
// extension are length-prefixed (the extension may be null or empty); the
// format name is cut to 63 characters, the extension to 7. At most 24
// records per plug-in file: the 25th shows the 'INIT' alert (once while the
// host lives) and is not kept, nor are later ones. Allocation failure drops
// the registration silently.
void RegisterPlugInRecord(const unsigned char* category, const unsigned char* formatName, int16_t listCode,
                          int16_t direction, uint32_t fileType, void* plugInReference, const unsigned char* extension,
                          uint32_t secondFileType);
