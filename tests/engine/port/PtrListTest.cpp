/*
 * Tests the pointer list's growth, positions, removals, searches, copies, failed allocations and
 * iteration by comparing lists with short strings. Fill turns a string into elements that are
 * addresses inside one static array, the test runs list operations, and Letters turns the result
 * back into a string, so a lost or misplaced element shows as a readable mismatch. Several tests
 * also look at data, front, count and capacity directly, because where the storage lies matters as
 * much as the order. The fixture keeps a port state scope around each test body, and the memory
 * tests read process-wide error and out-of-memory state.
 */
#include "engine/port/PortStateTesting.h"
#include "engine/port/PtrList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/port/DynArray.h"
#include "engine/port/MemoryManager.h"
#include "engine/port/PortState.h"

namespace {

// Distinct element pointers that print as letters.
char gItems[26];
// Takes 'a' to 'z', since the letter becomes an offset into 26 slots: 'c' gives &gItems[2]. The
// address serves as the element's identity, and the tests never read the byte behind it.
void* Item(char letter) { return &gItems[letter - 'a']; }

// Walks positions 1 to count and reverses Item by pointer subtraction, so gItems + 2 prints as
// 'c'. A null element prints as '0', which keeps a hole visible.
std::string Letters(const PtrList& list) {
    std::string s;
    for (int32_t i = 1; i <= list.count; ++i) {
        void* e = list.GetAt(i);
        s += e ? static_cast<char>('a' + (static_cast<char*>(e) - gItems)) : '0';
    }
    return s;
}

void Fill(PtrList& list, const std::string& letters) {
    for (char c : letters) list.Append(c == '0' ? nullptr : Item(c));
}

int32_t AnswerGiveUp(void*, size_t, void*) { return kGrowHookGiveUp; }

class PtrListTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture per test, and lists local to a test body are destroyed
    // before this member, so their storage is released while the scope still exists.
    PortStateScope scope_;
};

TEST_F(PtrListTest, GrowthSteps) {
    // capacity + capacity / 16 + 10 from an empty list.
    const int32_t expected[] = {10, 20, 31, 42, 54, 67, 81, 96, 112, 129};
    PtrList list;
    EXPECT_EQ(list.data, nullptr);
    std::vector<int32_t> seen;
    // One element past 129 shows that the last expected capacity fills up before the next step:
    // 129 + 129 / 16 + 10 = 147.
    for (int i = 0; i < 129 + 1; ++i) {
        ASSERT_TRUE(list.Append(Item(static_cast<char>('a' + i % 26))));
        if (seen.empty() || seen.back() != list.capacity) seen.push_back(list.capacity);
    }
    seen.pop_back();  // the 130th element started the next step
    EXPECT_EQ(seen, std::vector<int32_t>(std::begin(expected), std::end(expected)));
    EXPECT_EQ(list.count, 130);
    for (int i = 0; i < 130; ++i) ASSERT_EQ(list.GetAt(i + 1), Item(static_cast<char>('a' + i % 26)));
    EXPECT_TRUE(MemoryManager::IsManagedBlock(list.data));
}

// Positions 1 to count + 1 are accepted, the last one appending: with three elements 4 works and 5
// is refused. A refusal leaves the list as it was.
TEST_F(PtrListTest, InsertPositionsAreOneBased) {
    struct Case {
        const char* label;
        int32_t position;
        bool inserted;
        const char* result;
    };
    const Case cases[] = {
        {"front", 1, true, "xabc"}, {"middle", 2, true, "axbc"}, {"end", 4, true, "abcx"},
        {"zero", 0, false, "abc"},   {"past end", 5, false, "abc"}, {"negative", -1, false, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PtrList list;
        Fill(list, "abc");
        EXPECT_EQ(list.InsertAt(c.position, Item('x')), c.inserted);
        EXPECT_EQ(Letters(list), c.result);
    }
}

// The index is the number of elements that stay in front of the new one, so it is one less than
// the InsertAt position with the same effect.
TEST_F(PtrListTest, InsertAfterTakesAZeroBasedIndex) {
    struct Case {
        int32_t index;
        const char* result;
    };
    const Case cases[] = {{0, "xabc"}, {1, "axbc"}, {3, "abcx"}, {4, "abc"}, {-1, "abc"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        PtrList list;
        Fill(list, "abc");
        list.InsertAfter(c.index, Item('x'));
        EXPECT_EQ(Letters(list), c.result);
    }
}

// RemoveRange returns the number of elements left, hence the comparison with the length of the
// result string. A count that runs past the end is cut: 10 from position 4 of five removes two and
// returns 3.
TEST_F(PtrListTest, RemovalsAndTheirBounds) {
    struct Case {
        const char* label;
        int32_t position;
        int32_t n;
        const char* result;
    };
    const Case cases[] = {
        {"middle pair", 2, 2, "ade"},     {"tail cut to the list", 4, 10, "abc"},
        {"whole list", 1, 5, ""},         {"position 0", 0, 1, "abcde"},
        {"past the end", 6, 1, "abcde"},  {"nothing", 2, 0, "abcde"},
        {"negative count", 2, -3, "abcde"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PtrList list;
        Fill(list, "abcde");
        EXPECT_EQ(list.RemoveRange(c.position, c.n), static_cast<int32_t>(std::string(c.result).size()));
        EXPECT_EQ(Letters(list), c.result);
        // This also holds for the range starting at position 1, so RemoveRange does not advance
        // data the way RemoveAt and PopFront do in the gap test below.
        EXPECT_EQ(list.capacity, 10) << "removal never shrinks the storage";
    }

    PtrList list;
    Fill(list, "abcb");
    list.RemoveAt(0);
    list.RemoveAt(5);
    EXPECT_EQ(Letters(list), "abcb");
    // The 3 is not the position of the removed 'b', which was 2; it equals the count left. An
    // element that is not held gives count + 1 instead, which is 1 for an empty list.
    EXPECT_EQ(list.Remove(Item('b')), 3) << "the first occurrence";
    EXPECT_EQ(Letters(list), "acb");
    EXPECT_EQ(list.Remove(Item('z')), 4) << "not held: count + 1";
    EXPECT_EQ(list.PopFront(), Item('a'));
    EXPECT_EQ(list.PopBack(), Item('b'));
    EXPECT_EQ(Letters(list), "c");
    PtrList empty;
    EXPECT_EQ(empty.Remove(Item('a')), 1);
    EXPECT_EQ(empty.PopFront(), nullptr);
    EXPECT_EQ(empty.PopBack(), nullptr);
}

// When few elements lie before the removed one, they move up and data advances. front rises and
// capacity falls by the same amount, so their sum stays the size of the block, here 2 + 8 = 10.
TEST_F(PtrListTest, RemovalNearTheFrontLeavesAGapThatGrowthTakesBack) {
    PtrList list;
    Fill(list, "abcdefghij");  // full at capacity 10
    void** storage = list.data;
    list.RemoveAt(2);      // one element before it moves up
    EXPECT_EQ(list.PopFront(), Item('a'));
    list.RemoveAt(7);      // 'i': the one after it moves down
    EXPECT_EQ(Letters(list), "cdefghj");
    EXPECT_EQ(list.data, storage + 2);
    EXPECT_EQ(list.front, 2);
    EXPECT_EQ(list.capacity, 8) << "the slots from the first element on";
    // The eighth element fills the storage; the ninth finds a gap below a
    // growth step and gets new storage sized from the whole old one
    // (10 + 10 / 16 + 10), as a list without a gap would.
    EXPECT_TRUE(list.Append(Item('x')));
    EXPECT_TRUE(list.Append(Item('y')));
    EXPECT_EQ(Letters(list), "cdefghjxy");
    EXPECT_EQ(list.front, 0);
    EXPECT_EQ(list.capacity, 20);

    // A list used as a queue: its storage stays bounded by its count.
    PtrList queue;
    Fill(queue, "abcdefghijklmnopqrstuvwxyz");
    // PopFront runs first, so Push adds to 25 elements and returns the new count, 26. These pops
    // keep opening slots at the front, and growth must reclaim them or the storage would keep
    // getting larger.
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(queue.Push(queue.PopFront()), 26);
    EXPECT_EQ(Letters(queue), "mnopqrstuvwxyzabcdefghijkl");  // turned by 1000 % 26 = 12
    EXPECT_LE(queue.capacity + queue.front, 2 * 26 + 10);

    // Every path that reallocates, and Free, starts from the storage itself.
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        PtrList l;
        Fill(l, "abcde");
        // Leaves front at 1 and capacity at 9, with data one slot inside its block. data is then
        // not the address that was allocated, so reallocating or freeing has to step back by
        // front.
        l.RemoveAt(1);
        PtrList more;
        Fill(more, "uvwxyz");
        // InsertRange needs 10 slots: more than the 9 from data on.
        const bool done = which == 0 ? l.SetCapacity(30) : which == 1 ? l.InsertRange(more, 1, 6, 5) : l.Grow();
        EXPECT_TRUE(done);
        EXPECT_EQ(l.front, 0);
        EXPECT_TRUE(MemoryManager::IsManagedBlock(l.data));
        EXPECT_EQ(Letters(l), which == 1 ? "bcdeuvwxyz" : "bcde");
        // Opens a gap again, because the reallocation above reset front to 0 and Free is meant to
        // be tried with one.
        l.RemoveAt(1);
        l.Free();
        EXPECT_EQ(l.front, 0);
    }
    EXPECT_EQ(GetPortProcessState().memory.errorHookCalls, 0u);
}

// Results are one-based from the front whichever end is nearer: 'e' in "abcdef" gives 5, not 2.
// The value 0 means not held.
TEST_F(PtrListTest, PositionFromEndsFindsFromTheNearerEnd) {
    struct Case {
        const char* label;
        const char* letters;
        char wanted;
        int32_t position;
    };
    const Case cases[] = {
        {"first", "abcde", 'a', 1},  {"last", "abcde", 'e', 5},         {"second", "abcde", 'b', 2},
        {"middle", "abcde", 'c', 3}, {"next to last", "abcdef", 'e', 5}, {"not held", "abcde", 'z', 0},
        {"empty", "", 'a', 0},       {"only", "a", 'a', 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PtrList list;
        Fill(list, c.letters);
        EXPECT_EQ(list.PositionFromEnds(Item(c.wanted)), c.position);
    }
}

// arg counts the calls, so a test can check how far a search went as well as what it found. e must
// be an address from Item.
uint8_t IsVowel(void* e, void* arg) {
    auto* tally = static_cast<int*>(arg);
    ++*tally;
    char c = static_cast<char>('a' + (static_cast<char*>(e) - gItems));
    return std::string("aeiou").find(c) != std::string::npos;
}

TEST_F(PtrListTest, PredicateRemovalAndWalks) {
    PtrList list;
    Fill(list, "abecido");
    int calls = 0;
    list.RemoveFirstIf(IsVowel, &calls);
    EXPECT_EQ(Letters(list), "becido");
    EXPECT_EQ(calls, 1);
    calls = 0;
    list.RemoveIf(IsVowel, &calls);
    EXPECT_EQ(Letters(list), "bcd");
    EXPECT_EQ(calls, 6) << "every element is tested once";

    calls = 0;
    EXPECT_EQ(list.FindFirstArg(IsVowel, &calls), nullptr);
    EXPECT_EQ(calls, 3);

    std::string visited;
    auto record = [](void* e, void* arg) {
        *static_cast<std::string*>(arg) += static_cast<char>('a' + (static_cast<char*>(e) - gItems));
    };
    EXPECT_EQ(list.ForEachArg(record, &visited), 3);
    EXPECT_EQ(visited, "bcd");

    int removedWith = 0;
    // The callback gets no user argument, and a lambda without captures can reach a static but not
    // a local, so the tally goes through this pointer. Position 9 triggers no call.
    static int* counter = nullptr;
    counter = &removedWith;
    list.RemoveAtWith([](void*) { ++*counter; }, 2);
    list.RemoveAtWith([](void*) { ++*counter; }, 9);
    EXPECT_EQ(Letters(list), "bd");
    EXPECT_EQ(removedWith, 1);
}

// Reads outside the range give null and writes there are dropped. Searches return one-based
// positions, which leaves 0 free to mean not held.
TEST_F(PtrListTest, AccessorsOutsideTheRange) {
    PtrList list;
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_EQ(list.Last(), nullptr);
    EXPECT_EQ(list.GetAt(1), nullptr);
    EXPECT_EQ(list.IndexOf(Item('a')), 0);
    Fill(list, "abc");
    EXPECT_EQ(list.First(), Item('a'));
    EXPECT_EQ(list.Last(), Item('c'));
    EXPECT_EQ(list.GetAt(0), nullptr);
    EXPECT_EQ(list.GetAt(4), nullptr);
    EXPECT_EQ(list.Find(Item('c')), 3);
    list.SetAt(2, Item('x'));
    list.SetAt(0, Item('y'));
    list.SetAt(4, Item('y'));
    EXPECT_EQ(Letters(list), "axc");
}

TEST_F(PtrListTest, RangesCopiesAndMaps) {
    PtrList source;
    Fill(source, "abcdef");
    PtrList target;
    Fill(target, "xyz");
    ASSERT_TRUE(target.InsertRange(source, 2, 3, 2));
    EXPECT_EQ(Letters(target), "xbcdyz");
    EXPECT_EQ(target.capacity, 10) << "room enough: no reallocation";

    struct Case {
        const char* label;
        int32_t sourcePosition;
        int32_t n;
        int32_t targetPosition;
    };
    // The source and the target both hold six elements, so 5 with a count of 3 runs past the
    // source, and target position 8 is one beyond the append position 7.
    const Case refused[] = {
        {"source range past the end", 5, 3, 1}, {"source position 0", 0, 2, 1},
        {"target past the end", 1, 2, 8},        {"negative count", 1, -2, 1},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(target.InsertRange(source, c.sourcePosition, c.n, c.targetPosition));
        EXPECT_EQ(Letters(target), "xbcdyz");
    }

    // Source and target share storage that must grow while the tail moves up, so the copy has to
    // use the old contents: "xbc", then "xbcdyz", then "dyz".
    ASSERT_TRUE(target.InsertRange(target, 1, 6, 4)) << "a list into itself";
    EXPECT_EQ(Letters(target), "xbcxbcdyzdyz");
    EXPECT_EQ(target.capacity, 12) << "grown to exactly count + n";

    PtrList copy = source.Clone();
    EXPECT_EQ(Letters(copy), "abcdef");
    EXPECT_EQ(copy.capacity, 6);
    EXPECT_NE(copy.data, source.data);

    PtrList mapped = source.Map([](void* e) -> void* { return static_cast<char*>(e) + 1; });
    EXPECT_EQ(Letters(mapped), "bcdefg");

    PtrList moved(std::move(copy));
    EXPECT_EQ(Letters(moved), "abcdef");
    EXPECT_EQ(copy.data, nullptr);
    EXPECT_EQ(copy.count, 0);
}

TEST_F(PtrListTest, SetCapacityFreeAndDeleteAll) {
    PtrList list;
    Fill(list, "abc");
    ASSERT_EQ(list.capacity, 10);
    // A request equal to the count succeeds without changing the storage, whereas 5 shrinks it.
    EXPECT_TRUE(list.SetCapacity(3));
    EXPECT_EQ(list.capacity, 10) << "not above the count: unchanged";
    EXPECT_TRUE(list.SetCapacity(5));
    EXPECT_EQ(list.capacity, 5) << "shrinks to exactly n";
    EXPECT_TRUE(list.SetCapacity(40));
    EXPECT_EQ(list.capacity, 40);
    EXPECT_EQ(Letters(list), "abc");

    // Static because DeleteAll passes its callback just the element; cleared because it outlives a
    // repeated run of the test.
    static std::string deleted;
    deleted.clear();
    list.DeleteAll([](void* e) { deleted += static_cast<char>('a' + (static_cast<char*>(e) - gItems)); });
    EXPECT_EQ(deleted, "abc");
    EXPECT_EQ(list.data, nullptr);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.capacity, 0);

    Fill(list, "ab");
    list.Free();
    EXPECT_EQ(list.data, nullptr);
    EXPECT_EQ(list.capacity, 0);
    EXPECT_EQ(GetPortProcessState().memory.errorHookCalls, 0u);
}

TEST_F(PtrListTest, GrowthFailureLeavesTheListIntactAndSetsTheFlag) {
    PtrList list;
    Fill(list, "abcdefghij");  // full at capacity 10
    void** storage = list.data;
    // Set after Fill, which still needs memory. Each case below needs more than ten slots and so
    // must try to allocate.
    MemoryManager::SetGrowHook(AnswerGiveUp, nullptr);  // no new page can be had

    struct Case {
        const char* label;
        // Push returns the new count, so its case compares with 11 to turn a success into true
        // like the others.
        bool (*insert)(PtrList&);
    };
    const Case cases[] = {
        {"InsertAt", [](PtrList& l) { return l.InsertAt(3, Item('x')); }},
        {"Append", [](PtrList& l) { return l.Append(Item('x')); }},
        {"Push", [](PtrList& l) { return l.Push(Item('x')) == 11; }},
        {"InsertAfter", [](PtrList& l) { return l.InsertAfter(0, Item('x')); }},
        {"InsertRange", [](PtrList& l) { return l.InsertRange(l, 1, 2, 1); }},
        {"SetCapacity", [](PtrList& l) { return l.SetCapacity(30); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Cleared per case, so that a flag left by the previous failure cannot satisfy the check
        // below.
        OutOfMemoryFlag() = 0;
        EXPECT_FALSE(c.insert(list));
        EXPECT_EQ(OutOfMemoryFlag(), 1);
        EXPECT_EQ(Letters(list), "abcdefghij");
        EXPECT_EQ(list.capacity, 10);
        EXPECT_EQ(list.data, storage);
    }
    MemoryManager::SetGrowHook(nullptr, nullptr);
    OutOfMemoryFlag() = 0;
    EXPECT_TRUE(list.Append(Item('k')));
    EXPECT_EQ(Letters(list), "abcdefghijk");
    EXPECT_EQ(list.capacity, 20);
}

TEST_F(PtrListTest, IteratorWalksBothWaysAndFromAStartElement) {
    PtrList list;
    Fill(list, "abcd");
    struct Case {
        const char* label;
        const PtrList* list;
        uint8_t backwards;
        void* start;
        const char* walk;  // First, then Next while valid
    };
    PtrList empty;
    const Case cases[] = {
        {"forwards", &list, 0, nullptr, "abcd"},
        {"backwards", &list, 1, nullptr, "dcba"},
        {"forwards from c", &list, 0, Item('c'), "cd"},
        {"backwards from b", &list, 1, Item('b'), "ba"},
        {"start not held", &list, 0, Item('z'), ""},
        {"null list", nullptr, 0, nullptr, ""},
        {"empty list", &empty, 1, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PtrListIterator it(c.list, c.backwards, c.start);
        std::string walk;
        // IsValid ends the walk, so whatever First returns for a null or empty list does not reach
        // the pointer subtraction.
        for (void* e = it.First(); it.IsValid(); e = it.Next()) {
            walk += static_cast<char>('a' + (static_cast<char*>(e) - gItems));
        }
        EXPECT_EQ(walk, c.walk);
    }

    PtrListIterator forwards(&list, 0, nullptr);
    // The null result ends this loop, which works because the list holds no null elements.
    // Position then rests at count + 1, or at 0 for the backward walk.
    while (forwards.Next()) {
    }
    EXPECT_EQ(forwards.Position(), 5);
    EXPECT_EQ(forwards.Next(), nullptr);
    EXPECT_EQ(forwards.Position(), 5) << "past the end stays just past the end";
    PtrListIterator backwards(&list, 1, nullptr);
    while (backwards.Next()) {
    }
    EXPECT_EQ(backwards.Position(), 0);
    EXPECT_EQ(backwards.Next(), nullptr);
    EXPECT_EQ(backwards.Position(), 0);
}

}  // namespace
