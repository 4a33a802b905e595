/*
 * Exercises a deformer channel, which hands an actor's vertices to its deformer, and the hand pose
 * channels, which turn finger parts. The first fixture ties a recording deformer to a three-vertex
 * target; tests set up state, run Deform on a copy of the vertices and read from the recorded
 * calls what the deformer received. Weights are built for one vertex count, so a mesh of another
 * size has to be announced through OnGeometryChanged before deforming resumes. The second fixture
 * hangs finger parts under a hand; there a pose takes effect through SetValue followed by Apply,
 * between BeginDriverEdit and EndDriverEdit.
 */
#include "engine/channels/DeformerPropChannels.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/channels/ChannelState.h"
#include "engine/channels/KeyTrack.h"
#include "engine/fileio/FileIoState.h"
#include "engine/math/GeometryGroups.h"
#include "tests/engine/channels/TextCaptureStream.h"
#include "tests/engine/figures/DeformerTestSupport.h"

namespace {

// Each test starts with one deformer already attached to one target, so a test body changes just
// the condition it is about. The raw pointers are handles into objects that the helpers create.
class DeformerPropChannelTest : public DeformerTest {
protected:
    // The base SetUp has to run first, since NewDeformer and Target come from it. The ASSERT ends
    // SetUp early when no channel was made, as the tests dereference channel_ without a check.
    void SetUp() override {
        DeformerTest::SetUp();
        deformer_ = NewDeformer();
        target_ = Target("hip", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        channel_ = deformer_->DeformActor(target_);
        ASSERT_NE(channel_, nullptr);
    }
    // One deformation of a copy of the target's vertices; the copy.
    std::vector<Vec3> DeformOnce(int32_t count = -1) {
        // The vertices are copied because Deform writes in place; the target's mesh keeps its rest
        // shape, so repeated calls do not add up.
        std::vector<Vec3> work(target_->geometry->vertices, target_->geometry->vertices + target_->geometry->vertexCount);
        // A negative count means the whole mesh. Passing another count lets a test claim a size
        // that differs from the weights, while the buffer keeps its full length.
        if (count < 0) count = static_cast<int32_t>(work.size());
        channel_->Deform(work.data(), count, &pivot_);
        return work;
    }
    std::vector<float> LastWeights() const {
        return deformer_->calls.empty() ? std::vector<float>{} : deformer_->calls.back().weights;
    }

    RecordingDeformer* deformer_ = nullptr;
    Actor* target_ = nullptr;
    DeformerPropChannel* channel_ = nullptr;
    // A member rather than a local, so its address stays the same for the whole test and can be
    // compared with the pivot pointer in the recorded call.
    Vec3 pivot_{0.5f, 0.5f, 0.5f};
};

// Before any zone or Deform call there is a zone list, but it is empty, and neither weights nor
// normals have been allocated. The initial value of 1 means a new channel deforms without a
// SetValue.
TEST_F(DeformerPropChannelTest, InitDefaults) {
    EXPECT_EQ(channel_->trackingScale, 0.005f);
    EXPECT_EQ(channel_->initValue, 1.0f);
    ASSERT_NE(channel_->zones, nullptr);
    EXPECT_EQ(channel_->ZoneRecordCount(), 0);
    EXPECT_EQ(channel_->zoneWeights, nullptr);
    EXPECT_EQ(channel_->vertexNormals, nullptr);
    EXPECT_EQ(channel_->keepNormals, 0);
}

TEST_F(DeformerPropChannelTest, DeformHandsTheVerticesToTheDeformer) {
    channel_->SetValue(0.5f);
    const std::vector<Vec3> moved = DeformOnce();
    ASSERT_EQ(deformer_->calls.size(), 1u);
    const RecordingDeformer::Call& call = deformer_->calls[0];
    EXPECT_EQ(call.count, 3);
    EXPECT_EQ(call.value, 0.5f);
    // Compares addresses: the caller's pivot is passed through, not a copy of it.
    EXPECT_EQ(call.pivot, &pivot_);
    EXPECT_EQ(call.target, target_);
    EXPECT_EQ(call.normals, nullptr);
    EXPECT_EQ(call.weights, (std::vector<float>{1.0f, 1.0f, 1.0f})) << "no zone: every weight 1";
    // The third vertex rests at y = 1, and the value 0.5 at weight 1 lifts it to 1.5.
    EXPECT_EQ(moved[2].y, 1.5f);
    EXPECT_EQ(target_->geometry->vertices[2].y, 1.0f) << "the mesh itself is not the working copy";
}

TEST_F(DeformerPropChannelTest, CasesThatLeaveTheMeshAlone) {
    DeformOnce();  // builds the weights for three vertices
    deformer_->calls.clear();
    // Each row differs from a working call in one respect. The two tiny values show that a band
    // around zero counts as zero: 0.000005 is skipped on either side, whereas -0.5 further down is
    // passed on.
    const struct {
        const char* label;
        float value;
        bool bend;
        int32_t count;
    } cases[] = {
        {"value 0", 0.0f, true, 3},
        {"value just above 0", 0.000005f, true, 3},
        {"value just below 0", -0.000005f, true, 3},
        {"bend flag clear", 1.0f, false, 3},
        {"vertex count changed", 1.0f, true, 2},
    };
    for (const auto& c : cases) {
        channel_->SetValue(c.value);
        // Sets or clears the bend bit for every row, so a row that clears it does not leak into
        // the next one.
        target_->flags = c.bend ? target_->flags | kActorBend : target_->flags & ~kActorBend;
        const std::vector<Vec3> work = DeformOnce(c.count);
        EXPECT_TRUE(deformer_->calls.empty()) << c.label;
        // The second vertex rests at y = 0; any deformation would have shown there as well as in
        // the recorded calls.
        EXPECT_EQ(work[1].y, 0.0f) << c.label;
    }
    target_->flags |= kActorBend;
    // A negative value is a real deformation, so the zero test has to look at the magnitude and
    // not at the sign.
    channel_->SetValue(-0.5f);
    DeformOnce();
    ASSERT_EQ(deformer_->calls.size(), 1u);
    EXPECT_EQ(deformer_->calls[0].value, -0.5f);

    deformer_->calls.clear();
    // Detaches the channel from the deformer while the channel object lives on; Deform must then
    // cope with having no deformer.
    deformer_->RemoveDeformerChannel(channel_);
    DeformOnce();
    EXPECT_TRUE(deformer_->calls.empty()) << "a channel without deformer";
}

TEST_F(DeformerPropChannelTest, AMeshOfAnotherSizeWaitsForTheGeometryChange) {
    DeformOnce();
    // The old mesh is kept in a local so that it can be freed after the actor points to the new
    // one; the actor never holds a freed mesh.
    Geometry* old = target_->geometry;
    target_->geometry = Mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    FreeGeometry(old);
    deformer_->calls.clear();
    DeformOnce();
    EXPECT_TRUE(deformer_->calls.empty()) << "weights built for 3 vertices, 4 handed in";
    // Rebuilds the weights for four vertices. Until this call the sizes 3 and 4 disagree and
    // Deform does nothing.
    channel_->OnGeometryChanged(target_->geometry);
    DeformOnce();
    ASSERT_EQ(deformer_->calls.size(), 1u);
    EXPECT_EQ(deformer_->calls[0].weights.size(), 4u);
}

// How the zones' weights combine: none gives 1, one lends its own buffer,
// two or more take the per-vertex maximum; a zone that computes nothing
// gives 0.
TEST_F(DeformerPropChannelTest, ZoneCombination) {
    // In the two-zone row the maxima are max(0.2, 0.6) = 0.6, max(0.5, 0.1) = 0.5 and 0.9. The
    // last row gives its second zone a single weight, which is expected at all three vertices.
    const struct {
        const char* label;
        std::vector<std::vector<float>> zones;  // an empty list: a zone without weights
        std::vector<float> expected;
    } cases[] = {
        {"one zone", {{0.2f, 0.5f, 0.9f}}, {0.2f, 0.5f, 0.9f}},
        {"two zones", {{0.2f, 0.5f, 0.9f}, {0.6f, 0.1f, 0.9f}}, {0.6f, 0.5f, 0.9f}},
        {"three zones", {{0.2f, 0.0f, 0.0f}, {0.0f, 0.7f, 0.0f}, {0.0f, 0.0f, 0.3f}}, {0.2f, 0.7f, 0.3f}},
        {"a zone without weights", {{}}, {0.0f, 0.0f, 0.0f}},
        {"with a zone without weights", {{}, {0.3f}}, {0.3f, 0.3f, 0.3f}},
    };
    for (const auto& c : cases) {
        // A new deformer for every row keeps zones of earlier rows out of the combination. The new
        // channel needs no SetValue, because it starts at 1.
        RecordingDeformer* deformer = NewDeformer(c.label);
        DeformerPropChannel* channel = deformer->DeformActor(target_);
        for (const auto& w : c.zones) deformer->AddZone(NewFixedZone("zone", w));
        std::vector<Vec3> work(target_->geometry->vertices, target_->geometry->vertices + 3);
        channel->Deform(work.data(), 3, &pivot_);
        ASSERT_EQ(deformer->calls.size(), 1u) << c.label;
        EXPECT_EQ(deformer->calls[0].weights, c.expected) << c.label;
        // With one zone the channel's weights pointer is the record's own buffer, so the borrowed
        // flag has to be set: the record owns that memory. With several zones the maximum needs a
        // separate buffer.
        if (c.zones.size() == 1) {
            EXPECT_EQ(channel->weightsBorrowed, 1) << c.label;
            EXPECT_EQ(channel->zoneWeights, channel->ZoneRecordAt(1)->weights) << c.label;
        } else {
            EXPECT_EQ(channel->weightsBorrowed, 0) << c.label;
        }
        Destroy(deformer);
    }
}

TEST_F(DeformerPropChannelTest, ZoneBuffersStartZeroFilled) {
    // The empty list makes a zone that computes no weights, so the values read below come from the
    // allocation itself.
    FixedZone* zone = NewFixedZone("zone", {});
    deformer_->AddZone(zone);
    // Zone records are counted from 1, so this is the first.
    DeformerZoneRecord* record = channel_->ZoneRecordAt(1);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(DynArray::Count(record->weights), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(record->weights[i], 0.0f);
    // Leaves a mark that is not zero. If the resize kept old contents, the 7 would still be there
    // after the geometry change.
    record->weights[0] = 7.0f;
    Geometry* bigger = Mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 2, 0}});
    channel_->OnGeometryChanged(bigger);
    ASSERT_EQ(DynArray::Count(record->weights), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(record->weights[i], 0.0f) << i;
    // This mesh was only passed to the channel and never given to an actor, so the test frees it.
    FreeGeometry(bigger);
}

TEST_F(DeformerPropChannelTest, SameZoneTwiceKeepsOneRecord) {
    FixedZone* zone = NewFixedZone("zone", {1.0f});
    channel_->AddZone(zone, 1);
    // The second call asks for mode 2, but the zone already has a record: nothing is added and the
    // first mode, 1, stays.
    channel_->AddZone(zone, 2);
    ASSERT_EQ(channel_->ZoneRecordCount(), 1);
    EXPECT_EQ(channel_->ZoneRecordAt(1)->zoneMode, 1);
}

TEST_F(DeformerPropChannelTest, ManyZonesKeepOneRecordEachInOrder) {
    // 3,000 zones added twice over, then every third removed from the
    // middle out and one destroyed: the records left are the others, in the
    // order they were added, each found by its zone.
    constexpr int kZones = 3000;
    std::vector<FixedZone*> zones;
    for (int i = 0; i < kZones; ++i) zones.push_back(NewFixedZone(("z" + std::to_string(i)).c_str(), {1}));
    // The second pass offers every zone again with mode 2. The count must stay at 3,000 and the
    // modes at 1, which is checked for the survivors below.
    for (int pass = 0; pass < 2; ++pass)
        for (FixedZone* z : zones) channel_->AddZone(z, 1 + pass);
    ASSERT_EQ(channel_->ZoneRecordCount(), kZones);
    std::vector<bool> removed(kZones, false);
    for (int k = 0; k < kZones / 2; k += 3) {
        for (int i : {kZones / 2 + k, kZones / 2 - 1 - k}) {
            if (i % 3 != 0) continue;
            channel_->RemoveZone(zones[static_cast<size_t>(i)]);
            removed[static_cast<size_t>(i)] = true;
        }
    }
    // Zone 1 is no multiple of 3, so it still has its record here. The repeated call then meets a
    // zone without one and must change nothing.
    channel_->ForgetZone(zones[1]);
    removed[1] = true;
    channel_->ForgetZone(zones[1]);  // a second time: nothing
    // Counts the survivors. It is raised before each lookup because records are numbered from 1,
    // so the n-th surviving zone must sit at position n.
    int32_t position = 0;
    for (int i = 0; i < kZones; ++i) {
        const auto at = static_cast<size_t>(i);
        DeformerZoneRecord* record = channel_->FindZoneRecord(zones[at]);
        if (removed[at]) {
            ASSERT_EQ(record, nullptr) << i;
            continue;
        }
        ASSERT_NE(record, nullptr) << i;
        EXPECT_EQ(record->zoneMode, 1) << i;
        ASSERT_EQ(channel_->ZoneRecordAt(++position), record) << i;
    }
    // 500 zones were removed and one forgotten, so 2,499 records remain; no stale record may sit
    // behind the last one found.
    EXPECT_EQ(channel_->ZoneRecordCount(), position);
    channel_->AddZone(zones[1], 4);  // forgotten zones come back at the end
    EXPECT_EQ(channel_->ZoneRecordAt(channel_->ZoneRecordCount())->zone, zones[1]);
}

TEST_F(DeformerPropChannelTest, DestroyingTheChannelRemovesEveryZoneLink) {
    FixedZone* zones[3] = {NewFixedZone("z1", {1}), NewFixedZone("z2", {1}), NewFixedZone("z3", {1})};
    for (FixedZone* z : zones) deformer_->AddZone(z);
    DeformOnce();
    ASSERT_EQ(channel_->ZoneRecordCount(), 3);
    // Makes sure the links exist first; otherwise the checks after the removal would pass without
    // proving anything.
    for (FixedZone* z : zones) ASSERT_TRUE(z->RefersTo(channel_));
    // Kept as an address to compare with after the channel is gone; it must not be dereferenced
    // then.
    ListOwnerBase* gone = channel_;
    target_->RemoveChannel(channel_);
    for (FixedZone* z : zones) {
        EXPECT_FALSE(z->RefersTo(gone)) << z->internalName;
        EXPECT_FALSE(z->HasDependant(gone)) << z->internalName;
        // The channel's share in the zone is given back, and the one use left is the deformer's.
        EXPECT_EQ(z->useCount, 1) << "the zone stays with the deformer";
    }
    EXPECT_EQ(deformer_->ChannelCount(), 0);
    EXPECT_FALSE(deformer_->RefersTo(gone));
    EXPECT_FALSE(deformer_->HasDependant(gone));
}

TEST_F(DeformerPropChannelTest, KeepNormals) {
    const int32_t corners[3] = {0, 1, 2};
    // Normals need a face, and the target starts with bare vertices. The corners run from the
    // origin over +x to +y, so the triangle's normal points to +z. The polygon has to be there
    // before SetKeepNormals computes them.
    ASSERT_EQ(AddGeometryPolygon(target_->geometry, corners, 3, nullptr, 0, kPolygonFace, nullptr, 0, nullptr, 0), 1);
    channel_->SetKeepNormals(true);
    ASSERT_NE(channel_->vertexNormals, nullptr);
    ASSERT_EQ(DynArray::Count(channel_->vertexNormals), 3);
    EXPECT_NEAR(channel_->vertexNormals[0].z, 1.0f, 1e-6) << "the triangle faces +z";
    DeformOnce();
    ASSERT_EQ(deformer_->calls.size(), 1u);
    // The deformer gets the channel's own array, not a copy. Switching the option off drops the
    // array and the next call passes null.
    EXPECT_EQ(deformer_->calls[0].normals, channel_->vertexNormals);
    channel_->SetKeepNormals(false);
    EXPECT_EQ(channel_->vertexNormals, nullptr);
    DeformOnce();
    EXPECT_EQ(deformer_->calls[1].normals, nullptr);
}

TEST_F(DeformerPropChannelTest, WriteBlock) {
    deformer_->AddZone(NewFixedZone("zoneA", {1}));
    deformer_->AddZone(NewFixedZone("zoneB", {1}));
    // Gives the second zone a mode other than 1, so that the written lines show each record's own
    // mode.
    channel_->ZoneRecordAt(2)->zoneMode = 3;
    // Expected output for each option value. 0x4 alone suppresses the block, but together with
    // 0x100000 the block is written; 0x200000 makes it depend on the channel's tagged flag.
    const struct {
        const char* label;
        uint32_t options;
        bool tagged;
        bool written;
    } cases[] = {
        {"plain", 0, false, true},
        {"tagged channels only, untagged", 0x200000, false, false},
        {"tagged channels only, tagged", 0x200000, true, true},
        {"option 0x2000", 0x2000, false, false},
        {"option 0x10000", 0x10000, false, false},
        {"option 0x4", 0x4, false, false},
        {"option 0x4 with 0x100000", 0x100004, false, true},
    };
    for (const auto& c : cases) {
        // The options are global state, read by WriteBlock when it is called, so they are set
        // before each write.
        GetFileIoState().SceneFileOptions = c.options;
        channel_->flags = c.tagged ? channel_->flags | kChannelTagged : channel_->flags & ~kChannelTagged;
        TextCaptureStream out;
        channel_->WriteBlock(&out);
        if (!c.written) {
            EXPECT_EQ(out.text, "") << c.label;
            continue;
        }
        // Header, the common body, then the deformer's own lines.
        const std::string head = "\t\tdeformerPropChan deformer\n\t\t\t{\n";
        const std::string tail = "\t\t\taddZone 1 zoneA\n\t\t\taddZone 3 zoneB\n"
                                 "\t\t\tdeformerProp deformer\n\t\t\t}\n";
        // Guards the substr calls: with text shorter than the tail, the unsigned subtraction would
        // wrap and substr would throw.
        ASSERT_GE(out.text.size(), head.size() + tail.size()) << c.label;
        EXPECT_EQ(out.text.substr(0, head.size()), head) << c.label;
        EXPECT_EQ(out.text.substr(out.text.size() - tail.size()), tail) << c.label;
        EXPECT_NE(out.text.find("\t\t\tkeys\n"), std::string::npos) << c.label;
    }
    deformer_->RemoveDeformerChannel(channel_);
    // Clears the options left by the last row, so that the next write depends on the missing
    // deformer alone.
    GetFileIoState().SceneFileOptions = 0;
    TextCaptureStream out;
    channel_->WriteBlock(&out);
    // The trailing space matters: the header's deformerPropChan begins with the same letters and
    // would match without it.
    EXPECT_EQ(out.text.find("deformerProp "), std::string::npos) << "no deformer, no line";
}

// Hand poses: a hand whose children are finger parts with rotateX, Y and Z
// in that order (last axis z, middle axis y).
class HandPoseTest : public DeformerTest {
protected:
    // Builds right and left fingers under the same hand, so a difference in sign between them must
    // come from the parts and not from the hand.
    void SetUp() override {
        DeformerTest::SetUp();
        hand_ = NewActor("rHand");
        for (const char* name : {"rIndex1", "rIndex2", "rIndex3", "rMid1", "rRing1", "rPinky1", "rThumb1", "rThumb3",
                                 "lIndex1", "lIndex3", "lMid1", "lRing1", "lThumb1"}) {
            Actor* part = NewActor(name);
            // The second and third index parts hang under the first index part of their side, the
            // others directly under the hand. The first index part must therefore come earlier in
            // the name list, or the lookup would yield null.
            part->SetParent(name[1] == 'I' && name[6] != '1' ? parts_[name[0] == 'r' ? "rIndex1" : "lIndex1"] : hand_,
                            0, 0, 0, nullptr, 0, 0);
            AddChannelTo(part, kRotateXChannelCode, "xrot", 1, 0.0f);
            AddChannelTo(part, kRotateYChannelCode, "yrot", 2, 0.0f);
            AddChannelTo(part, kRotateZChannelCode, "zrot", 3, 0.0f);
            parts_[name] = part;
        }
    }
    // The kind is 1, 2 or 3 for the x, y or z rotation. The part must be one of the names built in
    // SetUp: an unknown name would insert a null actor and then dereference it.
    float Rotation(const char* part, int32_t kind) {
        float v = 0.0f;
        parts_[part]->FindChannelByKind(kind)->GetValue(&v);
        return v;
    }
    Channel* Pose(TypeCode code, int32_t kind) {
        Channel* c = AddChannelTo(hand_, code, "pose", kind, 0.0f);
        return c;
    }
    Actor* hand_ = nullptr;
    std::map<std::string, Actor*> parts_;
};

TEST_F(HandPoseTest, InitAddsTheDriverBit) {
    Channel* grasp = Pose(kHandGraspChannelCode, 46);
    EXPECT_TRUE(grasp->IsDriver());
    EXPECT_EQ(grasp->resetValue, grasp->initValue);
}

TEST_F(HandPoseTest, GraspCurlsTheFingersDuringADriverEditOnly) {
    Channel* grasp = Pose(kHandGraspChannelCode, 46);
    grasp->SetValue(10.0f);
    grasp->Apply(1.0f);
    EXPECT_EQ(Rotation("rIndex1", 3), 0.0f) << "outside a driver edit nothing moves";

    // Back to 0 before the edit begins, so that the first step measured is 0 to 10.
    grasp->SetValue(0.0f);
    grasp->BeginDriverEdit();
    SetCurrentMovieFrame(4.0f);
    grasp->SetValue(10.0f);
    grasp->Apply(1.0f);
    // Fingers move by the change of the value, with factors that depend on direction. Closing by
    // 10 turns the first joint 9 and the others 10; opening by 5 turns the third joint back 4.5
    // (10 to 5.5) and the others 5 (9 to 4). Left fingers turn the opposite way.
    const struct {
        const char* part;
        float afterTen, afterFive;
    } cases[] = {
        {"rIndex1", 9.0f, 4.0f},   {"rIndex2", 10.0f, 5.0f}, {"rIndex3", 10.0f, 5.5f},
        {"rMid1", 9.0f, 4.0f},     {"rRing1", 9.0f, 4.0f},   {"rPinky1", 9.0f, 4.0f},
        {"lIndex1", -9.0f, -4.0f}, {"lIndex3", -10.0f, -5.5f}, {"lMid1", -9.0f, -4.0f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(Rotation(c.part, 3), c.afterTen, 1e-5) << c.part << " 0 to 10";
        EXPECT_EQ(Rotation(c.part, 1), 0.0f) << c.part << " only the last axis turns";
    }
    EXPECT_EQ(Rotation("rThumb1", 2), 0.0f) << "the thumb stays";
    // FindKey gives an index, so zero or more means that a key exists at frame 4, the frame set
    // before Apply.
    EXPECT_GE(parts_["rIndex1"]->FindChannelByKind(3)->keyTrack->FindKey(4), 0) << "keyed at the current frame";

    grasp->SetValue(5.0f);
    grasp->Apply(1.0f);
    for (const auto& c : cases) EXPECT_NEAR(Rotation(c.part, 3), c.afterFive, 1e-5) << c.part << " 10 to 5";

    grasp->SetValue(0.0f);
    grasp->Apply(1.0f);
    for (const auto& c : cases) EXPECT_NEAR(Rotation(c.part, 3), c.afterFive, 1e-5) << c.part << " to 0 moves nothing";
    grasp->EndDriverEdit();
}

TEST_F(HandPoseTest, ThumbAndSpread) {
    Channel* thumb = Pose(kThumbGraspChannelCode, 47);
    Channel* spread = Pose(kHandSpreadChannelCode, 48);
    // The edit is begun on the thumb channel alone, yet the spread channel moves its fingers too:
    // the edit state is shared between channels.
    thumb->BeginDriverEdit();
    thumb->SetValue(10.0f);
    thumb->Apply(1.0f);
    spread->SetValue(10.0f);
    spread->Apply(1.0f);
    thumb->EndDriverEdit();
    // The thumb turns about y, its first joint by 0.9 of the value. Spread fans the fingers with
    // factors 1, 0.5, -0.5 and -1 from index to pinky, mirrored on the left. The last two rows
    // show that outer joints do not spread and that nothing curls.
    const struct {
        const char* part;
        int32_t kind;
        float expected;
    } cases[] = {
        {"rThumb1", 2, -9.0f}, {"rThumb3", 2, -10.0f}, {"lThumb1", 2, 9.0f},
        {"rIndex1", 2, 10.0f}, {"rMid1", 2, 5.0f},     {"rRing1", 2, -5.0f}, {"rPinky1", 2, -10.0f},
        {"lIndex1", 2, -10.0f}, {"lMid1", 2, -5.0f},   {"lRing1", 2, 5.0f},
        {"rIndex2", 2, 0.0f},  {"rIndex1", 3, 0.0f},
    };
    for (const auto& c : cases) EXPECT_NEAR(Rotation(c.part, c.kind), c.expected, 1e-5) << c.part << " kind " << c.kind;
}

TEST_F(HandPoseTest, ResetNeverMovesTheFingers) {
    Channel* grasp = Pose(kHandGraspChannelCode, 46);
    // Differs from both the starting 0 and the set 8, so the value read after the reset can only
    // have come from initValue.
    grasp->initValue = 2.0f;
    grasp->SetValue(8.0f);
    grasp->ResetValue();
    EXPECT_EQ(grasp->resetValue, 2.0f);
    float v = 0;
    grasp->GetValue(&v);
    EXPECT_EQ(v, 2.0f);
    EXPECT_EQ(Rotation("rIndex1", 3), 0.0f);
}

}  // namespace
