#include "engine/scenefile/BvhMotion.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>

#include "base/LocaleFreeNumbers.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/ListMessage.h"
#include "engine/math/MatrixRotation.h"
#include "engine/port/DynArray.h"

namespace {

constexpr float kBvhNoLowHeight = 10000.0f;
constexpr float kBvhNoHighHeight = -10000.0f;
constexpr uint32_t kBvhFirstLineBytes = 4096;  // grows by doubling for longer lines
constexpr uint32_t kBvhFirstValueRoom = 1024;
constexpr uint32_t kBvhFirstRowRoom = 256;

// One word of a line: [begin, end).
struct BvhWord {
    const char* begin = nullptr;
    const char* end = nullptr;

    int32_t Length() const { return static_cast<int32_t>(end - begin); }
    bool Is(const char* text) const {
        const size_t n = std::strlen(text);
        return static_cast<size_t>(end - begin) == n && std::memcmp(begin, text, n) == 0;
    }
    // Is, with ASCII letters of either case alike.
    bool IsInAnyCase(const char* text) const {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        const size_t n = std::strlen(text);
        if (static_cast<size_t>(end - begin) != n) return false;
        for (size_t i = 0; i < n; ++i)
            if (lower(begin[i]) != lower(text[i])) return false;
        return true;
    }
};

// Cuts a line into words at blanks.
class BvhWords {
public:
    BvhWords(const char* begin, const char* end) : at_(begin), end_(end) {}
    // The next word; false when none is left.
    bool Next(BvhWord& word) {
        while (at_ < end_ && IsStreamBlank(static_cast<unsigned char>(*at_))) ++at_;
        if (at_ == end_) return false;
        word.begin = at_;
        while (at_ < end_ && !IsStreamBlank(static_cast<unsigned char>(*at_))) ++at_;
        word.end = at_;
        return true;
    }
    const char* Rest() const { return at_; }

private:
    const char* at_;
    const char* end_;
};

// A word that is wholly a finite number.
bool BvhNumber(const BvhWord& word, float& value) {
    double parsed = 0.0;
    NumberSyntax syntax;
    syntax.skipBlanks = false;
    if (ParseDouble(word.begin, word.end, parsed, syntax) != word.end) return false;
    value = static_cast<float>(parsed);
    return std::isfinite(value);
}

// A frame value as atof reads it in the "C" locale: the number at the
// start of the word ("1.5abc" is 1.5), 0 when there is none. False, with
// the value 0, when the word gives no number or one that is not finite as
// a float (a rotation of infinity would poison every transform below it).
bool BvhFrameValue(const BvhWord& word, float& value) {
    double parsed = 0.0;
    NumberSyntax syntax;
    syntax.skipBlanks = false;
    value = 0.0f;
    if (!ParseDouble(word.begin, word.end, parsed, syntax) || !(std::fabs(parsed) <= double{FLT_MAX})) return false;
    value = static_cast<float>(parsed);
    return true;
}

// Up to three numbers from words; the first word that is not a finite
// number ends them (and is left in words), and missing ones are 0.
Vec3 BvhVector(BvhWords& words) {
    float v[3] = {0.0f, 0.0f, 0.0f};
    for (float& slot : v) {
        BvhWords probe = words;
        BvhWord word;
        if (!probe.Next(word) || !BvhNumber(word, slot)) break;
        words = probe;
    }
    return Vec3{v[0], v[1], v[2]};
}

void BvhReport(int16_t index, int64_t line = 0) {
    if (line <= 0) {
        ShowListMessage(kReaderMessageList, index, nullptr);
        return;
    }
    char number[24];
    FormatText(number, sizeof number, "%lld", static_cast<long long>(line));
    ShowListMessage(kReaderMessageList, index, number);
}

struct BvhKindName {
    const char* name;
    int8_t kind;
    int8_t exchanged;  // kind under the axis mode
};

constexpr BvhKindName kBvhKinds[] = {
    {"Xposition", kBvhXposition, kBvhZposition}, {"Yposition", kBvhYposition, kBvhYposition},
    {"Zposition", kBvhZposition, kBvhXposition}, {"Xrotation", kBvhXrotation, kBvhZrotation},
    {"Yrotation", kBvhYrotation, kBvhYrotation}, {"Zrotation", kBvhZrotation, kBvhXrotation},
    {"Xscale", kBvhXscale, kBvhZscale},          {"Yscale", kBvhYscale, kBvhYscale},
    {"Zscale", kBvhZscale, kBvhXscale},          {"Ascale", kBvhAscale, kBvhAscale},
};

Vec3 BvhAxisRule(const Vec3& v, bool exchangeAxes) { return exchangeAxes ? Vec3{-v.z, v.y, v.x} : v; }

}  // namespace

// The reading state of one BvhMotion::Read.
class BvhReader {
public:
    BvhReader(BvhMotion& motion, FileStream& stream) : motion_(motion), stream_(stream) {}
    ~BvhReader() { line_.Free(); }
    BvhReader(const BvhReader&) = delete;
    BvhReader& operator=(const BvhReader&) = delete;

    int32_t Run() {
        if (!line_.Init(1, 0, kBvhFirstLineBytes, 0, 0)) return Stop(kBvhReadNoMemory);
        for (;;) {
            if (!replay_) {
                const int32_t got = NextLine();
                if (got < 0) return Stop(got);
                if (got == 0) break;
            }
            replay_ = false;
            const int32_t status = Line();
            if (status != kBvhReadOk) return Stop(status);
        }
        if (stream_.HasReadError()) return Stop(kBvhReadStreamError);
        return kBvhReadOk;
    }

private:
    // Where an End Site stands: the part of its block that comes next (the
    // brace, the offset line, the closing brace).
    enum class EndSite { kNone, kBrace, kOffset, kClose };

    // Reads the next line whole: 1, 0 at the end of the input, or an error
    // status. A piece without its LF was cut by the stream and goes on.
    int32_t NextLine() {
        auto* text = static_cast<char*>(line_.data);
        int32_t length = 0;
        int32_t got = 0;
        if (!stream_.ReadRawLine(text, static_cast<int32_t>(line_.capacity), &got)) return 0;
        length = got;
        while (text[length - 1] != '\n') {
            if (length > kBvhLineLimit) return kBvhReadLineTooLong;
            if (line_.capacity - static_cast<uint32_t>(length) < 2) {
                if (!line_.SetCapacity(line_.capacity * 2)) return kBvhReadNoMemory;
                text = static_cast<char*>(line_.data);
            }
            if (!stream_.ReadRawLine(text + length, static_cast<int32_t>(line_.capacity) - length, &got)) break;
            length += got;
        }
        if (length - 1 > kBvhLineLimit) return kBvhReadLineTooLong;
        ++lineNumber_;
        begin_ = text;
        end_ = text + length;
        return 1;
    }

    // Ends the read with an error status. A file that ends before its last
    // frame has had its own report.
    int32_t Stop(int32_t status) {
        if (status != kBvhReadTruncated)
            BvhReport(kBvhMessageReadStopped, lineNumber_ + (status == kBvhReadLineTooLong ? 1 : 0));
        return status;
    }

    // Acts on the line read.
    int32_t Line() {
        BvhWords words(begin_, end_);
        BvhWord first;
        if (!words.Next(first)) return kBvhReadOk;
        if (endSite_ != EndSite::kNone) {
            EndSiteLine(first, words);
            return kBvhReadOk;
        }
        if (first.Is("ROOT") || first.Is("JOINT")) return Joint(words);
        if (first.Is("}")) {
            if (parent_) parent_ = parent_->parent;
            return kBvhReadOk;
        }
        if (first.Is("OFFSET")) return Offset(words);
        if (first.Is("CHANNELS")) return Channels(words);
        if (first.Is("End")) return StartEndSite(words);
        if (first.Is("Frames:")) return Frames(words);
        return kBvhReadOk;
    }

    // The current joint, or null with the line reported as skipped.
    BvhJoint* Current() {
        if (!current_) BvhReport(kBvhMessageLineSkipped, lineNumber_);
        return current_;
    }

    int32_t Joint(BvhWords& words) {
        // The name is the rest of the line; a brace at its end opens the
        // joint's block and is not part of it.
        const char* name = words.Rest();
        const char* end = end_;
        auto trim = [&] {
            while (name < end && IsStreamBlank(static_cast<unsigned char>(*name))) ++name;
            while (end > name && IsStreamBlank(static_cast<unsigned char>(end[-1]))) --end;
        };
        trim();
        if (end > name && end[-1] == '{') {
            --end;
            trim();
        }
        if (end == name) return kBvhReadNoName;
        BvhJoint* joint = motion_.NewJoint();
        if (joint && !motion_.SetJointName(joint, name, static_cast<int32_t>(end - name))) {
            motion_.DropLastJoint();
            joint = nullptr;
        }
        if (!joint) {
            BvhReport(kBvhMessageNoJointMemory);
            return kBvhReadNoMemory;
        }
        joint->parent = parent_;
        if (parent_) {
            // Until its OFFSET line the joint stands at its parent's position.
            joint->position = parent_->position;
            joint->endPoint = parent_->position;
            parent_->endOffset = Vec3{};
            parent_->endPoint = parent_->position;
        }
        current_ = joint;
        parent_ = joint;
        endSite_ = EndSite::kNone;
        return kBvhReadOk;
    }

    int32_t Offset(BvhWords& words) {
        BvhJoint* joint = Current();
        if (!joint) return kBvhReadOk;
        const Vec3 offset = BvhAxisRule(BvhVector(words), motion_.axisMode != 0);
        joint->offset = offset;
        joint->position = offset;
        if (BvhJoint* parent = joint->parent) {
            parent->endOffset = offset;
            parent->endPoint = Vec3Add(parent->position, offset);
            joint->position = Vec3Add(parent->position, offset);
        }
        joint->endPoint = Vec3Add(joint->position, joint->endOffset);
        return kBvhReadOk;
    }

    int32_t Channels(BvhWords& words) {
        BvhJoint* joint = Current();
        if (!joint) return kBvhReadOk;
        BvhWord word;
        int64_t count = 0;
        if (!words.Next(word) || !ParseInteger(word.begin, word.end, count, false) || count < 0) {
            BvhReport(kBvhMessageFewChannels);
            return kBvhReadOk;
        }
        for (int64_t i = 0; i < count; ++i) {
            if (!words.Next(word)) {
                BvhReport(kBvhMessageFewChannels);
                break;
            }
            if (!motion_.AddJointChannel(joint, word.begin, word.Length())) return kBvhReadNoMemory;
        }
        return kBvhReadOk;
    }

    int32_t StartEndSite(BvhWords& words) {
        if (!Current()) return kBvhReadOk;
        BvhWord word;
        BvhWords probe = words;
        if (probe.Next(word) && word.Is("Site")) words = probe;
        endSite_ = EndSite::kBrace;
        // The rest of the block may stand on the same line.
        probe = words;
        if (probe.Next(word) && word.Is("{")) EndSiteWords(word, probe);
        return kBvhReadOk;
    }

    // A line inside an End Site block, first its first word. Every such line
    // belongs to the block: the line after the offset line is its closing
    // brace whatever it holds, so the joint's own brace is never taken
    // for it.
    void EndSiteLine(const BvhWord& first, BvhWords& words) {
        if (endSite_ == EndSite::kClose) {
            endSite_ = EndSite::kNone;
            return;
        }
        EndSiteWords(first, words);
    }

    // Takes words of a line into the End Site block from word on. A missing
    // brace is passed over; the offset line is taken whatever its first
    // word, and a "}" in its place closes a block without one. Once the
    // offset line is taken, a "}" on the same line closes the block and
    // other words are ignored.
    void EndSiteWords(BvhWord word, BvhWords& words) {
        do {
            if (endSite_ == EndSite::kBrace && word.Is("{")) {
                endSite_ = EndSite::kOffset;
            } else if (endSite_ == EndSite::kBrace || endSite_ == EndSite::kOffset) {
                if (word.Is("}")) {
                    BvhReport(kBvhMessageEndSiteOffset);
                    endSite_ = EndSite::kNone;
                    return;
                }
                EndSiteOffset(word, words);
                endSite_ = EndSite::kClose;
            } else if (word.Is("}")) {
                endSite_ = EndSite::kNone;
                return;
            }
        } while (words.Next(word));
    }

    // The offset line of an End Site. Its word is reported unless it is
    // "OFFSET"; spelled in another case ("offset", as some exporters write
    // it) its numbers still give the end offset, any other word gives none.
    void EndSiteOffset(const BvhWord& word, BvhWords& words) {
        if (!word.Is("OFFSET")) BvhReport(kBvhMessageEndSiteOffset);
        if (!word.IsInAnyCase("OFFSET")) return;
        const Vec3 offset = BvhAxisRule(BvhVector(words), motion_.axisMode != 0);
        current_->endOffset = offset;
        current_->endPoint = Vec3Add(current_->position, offset);
    }

    int32_t Frames(BvhWords& words) {
        BvhWord word;
        int64_t count = 0;
        motion_.ClearFrames();
        if (!words.Next(word) || !ParseInteger(word.begin, word.end, count, false)) return kBvhReadBadFrameCount;
        if (count < 0) {
            // No frame is read; the lines after it are read as lines of
            // their own, as after a count of 0.
            BvhReport(kBvhMessageNegativeFrames, lineNumber_);
            count = 0;
        }
        // The frame time line, when it comes, is taken and not kept.
        const int32_t got = NextLine();
        if (got <= 0) return count > 0 ? (got < 0 ? got : MissingFrames()) : got;
        BvhWords timeWords(begin_, end_);
        BvhWord timeWord;
        bool pending = !(timeWords.Next(timeWord) && timeWord.Is("Frame"));
        for (int64_t f = 0; f < count; ++f) {
            if (!pending) {
                const int32_t next = NextLine();
                if (next < 0) return next;
                if (next == 0) return MissingFrames();
            }
            pending = false;
            const int32_t status = FrameLine();
            if (status != kBvhReadOk) return status;
        }
        // A line read for a frame that was not needed is read as a line of
        // its own.
        replay_ = pending;
        return kBvhReadOk;
    }

    int32_t MissingFrames() {
        BvhReport(kBvhMessageMissingFrames);
        return kBvhReadTruncated;
    }

    int32_t FrameLine() {
        if (!motion_.BeginFrameRow()) return kBvhReadNoMemory;
        BvhWords words(begin_, end_);
        BvhWord word;
        for (int32_t column = 0; column < motion_.channelTotal; ++column) {
            if (!words.Next(word)) {
                BvhReport(kBvhMessageFewValues);
                break;
            }
            float value = 0.0f;
            if (!BvhFrameValue(word, value) && !noNumberReported_) {
                BvhReport(kBvhMessageNoNumber, lineNumber_);
                noNumberReported_ = true;
            }
            if (!motion_.AppendFrameValue(value)) return kBvhReadNoMemory;
        }
        ++motion_.frameCount;
        return kBvhReadOk;
    }

    BvhMotion& motion_;
    FileStream& stream_;
    GrowArray line_;
    const char* begin_ = nullptr;
    const char* end_ = nullptr;
    int64_t lineNumber_ = 0;
    BvhJoint* current_ = nullptr;  // the last joint made
    BvhJoint* parent_ = nullptr;   // the innermost open joint
    EndSite endSite_ = EndSite::kNone;
    bool replay_ = false;  // act on the line read once more
    bool noNumberReported_ = false;
};

BvhMotion::BvhMotion() {
    frameRows_.Init(static_cast<int32_t>(sizeof(FrameRow)), 0, 0, 0, 0);
    frameValues_.Init(static_cast<int32_t>(sizeof(float)), 0, 0, 0, 0);
}

BvhMotion::~BvhMotion() {
    FreeJoints();
    frameRows_.Free();
    frameValues_.Free();
}

int32_t BvhMotion::Read(FileStream* stream) {
    if (!stream) return kBvhReadNoStream;
    int32_t status = kBvhReadOk;
    {
        BvhReader reader(*this, *stream);
        status = reader.Run();
    }
    lowestEndPointHeight = kBvhNoLowHeight;
    highestEndPointHeight = kBvhNoHighHeight;
    for (const BvhJoint* joint = firstJoint; joint; joint = joint->next) {
        if (joint->endPoint.y < lowestEndPointHeight) lowestEndPointHeight = joint->endPoint.y;
        if (joint->endPoint.y > highestEndPointHeight) highestEndPointHeight = joint->endPoint.y;
    }
    return status;
}

void BvhMotion::SetFrame(int32_t number) {
    int64_t frame = int64_t{number} - 1;
    if (frame > int64_t{frameCount} - 1) frame = int64_t{frameCount} - 1;
    if (frame < 0) frame = 0;
    currentFrame = static_cast<int32_t>(frame);
}

float BvhMotion::FrameValue(int32_t frame, int32_t column) const {
    if (frame < 0 || column < 0 || static_cast<uint32_t>(frame) >= frameRows_.count) return 0.0f;
    const FrameRow& row = static_cast<const FrameRow*>(frameRows_.data)[frame];
    if (static_cast<uint32_t>(column) >= row.count) return 0.0f;
    return static_cast<const float*>(frameValues_.data)[row.first + static_cast<uint32_t>(column)];
}

void BvhMotion::ComputeJointTransforms() {
    const bool exchange = axisMode != 0;
    for (BvhJoint* joint = firstJoint; joint; joint = joint->next) {
        Matrix4 rotation;
        MatIdentity(rotation);
        float t[3] = {0.0f, 0.0f, 0.0f};
        float scale[3] = {1.0f, 1.0f, 1.0f};
        for (int32_t i = 0; i < joint->channelCount; ++i) {
            const BvhChannel& channel = joint->Channel(i);
            const float v = FrameValue(currentFrame, channel.column);
            switch (channel.kind) {
                case kBvhXposition: t[0] = exchange ? -v : v; break;
                case kBvhYposition: t[1] = v; break;
                case kBvhZposition: t[2] = v; break;
                case kBvhXrotation:
                case kBvhYrotation:
                case kBvhZrotation: {
                    const char axis = static_cast<char>('x' + (channel.kind - kBvhXrotation));
                    const double degrees = channel.kind == kBvhXrotation && exchange ? -v : v;
                    Matrix4 turn;
                    MatRotateAxis(axis, degrees * kDegToRad, turn);
                    MatMultiply(turn, rotation, rotation);
                    break;
                }
                // Under the axis mode the kinds of the X and Z scales were
                // exchanged by their names already; exchanging them here again
                // leaves each scale on its own axis.
                case kBvhXscale: scale[exchange ? 2 : 0] = v; break;
                case kBvhYscale: scale[1] = v; break;
                case kBvhZscale: scale[exchange ? 0 : 2] = v; break;
                default: break;
            }
        }
        Matrix4 scaling;
        MatScale(scale[0], scale[1], scale[2], scaling);
        MatMultiply(scaling, rotation, rotation);
        MatPostTranslate(rotation, t[0], t[1], t[2], joint->localTransform);
        MatPostTranslate(joint->localTransform, joint->offset.x, joint->offset.y, joint->offset.z,
                         joint->worldTransform);
        if (joint->parent) MatMultiply(joint->worldTransform, joint->parent->worldTransform, joint->worldTransform);
        const Vec3 origin{};
        MatTransformPoints(&origin, &joint->position, 1, joint->worldTransform);
        MatTransformPoints(&joint->endOffset, &joint->endPoint, 1, joint->worldTransform);
        MatCopy(joint->localTransform, joint->relativeTransform);
    }
}

void BvhMotion::ComputeRelativeTransforms() {
    // Parents stand before their children in the list, so a parent's
    // relative transform already chains its own unmapped ancestors.
    for (BvhJoint* joint = firstJoint; joint; joint = joint->next) {
        const BvhJoint* parent = joint->parent;
        if (parent && !parent->mappedActor)
            MatMultiplyAffine(joint->localTransform, parent->relativeTransform, joint->relativeTransform);
        else
            MatCopy(joint->localTransform, joint->relativeTransform);
    }
}

void BvhMotion::FreeJoints() {
    BvhJoint* joint = firstJoint;
    while (joint) {
        BvhJoint* next = joint->next;
        FreeJoint(joint);
        joint = next;
    }
    firstJoint = nullptr;
    lastJoint = nullptr;
    channelTotal = 0;
}

BvhJoint* BvhMotion::NewJoint() {
    auto* joint = new (std::nothrow) BvhJoint;
    if (!joint) return nullptr;
    if (!joint->channels.Init(static_cast<int32_t>(sizeof(BvhChannel)), 0, 0, 0, 0)) {
        delete joint;
        return nullptr;
    }
    for (Matrix4* m : {&joint->localTransform, &joint->relativeTransform, &joint->worldTransform,
                       &joint->alignment, &joint->alignmentInverse})
        MatIdentity(*m);
    joint->previous = lastJoint;
    if (lastJoint) {
        lastJoint->next = joint;
    } else {
        firstJoint = joint;
    }
    lastJoint = joint;
    return joint;
}

bool BvhMotion::SetJointName(BvhJoint* joint, const char* text, int32_t length) {
    if (length > kBvhNameChars) length = kBvhNameChars;
    if (length < 0) length = 0;
    auto* copy = new (std::nothrow) char[static_cast<size_t>(length) + 1];
    if (!copy) return false;
    std::memcpy(copy, text, static_cast<size_t>(length));
    copy[length] = '\0';
    delete[] joint->name;
    joint->name = copy;
    return true;
}

int8_t BvhMotion::ChannelKind(const char* name, int32_t length, bool exchangeAxes) {
    const BvhWord word{name, name + length};
    for (const BvhKindName& entry : kBvhKinds)
        if (word.Is(entry.name)) return exchangeAxes ? entry.exchanged : entry.kind;
    return kBvhUnknown;
}

bool BvhMotion::AddJointChannel(BvhJoint* joint, const char* name, int32_t length) {
    const uint32_t index = joint->channels.count;
    if (channelTotal == INT32_MAX || !joint->channels.SetCount(index + 1)) {
        OutOfMemoryFlag() = 1;
        return false;
    }
    BvhChannel& channel = static_cast<BvhChannel*>(joint->channels.data)[index];
    channel.column = channelTotal++;
    channel.kind = ChannelKind(name, length, axisMode != 0);
    joint->channelCount = static_cast<int32_t>(joint->channels.count);
    return true;
}

void BvhMotion::DropLastJoint() {
    BvhJoint* joint = lastJoint;
    if (!joint) return;
    lastJoint = joint->previous;
    if (lastJoint) {
        lastJoint->next = nullptr;
    } else {
        firstJoint = nullptr;
    }
    channelTotal -= joint->channelCount;
    FreeJoint(joint);
}

void BvhMotion::FreeJoint(BvhJoint* joint) {
    if (!joint) return;
    joint->channels.Free();
    delete[] joint->name;
    delete joint;
}

void BvhMotion::ClearFrames() {
    frameRows_.count = 0;
    frameValues_.count = 0;
    frameCount = 0;
    currentFrame = 0;
}

bool BvhMotion::BeginFrameRow() {
    const uint32_t index = frameRows_.count;
    if (frameRows_.capacity == index &&
        !frameRows_.SetCapacity(index < kBvhFirstRowRoom ? kBvhFirstRowRoom : index * 2)) {
        OutOfMemoryFlag() = 1;
        return false;
    }
    frameRows_.count = index + 1;
    static_cast<FrameRow*>(frameRows_.data)[index] = FrameRow{frameValues_.count, 0};
    return true;
}

bool BvhMotion::AppendFrameValue(float value) {
    const uint32_t index = frameValues_.count;
    if (frameValues_.capacity == index &&
        (index >= UINT32_MAX / 2 ||
         !frameValues_.SetCapacity(index < kBvhFirstValueRoom ? kBvhFirstValueRoom : index * 2))) {
        OutOfMemoryFlag() = 1;
        return false;
    }
    frameValues_.count = index + 1;
    static_cast<float*>(frameValues_.data)[index] = value;
    ++static_cast<FrameRow*>(frameRows_.data)[frameRows_.count - 1].count;
    return true;
}
