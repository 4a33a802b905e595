// Reads arbitrary bytes as a BVH motion file through OpenStream, plain and
// gzip-compressed, then steps the motion: BvhMotion::SetFrame and both
// transform passes over every frame (at most kFramesStepped), with every
// other joint mapped so that the relative pass folds chains. The axis mode
// is bit 0 of the first byte.
// Invariants checked: the status is one the reader gives; joints link both
// ways and lie in file order under their parents, have a name of at most
// kBvhNameChars characters and channels whose columns run in list order;
// every frame value read is finite; the current frame stays within the
// frames read;
// and the compressed file gives the same joints, frames and status
// (bytes that are a gzip file already are only read once).
#include <cstdint>
#include <cstring>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_set>

#include "engine/fileio/OpenStream.h"
#include "engine/scenefile/BvhMotion.h"
#include "fuzz/FuzzSupport.h"

namespace {

using fuzz_support::CheckAt;
using fuzz_support::Gzip;
using fuzz_support::MapScratchFolder;
using fuzz_support::WriteMappedFile;

constexpr int32_t kFramesStepped = 64;

#define FUZZ_CHECK(condition) CheckAt((condition), __LINE__)

bool KnownStatus(int32_t status) {
    switch (status) {
        case kBvhReadOk:
        case kBvhReadLineTooLong:
        case kBvhReadNoName:
        case kBvhReadBadFrameCount:
        case kBvhReadTruncated:
        case kBvhReadStreamError:  // bytes that are themselves a broken gzip file
            return true;
        default:
            return false;
    }
}

int32_t ReadFile(const char* path, BvhMotion& motion) {
    std::unique_ptr<FileStream> stream(OpenStream(path, kStreamRead, 0));
    FUZZ_CHECK(stream != nullptr);
    return motion.Read(stream.get());
}

void CheckJoints(const BvhMotion& motion) {
    int32_t column = 0;
    const BvhJoint* previous = nullptr;
    std::unordered_set<const BvhJoint*> earlier;
    for (const BvhJoint* j = motion.firstJoint; j; j = j->next) {
        FUZZ_CHECK(j->previous == previous);
        FUZZ_CHECK(j->name != nullptr && std::strlen(j->name) <= static_cast<size_t>(kBvhNameChars));
        // The parent stands earlier in the list.
        FUZZ_CHECK(!j->parent || earlier.count(j->parent) == 1);
        earlier.insert(j);
        for (int32_t i = 0; i < j->channelCount; ++i) {
            FUZZ_CHECK(j->Channel(i).column == column++);
            FUZZ_CHECK(j->Channel(i).kind >= kBvhXposition && j->Channel(i).kind <= kBvhUnknown);
        }
        previous = j;
    }
    FUZZ_CHECK(previous == motion.lastJoint);
    FUZZ_CHECK(column == motion.channelTotal);
    FUZZ_CHECK(motion.frameCount >= 0);
    for (int32_t f = 0; f < motion.frameCount && f < kFramesStepped; ++f)
        for (int32_t c = 0; c < motion.channelTotal && c < 256; ++c) FUZZ_CHECK(std::isfinite(motion.FrameValue(f, c)));
}

bool SameMotion(const BvhMotion& a, const BvhMotion& b) {
    if (a.frameCount != b.frameCount || a.channelTotal != b.channelTotal) return false;
    const BvhJoint* x = a.firstJoint;
    const BvhJoint* y = b.firstJoint;
    for (; x && y; x = x->next, y = y->next) {
        if (std::strcmp(x->name, y->name) != 0 || x->channelCount != y->channelCount) return false;
        if (std::memcmp(&x->offset, &y->offset, sizeof x->offset) != 0) return false;
    }
    if (x || y) return false;
    for (int32_t f = 0; f < a.frameCount && f < kFramesStepped; ++f)
        for (int32_t c = 0; c < a.channelTotal && c < 256; ++c) {
            const float va = a.FrameValue(f, c);
            const float vb = b.FrameValue(f, c);
            if (std::memcmp(&va, &vb, sizeof va) != 0) return false;
        }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = MapScratchFolder("bvh");
    FUZZ_CHECK(ready);
    const uint8_t axisMode = size > 0 ? (data[0] & 1) : 0;

    WriteMappedFile("T:\\fuzz.bvh", std::string(reinterpret_cast<const char*>(data), size));
    BvhMotion motion;
    motion.axisMode = axisMode;
    const int32_t status = ReadFile("T:\\fuzz.bvh", motion);
    FUZZ_CHECK(KnownStatus(status));
    CheckJoints(motion);

    // Bytes that are gzip already are read unpacked as the plain file; packed
    // once more they would be read as their compressed bytes.
    const bool alreadyPacked = size >= 2 && data[0] == 0x1F && data[1] == 0x8B;
    if (!alreadyPacked) {
        WriteMappedFile("T:\\fuzz.bvz", Gzip(data, size));
        BvhMotion packed;
        packed.axisMode = axisMode;
        FUZZ_CHECK(ReadFile("T:\\fuzz.bvz", packed) == status);
        FUZZ_CHECK(SameMotion(motion, packed));
    }

    int32_t i = 0;
    for (BvhJoint* j = motion.firstJoint; j; j = j->next, ++i)
        if (i % 2 == 1) j->mappedActor = reinterpret_cast<Actor*>(&motion);  // never looked at
    const int32_t frames = motion.frameCount < kFramesStepped ? motion.frameCount : kFramesStepped;
    for (int32_t f = 0; f <= frames; ++f) {
        motion.SetFrame(f + 1);
        FUZZ_CHECK(motion.currentFrame >= 0 && (motion.frameCount == 0 ? motion.currentFrame == 0
                                                                         : motion.currentFrame < motion.frameCount));
        motion.ComputeJointTransforms();
        motion.ComputeRelativeTransforms();
    }
    return 0;
}
