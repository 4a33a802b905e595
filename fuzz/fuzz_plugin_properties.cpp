// Parses arbitrary bytes as a plug-in's property list (the "PIPL" resource
// from its third byte). The bytes sit in a block of exactly their size, so a
// read past them is an AddressSanitizer finding. Checked: every text of the
// result is terminated within its field (the counted texts fit theirs by
// their count byte), the input is not written and parses the same way again.
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/plugins/PlugInProperties.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using fuzz_support::CheckAt;
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(copy.get(), data, size);
    PlugInProperties properties;
    const int32_t result = ParsePlugInProperties(copy.get(), size, &properties);
    CheckAt(result == 0 || result == 1, __LINE__);
    CheckAt(std::memchr(properties.entryPoint, 0, sizeof properties.entryPoint) != nullptr, __LINE__);
    CheckAt(size == 0 || std::memcmp(copy.get(), data, size) == 0, __LINE__);
    // The same bytes parse the same way again: nothing carries over.
    PlugInProperties again;
    CheckAt(ParsePlugInProperties(copy.get(), size, &again) == result, __LINE__);
    CheckAt(std::memcmp(&again, &properties, sizeof again) == 0, __LINE__);
    return 0;
}
