// CWinApp: the application object's profile and wait cursor.
//
// The profile is an in-memory store filled by the host program through the
// same calls the module uses; section and key names ignore case, as the
// Windows profile's do. GetProfileInt reads a stored decimal number (the
// default when the key is absent, 0 when its text is no number).
// BeginWaitCursor and EndWaitCursor nest: the user interface hears the
// cursor appear at the first and go at the matching last (HostUi.h); an
// unmatched EndWaitCursor does nothing.
#pragma once

#include <cstdint>

#include "platform/host/CString.h"
#include "platform/host/HostExport.h"
#include "platform/host/HostTypes.h"

class HOST_EXPORT CWinApp {
public:
    UINT GetProfileInt(const char* section, const char* entry, int32_t defaultValue);
    BOOL WriteProfileInt(const char* section, const char* entry, int32_t value);
    CString GetProfileString(const char* section, const char* entry, const char* defaultValue = nullptr);
    // A null value removes the entry.
    BOOL WriteProfileString(const char* section, const char* entry, const char* value);

    void BeginWaitCursor();
    void EndWaitCursor();
};

// The application object.
HOST_EXPORT CWinApp* AfxGetApp();
