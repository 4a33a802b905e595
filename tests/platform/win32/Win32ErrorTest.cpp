/*
 * Checks that the last error is kept per thread, by setting different values on two threads.
 */
#include "platform/win32/Win32Error.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(Win32ErrorTest, EachThreadHasItsOwnLastError) {
    SetLastError(ERROR_ACCESS_DENIED);
    uint32_t seen = 1;
    uint32_t kept = 0;
    std::thread other([&] {
        seen = GetLastError();  // a new thread starts clean
        SetLastError(ERROR_FILE_NOT_FOUND);
        kept = GetLastError();
    });
    // Joining comes first, because the other thread writes both captured variables.
    other.join();
    EXPECT_EQ(seen, ERROR_SUCCESS);
    EXPECT_EQ(kept, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    SetLastError(ERROR_SUCCESS);
}

}  // namespace
