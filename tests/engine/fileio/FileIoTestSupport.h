// Fixture and helpers of the file reader and writer tests: the port files
// fixture (a temporary folder as drive T:), a fresh file-I/O state, and gzip
// made and unmade with zlib itself.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/fileio/FileIoStateTesting.h"
#include "engine/fileio/FileStream.h"
#include "engine/port/DynArray.h"
#include "tests/engine/port/PortFilesFixture.h"

// One gzip member of text.
inline std::string Gzip(const std::string& text) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&z, static_cast<uLong>(text.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The text of gzip bytes; "<bad gzip>" when they do not inflate whole.
inline std::string Gunzip(const std::string& bytes) {
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, 15 + 32), Z_OK);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    std::string out;
    char chunk[4096];
    int result = Z_OK;
    while (result == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        result = inflate(&z, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - z.avail_out);
    }
    inflateEnd(&z);
    return result == Z_STREAM_END ? out : "<bad gzip>";
}

inline bool IsGzip(const std::string& bytes) {
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
           static_cast<unsigned char>(bytes[1]) == 0x8B;
}

using StreamPtr = std::unique_ptr<FileStream>;

class FileIoTest : public PortFilesTest {
protected:
    // Writes bytes to the file name in the test folder; returns its Windows path.
    std::string Put(const std::string& name, const std::string& bytes) {
        folder_.MakeFile(name, bytes);
        return folder_.Win(name);
    }
    std::string Read(const std::string& name) const { return folder_.Read(name); }

    FileIoStateScope fileio_;
};

// An array allocator over the C heap that counts the live blocks it hands
// out: tests install Table() and check that a failed read leaves none.
struct CountingAllocator {
    static inline int32_t live = 0;
    static void Free(void* block) {
        if (block) --live;
        std::free(block);
    }
    static void* Alloc(size_t bytes) {
        ++live;
        return std::malloc(bytes);
    }
    static void* Calloc(size_t count, size_t size) {
        ++live;
        return std::calloc(count, size);
    }
    static void* Realloc(void* block, size_t bytes) {
        if (!block) ++live;
        return std::realloc(block, bytes);
    }
    static ArrayAllocator Table() { return ArrayAllocator{Free, Alloc, Calloc, Realloc}; }
};
