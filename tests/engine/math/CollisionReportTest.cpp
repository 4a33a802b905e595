/*
 * Checks the text a collision report writes to disk, how its contact array grows and starts over,
 * and the sort of contacts by id1. Contacts come from MakeContact, which derives the polygon and
 * corner fields from one base number, so a swapped column or a torn record shows up as a wrong
 * value. The file tests use a fixture with a temporary folder tree and one registered writable
 * root, while the others work in memory. Id1s reduces an array to its keys, which are then
 * compared with the expected order.
 */
#include "engine/math/CollisionReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/port/PortState.h"
#include "engine/port/PortStateTesting.h"
#include "engine/port/WritableRoots.h"
#include "tests/platform/win32/Win32TestFolder.h"

class CollisionReportFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.MakeFolder("Voriz");
        folder_.MakeFolder("Elsewhere");
        // Both folders exist but only Voriz is registered, so a refused write to Elsewhere comes
        // from the root check and not from a missing folder.
        PortAddWritableRoot(folder_.Win("Voriz").c_str());
    }
    void TearDown() override { ResetAllProcessState(); }

    // Members are destroyed in reverse order, so the folder goes first and the port state scope
    // outlives it.
    PortStateScope state_;
    Win32TestFolder folder_;
};

namespace {

CollisionContact MakeContact(int32_t id1, int32_t id2, int32_t base) {
    CollisionContact c;
    c.id1 = id1;
    c.id2 = id2;
    c.polygon1 = base;
    c.polygon2 = base + 1;
    c.a1 = base + 2;
    c.b1 = base + 3;
    c.c1 = base + 4;
    c.a2 = base + 5;
    c.b2 = base + 6;
    c.c2 = base + 7;
    c.ownIndex1 = -9;  // never written
    c.ownIndex2 = -9;
    return c;
}

std::vector<int32_t> Id1s(const std::vector<CollisionContact>& contacts) {
    std::vector<int32_t> ids;
    for (const CollisionContact& c : contacts) ids.push_back(c.id1);
    return ids;
}

}  // namespace

TEST_F(CollisionReportFileTest, NoContactsWriteFiveLines) {
    CollisionReport report;
    report.totalBvs = 127;
    report.bvTests = 4;
    report.triangleTests = -3;  // wrapped past the int32 range: printed signed
    ASSERT_TRUE(report.WriteToFile(folder_.Win("Voriz\\stats.txt").c_str()));
    // With no contacts the column header is left out too: the text ends after the count line, and
    // the blank line counts as the fourth of the five.
    EXPECT_EQ(folder_.Read("Voriz/stats.txt"),
              "Total BVs\t127\r\nBV Test\t4\r\nTriangle Tests\t-3\r\n\r\nNumber of Contacts\t0\r\n");
}

TEST_F(CollisionReportFileTest, TwoContactsWriteTheHeaderAndTwoNumberedLines) {
    // The old content is longer than the new report, so any part that was not cut off would show
    // up behind the last row.
    folder_.MakeFile("Voriz/stats.txt", std::string(500, 'x'));  // emptied first
    CollisionReport report;
    report.totalBvs = 3;
    report.bvTests = 5;
    report.triangleTests = 64;
    ASSERT_TRUE(report.AppendContact(MakeContact(0, 2, 10)));
    ASSERT_TRUE(report.AppendContact(MakeContact(1, 1, 20)));
    ASSERT_TRUE(report.WriteToFile(folder_.Win("Voriz\\stats.txt").c_str()));
    // Each row is the running number, the two ids, both polygons, then a, b, c of the first and of
    // the second triangle. Base 10 therefore prints as 10 to 17, and a -9 would reveal an own
    // index that leaked into the text.
    EXPECT_EQ(folder_.Read("Voriz/stats.txt"),
              "Total BVs\t3\r\nBV Test\t5\r\nTriangle Tests\t64\r\n\r\nNumber of Contacts\t2\r\n"
              "#\tid1\tid2\te1\te2\r\n"
              "0\t0\t2\t10\t11\t12\t13\t14\t15\t16\t17\r\n"
              "1\t1\t1\t20\t21\t22\t23\t24\t25\t26\t27\r\n");
}

TEST_F(CollisionReportFileTest, FilesThatCannotBeWrittenAreReported) {
    CollisionReport report;
    struct Case {
        const char* label;
        std::string path;
    };
    const Case cases[] = {
        {"outside the writable folders", folder_.Win("Elsewhere\\stats.txt")},
        {"in a folder that does not exist", folder_.Win("Voriz\\missing\\stats.txt")},
        {"empty path", ""},
        {"path too long", folder_.Win("Voriz\\" + std::string(300, 'n'))},
    };
    for (const Case& c : cases) EXPECT_FALSE(report.WriteToFile(c.path.c_str())) << c.label;
    // Null is tried apart from the table because a std::string cannot be built from a null
    // pointer.
    EXPECT_FALSE(report.WriteToFile(nullptr));
    // A refused path must not leave an empty file behind either.
    EXPECT_FALSE(folder_.Exists("Elsewhere/stats.txt"));
}

TEST(CollisionReport, ContactsGrowGeometricallyAndPassesStartAtFifty) {
    CollisionReport report;
    EXPECT_EQ(report.capacity, kContactInitialCapacity);
    EXPECT_EQ(report.findAll, 1);
    report.BeginPass();
    EXPECT_EQ(report.capacity, kContactPassCapacity);
    // Each growth copies the records so far: doubling keeps the number of
    // growths logarithmic (a fixed step of five would need 20000).
    int32_t growths = 0;
    for (int32_t i = 0; i < 100000; ++i) {
        // A growth is seen from outside as a change of capacity across one append. Doubling from
        // 50 passes 100000 after 11 steps (50 * 2048 = 102400), so the limit of 12 leaves one
        // spare.
        const int32_t before = report.capacity;
        ASSERT_TRUE(report.AppendContact(MakeContact(i % 7, 8, i)));
        growths += report.capacity != before ? 1 : 0;
    }
    EXPECT_LE(growths, 12);
    EXPECT_EQ(report.count, 100000);
    EXPECT_EQ(report.contacts[99999].polygon1, 99999);
    EXPECT_EQ(report.contacts[12345].a1, 12347);
    report.totalBvs = 9;
    // A new pass drops the contacts and brings the grown array back to the pass capacity, but
    // keeps totalBvs.
    report.BeginPass();
    EXPECT_EQ(report.count, 0);
    EXPECT_EQ(report.capacity, kContactPassCapacity);
    EXPECT_EQ(report.totalBvs, 9);
}

TEST(CollisionReport, CountersWrapInsteadOfOverflowing) {
    int32_t counter = INT32_MAX;
    // Signed overflow is undefined in C++, so a plain increment could not be relied on to give
    // this result.
    CountUp(counter);
    EXPECT_EQ(counter, INT32_MIN);
}

TEST(SortContacts, SortsById1WhateverTheOrder) {
    std::mt19937 random(5);
    struct Case {
        const char* label;
        std::vector<int32_t> ids;
    };
    std::vector<Case> cases = {
        {"10 records: insertion sort", {5, 3, 9, 1, 1, 7, 0, 2, 8, 4}},
        {"11 records: partition", {5, 3, 9, 1, 1, 7, 0, 2, 8, 4, 6}},
        {"one record", {4}},
        {"all equal", std::vector<int32_t>(5000, 3)},
    };
    // Presorted, reversed, organ-pipe and few-key inputs are the classic shapes that drive a
    // simple quicksort to quadratic time or deep recursion.
    std::vector<int32_t> ascending(20000), descending(20000), organ(20000), fewKeys(20000);
    for (int32_t i = 0; i < 20000; ++i) {
        ascending[static_cast<size_t>(i)] = i;
        descending[static_cast<size_t>(i)] = 20000 - i;
        organ[static_cast<size_t>(i)] = i < 10000 ? i : 20000 - i;
        fewKeys[static_cast<size_t>(i)] = static_cast<int32_t>(random() % 4);
    }
    cases.push_back({"ascending", ascending});
    cases.push_back({"descending", descending});
    cases.push_back({"organ pipe", organ});
    cases.push_back({"four keys at random", fewKeys});
    for (const Case& c : cases) {
        std::vector<CollisionContact> contacts;
        // The base is the record's starting index, so polygon1 still tells after the sort which
        // key the record began with.
        for (size_t i = 0; i < c.ids.size(); ++i) contacts.push_back(MakeContact(c.ids[i], 99, static_cast<int32_t>(i)));
        // The last argument is the index of the final record, not a count, hence the minus one.
        SortContacts(contacts.data(), 0, static_cast<int32_t>(contacts.size()) - 1);
        std::vector<int32_t> expected = c.ids;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Id1s(contacts), expected) << c.label;
        // The records move whole.
        for (const CollisionContact& k : contacts)
            EXPECT_EQ(c.ids[static_cast<size_t>(k.polygon1)], k.id1) << c.label;
    }
}

TEST(SortContacts, LeavesRecordsOutsideTheRangeAlone) {
    std::vector<CollisionContact> contacts;
    const int32_t ids[] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 12, 11, 10, 9, 8, 7, 6, -1};
    for (int32_t i = 0; i < 18; ++i) contacts.push_back(MakeContact(ids[i], 0, i));
    // Sorts indices 2 to 16, both included. The leading 9 and 8 and the trailing -1 would all move
    // if the sort reached past either end.
    SortContacts(contacts.data(), 2, 16);
    EXPECT_EQ(Id1s(contacts), (std::vector<int32_t>{9, 8, 0, 1, 2, 3, 4, 5, 6, 6, 7, 7, 8, 9, 10, 11, 12, -1}));
}
