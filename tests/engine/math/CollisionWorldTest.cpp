/*
 * Checks the broad phase of collision detection: boxes registered by id, their min and max
 * endpoints kept in one list per axis, and the candidate pairs found by sweeping those lists.
 * Adding a box appends its endpoints, removing one leaves holes that are closed later, and
 * SweepAndPrune closes what is left, sorts the lists and fills the pairs. Each endpoint remembers
 * its place in all three lists, so removal depends on these places staying right through sorting,
 * closing and box transforms. Results are compared with a brute-force test of all box pairs, and
 * two large cases would become far too slow if a sweep or removal lost its efficiency.
 */
#include "engine/math/CollisionWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

// Makes a box that is not yet registered and has no meaningful id. The tests free such a box
// themselves only when it is not handed to AddObject.
CollisionBox* MakeBox(Vec3 lo, Vec3 hi) {
    CollisionBox* box = NewCollisionBox();
    EXPECT_NE(box, nullptr);
    box->min->x = lo.x;
    box->min->y = lo.y;
    box->min->z = lo.z;
    box->max->x = hi.x;
    box->max->y = hi.y;
    box->max->z = hi.z;
    return box;
}

using IdPairs = std::set<std::pair<int32_t, int32_t>>;

// Flattens the pair lists into a set. A pair is filed under its lower id and the node holds the
// higher one, so the order within a list does not matter to the comparison.
IdPairs Candidates(const CollisionWorld& world) {
    IdPairs pairs;
    for (int32_t lo = 0; lo < world.candidatePairs.size; ++lo)
        for (const PairNode* n = world.candidatePairs.ListOf(lo); n; n = n->next) pairs.insert({lo, n->hi});
    return pairs;
}

// Reference answer in quadratic time. Starting j at i + 1 gives each pair once with the lower id
// first, matching Candidates, and ids without a box are skipped.
IdPairs BruteForcePairs(const CollisionWorld& world) {
    IdPairs pairs;
    for (int32_t i = 0; i < world.boxTableSize; ++i) {
        for (int32_t j = i + 1; j < world.boxTableSize; ++j) {
            const CollisionBox* a = world.BoxOf(i);
            const CollisionBox* b = world.BoxOf(j);
            if (a && b && BoxesOverlap(*a, *b)) pairs.insert({i, j});
        }
    }
    return pairs;
}

}  // namespace

TEST(CollisionWorld, AddingAndRemovingObjectsShrinksTheEndpointLists) {
    CollisionWorld world;
    EXPECT_EQ(world.boxTableSize, 10);
    for (int32_t id = 0; id < 40; ++id) {
        const auto f = static_cast<float>(id);
        ASSERT_TRUE(world.AddObject(id, MakeBox({f, 0, 0}, {f + 0.5f, 1, 1})));
    }
    EXPECT_EQ(world.boxTableSize, 40);  // 10, 20, 40
    for (const EndpointList& list : world.axes) EXPECT_EQ(list.count, 80);
    EXPECT_EQ(world.BoxOf(7)->id, 7);
    // No sweep has run yet, so endpoints still lie in the order they were added: id 7 owns entries
    // 2 * 7 = 14 and 15.
    EXPECT_EQ(world.axes[1].data[14], world.BoxOf(7)->min);  // appended min, then max
    EXPECT_EQ(world.axes[1].data[15], world.BoxOf(7)->max);

    for (int32_t id = 0; id < 35; ++id) world.RemoveObject(id);
    for (const EndpointList& list : world.axes) {
        // Five objects with two endpoints each remain. With holes closed as they reach half of a
        // list, 80 entries shrink to 40, 20 and 10 after 20, 30 and 35 removals, so no null entry
        // is left for the loop below to meet.
        EXPECT_EQ(list.count, 10);
        EXPECT_LT(list.capacity, 2 * list.count + 2) << "a list that emptied by half is cut to its count";
        for (int32_t i = 0; i < list.count; ++i) EXPECT_GE(list.data[i]->owner->id, 35);
    }
    EXPECT_EQ(world.BoxOf(3), nullptr);
    world.RemoveObject(3);     // nothing registered
    world.RemoveObject(1000);  // beyond the table
    for (int32_t id = 35; id < 40; ++id) world.RemoveObject(id);
    for (const EndpointList& list : world.axes) {
        EXPECT_EQ(list.count, 0);
        EXPECT_EQ(list.capacity, 0);
        EXPECT_EQ(list.data, nullptr);
    }
    // The emptied lists take boxes again.
    ASSERT_TRUE(world.AddObject(1000, MakeBox({0, 0, 0}, {1, 1, 1})));
    // Doubling from 40 would not reach id 1000, so the table grows straight to id + 1.
    EXPECT_EQ(world.boxTableSize, 1001);
    EXPECT_EQ(world.axes[2].count, 2);
    EXPECT_FALSE(world.AddObject(-1, nullptr));
}

TEST(CollisionWorld, ReplacingABoxDropsTheOldOne) {
    CollisionWorld world;
    ASSERT_TRUE(world.AddObject(2, MakeBox({0, 0, 0}, {1, 1, 1})));
    ASSERT_TRUE(world.AddObject(3, MakeBox({0, 0, 0}, {1, 1, 1})));
    ASSERT_TRUE(world.SweepAndPrune());
    EXPECT_TRUE(world.candidatePairs.Contains(2, 3));
    ASSERT_TRUE(world.AddObject(2, MakeBox({5, 5, 5}, {6, 6, 6})));
    // The old box's pair is gone at once, without another sweep. The lists also stay at 4
    // endpoints instead of growing to 6.
    EXPECT_FALSE(world.candidatePairs.Contains(2, 3));
    for (const EndpointList& list : world.axes) EXPECT_EQ(list.count, 4);
}

TEST(CollisionWorld, BoxesOverlap) {
    struct Case {
        const char* label;
        Vec3 aLo, aHi, bLo, bHi;
        int32_t sameId;
        int32_t expected;
    };
    // Bounds are closed, so boxes that merely share a face or an edge do overlap, and one
    // separated axis is enough to keep them apart. Two boxes with the same id do not overlap even
    // when they coincide.
    const Case cases[] = {
        {"faces touching at x = 1", {0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {2, 1, 1}, 0, 1},
        {"edges touching", {0, 0, 0}, {1, 1, 1}, {1, 1, -5}, {2, 2, 5}, 0, 1},
        {"one inside the other", {0, 0, 0}, {4, 4, 4}, {1, 1, 1}, {2, 2, 2}, 0, 1},
        {"apart in z only", {0, 0, 0}, {1, 1, 1}, {0, 0, 1.01f}, {1, 1, 2}, 0, 0},
        {"apart in x, b first", {3, 0, 0}, {4, 1, 1}, {0, 0, 0}, {2.9f, 1, 1}, 0, 0},
        {"the same id", {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, 1, 0},
    };
    for (const Case& c : cases) {
        CollisionBox* a = MakeBox(c.aLo, c.aHi);
        CollisionBox* b = MakeBox(c.bLo, c.bHi);
        // These boxes are not registered, so the ids that BoxesOverlap compares have to be set by
        // hand.
        a->id = 1;
        b->id = c.sameId ? 1 : 2;
        EXPECT_EQ(BoxesOverlap(*a, *b), c.expected) << c.label;
        EXPECT_EQ(BoxesOverlap(*b, *a), c.expected) << c.label << ", swapped";
        DeleteCollisionBox(a);
        DeleteCollisionBox(b);
    }
}

TEST(CollisionWorld, TransformBoxBoundsTheTransformedCorners) {
    CollisionBox* source = MakeBox({-1, 2, 0.5f}, {3, 4, 1.5f});
    CollisionBox* target = MakeBox({0, 0, 0}, {0, 0, 0});
    // Translation only: (10, 20, 30) added to both corners.
    Matrix4 m;
    MatTranslate(10, 20, 30, m);
    CollisionWorld::TransformBox(m, *source, *target);
    EXPECT_EQ(target->min->x, 9.0f);
    EXPECT_EQ(target->min->y, 22.0f);
    EXPECT_EQ(target->min->z, 30.5f);
    EXPECT_EQ(target->max->x, 13.0f);
    EXPECT_EQ(target->max->y, 24.0f);
    EXPECT_EQ(target->max->z, 31.5f);
    // Only the coordinates may change: the target's endpoints keep their kind and still point to
    // the target, not to the source.
    EXPECT_EQ(target->min->kind, kEndpointMin);
    EXPECT_EQ(target->max->owner, target);

    // A quarter turn about z (x -> y, y -> -x) then the same move: x from
    // -4 to -2, y from -1 to 3.
    MatIdentity(m);
    m[0] = 0;
    m[1] = 1;
    m[4] = -1;
    m[5] = 0;
    // The translation is zero here, so the new x is simply -y: 2 to 4 becomes -4 to -2, and the
    // new y is the old x, -1 to 3. The source's min corner lands on the max side in x, so min and
    // max must be chosen anew after the transform.
    m[12] = 0;
    CollisionWorld::TransformBox(m, *source, *target);
    EXPECT_EQ(target->min->x, -4.0f);
    EXPECT_EQ(target->max->x, -2.0f);
    EXPECT_EQ(target->min->y, -1.0f);
    EXPECT_EQ(target->max->y, 3.0f);

    // A general turn: the box of the eight moved corners.
    const float c = std::cos(0.4f), s = std::sin(0.4f), c2 = std::cos(1.1f), s2 = std::sin(1.1f);
    Matrix4 rz, rx, both;
    MatIdentity(rz);
    rz[0] = c, rz[1] = s, rz[4] = -s, rz[5] = c;
    MatIdentity(rx);
    rx[5] = c2, rx[6] = s2, rx[9] = -s2, rx[10] = c2;
    MatMultiply(rz, rx, both);
    // Elements 12 to 14 hold the translation and are written after the multiplication, so neither
    // rotation acts on them.
    both[12] = 1, both[13] = -2, both[14] = 3;
    CollisionWorld::TransformBox(both, *source, *target);
    Vec3 corners[8];
    for (int k = 0; k < 8; ++k) {
        // The three bits of k choose max or min for x, y and z: k = 5 gives (3, 2, 1.5).
        corners[k] = Vec3{(k & 1) ? 3.0f : -1.0f, (k & 2) ? 4.0f : 2.0f, (k & 4) ? 1.5f : 0.5f};
    }
    TransformPointsAffine(corners, corners, 8, both);
    Vec3 lo = corners[0], hi = corners[0];
    for (const Vec3& p : corners) {
        lo = Vec3{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = Vec3{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    // A tolerance is needed because the two ways of computing a general turn may round
    // differently, unlike the whole and half numbers above.
    EXPECT_NEAR(target->min->x, lo.x, 1e-5);
    EXPECT_NEAR(target->min->y, lo.y, 1e-5);
    EXPECT_NEAR(target->min->z, lo.z, 1e-5);
    EXPECT_NEAR(target->max->x, hi.x, 1e-5);
    EXPECT_NEAR(target->max->y, hi.y, 1e-5);
    EXPECT_NEAR(target->max->z, hi.z, 1e-5);
    DeleteCollisionBox(source);
    DeleteCollisionBox(target);
}

TEST(CollisionWorld, SweepAndPruneFindsExactlyTheOverlappingPairs) {
    struct Case {
        const char* label;
        int32_t count;
        float extent;
        float size;
        bool integral;  // whole-number corners: many touching faces
    };
    const Case cases[] = {
        {"sparse", 400, 100.0f, 4.0f, false},
        {"dense", 300, 20.0f, 6.0f, false},
        {"touching on a grid", 300, 12.0f, 3.0f, true},
        {"big boxes over small ones", 200, 50.0f, 30.0f, false},
    };
    for (const Case& c : cases) {
        std::mt19937 random(static_cast<uint32_t>(c.count));
        std::uniform_real_distribution<float> place(0.0f, c.extent);
        std::uniform_real_distribution<float> side(0.0f, c.size);
        CollisionWorld world;
        for (int32_t id = 0; id < c.count; ++id) {
            Vec3 lo{place(random), place(random), place(random)};
            Vec3 hi{lo.x + side(random), lo.y + side(random), lo.z + side(random)};
            if (c.integral) {
                lo = Vec3{std::floor(lo.x), std::floor(lo.y), std::floor(lo.z)};
                // The sides are measured from the lowered corner and rounded up, so the
                // whole-number box still covers the original: 2.7 to 4.1 becomes 2 to 5. Many
                // endpoints then share a value, and a sweep that closed one box before opening
                // another at the same value would lose the touching pair.
                hi = Vec3{lo.x + std::ceil(hi.x - lo.x), lo.y + std::ceil(hi.y - lo.y), lo.z + std::ceil(hi.z - lo.z)};
            }
            ASSERT_TRUE(world.AddObject(id, MakeBox(lo, hi)));
        }
        ASSERT_TRUE(world.SweepAndPrune()) << c.label;
        const IdPairs expected = BruteForcePairs(world);
        // Without this, an input with no overlaps would let an empty result pass as correct.
        EXPECT_GT(expected.size(), 0u) << c.label;
        EXPECT_EQ(Candidates(world), expected) << c.label;
        for (const EndpointList& list : world.axes) {
            for (int32_t i = 1; i < list.count; ++i) {
                // The axis number comes from the list's place in the array and selects the
                // coordinate that list must be sorted by.
                const int axis = static_cast<int>(&list - world.axes);
                const float prev = axis == 0 ? list.data[i - 1]->x : axis == 1 ? list.data[i - 1]->y : list.data[i - 1]->z;
                const float here = axis == 0 ? list.data[i]->x : axis == 1 ? list.data[i]->y : list.data[i]->z;
                EXPECT_LE(prev, here) << c.label;
            }
        }
        // Removing every third object and sweeping again.
        for (int32_t id = 0; id < c.count; id += 3) world.RemoveObject(id);
        // The second sweep has to start its pairs afresh: any left from the first that name a
        // removed id would show up as extra entries.
        ASSERT_TRUE(world.SweepAndPrune()) << c.label;
        EXPECT_EQ(Candidates(world), BruteForcePairs(world)) << c.label << ", after removals";
    }
}

TEST(CollisionWorld, SweepAndPruneOnManyBoxesInOneColumn) {
    // 100000 boxes share their x and z ranges and touch their neighbours in
    // y: a sweep along x would test every pair (5e9); the chain of
    // neighbours is all there is.
    CollisionWorld world;
    const int32_t n = 100000;
    for (int32_t id = 0; id < n; ++id) {
        const auto y = static_cast<float>(id);
        ASSERT_TRUE(world.AddObject(id, MakeBox({0, y, 0}, {1, y + 1, 1})));
    }
    ASSERT_TRUE(world.SweepAndPrune());
    int32_t pairs = 0;
    for (int32_t lo = 0; lo < world.candidatePairs.size; ++lo) {
        for (const PairNode* node = world.candidatePairs.ListOf(lo); node; node = node->next) {
            // Box k spans k to k + 1 in y and so touches only its direct neighbours. Each list
            // holds just the next id, n - 1 pairs in all, and whole numbers of this size are exact
            // in a float.
            EXPECT_EQ(node->hi, lo + 1);
            ++pairs;
        }
    }
    EXPECT_EQ(pairs, n - 1);
}

// Removing every object one by one, in either order, with boxes that overlap
// their neighbours (so the candidate pairs hold a chain): each removal must
// not walk the endpoint lists or the lower pair lists. At 200k objects a
// removal that scans would take minutes; this finishes at once.
TEST(CollisionWorld, RemovingManyObjectsOneByOneStaysLinear) {
    constexpr int32_t kCount = 200000;
    for (const bool descending : {false, true}) {
        CollisionWorld world;
        for (int32_t id = 0; id < kCount; ++id) {
            const auto f = static_cast<float>(id);
            ASSERT_TRUE(world.AddObject(id, MakeBox({f, 0, 0}, {f + 1.0f, 1, 1})));
        }
        ASSERT_TRUE(world.SweepAndPrune());
        EXPECT_TRUE(world.candidatePairs.Contains(kCount - 2, kCount - 1));
        for (int32_t k = 0; k < kCount; ++k) {
            const int32_t id = descending ? kCount - 1 - k : k;
            world.RemoveObject(id);
            // After 100000 removals half of the 400000 entries are holes and the lists have been
            // closed. Eight more objects are gone at this point, which leaves 16 new holes, so
            // both the renumbered places and the skipping of nulls are put to the test.
            if (k == kCount / 2 + 7) {
                // Halfway: every live endpoint is where its index says, the
                // holes are fewer than half, and no pair names a removed id.
                for (int axis = 0; axis < 3; ++axis) {
                    const EndpointList& list = world.axes[axis];
                    int32_t live = 0;
                    for (int32_t i = 0; i < list.count; ++i) {
                        if (!list.data[i]) continue;
                        ++live;
                        // Removal goes straight to this place in the list, so a wrong index would
                        // clear some other box's endpoint.
                        EXPECT_EQ(list.data[i]->position[axis], i);
                    }
                    EXPECT_EQ(live, 2 * (kCount - k - 1));
                    EXPECT_LT(2 * list.holes, list.count);
                }
                const int32_t gone = descending ? kCount - 1 : 0;
                EXPECT_EQ(world.BoxOf(gone), nullptr);
                EXPECT_FALSE(world.candidatePairs.Contains(gone, descending ? gone - 1 : 1));
            }
        }
        for (const EndpointList& list : world.axes) {
            EXPECT_EQ(list.count, 0);
            EXPECT_EQ(list.data, nullptr);
        }
        for (int32_t lo = 0; lo < world.candidatePairs.size; ++lo) ASSERT_EQ(world.candidatePairs.ListOf(lo), nullptr);
    }
}

// Holes left by removals are closed before a sweep, which then sees only the
// live boxes; a box added after removals goes to the end and is found.
TEST(CollisionWorld, SweepAfterRemovalsSeesOnlyLiveBoxes) {
    CollisionWorld world;
    for (int32_t id = 0; id < 12; ++id) ASSERT_TRUE(world.AddObject(id, MakeBox({0, 0, 0}, {1, 1, 1})));
    // Six holes among 24 entries are fewer than half, so they stay open until the sweep has to
    // deal with them.
    for (int32_t id : {1, 4, 7}) world.RemoveObject(id);
    ASSERT_TRUE(world.AddObject(20, MakeBox({0.5f, 0.5f, 0.5f}, {2, 2, 2})));
    ASSERT_TRUE(world.SweepAndPrune());
    for (const EndpointList& list : world.axes) {
        EXPECT_EQ(list.holes, 0);
        // Twelve boxes less three plus one make ten, with two endpoints each.
        EXPECT_EQ(list.count, 20);  // ten objects left
        for (int32_t i = 0; i < list.count; ++i) ASSERT_NE(list.data[i], nullptr);
    }
    EXPECT_EQ(Candidates(world), BruteForcePairs(world));
    EXPECT_TRUE(world.candidatePairs.Contains(0, 20));
    EXPECT_FALSE(world.candidatePairs.Contains(1, 20));
    // Removing after a sweep finds the endpoints at their sorted places.
    world.RemoveObject(20);
    // The sweep has reordered the lists, so this works only if sorting also updated the places
    // stored in the endpoints.
    world.RemoveObject(0);
    ASSERT_TRUE(world.SweepAndPrune());
    EXPECT_EQ(Candidates(world), BruteForcePairs(world));
    for (const EndpointList& list : world.axes) EXPECT_EQ(list.count, 16);
}

// Moving a registered box's corners (TransformBox into it) keeps its
// endpoints' places in the lists, so removing it afterwards leaves no
// pointer to the deleted endpoints behind (the sanitizer build catches a
// dangling one at the sweep).
TEST(CollisionWorld, TransformingARegisteredBoxKeepsItRemovable) {
    CollisionWorld world;
    for (int32_t id = 0; id < 6; ++id) ASSERT_TRUE(world.AddObject(id, MakeBox({0, 0, 0}, {1, 1, 1})));
    Matrix4 shift;
    // Indices 0, 5, 10 and 15 are the diagonal, so this is the identity, and element 12 then adds
    // a move of 10 along x.
    for (int i = 0; i < 16; ++i) shift[i] = i % 5 == 0 ? 1.0f : 0.0f;
    shift[12] = 10.0f;
    CollisionBox* source = MakeBox({0, 0, 0}, {1, 1, 1});
    // Writes into the registered box itself. If the target's endpoints were overwritten whole,
    // their stored places would be replaced by those of the unregistered source.
    CollisionWorld::TransformBox(shift, *source, *world.BoxOf(3));
    DeleteCollisionBox(source);
    EXPECT_EQ(world.BoxOf(3)->min->x, 10.0f);
    world.RemoveObject(3);
    for (const EndpointList& list : world.axes) {
        for (int32_t i = 0; i < list.count; ++i) {
            // A removed box may leave null entries until the next sweep, so they are skipped
            // before the owner is read.
            if (list.data[i]) {
                EXPECT_NE(list.data[i]->owner->id, 3);
            }
        }
    }
    ASSERT_TRUE(world.SweepAndPrune());
    for (const EndpointList& list : world.axes) EXPECT_EQ(list.count, 10);
    EXPECT_EQ(Candidates(world), BruteForcePairs(world));
}
