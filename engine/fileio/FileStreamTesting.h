// Test control of a real stream, plain or gzip: its writes fail once a given
// number of further bytes has been written (the write that crosses the mark
// places the bytes up to it). The stream then keeps the failure: later writes
// answer false and so does its close.
#pragma once

#include <cstdint>

#include "engine/fileio/FileStream.h"

inline void FailWritesAfter(FileStream& stream, int64_t bytes) { stream.writeAllowance = bytes < 0 ? 0 : bytes; }
