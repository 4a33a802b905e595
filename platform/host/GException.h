// Host exceptions.
//
// GException is the root of every exception the host libraries throw; it
// carries a short text. TGVector_IndexOutOfRange_Exception is thrown by the
// host's vectors and collections for an index outside their items.
#pragma once

#include <cstddef>
#include <string>

#include "platform/host/HostExport.h"

class HOST_EXPORT GException {
public:
    explicit GException(const char* text);
    GException(const GException&) = default;
    GException& operator=(const GException&) = default;
    virtual ~GException();
    const char* text() const { return text_.c_str(); }

private:
    std::string text_;
};

class HOST_EXPORT TGVector_IndexOutOfRange_Exception : public GException {
public:
    TGVector_IndexOutOfRange_Exception(long index, long count);
    ~TGVector_IndexOutOfRange_Exception() override;
    long index() const { return index_; }
    long count() const { return count_; }

private:
    long index_;
    long count_;
};
