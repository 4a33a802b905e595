// CString: the class library's string, as far as the dialogs and the
// profile use it.
#pragma once

#include <string>

#include "platform/host/HostExport.h"

class HOST_EXPORT CString {
public:
    CString() = default;
    CString(const char* text) : text_(text ? text : "") {}  // NOLINT: converts like the class library's
    CString& operator=(const char* text) {
        text_ = text ? text : "";
        return *this;
    }
    operator const char*() const { return text_.c_str(); }  // NOLINT
    int GetLength() const { return static_cast<int>(text_.size()); }
    bool IsEmpty() const { return text_.empty(); }

private:
    std::string text_;
};
