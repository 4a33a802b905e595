// Reads arbitrary bytes as a project stream into a new Voriz::KimbrelMesh
// (the profile's preloading off, so no file is opened) and into a new
// Voriz::VorizMatList, then writes each object that read and reads the
// written bytes back into a fresh one.
//
// Invariants: no single allocation during a read is larger than a bound set
// by the input's size (a stored count never sizes memory on its own); a
// mesh whose read fails is unbound (no file name, no selection); a read
// mesh's selection is ascending without duplicates; the written form of an
// object that read reads back, and the second write equals the first.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <sanitizer/allocator_interface.h>

#include "base/ProcessState.h"
#include "fuzz/FuzzSupport.h"
#include "host/KimbrelMesh.h"
#include "platform/host/GStream.h"
#include "platform/host/HostTesting.h"

namespace {

#define CHECK(condition) fuzz_support::CheckAt((condition), __LINE__)

// The largest single allocation while watching is on.
size_t gLargest = 0;
bool gWatching = false;

// Sees every block the sanitizer's allocator hands out.
void MallocHook(const volatile void*, size_t size) {
    if (gWatching && size > gLargest) gLargest = size;
}
void FreeHook(const volatile void*) {}

// A read may allocate what the bytes it has read hold, in its own pieces:
// never more than this for any one block.
size_t AllocationBound(size_t inputSize) { return (size_t{1} << 20) + 64 * inputSize; }

class Watch {
public:
    Watch() {
        gLargest = 0;
        gWatching = true;
    }
    ~Watch() { gWatching = false; }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
};

// The bytes an object of type T writes after reading data; false when the
// read fails.
template <class T, class Checks>
bool ReadAndWrite(const uint8_t* data, size_t size, std::vector<uint8_t>& written, Checks&& checks) {
    T object;
    ipstream in(data, size);
    {
        const Watch watch;
        in.readStreamable(object);
    }
    CHECK(gLargest <= AllocationBound(size));
    checks(object, in.good());
    if (!in.good()) return false;
    opstream out;
    out.writeStreamable(object);
    CHECK(out.good());
    written = out.bytes();
    return true;
}

void CheckMesh(Voriz::KimbrelMesh& mesh, bool good) {
    const std::vector<uint32_t>& ids = mesh.collector.selection.Ids();
    for (size_t i = 1; i < ids.size(); ++i) CHECK(ids[i - 1] < ids[i]);
    if (!good) CHECK(mesh.vorizFile.empty() && ids.empty());
    CHECK(mesh.sceneInterface == nullptr && mesh.vertexCount == 0);
}

void CheckList(Voriz::VorizMatList& list, bool) {
    for (long i = 0; i < list.count; ++i) CHECK(list.Material(i)->editable == 1);
    for (long i = 1; i < list.count; ++i) CHECK(list.compare(list.items[i - 1], list.items[i]) <= 0);
}

template <class T, class Checks>
void RoundTrip(const uint8_t* data, size_t size, Checks&& checks) {
    std::vector<uint8_t> first;
    if (!ReadAndWrite<T>(data, size, first, checks)) return;
    std::vector<uint8_t> second;
    CHECK(ReadAndWrite<T>(first.data(), first.size(), second, checks));
    CHECK(first == second);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks(MallocHook, FreeHook) != 0;
    CHECK(hooked);
    ResetAllProcessState();
    HostResetStateForTesting();
    Voriz::KimbrelMesh::WritePreloadSetting(false);
    RoundTrip<Voriz::KimbrelMesh>(data, size, CheckMesh);
    RoundTrip<Voriz::VorizMatList>(data, size, CheckList);
    return 0;
}
