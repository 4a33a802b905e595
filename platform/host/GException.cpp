/*
 * Stores each exception's text as its own copy, with null taken as empty, and words the index
 * error.
 */
#include "platform/host/GException.h"

#include "base/LocaleFreeNumbers.h"

GException::GException(const char* text) : text_(text ? text : "") {}

GException::~GException() = default;

namespace {

std::string IndexText(long index, long count) {
    char text[96];
    // Index 5 with count 4 reads "index 5 outside 0..3".
    FormatText(text, sizeof text, "index %ld outside 0..%ld", index, count - 1);
    return text;
}

}  // namespace

TGVector_IndexOutOfRange_Exception::TGVector_IndexOutOfRange_Exception(long index, long count)
    : GException(IndexText(index, count).c_str()), index_(index), count_(count) {}

TGVector_IndexOutOfRange_Exception::~TGVector_IndexOutOfRange_Exception() = default;
