/*
 * Checks ObjList, its iterator and the ListMembership index built beside it. Positions count from
 * 1, and 0 stands for "not held" or "no more". Make and Names turn a string into a list and back,
 * so the order after an operation can be compared as text. The list holds plain pointers and
 * compares them by address. ListMembership is told of changes through its Note calls, yet has to
 * answer as a walk of the list would even when a change was not reported.
 */
#include "engine/port/ObjList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/port/ListMembership.h"
#include "engine/port/PortState.h"
#include "engine/port/PortStateTesting.h"

namespace {

// Objects with a name, as engine lists hold them.
struct Named {
    char name;
};

Named gObjects[26] = {{'a'}, {'b'}, {'c'}, {'d'}, {'e'}, {'f'}, {'g'}, {'h'}, {'i'}, {'j'}, {'k'}, {'l'}, {'m'},
                      {'n'}, {'o'}, {'p'}, {'q'}, {'r'}, {'s'}, {'t'}, {'u'}, {'v'}, {'w'}, {'x'}, {'y'}, {'z'}};
// Takes 'a' to 'z' only, as the letter is the index into the table. The same letter gives the same
// address, so a repeated letter in Make is a true duplicate.
Named* Obj(char c) { return &gObjects[c - 'a']; }

// A null element is shown as '0', the same sign Make reads as null.
std::string Names(const ObjList& list) {
    std::string s;
    for (int32_t i = 1; i <= list.Count(); ++i) {
        auto* e = static_cast<Named*>(list.GetAt(i));
        s += e ? e->name : '0';
    }
    return s;
}

ObjList Make(const std::string& names) {
    ObjList list;
    for (char c : names) list.Append(c == '0' ? nullptr : Obj(c));
    return list;
}

// The scope lives in the fixture, so the lists in a test body are destroyed before it ends.
class ObjListTest : public ::testing::Test {
protected:
    PortStateScope scope_;
};

TEST_F(ObjListTest, EmptyList) {
    ObjList list;
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_EQ(list.Last(), nullptr);
    EXPECT_EQ(list.GetAt(1), nullptr);
    EXPECT_EQ(list.IndexOf(Obj('a')), 0);
    // The result is no success flag: 1 comes back although nothing was held.
    EXPECT_EQ(list.Remove(Obj('a')), 1);
    EXPECT_FALSE(list.Contains(Obj('a')));
    // A lambda without captures can still reach a static local, which is why the counters and logs
    // in these tests are static.
    static int calls = 0;
    list.ForEach([](void*) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(list.FindLast([](void*) -> uint8_t { return 1; }), nullptr);
}

TEST_F(ObjListTest, AppendingElevenGrowsTwice) {
    ObjList list;
    std::vector<int32_t> capacities;
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(list.Append(Obj(static_cast<char>('a' + i))), i + 1);
        capacities.push_back(list.capacity);
    }
    // Growth takes the old capacity plus a sixteenth of it plus 10: 0 becomes 10 at the first
    // append, and the eleventh gives 10 + 0 + 10 = 20.
    EXPECT_EQ(capacities.front(), 10);
    EXPECT_EQ(capacities[9], 10);
    EXPECT_EQ(capacities.back(), 20);
    EXPECT_EQ(list.AddItem(Obj('z')), 12);
}

TEST_F(ObjListTest, InsertionsTakeTheElementFirst) {
    ObjList list = Make("abc");
    list.InsertAt(Obj('x'), 2);
    EXPECT_EQ(Names(list), "axbc");
    list.Prepend(Obj('y'));
    EXPECT_EQ(Names(list), "yaxbc");
    // The new element comes first and the anchor second; swapping them would compile just as well.
    list.InsertAfter(Obj('z'), Obj('b'));
    EXPECT_EQ(Names(list), "yaxbzc");
    list.InsertAfter(Obj('q'), Obj('w'));
    EXPECT_EQ(Names(list), "qyaxbzc") << "an anchor not held puts the element first";
    list.SetAt(Obj('e'), 1);
    // Position 99 is past the end, so this call changes nothing and the list does not grow.
    list.SetAt(Obj('e'), 99);
    EXPECT_EQ(Names(list), "eyaxbzc");
    list.RemoveAt(2);
    EXPECT_EQ(Names(list), "eaxbzc");
}

TEST_F(ObjListTest, DuplicatesActOnTheFirstOccurrenceExceptFindLast) {
    ObjList list = Make("abcb");
    EXPECT_EQ(list.IndexOf(Obj('b')), 2);
    // FindLast meets the later b first; distinguish the two by position.
    static std::vector<int32_t> seen;
    // The static keeps its contents when the test is repeated in one process, so it must be
    // emptied first.
    seen.clear();
    // Both b's are the same object, so the returned pointer cannot tell them apart. The log can: a
    // walk from the front would have recorded a before b.
    void* found = list.FindLast([](void* e) -> uint8_t {
        seen.push_back(static_cast<Named*>(e)->name);
        return static_cast<Named*>(e)->name == 'b';
    });
    EXPECT_EQ(found, Obj('b'));
    EXPECT_EQ(seen, (std::vector<int32_t>{'b'})) << "the walk starts at the last element";
    EXPECT_EQ(list.Remove(Obj('b')), 3);
    EXPECT_EQ(Names(list), "acb");
}

// The second pointer is the argument handed to the find call, and must point to a char that lives
// through the call.
uint8_t HasName(void* e, void* name) { return static_cast<Named*>(e)->name == *static_cast<char*>(name); }

TEST_F(ObjListTest, WalksAndFinds) {
    ObjList list = Make("abcde");
    static std::string visited;
    visited.clear();
    list.ForEach([](void* e) { visited += static_cast<Named*>(e)->name; });
    EXPECT_EQ(visited, "abcde");

    std::string withArg;
    // Besides passing the argument on to the callback, the walk returns 5 here, for the five
    // elements.
    EXPECT_EQ(list.ForEachArg([](void* e, void* arg) { *static_cast<std::string*>(arg) += static_cast<Named*>(e)->name; },
                              &withArg),
              5);
    EXPECT_EQ(withArg, "abcde");

    char wanted = 'd';
    EXPECT_EQ(list.FindArg(HasName, &wanted), Obj('d'));
    EXPECT_EQ(list.FindFirstArg(HasName, &wanted), Obj('d'));
    EXPECT_EQ(list.FindLastArg(HasName, &wanted), Obj('d'));
    wanted = 'q';
    EXPECT_EQ(list.FindArg(HasName, &wanted), nullptr);
    EXPECT_EQ(list.FindLastArg(HasName, &wanted), nullptr);

    // Matches c, d and e, so searching from the front and from the back must give different
    // answers. Find goes with FindFirst.
    auto afterB = [](void* e) -> uint8_t { return static_cast<Named*>(e)->name > 'b'; };
    EXPECT_EQ(list.FindFirst(afterB), Obj('c'));
    EXPECT_EQ(list.Find(afterB), Obj('c'));
    EXPECT_EQ(list.FindLast(afterB), Obj('e'));
}

TEST_F(ObjListTest, Moves) {
    // A target is the position the element has after the move: taking a out of "abc" leaves "bc",
    // and putting it at 3 gives "bca". Targets run from 1 to the count; 0 and 4 are ignored, not
    // clamped. MoveToBack returns the new position, or 0 when the element is not held.
    struct Case {
        const char* label;
        void (*move)(ObjList&);
        const char* result;
    };
    const Case cases[] = {
        {"MoveTo first -> 3", [](ObjList& l) { l.MoveTo(Obj('a'), 3); }, "bca"},
        {"MoveTo last -> 1", [](ObjList& l) { l.MoveTo(Obj('c'), 1); }, "cab"},
        {"MoveTo middle -> 3", [](ObjList& l) { l.MoveTo(Obj('b'), 3); }, "acb"},
        {"MoveTo same place", [](ObjList& l) { l.MoveTo(Obj('b'), 2); }, "abc"},
        {"MoveTo target 0 ignored", [](ObjList& l) { l.MoveTo(Obj('b'), 0); }, "abc"},
        {"MoveTo target past end ignored", [](ObjList& l) { l.MoveTo(Obj('b'), 4); }, "abc"},
        {"MoveTo not held", [](ObjList& l) { l.MoveTo(Obj('z'), 1); }, "abc"},
        {"MoveTowardFront second", [](ObjList& l) { l.MoveTowardFront(Obj('b')); }, "bac"},
        {"MoveTowardFront first", [](ObjList& l) { l.MoveTowardFront(Obj('a')); }, "abc"},
        {"MoveTowardBack second", [](ObjList& l) { l.MoveTowardBack(Obj('b')); }, "acb"},
        {"MoveTowardBack last", [](ObjList& l) { l.MoveTowardBack(Obj('c')); }, "abc"},
        {"MoveToFront last", [](ObjList& l) { l.MoveToFront(Obj('c')); }, "cab"},
        {"MoveToFront not held", [](ObjList& l) { l.MoveToFront(Obj('z')); }, "abc"},
        {"MoveToBack first", [](ObjList& l) { EXPECT_EQ(l.MoveToBack(Obj('a')), 3); }, "bca"},
        {"MoveToBack not held", [](ObjList& l) { EXPECT_EQ(l.MoveToBack(Obj('z')), 0); }, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh list for each case keeps one move from affecting the next.
        ObjList list = Make("abc");
        c.move(list);
        EXPECT_EQ(Names(list), c.result);
    }
}

TEST_F(ObjListTest, CopiesHaveExactCapacity) {
    ObjList list = Make("abcdefg");
    ObjList copy(list);
    EXPECT_EQ(Names(copy), "abcdefg");
    EXPECT_EQ(copy.capacity, 7);
    // The copy has no spare room, so the first append must grow it.
    copy.Append(Obj('h'));
    EXPECT_EQ(copy.capacity, 17) << "7 + 7 / 16 + 10";

    // Clone returns a new list that the caller must delete; the unique_ptr does so.
    std::unique_ptr<ObjList> clone(list.Clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(Names(*clone), "abcdefg");
    EXPECT_EQ(clone->capacity, 7);

    ObjList empty;
    ObjList emptyCopy(empty);
    EXPECT_EQ(emptyCopy.data, nullptr);
}

// An engine list: a subclass whose only change is the destructor, with a
// count that the copy constructor must consult through the virtual call.
class FirstTwoList : public ObjList {
public:
    ~FirstTwoList() override = default;
    // Reports at most 2 however many elements were appended, so it can differ from the count
    // field.
    int32_t Count() const override { return count < 2 ? count : 2; }
};

TEST_F(ObjListTest, CopyTakesTheCountThroughTheVirtualOperation) {
    FirstTwoList list;
    for (char c : std::string("abcd")) list.Append(Obj(c));
    // Four elements were appended, but the copy asks the source's Count(), gets 2, and uses that
    // for both its count and its capacity.
    ObjList copy(list);
    EXPECT_EQ(copy.count, 2);
    EXPECT_EQ(copy.capacity, 2);

    std::unique_ptr<ObjList> owned = std::make_unique<FirstTwoList>();
    owned->Append(Obj('a'));
    owned.reset();  // the virtual destructor frees the storage
    // Deleting through the base pointer must not make the memory layer report an error.
    EXPECT_EQ(GetPortProcessState().memory.errorHookCalls, 0u);
}

// Runs the steps and writes the element's name and position for each, or "-" when the iterator
// returns 0.
std::string Walk(ObjListIterator& it, const std::string& steps) {
    std::string out;
    for (char step : steps) {
        // Starting from a real object shows that the iterator itself stores null at the end, not
        // that the variable was null already.
        void* e = Obj('z');
        int32_t position = step == 'n' ? it.Next(&e) : it.Prev(&e);
        out += position == 0 ? std::string("-") : std::string(1, static_cast<Named*>(e)->name) + std::to_string(position);
        if (position == 0) {
            EXPECT_EQ(e, nullptr);
        }
        out += ' ';
    }
    return out;
}

TEST_F(ObjListTest, Iterators) {
    ObjList list = Make("abc");
    ObjList withNull = Make("ab0c");
    ObjList empty;
    struct Case {
        const char* label;
        const ObjList* list;
        int32_t hint;
        const char* steps;  // n = Next, p = Prev
        const char* result;
    };
    // An unstarted iterator goes to the first element on Next and to the last on Prev, whatever
    // the hint. A null element stops the walk: in "ab0c" the third Next returns 0 although c
    // follows at position 4.
    const Case cases[] = {
        {"forwards", &list, 0, "nnnn", "a1 b2 c3 - "},
        {"hint -1 still starts at the first", &list, -1, "nn", "a1 b2 "},
        {"first Prev gives the last", &list, -1, "ppp", "c3 b2 a1 "},
        {"first Prev without hint", &list, 0, "pp", "c3 b2 "},
        {"mixed steps", &list, 0, "nnpn", "a1 b2 a1 b2 "},
        {"null element ends the walk", &withNull, 0, "nnn", "a1 b2 - "},
        {"null list", nullptr, 0, "np", "- - "},
        {"empty list", &empty, 0, "n", "- "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ObjListIterator it(c.list, c.hint);
        EXPECT_EQ(Walk(it, c.steps), c.result);
    }
    ObjListIterator it(&list, 0);
    EXPECT_EQ(it.Next(nullptr), 1) << "out may be null";
}

// --- ListMembership ---------------------------------------------------------

class ListMembershipTest : public ::testing::Test {
protected:
    PortStateScope scope_;
};

// Random changes of two lists, reported to the index or made behind its
// back, against a walk of the list after every one of them: the answers
// are the walk's whatever the order of changes, the duplicates and the list
// asked about.
TEST_F(ListMembershipTest, AnswersAsAWalkAfterEveryChange) {
    int objects[12] = {};
    ObjList lists[2];
    ListMembership index;
    // The fixed seed repeats the same changes on every run, so a failing step can be reached
    // again. The remainder in pick avoids the standard distributions, whose results differ between
    // libraries.
    std::mt19937 random(20261215);
    auto pick = [&random](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
    for (int step = 0; step < 4000; ++step) {
        // About three changes in four go to the first list. The index is shared, so it must cope
        // with being asked about either list in turn.
        ObjList& list = lists[pick(4) == 0 ? 1 : 0];
        void* object = &objects[pick(12)];
        const int op = pick(7);
        const std::string label = "step " + std::to_string(step) + " op " + std::to_string(op);
        switch (op) {
            case 0:
            case 1:
                if (list.Append(object)) index.NoteAppended(list, object);
                break;
            case 2:
                // IndexOf gives 0 when the object is absent, which skips the removal. The list is
                // changed before the index is told. Another occurrence may remain, and then Holds
                // must still answer true.
                if (const int32_t at = list.IndexOf(object)) {
                    list.RemoveAt(at);
                    index.NoteRemoved(list, object);
                }
                break;
            case 3: list.InsertAt(object, 1); break;  // behind the index's back
            case 4:
                if (list.Count() > 0) list.RemoveAt(pick(list.Count()) + 1);
                break;
            case 5:
                // Replacing an element keeps the count the same, so the length alone cannot tell
                // the index that the list changed.
                if (list.Count() > 0) list.SetAt(object, pick(list.Count()) + 1);
                break;
            case 6: index.NoteAppended(list, object); break;  // a report of no change
        }
        // Asks about all twelve objects, not just the one touched, since an unreported change may
        // have removed or replaced a different one.
        for (int i = 0; i < 12; ++i)
            ASSERT_EQ(index.Holds(list, &objects[i]), list.Contains(&objects[i])) << label << " object " << i;
    }
}

// A list asked once per append, as a link list or the light list is, grows
// to a hostile length with every answer right.
TEST_F(ListMembershipTest, AListAskedAtEveryAppend) {
    constexpr int32_t kCount = 100000;
    std::vector<int> objects(kCount);
    ObjList list;
    ListMembership index;
    int32_t wrong = 0;
    // In the first round no object is held yet and all are appended; in the second all are held,
    // so nothing is added and the count stays at kCount.
    for (int round = 0; round < 2; ++round) {
        for (int& object : objects) {
            const bool held = index.Holds(list, &object);
            // Wrong answers are counted and checked once after the loops, which keeps a failure to
            // one message instead of up to 200000.
            wrong += held != (round == 1) ? 1 : 0;
            if (!held && list.Append(&object)) index.NoteAppended(list, &object);
        }
    }
    EXPECT_EQ(wrong, 0);
    ASSERT_EQ(list.Count(), kCount);
    EXPECT_EQ(list.GetAt(kCount), &objects.back());
}

}  // namespace
