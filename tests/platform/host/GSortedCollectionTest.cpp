/*
 * Checks the order, duplicate handling and search of GSortedCollection through a small list of
 * labelled records. The collection stores untyped pointers and asks keyOf for each key, so the
 * records must outlive the list's use of them.
 */
#include "platform/host/GSortedCollection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Items are labelled records; the key is the label, the owner keeps them.
struct Item {
    std::string label;
    int serial;
};

class ItemList : public GSortedCollection {
public:
    explicit ItemList(uint8_t keepDuplicates) : GSortedCollection(0, 4, 0) { duplicates = keepDuplicates; }
    // The const_cast merely fits the untyped interface. The key points into the item's own label,
    // so a label must not change while its item is in the list.
    void* keyOf(void* item) const override { return const_cast<char*>(static_cast<Item*>(item)->label.c_str()); }

    std::vector<std::string> Order() const {
        std::vector<std::string> order;
        for (long i = 0; i < count; ++i) {
            const Item* item = static_cast<const Item*>(items[i]);
            order.push_back(item->label + "#" + std::to_string(item->serial));
        }
        return order;
    }
};

TEST(GSortedCollectionTest, EqualKeysUnderBothFlagValues) {
    struct Case {
        const char* label;
        uint8_t duplicates;
        std::vector<long> answers;
        std::vector<std::string> order;
    };
    // Inserted in this order: b#0, a#1, b#2, c#3, b#4.
    const Case cases[] = {
        {"kept, a new one after the equal ones", 1, {0, 0, 2, 3, 3}, {"a#1", "b#0", "b#2", "b#4", "c#3"}},
        {"refused", 0, {0, 0, -1, 2, -1}, {"a#1", "b#0", "c#3"}},
    };
    for (const Case& c : cases) {
        // Filled completely before any address is taken, since a growing vector would move its
        // items and break the stored pointers.
        std::vector<Item> storage = {{"b", 0}, {"a", 1}, {"b", 2}, {"c", 3}, {"b", 4}};
        ItemList list(c.duplicates);
        std::vector<long> answers;
        for (Item& item : storage) answers.push_back(list.v_insert(&item));
        EXPECT_EQ(answers, c.answers) << c.label;
        EXPECT_EQ(list.Order(), c.order) << c.label;
    }
}

// Plain char may be signed, which would put bytes above 0x7F first; the expected order rules that
// out.
TEST(GSortedCollectionTest, LabelsOrderByteWise) {
    // Unsigned byte order: upper case before lower case, a prefix before its
    // longer forms, bytes above 0x7F after ASCII.
    std::vector<Item> storage = {{"b", 0}, {"\xC3\xA9t\xC3\xA9", 1}, {"B", 2}, {"ab", 3}, {"a", 4}, {"", 5}};
    ItemList list(1);
    for (Item& item : storage) list.v_insert(&item);
    EXPECT_EQ(list.Order(), (std::vector<std::string>{"#5", "B#2", "a#4", "ab#3", "b#0", "\xC3\xA9t\xC3\xA9#1"}));
}

TEST(GSortedCollectionTest, SearchGivesTheFirstEqualOrTheInsertionPoint) {
    std::vector<Item> storage = {{"b", 0}, {"b", 1}, {"d", 2}};
    ItemList list(1);
    for (Item& item : storage) list.v_insert(&item);
    struct Case {
        const char* key;
        bool found;
        long index;
    };
    // The list is b, b, d. A missing key gives the index where it would go: c belongs at 2, before
    // d, and e at 3, the end.
    const Case cases[] = {{"a", false, 0}, {"b", true, 0}, {"c", false, 2}, {"d", true, 2}, {"e", false, 3}};
    for (const Case& c : cases) {
        // A value search cannot give, so an index left unset would show.
        long index = -5;
        EXPECT_EQ(list.search(const_cast<char*>(c.key), index), c.found) << c.key;
        EXPECT_EQ(index, c.index) << c.key;
    }
    ItemList none(1);
    long index = -5;
    EXPECT_FALSE(none.search(const_cast<char*>("a"), index));
    EXPECT_EQ(index, 0);
}

// The collection is also found by name, which requires its metaclass to be registered.
TEST(GSortedCollectionTest, IsAStreamableOfTheClassSystem) {
    GSortedCollection list;
    EXPECT_EQ(list.cast_to_(GStreamable::gTypeInfo_), static_cast<void*>(static_cast<GStreamable*>(&list)));
    EXPECT_TRUE(list.isKindOf(&GStreamable::metaclass_));
    EXPECT_EQ(GMetaClass::Find("GSortedCollection"), &GSortedCollection::metaclass_);
}

}  // namespace
