/*
 * Exercises the mesh in memory: its registration as a host mesh type, its vertex key track and its
 * material textures. The key tests pose the mesh, insert keys, then look at what the track stored
 * or what go_to_frame puts back into the mesh. An installed receiver sees a key first and decides
 * whether the track keeps it, drops it because it was taken, or refuses it. Insert calls return 0
 * on refusal, and a track accepts further keys only after a first key.
 */
#include "platform/quillon/VorizMesh.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/host/GRenderer.h"
#include "platform/host/Shader.h"
#include "platform/quillon/VorizMeshTesting.h"

namespace {

// Gives each test a mesh of 2 vertices and 3 normals. The differing counts help to expose code
// that mixes up the two arrays. The reset in TearDown also clears state that a test may have left
// behind.
class VorizMeshTest : public ::testing::Test {
protected:
    void SetUp() override {
        QuillonResetStateForTesting();
        mesh.set_vertex_count(2);
        mesh.set_normals_count(3);
    }
    void TearDown() override { QuillonResetStateForTesting(); }

    // Poses the mesh: vertex i at (value + i, 0, 0), normal 1 at (0, value, 0).
    void Pose(double value) {
        // The value is readable from any vertex: Pose(10) puts vertex 1 at x = 11 and normal 1 at
        // y = 10, which is where the expected numbers in the tests come from.
        for (long i = 0; i < mesh.vertexCount; ++i) mesh.vertices[i] = Vector3D(value + static_cast<double>(i), 0, 0);
        mesh.normals[1] = Vector3D(0, value, 0);
    }

    Voriz::VorizMesh mesh;
};

TEST_F(VorizMeshTest, RegistersAsAHostMesh) {
    const GMetaClass* metaclass = GMetaClass::Find("Voriz::VorizMesh");
    ASSERT_EQ(metaclass, &Voriz::VorizMesh::metaclass_);
    EXPECT_TRUE(metaclass->isDerivedFrom(&Emulated3DSMesh::metaclass_));
    GRTTIObject* object = metaclass->create();
    // The cast goes by type info to the host base class, so the pointer can then be used and
    // deleted as that class.
    auto* asMesh = static_cast<Emulated3DSMesh*>(object->cast_to_(Emulated3DSMesh::gTypeInfo_));
    ASSERT_NE(asMesh, nullptr);
    EXPECT_NE(object->cast_to_(Voriz::VorizMesh::gTypeInfo_), nullptr);
    delete asMesh;  // through the virtual destructor, as a failed import does
}

TEST_F(VorizMeshTest, KeysHoldCopiesAtIncreasingFrames) {
    Voriz::VertexKeyTrack& track = mesh.vertex_track();
    Pose(10);
    EXPECT_NE(track.insert_first_key(2), 0);
    Pose(20);
    EXPECT_NE(track.insert_key(3), 0);
    Pose(30);
    EXPECT_NE(track.insert_key(5), 0);
    ASSERT_EQ(track.keys().size(), 3u);
    EXPECT_EQ(track.keys()[0].frame, 2);
    // The mesh stands at Pose(30) by now, so finding 10 + 1 here proves that the key holds its own
    // copy.
    EXPECT_EQ(track.keys()[0].vertices[1].x, 11.0);
    EXPECT_EQ(track.keys()[1].normals[1].y, 20.0);

    struct Refusal {
        const char* label;
        long frame;
    };
    // The last key is at frame 5, so frames must be 6 or higher; equal, lower and negative ones
    // are turned down.
    for (const Refusal& r : {Refusal{"same frame", 5}, Refusal{"earlier frame", 4}, Refusal{"negative", -1}})
        EXPECT_EQ(track.insert_key(r.frame), 0) << r.label;
    // A first key normally empties the track, but a refused one must not: the three keys are still
    // there afterwards.
    EXPECT_EQ(track.insert_first_key(-1), 0);
    EXPECT_EQ(track.keys().size(), 3u);
}

TEST_F(VorizMeshTest, PrepareAndFirstKeyStartTheTrackAgain) {
    Voriz::VertexKeyTrack& track = mesh.vertex_track();
    EXPECT_EQ(track.insert_key(1), 0);  // no first key yet
    Pose(1);
    track.insert_first_key(0);
    track.insert_key(4);
    track.prepare();
    EXPECT_TRUE(track.keys().empty());
    EXPECT_NE(track.insert_first_key(6), 0);
    EXPECT_NE(track.insert_key(7), 0);
    // A valid first key drops the keys at 6 and 7 and restarts the order, which is why the lower
    // frame 2 is allowed.
    EXPECT_NE(track.insert_first_key(2), 0);
    ASSERT_EQ(track.keys().size(), 1u);
    EXPECT_EQ(track.keys()[0].frame, 2);
}

TEST_F(VorizMeshTest, GoToFrameShowsTheKeyAtOrBeforeTheFrame) {
    Voriz::VertexKeyTrack& track = mesh.vertex_track();
    Pose(5);
    mesh.go_to_frame(0, GAnimationTrack::FirstField);  // no keys: nothing happens
    EXPECT_EQ(mesh.vertices[0].x, 5.0);

    Pose(10);
    track.insert_first_key(2);
    Pose(20);
    track.insert_key(4);
    struct Case {
        long frame;
        double shown;
    };
    // Keys sit at frames 2 and 4. Frame 3 holds the key at 2, frame 99 holds the last key, and
    // frame 0, which lies before any key, shows the first one.
    for (const Case& c : {Case{0, 10}, Case{2, 10}, Case{3, 10}, Case{4, 20}, Case{99, 20}}) {
        // Spoiling the pose before each step makes sure that the values seen come from the key and
        // not from the previous step.
        Pose(-1);
        mesh.go_to_frame(c.frame, GAnimationTrack::FirstField);
        EXPECT_EQ(mesh.vertices[0].x, c.shown) << "frame " << c.frame;
        EXPECT_EQ(mesh.vertices[1].x, c.shown + 1) << "frame " << c.frame;
        EXPECT_EQ(mesh.normals[1].y, c.shown) << "frame " << c.frame;
    }

    // A mesh whose counts changed since the keys is left alone.
    mesh.set_vertex_count(3);
    // The keys hold 2 vertices and the mesh now has 3. Copying would overwrite this marker, so its
    // survival shows that the mismatch was noticed.
    mesh.vertices[0] = Vector3D(-7, 0, 0);
    mesh.go_to_frame(4, GAnimationTrack::FirstField);
    EXPECT_EQ(mesh.vertices[0].x, -7.0);
}

TEST_F(VorizMeshTest, TestControlMakesTheNextKeyFail) {
    Voriz::VertexKeyTrack& track = mesh.vertex_track();
    track.insert_first_key(0);
    // The request covers one key only: the next insert fails and the one after it succeeds again,
    // for first keys and further keys alike.
    QuillonFailNextKey();
    EXPECT_EQ(track.insert_first_key(3), 0);
    ASSERT_EQ(track.keys().size(), 1u);  // the refused first key dropped nothing
    EXPECT_EQ(track.keys()[0].frame, 0);
    EXPECT_NE(track.insert_first_key(0), 0);
    QuillonFailNextKey();
    EXPECT_EQ(track.insert_key(1), 0);
    EXPECT_NE(track.insert_key(1), 0);
    EXPECT_EQ(track.keys().size(), 2u);
}

// A receiver that records what it was handed and answers as told.
class RecordingReceiver : public Voriz::VertexKeyReceiver {
public:
    // Numbers are copied out during the call because the view points at the mesh's own arrays,
    // which the next pose overwrites. A value of -1 records that the view had fewer than two
    // entries.
    Answer ReceiveKey(Voriz::VorizMesh& mesh, const Voriz::VertexKeyView& key) override {
        meshes.push_back(&mesh);
        frames.push_back(key.frame);
        firsts.push_back(key.first);
        firstX.push_back(key.vertexCount > 1 ? key.vertices[1].x : -1);
        normalY.push_back(key.normalCount > 1 ? key.normals[1].y : -1);
        return answer;
    }

    Answer answer = Answer::Taken;
    std::vector<Voriz::VorizMesh*> meshes;
    std::vector<long> frames;
    std::vector<bool> firsts;
    std::vector<double> firstX;
    std::vector<double> normalY;
};

// A receiver that takes the keys streams them: the track keeps none, yet
// orders further keys by the frames it was handed.
TEST_F(VorizMeshTest, AReceiverThatTakesTheKeysLeavesNoneInTheTrack) {
    RecordingReceiver receiver;
    Voriz::InstallVertexKeyReceiver(&receiver);
    Voriz::VertexKeyTrack& track = mesh.vertex_track();
    Pose(10);
    EXPECT_NE(track.insert_first_key(2), 0);
    Pose(20);
    EXPECT_NE(track.insert_key(4), 0);
    // Refused by the track itself: the receiver's list below holds only frames 2 and 4, so it was
    // not asked about this one or frame 3.
    EXPECT_EQ(track.insert_key(4), 0) << "a frame not above the last taken one";
    EXPECT_EQ(track.insert_key(3), 0);
    EXPECT_TRUE(track.keys().empty());
    // The order is kept apart from the stored keys, so the last frame is known even with an empty
    // track.
    EXPECT_EQ(track.last_frame(), 4);
    EXPECT_EQ(receiver.frames, (std::vector<long>{2, 4}));
    EXPECT_EQ(receiver.firsts, (std::vector<bool>{true, false}));
    // The view shows the mesh's own arrays at the time of the key.
    EXPECT_EQ(receiver.firstX, (std::vector<double>{11, 21}));
    EXPECT_EQ(receiver.normalY, (std::vector<double>{10, 20}));
    EXPECT_EQ(receiver.meshes[0], &mesh);
    // Nothing to show: the mesh stays as it is.
    mesh.go_to_frame(2, GAnimationTrack::FirstField);
    EXPECT_EQ(mesh.vertices[1].x, 21.0);
    // prepare starts the order afresh.
    track.prepare();
    EXPECT_EQ(track.last_frame(), -1);
    EXPECT_EQ(track.insert_key(5), 0) << "no first key";
    EXPECT_NE(track.insert_first_key(0), 0);
    // Installing returns the previous receiver. It must be uninstalled before the local object
    // goes out of scope, or later keys would be sent to a dead receiver.
    EXPECT_EQ(Voriz::InstallVertexKeyReceiver(nullptr), &receiver);
}

TEST_F(VorizMeshTest, AReceiverCanRefuseOrLeaveAKeyToTheTrack) {
    RecordingReceiver receiver;
    Voriz::InstallVertexKeyReceiver(&receiver);
    Voriz::VertexKeyTrack& track = mesh.vertex_track();
    receiver.answer = Voriz::VertexKeyReceiver::Answer::Keep;
    Pose(10);
    EXPECT_NE(track.insert_first_key(0), 0);
    receiver.answer = Voriz::VertexKeyReceiver::Answer::Refused;
    EXPECT_EQ(track.insert_key(1), 0);
    // A refused first key must neither empty the track nor move its last frame, so the receiver's
    // answer has to count before the old keys are dropped.
    EXPECT_EQ(track.insert_first_key(1), 0);
    ASSERT_EQ(track.keys().size(), 1u) << "a refused key leaves the track as it was";
    EXPECT_EQ(track.last_frame(), 0);
    receiver.answer = Voriz::VertexKeyReceiver::Answer::Keep;
    Pose(30);
    EXPECT_NE(track.insert_key(1), 0);
    ASSERT_EQ(track.keys().size(), 2u);
    EXPECT_EQ(track.keys()[1].vertices[1].x, 31.0);
    // Without a receiver every key is kept.
    Voriz::InstallVertexKeyReceiver(nullptr);
    EXPECT_NE(track.insert_key(2), 0);
    EXPECT_EQ(track.keys().size(), 3u);
    // Frame 1 appears three times: the refused key, the refused first key and the one kept in the
    // end. Frame 2 is absent because no receiver was installed by then.
    EXPECT_EQ(receiver.frames, (std::vector<long>{0, 1, 1, 1}));
}

}  // namespace

namespace {

TEST_F(VorizMeshTest, MaterialTexturesAreLoadedOnceAndReplacedOnReload) {
    auto* material = new EmulatedMaterial3DS;
    material->add_mat_entry(new MatEntry);
    material->add_mat_entry(new MatEntry);
    mesh.attach_shader(material);
    Emulated3DSMesh& asHostMesh = mesh;

    GRenderer plain;
    // A renderer that is not the OpenGL one loads nothing, and the list of names stays empty.
    asHostMesh.gl_init_material(plain);
    EXPECT_TRUE(mesh.textureNames.empty());

    OpenGLRenderer opengl;
    asHostMesh.gl_init_material(opengl);
    ASSERT_EQ(mesh.textureNames.size(), 2u);  // one per entry, in entry order
    // A copy is needed, since the reload replaces the names held by the mesh.
    const std::vector<unsigned int> first = mesh.textureNames;
    EXPECT_TRUE(opengl.is_texture(first[0]) && opengl.is_texture(first[1]));

    // A second load (one texture was dropped by the renderer meanwhile)
    // gives new names and leaves none of the first in the renderer.
    opengl.delete_texture(first[1]);
    // One of the old names is already gone from the renderer, so the reload must cope with that
    // and still release the other.
    asHostMesh.gl_init_material(opengl);
    ASSERT_EQ(mesh.textureNames.size(), 2u);
    for (const unsigned int name : first) EXPECT_FALSE(opengl.is_texture(name)) << name;
    for (const unsigned int name : mesh.textureNames) EXPECT_TRUE(opengl.is_texture(name)) << name;
}

}  // namespace
