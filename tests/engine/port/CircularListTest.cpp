/*
 * Runs one table of inserts and unlinks against both forms of the circular list, the one linked by
 * pointers and the one linked by handles. PointerForm and HandleForm wrap the two behind the same
 * methods, addressing nodes by index with 0 as the head, and RunSteps is a template over them.
 * After each step the ring is read in both directions as a string of node digits, so one
 * comparison covers all its links.
 */
#include "engine/port/CircularList.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// The ring in the pointer form and in the handle form, driven through one
// interface so that one table runs against both.
struct PointerForm {
    std::array<CircularNode, 5> nodes;  // 0 is the head
    void Init() { CircularList::Init(&nodes[0]); }
    bool IsEmpty() { return CircularList::IsEmpty(&nodes[0]); }
    int32_t Count() { return CircularList::Count(&nodes[0]); }
    void InsertAfter(int position, int node) {
        CircularList::InsertAfter(&nodes[static_cast<size_t>(position)], &nodes[static_cast<size_t>(node)]);
    }
    void Unlink(int node) { CircularList::Unlink(&nodes[static_cast<size_t>(node)]); }
    std::string Order() {
        std::string out;
        // The limit of 10 ends the walk when broken links never lead back to the head; the test
        // then fails on the string instead of hanging.
        for (CircularNode* n = nodes[0].next; n != &nodes[0] && out.size() < 10; n = n->next)
            out += static_cast<char>('0' + (n - nodes.data()));
        return out;
    }
    std::string Backwards() {
        std::string out;
        for (CircularNode* n = nodes[0].previous; n != &nodes[0] && out.size() < 10; n = n->previous)
            out += static_cast<char>('0' + (n - nodes.data()));
        return out;
    }
};

// A handle is the address of a master pointer, and the links hold handles, so each step of a walk
// goes through the master to the node. The masters point into this object's own nodes, so it must
// be used in place and not copied.
struct HandleForm {
    std::array<CircularHandleNode, 5> nodes;
    std::array<CircularHandleNode*, 5> masters{};  // each node's master pointer
    HandleForm() {
        for (size_t i = 0; i < nodes.size(); ++i) masters[i] = &nodes[i];
    }
    CircularHandle H(int i) { return &masters[static_cast<size_t>(i)]; }
    // Handles are addresses within masters, so the distance from its start is the node's index.
    int Index(CircularHandle h) { return static_cast<int>(h - masters.data()); }
    void Init() { CircularList::InitHandle(H(0)); }
    bool IsEmpty() { return CircularList::IsEmptyHandle(H(0)); }
    int32_t Count() { return CircularList::CountHandle(H(0)); }
    void InsertAfter(int position, int node) { CircularList::InsertAfterHandle(H(position), H(node)); }
    void Unlink(int node) { CircularList::UnlinkHandle(H(node)); }
    std::string Order() {
        std::string out;
        for (CircularHandle h = (*H(0))->next; h != H(0) && out.size() < 10; h = (*h)->next)
            out += static_cast<char>('0' + Index(h));
        return out;
    }
    std::string Backwards() {
        std::string out;
        for (CircularHandle h = (*H(0))->previous; h != H(0) && out.size() < 10; h = (*h)->previous)
            out += static_cast<char>('0' + Index(h));
        return out;
    }
};

struct Step {
    const char* label;
    char op;  // 'i': insert node after position; 'u': unlink node
    int position, node;
    const char* order;  // the ring from the head's next on
    bool empty;
};

// The rows build on one another and their order matters: 1 goes after the head, 2 goes before it
// as "21", 3 goes after 1 as "213", and unlinking 1 leaves "23". Position is not used by 'u', and
// '-' changes nothing.
const Step kSteps[] = {
    {"after init", '-', 0, 0, "", true},
    {"one after the head", 'i', 0, 1, "1", false},
    {"a later insert after the head comes first", 'i', 0, 2, "21", false},
    {"after a node", 'i', 1, 3, "213", false},
    {"unlink from the middle", 'u', 0, 1, "23", false},
    {"unlink the first", 'u', 0, 2, "3", false},
    {"unlink the last", 'u', 0, 3, "", true},
};

template <typename Form>
void RunSteps() {
    // One ring serves all the steps; it is initialised once, since the first row expects the head
    // to be linked to itself.
    Form ring;
    ring.Init();
    for (const Step& s : kSteps) {
        SCOPED_TRACE(s.label);
        if (s.op == 'i') ring.InsertAfter(s.position, s.node);
        if (s.op == 'u') ring.Unlink(s.node);
        EXPECT_EQ(ring.Order(), s.order);
        // Read backwards the ring must give the mirror image: "213" forwards is "312" through the
        // previous links.
        std::string reversed(s.order);
        std::reverse(reversed.begin(), reversed.end());
        EXPECT_EQ(ring.Backwards(), reversed) << "the previous links agree";
        // The head is not counted, so the count equals the number of digits.
        EXPECT_EQ(ring.Count(), static_cast<int32_t>(std::string(s.order).size()));
        EXPECT_EQ(ring.IsEmpty(), s.empty);
    }
}

TEST(CircularListTest, PointerForm) { RunSteps<PointerForm>(); }

TEST(CircularListTest, HandleForm) { RunSteps<HandleForm>(); }

// With 0, 1, 2 in the ring, unlinking 1 joins 0 and 2 but leaves 1 still pointing at both, so a
// walk standing on a node just unlinked can go on from it. A null head counts as an empty ring.
TEST(CircularListTest, UnlinkLeavesTheNodesOwnLinks) {
    PointerForm ring;
    ring.Init();
    ring.InsertAfter(0, 1);
    ring.InsertAfter(1, 2);
    ring.Unlink(1);
    EXPECT_EQ(ring.nodes[1].previous, &ring.nodes[0]);
    EXPECT_EQ(ring.nodes[1].next, &ring.nodes[2]);
    EXPECT_EQ(CircularList::Count(nullptr), 0);
    EXPECT_TRUE(CircularList::IsEmpty(nullptr));
}

}  // namespace
