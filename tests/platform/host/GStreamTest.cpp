/*
 * Pins the byte layout that opstream writes and ipstream reads, and what both do when data runs
 * out. Forms() builds a table of value kinds; one test writes each entry, compares the bytes and
 * reads them back, and another reads the same entries from each shorter prefix. The remaining
 * tests cover length fields larger than the data, item arrays read through ReadItems, and streams
 * opened by path. Failure shows in good(), and a value whose own read fails is expected to come
 * back zero or empty, not with its old content.
 */
#include "platform/host/GStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/host/GAnimationTrack.h"
#include "platform/host/GFile.h"
#include "platform/host/GString.h"
#include "tests/platform/host/HostTestFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A streamable with a body of its own: a DWord and a text.
class Sample : public GStreamable {
public:
    // The order must match read(): nothing in the bytes tells one field from the next.
    void write(opstream& stream) override {
        stream.writeDWord(number);
        stream << text;
    }
    void read(ipstream& stream) override {
        number = stream.readDWord();
        stream >> text;
    }
    uint32_t number = 0;
    GString text;
};

class Owner : public GAnimatableObject {};

// One form: what it writes, the bytes expected (worked out by hand from the
// little-endian layout), and a read that checks what comes back; `zeros`
// checks what a failed read gives.
struct Form {
    const char* label;
    std::function<void(opstream&)> write;
    Bytes expected;
    // `complete` is true when all the bytes are there, so one function serves both the round trip
    // and the truncated reads.
    std::function<void(ipstream&, bool complete)> read;
};

std::vector<Form> Forms() {
    std::vector<Form> forms;
    forms.push_back({"byte", [](opstream& s) { s.writeByte(0xA5); }, {0xA5},
                     [](ipstream& s, bool complete) { EXPECT_EQ(s.readByte(), complete ? 0xA5 : 0); }});
    // Four different byte values make any wrong byte order show.
    forms.push_back({"dword", [](opstream& s) { s.writeDWord(0x11223344u); }, {0x44, 0x33, 0x22, 0x11},
                     [](ipstream& s, bool complete) { EXPECT_EQ(s.readDWord(), complete ? 0x11223344u : 0u); }});
    // 1.0f is 0x3F800000.
    forms.push_back({"float", [](opstream& s) { s << 1.0f; }, {0x00, 0x00, 0x80, 0x3F},
                     [](ipstream& s, bool complete) {
                         // 7 is neither of the expected results, so a read that leaves its target
                         // untouched fails the check in both cases.
                         float v = 7.0f;
                         s >> v;
                         EXPECT_EQ(v, complete ? 1.0f : 0.0f);
                     }});
    // -2.0 is 0xC000000000000000.
    forms.push_back({"double", [](opstream& s) { s << -2.0; }, {0, 0, 0, 0, 0, 0, 0x00, 0xC0},
                     [](ipstream& s, bool complete) {
                         double v = 7.0;
                         s >> v;
                         EXPECT_EQ(v, complete ? -2.0 : 0.0);
                     }});
    // A string is a 4-byte length and then its characters, with no terminating zero: 7 bytes for
    // "abc".
    forms.push_back({"string", [](opstream& s) { s << GString("abc"); }, {3, 0, 0, 0, 'a', 'b', 'c'},
                     [](ipstream& s, bool complete) {
                         GString v("old");
                         s >> v;
                         EXPECT_STREQ(v.str, complete ? "abc" : "");
                     }});
    // Just the zero length is stored, so a cut can only fall inside it, and the result is ""
    // either way.
    forms.push_back({"empty string", [](opstream& s) { s << GString(); }, {0, 0, 0, 0},
                     [](ipstream& s, bool) {
                         GString v("old");
                         s >> v;
                         EXPECT_STREQ(v.str, "");
                     }});
    // Same layout as a string. The doubled backslash is one character, which makes the length 8.
    forms.push_back({"file", [](opstream& s) { s << GFile("C:\\a.pz3"); },
                     {8, 0, 0, 0, 'C', ':', '\\', 'a', '.', 'p', 'z', '3'},
                     [](ipstream& s, bool complete) {
                         GFile v("old");
                         s >> v;
                         EXPECT_STREQ(v.str, complete ? "C:\\a.pz3" : "");
                     }});
    forms.push_back({"bytes of 2-byte items", [](opstream& s) {
                         const uint16_t items[2] = {0x0102, 0x0304};
                         s.writeBytes(items, 2, 2);
                     },
                     {0x02, 0x01, 0x04, 0x03},
                     [](ipstream& s, bool complete) {
                         uint16_t items[2] = {9, 9};
                         s.readBytes(items, 2, 2);
                         // A short readBytes gives nothing at all: with 3 of the 4 bytes present
                         // the first item is whole, yet both are expected to be 0.
                         EXPECT_EQ(items[0], complete ? 0x0102 : 0);
                         EXPECT_EQ(items[1], complete ? 0x0304 : 0);
                     }});
    // The body follows with no header of its own: the DWord 5, the text length 1, then 'x'.
    forms.push_back({"streamable", [](opstream& s) {
                         Sample sample;
                         sample.number = 5;
                         sample.text = "x";
                         s.writeStreamable(sample);
                     },
                     {5, 0, 0, 0, 1, 0, 0, 0, 'x'},
                     [](ipstream& s, bool complete) {
                         Sample sample;
                         s.readStreamable(sample);
                         // The DWord before a cut in the text reads as stored.
                         if (complete) {
                             EXPECT_EQ(sample.number, 5u);
                         }
                         EXPECT_STREQ(sample.text.str, complete ? "x" : "");
                     }});
    // Version 0, two keys (frames 0 and 10), each version 0, frame, value.
    // 10.0 is 0x4024000000000000, 3.0 is 0x4008000000000000.
    forms.push_back({"track", [](opstream& s) {
                         // add_key stores the value applied just before it, so the order of these
                         // calls gives the keys (0, 0.0) and (10, 3.0). The bytes come to 1 + 4 +
                         // 2 * 17 = 39.
                         Owner owner;
                         GDoubleAnimationTrack track(owner);
                         track.apply_value(0.0);
                         track.add_key(0.0);
                         track.apply_value(3.0);
                         track.add_key(10.0);
                         s << track;
                     },
                     {0, 2, 0, 0, 0,                                   //
                      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
                      0, 0, 0, 0, 0, 0, 0, 0x24, 0x40, 0, 0, 0, 0, 0, 0, 0x08, 0x40},
                     [](ipstream& s, bool complete) {
                         Owner owner;
                         GDoubleAnimationTrack track(owner);
                         // Reading must replace this key, not add to it: 2 keys after a full read,
                         // and none after a failed one, even if the cut comes after the first
                         // whole key (22 bytes).
                         track.add_key(99.0);
                         s >> track;
                         // Has to be an ASSERT, because keys()[1] below needs both keys to exist.
                         ASSERT_EQ(track.key_count(), complete ? 2u : 0u);
                         if (!complete) return;
                         EXPECT_EQ(track.keys()[1].frame, 10.0);
                         EXPECT_EQ(track.keys()[1].value, 3.0);
                     }});
    return forms;
}

TEST(GStreamTest, EveryFormWritesItsBytesAndReadsThemBack) {
    for (const Form& form : Forms()) {
        opstream out;
        form.write(out);
        EXPECT_TRUE(out.good()) << form.label;
        EXPECT_EQ(out.bytes(), form.expected) << form.label;
        // Followed by a marker, which must come next.
        Bytes bytes = out.bytes();
        // Proves that the read took exactly the bytes written: one too few or too many would not
        // land on this value.
        bytes.push_back(0x5A);
        ipstream in(bytes.data(), bytes.size());
        form.read(in, true);
        EXPECT_TRUE(in.good()) << form.label;
        EXPECT_EQ(in.readByte(), 0x5A) << form.label;
    }
}

TEST(GStreamTest, EveryFormTruncatedAtEachByteFailsAndReadsZeros) {
    for (const Form& form : Forms()) {
        opstream out;
        form.write(out);
        // Starts with no data at all and stops one byte short of the full form.
        for (size_t size = 0; size < out.bytes().size(); ++size) {
            // The checks inside form.read do not know the label or the size, so the trace adds
            // them to their messages.
            SCOPED_TRACE(std::string(form.label) + ", " + std::to_string(size) + " bytes");
            const Bytes cut(out.bytes().begin(), out.bytes().begin() + static_cast<std::ptrdiff_t>(size));
            ipstream in(cut.data(), cut.size());
            form.read(in, false);
            EXPECT_FALSE(in.good());
            // The failure stays: later reads give zeros even with data.
            EXPECT_EQ(in.readDWord(), 0u);
            EXPECT_FALSE(in.good());
        }
    }
}

// The string lengths are 0xFFFFFFFF and 0x80000000, lowest byte first. The second would be
// negative if taken as a signed 32-bit number.
TEST(GStreamTest, HostileLengthsFailWithoutAllocatingThem) {
    struct Case {
        const char* label;
        Bytes bytes;
    };
    const Case cases[] = {
        {"string of 4 GiB with 3 bytes", {0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c'}},
        {"string of 2 GiB with none", {0x00, 0x00, 0x00, 0x80}},
    };
    for (const Case& c : cases) {
        ipstream in(c.bytes.data(), c.bytes.size());
        GString text("old");
        in >> text;
        EXPECT_FALSE(in.good()) << c.label;
        EXPECT_STREQ(text.str, "") << c.label;
    }
    // A track claiming 4 billion keys with one key of data.
    Bytes track = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ipstream in(track.data(), track.size());
    Owner owner;
    GDoubleAnimationTrack read(owner);
    in >> read;
    EXPECT_FALSE(in.good());
    // The first key could be read whole, but keys read before the failure must not stay in the
    // track.
    EXPECT_EQ(read.key_count(), 0u);
    // Sizes that overflow fail instead of wrapping.
    uint8_t one = 1;
    // Twice the largest size_t wraps to that maximum minus 1, so the bare product cannot be used
    // to judge the size.
    ipstream overflow(&one, 1);
    overflow.readBytes(&one, std::numeric_limits<size_t>::max(), 2);
    EXPECT_FALSE(overflow.good());
    opstream writer;
    // The refusal has to come before any copying, since the source is a single byte.
    writer.writeBytes(&one, std::numeric_limits<size_t>::max(), 2);
    EXPECT_FALSE(writer.good());
    EXPECT_TRUE(writer.bytes().empty());
}

TEST(GStreamTest, ItemsReadInPiecesFollowTheData) {
    // 3 items stored, 10 million claimed: the read fails with nothing kept.
    opstream out;
    const uint32_t items[3] = {1, 2, 3};
    // The arguments are item size and then count, here 4 * 3 = 12 bytes.
    out.writeBytes(items, 4, 3);
    ipstream in(out.bytes().data(), out.bytes().size());
    std::vector<uint32_t> read;
    EXPECT_FALSE(in.ReadItems(read, 10'000'000));
    EXPECT_TRUE(read.empty());

    // A second stream is needed, because the first one stays failed.
    ipstream again(out.bytes().data(), out.bytes().size());
    EXPECT_TRUE(again.ReadItems(read, 3));
    EXPECT_EQ(read, (std::vector<uint32_t>{1, 2, 3}));
}

TEST(GStreamTest, FileStreamsRoundTripThroughThePathMapping) {
    // A plain TEST has no HostTest fixture, so the state is reset by hand, before the folder maps
    // its drive letter.
    HostResetStateForTesting();
    HostTestFolder folder('T');
    folder.MakeFolder("Projects");
    {
        // The inner scope destroys the writer before the same file is opened for reading.
        opstream out("T:\\Projects\\Scene.bin");
        ASSERT_TRUE(out.good());
        out.writeDWord(7);
        out << GString("kept") << 0.25;
    }
    // Drive, folder and file name all differ in case from what was written and must still find the
    // file.
    ipstream in("t:\\PROJECTS\\scene.bin");
    ASSERT_TRUE(in.good());
    EXPECT_EQ(in.readDWord(), 7u);
    GString text;
    double value = 0.0;
    in >> text >> value;
    EXPECT_STREQ(text.str, "kept");
    EXPECT_EQ(value, 0.25);
    EXPECT_TRUE(in.good());
    // Reading up to the last byte is no failure; only this read beyond it clears good().
    EXPECT_EQ(in.readByte(), 0);  // the end
    EXPECT_FALSE(in.good());

    EXPECT_FALSE(ipstream("T:\\Projects\\Missing.bin").good());
    opstream refused("T:\\Missing Folder\\Scene.bin");
    EXPECT_FALSE(refused.good());
    refused.writeDWord(1);  // dropped, no crash
}

}  // namespace
