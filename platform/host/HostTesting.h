// Test controls of the host library.
#pragma once

#include "platform/host/HostExport.h"
#include "platform/host/HostResources.h"
#include "platform/host/HostTypes.h"

// Starts the host library's state afresh: no user interface, an empty
// profile, input scale 1, movie frame 0, default drive roots. Registered
// classes and loaded modules stay.
HOST_EXPORT void HostResetStateForTesting();

// Makes an instance for the resource table of a module linked into the
// program (no library is opened, no entry called), as LoadModule would for
// a loaded one; null for a malformed table. UnloadModule removes it.
HOST_EXPORT HINSTANCE HostAddModuleResourcesForTesting(const HostResourceTable& table);

// Makes the host mesh (Emulated3DSMesh) throw std::bad_alloc when it makes
// an array, as a full address space would: the arrays after the next
// succeeding ones, once; a negative count throws none. The mesh keeps its
// earlier counts and arrays when a count setter throws.
HOST_EXPORT void HostFailMeshArrayForTesting(long succeeding);
// Makes RenderableObject::attach_shader throw std::bad_alloc, as a list that
// cannot grow would: the attachment after the next succeeding ones, once; a
// negative count throws none. The object is unchanged and takes nothing
// when it throws.
HOST_EXPORT void HostFailShaderAttachForTesting(long succeeding);
// What the host library's own calls of the Windows stand-in see: whether
// window is a window, and the size of a global block (0: no block).
HOST_EXPORT bool HostIsWindowForTesting(HWND window);
HOST_EXPORT size_t HostGlobalSizeForTesting(HGLOBAL block);
