#include "engine/fileio/KeywordReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/FixedField.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/OpenSceneStream.h"
#include "engine/port/DynArray.h"
#include "tests/engine/fileio/SceneTextTestSupport.h"

namespace {

// What the handlers saw, in order.
std::string g_log;

// "a": one token argument.
void* ReadA(FileStream* stream, KeywordReader*, const char* keyword, const char*, void*) {
    char token[64] = {};
    stream->ReadToken(token, sizeof token);
    g_log += std::string(keyword) + "(" + token + ")";
    return nullptr;
}

// "n": named; makes an object the first time, logs whether it got one back.
int g_made = 0;
void* ReadNamed(FileStream* stream, KeywordReader*, const char*, const char* name, void* cached) {
    SkipBlock(stream);
    g_log += std::string("n[") + name + (cached ? "]=cached" : "]=new");
    if (cached) return cached;
    return reinterpret_cast<void*>(static_cast<intptr_t>(++g_made));
}

// "oom": sets the engine's failure flag.
void* ReadOom(FileStream*, KeywordReader*, const char*, const char*, void*) {
    g_log += "oom";
    OutOfMemoryFlag() = 1;
    return nullptr;
}

// "throw": what a failed allocation of code above the engine (a host's
// message sink, say) does in the middle of a read.
void* ReadThrow(FileStream*, KeywordReader*, const char*, const char*, void*) {
    g_log += "throw";
    throw std::bad_alloc();
}

// "sub": a nested block read by a reader of its own that knows "a" and
// "sub", as the handlers of the scene's blocks read theirs.
void* ReadSub(FileStream* stream, KeywordReader*, const char*, const char*, void*) {
    KeywordReader nested;
    nested.AddKeyword("a", ReadA, 0);
    nested.AddKeyword("sub", ReadSub, 0);
    g_log += "<";
    nested.ReadBlock(stream);
    g_log += ">";
    return nullptr;
}

// "vertex": named; returns a DynArray that the reader's cache owns.
void* ReadVertexArray(FileStream*, KeywordReader*, const char*, const char*, void*) {
    return DynArray::Create(4, 12, 0);
}

class KeywordReaderTest : public SceneTextTest {
protected:
    void SetUp() override {
        SceneTextTest::SetUp();
        g_log.clear();
        g_made = 0;
        reader_ = std::make_unique<KeywordReader>();
        ASSERT_TRUE(reader_->IsValid());
        reader_->AddKeyword("a", ReadA, 0);
        reader_->AddKeyword("n", ReadNamed, 1);
        reader_->AddKeyword("oom", ReadOom, 0);
        reader_->AddKeyword("throw", ReadThrow, 0);
        reader_->AddKeyword("vertex", ReadVertexArray, 1);
        reader_->AddKeyword("sub", ReadSub, 0);
    }
    void TearDown() override {
        reader_.reset();  // before the port state goes
        OutOfMemoryFlag() = 0;
        SceneTextTest::TearDown();
    }
    // Reads one block of text; returns the log. ended_ tells whether the
    // stream noted input that ended inside a block.
    std::string Read(const std::string& text) {
        g_log.clear();
        StreamPtr s = Over(text);
        reader_->ReadBlock(s.get());
        ended_ = s->EndedInsideBlock();
        return g_log;
    }
    std::unique_ptr<KeywordReader> reader_;
    bool ended_ = false;
};

TEST_F(KeywordReaderTest, BlockGrammar) {
    struct Case {
        const char* label;
        const char* text;
        const char* log;
        size_t messages;
        bool ended;  // the input ended inside a block
    };
    const Case cases[] = {
        {"plain keyword", "{ a 1 }", "a(1)", 0, false},
        {"hash comment", "{\n# a 1\na 2\n}", "a(2)", 0, false},
        {"hash glued", "{\n#a 1\na 2\n}", "a(2)", 0, false},
        {"slashes comment", "{\n// a 1\na 2\n}", "a(2)", 0, false},
        {"slashes with text", "{\n//x a 1\na 2\n}", "a(2)", 0, false},
        {"lone slash is a keyword", "{\n/ a 1\n}", "a(1)", 0, false},
        {"unregistered with arguments", "{ zzz 5 6 a 1 }", "a(1)", 0, false},
        {"unregistered nested block", "{ zzz\n{ a 1 { a 2 } }\na 3 }", "a(3)", 0, false},
        {"ends inside the block", "{ a 1 a", "a(1)a()", 1, true},
        {"ends right after the opening brace", "{", "", 1, true},
        {"ends inside a skipped block", "{ zzz { a 1 { a 2", "", 1, true},
        {"the closing brace in a comment", "{ a 1\n# }", "a(1)", 1, true},
        {"nested blocks closed", "{ sub { a 1 sub { a 2 } } a 3 }", "<a(1)<a(2)>>a(3)", 0, false},
        {"ends three blocks deep: one report", "{ sub { a 1 sub { a 2", "<a(1)<a(2)>>", 1, true},
        {"ends after the inner blocks closed", "{ sub { sub { } }", "<<>>", 1, true},
        {"only the first block", "{ a 1 } { a 2 }", "a(1)", 0, false},
        {"blanks after the block", "{ a 1 }\n\t \n", "a(1)", 0, false},
        {"a cut block after the block is not read", "{ a 1 } { a 2", "a(1)", 0, false},
        {"no opening brace", "a 1 }", "", 1, false},
        {"braces must stand alone", "{a 1 }", "", 1, false},
        {"empty input", "", "", 0, false},
        {"keywords are case-sensitive", "{ A 1 a 2 }", "a(2)", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        sink_.texts.clear();
        EXPECT_EQ(Read(c.text), c.log);
        ASSERT_EQ(sink_.texts.size(), c.messages);
        if (c.messages) {
            EXPECT_EQ(sink_.texts[0], "m39");
        }
        EXPECT_EQ(ended_, c.ended);
        EXPECT_EQ(reader_->reading, 0);
    }
}

// Blocks nested as deep as a hostile file likes, cut at the innermost: the
// skip stops at the end, and the cut is reported once.
TEST_F(KeywordReaderTest, ADeepCutIsReportedOnce) {
    std::string text = "{ a 1 zzz ";
    for (int i = 0; i < 200000; ++i) text += "{ ";
    EXPECT_EQ(Read(text), "a(1)");
    EXPECT_EQ(sink_.texts, std::vector<std::string>{"m39"});
    EXPECT_TRUE(ended_);
}

TEST_F(KeywordReaderTest, NamedBlocksMeetTheirCachedObject) {
    const std::string longName(200, 'x');
    const std::string text = "{\nn lHand\n{ }\nn rHand\n{ }\nn lHand\n{ }\nn " + longName + "\n{ }\nn " + longName +
                             "\n{ }\nn \"lHand\"\n{ }\n}";
    const std::string cut(kCacheNameBytes - 1, 'x');
    EXPECT_EQ(Read(text), "n[lHand]=newn[rHand]=newn[lHand]=cachedn[" + cut + "]=newn[" + cut +
                              "]=cachedn[lHand]=cached");
    EXPECT_EQ(reader_->LookupCache("n", "lHand"), reinterpret_cast<void*>(1));
    EXPECT_EQ(reader_->LookupCache("n", longName.c_str()), reinterpret_cast<void*>(3));
    EXPECT_EQ(reader_->LookupCache("n", "LHAND"), nullptr);
    EXPECT_EQ(reader_->LookupCache("a", "lHand"), nullptr);
    EXPECT_EQ(reader_->FindKeyword("n")->cacheCount, 3);
}

// Many names cached under two keywords, some cached again: every lookup
// finds the name's first object under its own keyword, however far the index
// has grown.
TEST_F(KeywordReaderTest, ManyCachedNamesKeepTheirFirstObject) {
    KeywordReader reader;
    ASSERT_EQ(reader.AddKeyword("n", ReadNamed, 1), 1);
    ASSERT_EQ(reader.AddKeyword("m", ReadNamed, 1), 1);
    constexpr int kNames = 5000;
    auto object = [](int value) { return reinterpret_cast<void*>(static_cast<uintptr_t>(value)); };
    for (int i = 0; i < kNames; ++i) {
        const std::string name = "x" + std::to_string(i);
        ASSERT_EQ(reader.AddCacheEntry(reader.FindKeyword("n"), name.c_str(), object(i + 1)), 1);
        ASSERT_EQ(reader.AddCacheEntry(reader.FindKeyword("m"), name.c_str(), object(i + 100001)), 1);
    }
    for (int i = 0; i < kNames; i += 3)
        ASSERT_EQ(reader.AddCacheEntry(reader.FindKeyword("n"), ("x" + std::to_string(i)).c_str(), object(7)), 1);
    EXPECT_EQ(reader.FindKeyword("n")->cacheCount, kNames + (kNames + 2) / 3);
    for (int i = 0; i < kNames; ++i) {
        const std::string name = "x" + std::to_string(i);
        ASSERT_EQ(reader.LookupCache("n", name.c_str()), object(i + 1)) << name;
        ASSERT_EQ(reader.LookupCache("m", name.c_str()), object(i + 100001)) << name;
    }
    EXPECT_EQ(reader.LookupCache("n", "x5000"), nullptr);
    EXPECT_EQ(reader.LookupCache("n", "x"), nullptr);
    EXPECT_EQ(reader.LookupCache("n", ""), nullptr);
}

// Past the keywords the reader indexes in place: every keyword is still
// found, and at the position of its first registration.
TEST_F(KeywordReaderTest, ManyKeywordsKeepTheirFirstRegistration) {
    KeywordReader reader;
    constexpr int kCount = 500;
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(reader.AddKeyword(("k" + std::to_string(i)).c_str(), ReadA, 0), 1);
    for (int i = 0; i < kCount; i += 7) ASSERT_EQ(reader.AddKeyword(("k" + std::to_string(i)).c_str(), ReadOom, 0), 1);
    for (int i = 0; i < kCount; ++i) {
        const KeywordEntry* entry = reader.FindKeyword(("k" + std::to_string(i)).c_str());
        ASSERT_NE(entry, nullptr) << i;
        EXPECT_EQ(entry - reader.entries, i);
    }
    EXPECT_EQ(reader.FindKeyword("k"), nullptr);
    EXPECT_EQ(reader.FindKeyword("k500"), nullptr);
    EXPECT_EQ(reader.FindKeyword(""), nullptr);
}

// A reader made from a table, or given one, reads as one whose keywords were
// registered one by one: the first of a repeated keyword wins, named entries
// cache, and more keywords can follow.
TEST_F(KeywordReaderTest, TablesRegisterAsOneByOne) {
    const KeywordRegistration rows[] = {{"a", ReadA}, {"n", ReadNamed, 1}, {"a", ReadOom}};
    const KeywordTable table(rows, 3);
    EXPECT_EQ(table.Count(), 3);
    KeywordReader fromTable(table);
    KeywordReader added;
    ASSERT_EQ(added.AddKeyword("z", ReadA, 0), 1);
    ASSERT_EQ(added.AddKeywords(table), 1);
    for (KeywordReader* reader : {&fromTable, &added}) {
        ASSERT_TRUE(reader->IsValid());
        g_log.clear();
        g_made = 0;
        StreamPtr s = Over("{ a 1 n x\n{ }\nn x\n{ }\nb 2 }");
        reader->ReadBlock(s.get());
        EXPECT_EQ(g_log, "a(1)n[x]=newn[x]=cached");
        EXPECT_EQ(reader->LookupCache("n", "x"), reinterpret_cast<void*>(1));
        ASSERT_EQ(reader->AddKeyword("b", ReadA, 0), 1);
        g_log.clear();
        s = Over("{ b 3 a 4 }");
        reader->ReadBlock(s.get());
        EXPECT_EQ(g_log, "b(3)a(4)");
    }
    EXPECT_EQ(fromTable.entryCount, 4);
    EXPECT_EQ(added.entryCount, 5);
    // The table itself is untouched by what its readers cached.
    KeywordReader fresh(table);
    EXPECT_EQ(fresh.LookupCache("n", "x"), nullptr);
    EXPECT_EQ(fresh.FindKeyword("n")->cacheCount, 0);
}

TEST_F(KeywordReaderTest, RegistrationAndNames) {
    const std::string longKeyword(100, 'k');
    ASSERT_EQ(reader_->AddKeyword(longKeyword.c_str(), ReadA, 0), 1);
    EXPECT_NE(reader_->FindKeyword(std::string(63, 'k').c_str()), nullptr);
    EXPECT_EQ(reader_->FindKeyword(longKeyword.c_str()), nullptr);
    // The first registration of a keyword wins.
    ASSERT_EQ(reader_->AddKeyword("a", ReadOom, 0), 1);
    EXPECT_EQ(Read("{ a 1 }"), "a(1)");
    EXPECT_EQ(reader_->AddCacheEntry(reader_->FindKeyword("a"), "x", this), 0);  // not named
    EXPECT_EQ(reader_->AddCacheEntry(nullptr, "x", this), 0);
    reader_->SetName(std::string(300, 'b').c_str());
    EXPECT_EQ(std::strlen(reader_->name), static_cast<size_t>(kReaderNameBytes - 1));
}

TEST_F(KeywordReaderTest, VertexObjectsBelongToTheCache) {
    EXPECT_EQ(Read("{ vertex v1\nvertex v2\n}"), "");
    EXPECT_TRUE(DynArray::IsValid(reader_->LookupCache("vertex", "v2")));
    reader_->ClearCache("vertex");
    EXPECT_EQ(reader_->LookupCache("vertex", "v2"), nullptr);
    EXPECT_EQ(Read("{ vertex v3\n}"), "");  // freed with the reader (the sanitizer pass checks)
}

TEST_F(KeywordReaderTest, FailureFlagUnwindsTheRead) {
    EXPECT_EQ(Read("{ a 1 oom a 2 }"), "a(1)oom");
    EXPECT_EQ(reader_->reading, 1);  // left as it was when the flag stopped the read
    OutOfMemoryFlag() = 0;
    // Inside an include the enclosing block stops too.
    PutVoriz("inner.txt", "{ oom a 3 }");
    reader_->reading = 0;
    EXPECT_EQ(Read("{ readScript :inner.txt\na 4 }"), "oom");
}

TEST_F(KeywordReaderTest, IncludesReadWithTheSameReader) {
    PutVoriz("Scripts/inner.txt", "{\na 2\nreadScript :Scripts:deepest.txt\nn shared\n{ }\na 3\n}");
    PutVoriz("Scripts/deepest.txt", "{ a deep }");
    GetFileIoState().CurrentResourceFile.reference = 7;
    StreamPtr s = Over("{\nn shared\n{ }\na 1\nreadScript :Scripts:inner.txt\na 4\n}");
    CopyToField(GetFileIoState().CurrentResourceFile.path, "outer");
    g_log.clear();
    reader_->ReadBlock(s.get());
    EXPECT_EQ(g_log, "n[shared]=newa(1)a(2)a(deep)n[shared]=cacheda(3)a(4)");
    EXPECT_STREQ(GetFileIoState().CurrentResourceFile.path, "outer");
    EXPECT_EQ(GetFileIoState().CurrentResourceFile.reference, 7);
    EXPECT_EQ(GetFileIoState().includeDepth, 0);
    EXPECT_EQ(GetFileIoState().includeChain, nullptr);
    EXPECT_TRUE(sink_.texts.empty());
}

// An exception two includes down unwinds every include: the chain, its
// depth, the version and the resource file are as before the read (the
// chain held the address of a record on the unwound stack), the included
// streams are closed, and the same include reads as before afterwards.
TEST_F(KeywordReaderTest, AnExceptionInAnIncludeLeavesTheChainAsItWas) {
    PutVoriz("outer.txt", "{ a o readScript :inner.txt\na after }");
    PutVoriz("inner.txt", "{ a i throw a never }");
    FileIoState& io = GetFileIoState();
    io.SceneFileVersion = 4.0f;
    io.CurrentResourceFile.reference = 7;
    CopyToField(io.CurrentResourceFile.path, "scene");
    g_log.clear();
    EXPECT_THROW(Read("{ a 1 readScript :outer.txt\na 2 }"), std::bad_alloc);
    EXPECT_EQ(g_log, "a(1)a(o)a(i)throw");
    EXPECT_EQ(io.includeDepth, 0);
    EXPECT_EQ(io.includeChain, nullptr);
    EXPECT_EQ(io.SceneFileVersion, 4.0f);
    EXPECT_EQ(io.CurrentResourceFile.reference, 7);
    EXPECT_STREQ(io.CurrentResourceFile.path, "scene");

    PutVoriz("inner.txt", "{ a i }");
    EXPECT_EQ(Read("{ readScript :outer.txt\na 2 }"), "a(o)a(i)a(after)a(2)");
    EXPECT_TRUE(sink_.texts.empty()) << "no include is taken for one already being read";
}

TEST_F(KeywordReaderTest, IncludesThatWouldNeverEndAreRefused) {
    struct Case {
        const char* label;
        const char* start;  // the file read first
        const char* log;
        const char* named;  // the include refused
    };
    PutVoriz("self.txt", "{ a s readScript :SELF.TXT\na t }");
    PutVoriz("ping.txt", "{ a ping readScript :pong.txt\n}");
    PutVoriz("pong.txt", "{ a pong readScript :ping.txt\n}");
    const Case cases[] = {
        {"itself, in other case", "self.txt", "a(s)a(t)", "SELF.TXT"},
        {"one up the chain", "ping.txt", "a(ping)a(pong)", "ping.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        sink_.texts.clear();
        g_log.clear();
        StreamPtr s(OpenSceneStream((std::string(":") + c.start).c_str(), 0, nullptr, 1));
        ASSERT_TRUE(s);
        reader_->ReadBlock(s.get());
        EXPECT_EQ(g_log, c.log);
        // Reported as an include that leads back into itself, naming it.
        ASSERT_EQ(sink_.texts.size(), 1u);
        EXPECT_EQ(sink_.texts[0], std::string("m") + std::to_string(kIncludeLoopMessage) + " T:\\Voriz\\" + c.named +
                                      " %d");
    }
    // A chain of distinct files ends at the depth limit.
    for (int i = 0; i < 40; ++i)
        PutVoriz("chain" + std::to_string(i) + ".txt",
                 "{ a " + std::to_string(i) + " readScript :chain" + std::to_string(i + 1) + ".txt\n}");
    sink_.texts.clear();
    g_log.clear();
    StreamPtr s(OpenSceneStream(":chain0.txt", 0, nullptr, 1));
    reader_->ReadBlock(s.get());
    std::string expected;
    for (int i = 0; i <= kMaxIncludeDepth; ++i) expected += "a(" + std::to_string(i) + ")";
    EXPECT_EQ(g_log, expected);
    ASSERT_EQ(sink_.texts.size(), 1u);
    EXPECT_EQ(sink_.texts[0].rfind("m38 ", 0), 0u) << "no loop: " << sink_.texts[0];
}

TEST_F(KeywordReaderTest, MissingIncludeIsReportedAndReadingGoesOn) {
    EXPECT_EQ(Read("{ a 1 readScript :nowhere:missing.txt\na 2 }"), "a(1)a(2)");
    ASSERT_EQ(sink_.texts.size(), 1u);
    EXPECT_EQ(sink_.texts[0], "m38 T:\\Voriz\\nowhere\\missing.txt %d");
}

// An included file cut short is reported as a cut; the including file is
// whole and reads on, as after an include that does not open.
TEST_F(KeywordReaderTest, ACutIncludeIsReportedAndReadingGoesOn) {
    PutVoriz("cut.txt", "{ a i sub { a j");
    EXPECT_EQ(Read("{ a 1 readScript :cut.txt\na 2 }"), "a(1)a(i)<a(j)>a(2)");
    EXPECT_EQ(sink_.texts, std::vector<std::string>{"m39"});
    EXPECT_FALSE(ended_);
}

TEST_F(KeywordReaderTest, SkipBlockStopsAtTheMatchingBrace) {
    struct Case {
        const char* label;
        const char* text;
        bool opened;  // SkipToBlockEnd: the "{" was read already
        const char* rest;
    };
    const Case cases[] = {
        {"words before the block", "presetMaterial x { a { b } c } next", false, " next"},
        {"ends inside", "x { a { b", false, ""},
        {"no block at all", "a b c", false, ""},
        {"opened already", "a { b } } next", true, " next"},
        {"opened, ends inside", "a { b", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        StreamPtr s = Over(c.text);
        if (c.opened) {
            SkipToBlockEnd(s.get());
        } else {
            SkipBlock(s.get());
        }
        char line[64] = {};
        s->ReadLine(line, sizeof line);
        EXPECT_STREQ(line, c.rest);
    }
}

}  // namespace
