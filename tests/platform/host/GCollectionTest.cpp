/*
 * Tests a growable list of untyped pointers that frees its items through the virtual freeItem.
 * at_free and shut_down free whatever the ownership flag says, while empty and the destructor free
 * only when it is set. The tests use ints with a recording override and objects that count their
 * own destruction.
 */
#include "platform/host/GCollection.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/host/GException.h"
#include "platform/host/GRTTIObject.h"

namespace {

// Items are ints; freeItem records what it frees.
class IntCollection : public GCollection {
public:
    IntCollection(long limit, long delta, uint8_t owns) : GCollection(limit, delta, owns) {}
    // Must run here: once the base destructor starts, virtual calls no longer reach this class's
    // freeItem, and the ints would not be freed by it.
    ~IntCollection() override { shut_down(); }
    void freeItem(void* item) override {
        freed.push_back(*static_cast<int*>(item));
        delete static_cast<int*>(item);
    }
    int Item(long index) const { return *static_cast<int*>(at(index)); }

    std::vector<int> freed;
};

class Counted : public GRTTIObject {
public:
    explicit Counted(int& deaths) : deaths_(deaths) {}
    ~Counted() override { ++deaths_; }

private:
    int& deaths_;
};

TEST(GCollectionTest, InsertsGrowAndKeepOrder) {
    // Room for 2 that grows by 1, so 40 inserts force the storage to grow many times.
    IntCollection items(2, 1, 1);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(items.v_insert(new int(i)), i);
    items.v_at_insert(0, new int(-1));
    // After the insert at 0, value 19 sits at index 20; this insert pushes it to 21.
    items.v_at_insert(20, new int(100));
    ASSERT_EQ(items.count, 42);
    EXPECT_EQ(items.Item(0), -1);
    EXPECT_EQ(items.Item(1), 0);
    EXPECT_EQ(items.Item(20), 100);
    EXPECT_EQ(items.Item(21), 19);
    EXPECT_EQ(items.Item(41), 39);
}

TEST(GCollectionTest, AtFreeRemovesAndFreesThroughTheVirtualFreeItem) {
    // The flag is 0, yet at_free and shut_down still free.
    IntCollection items(4, 4, 0);
    for (int i = 0; i < 3; ++i) items.v_insert(new int(i));
    items.at_free(1);
    EXPECT_EQ(items.freed, std::vector<int>({1}));
    ASSERT_EQ(items.count, 2);
    EXPECT_EQ(items.Item(1), 2);
    items.shut_down();
    EXPECT_EQ(items.freed, std::vector<int>({1, 0, 2}));
    EXPECT_EQ(items.count, 0);
    items.v_insert(new int(7));  // usable again after shut_down
    EXPECT_EQ(items.Item(0), 7);
}

TEST(GCollectionTest, TheFlagByteDecidesWhetherEmptyAndTheDestructorFree) {
    int deaths = 0;
    // Lives on the stack, so the borrowing collection must never delete it.
    Counted kept(deaths);
    {
        GCollection borrowed(4, 4, 0);
        borrowed.v_insert(&kept);
        borrowed.empty();
        EXPECT_EQ(borrowed.count, 0);
        borrowed.v_insert(&kept);
    }
    EXPECT_EQ(deaths, 0);
    {
        GCollection owner(4, 4, 1);
        owner.v_insert(new Counted(deaths));
        owner.v_insert(new Counted(deaths));
        owner.empty();
        EXPECT_EQ(deaths, 2);
        owner.v_insert(new Counted(deaths));
    }
    EXPECT_EQ(deaths, 3);
}

TEST(GCollectionTest, IndexesOutsideTheItemsThrow) {
    IntCollection items(4, 4, 1);
    items.v_insert(new int(1));
    EXPECT_THROW(items.at(1), TGVector_IndexOutOfRange_Exception);
    EXPECT_THROW(items.at_free(-1), TGVector_IndexOutOfRange_Exception);
    // When the insert throws, the item still belongs to the caller.
    int* stray = new int(9);
    EXPECT_THROW(items.v_at_insert(2, stray), TGVector_IndexOutOfRange_Exception);
    delete stray;
    EXPECT_EQ(items.count, 1);
    EXPECT_TRUE(items.freed.empty());
}

}  // namespace
