// Runs the resource byte-order conversion on arbitrary bytes. The first byte
// picks the type (bit 7 clear: the 'ACTR' geometry walk; set: one of the
// fixed layouts) and the direction (bit 0); the rest is the resource.
// Invariants checked: a refused conversion leaves the bytes untouched, and a
// conversion followed by the opposite one gives the bytes back.
#include "engine/port/ResourceByteOrder.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t selector = data[0];
    const uint32_t type = (selector & 0x80) ? kResourceByteOrderTypes[(selector >> 1) % kResourceByteOrderTypeCount]
                                            : kResourceByteOrderTypes[0];
    const int32_t direction = selector & 1;
    const std::vector<uint8_t> original(data + 1, data + size);
    std::vector<uint8_t> bytes = original;
    const int32_t converted = ConvertResourceByteOrder(direction, type, int32_t(bytes.size()), bytes.data());
    if (!converted) {
        if (bytes != original) std::abort();
        return 0;
    }
    if (ConvertResourceByteOrder(1 - direction, type, int32_t(bytes.size()), bytes.data()) != 1) std::abort();
    if (bytes != original) std::abort();
    return 0;
}
